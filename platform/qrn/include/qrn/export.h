/*
 * Makes one set of declarations export from the DLL under QRN_BUILD, else import.
 */
#pragma once

#ifdef QRN_BUILD
#define QRN_API __declspec(dllexport)
#else
#define QRN_API __declspec(dllimport)
#endif
