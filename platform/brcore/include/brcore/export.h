/*
 * Exports the library's functions while BRCORE_BUILD is defined and imports them otherwise.
 */
#pragma once

#ifdef BRCORE_BUILD
#define BRCORE_API __declspec(dllexport)
#else
#define BRCORE_API __declspec(dllimport)
#endif
