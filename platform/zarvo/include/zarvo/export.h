#pragma once

/// Marks what zarvo16.dll exports.
#ifdef ZARVO_BUILD
#define ZARVO_API __declspec(dllexport)
#else
#define ZARVO_API __declspec(dllimport)
#endif

/// Marks inline code of the host of which a driver exports an out-of-line copy for other modules to link against.
/// The one source file of the driver that makes those copies defines it before it includes anything.
#ifndef ZARVO_HELPER
#define ZARVO_HELPER
#endif
