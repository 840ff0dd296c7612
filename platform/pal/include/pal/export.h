/*
 * Exports PAL symbols when PAL_BUILD is defined and imports them otherwise.
 */
#pragma once

#ifdef PAL_BUILD
#define PAL_API __declspec(dllexport)
#else
#define PAL_API __declspec(dllimport)
#endif
