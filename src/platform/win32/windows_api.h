// <windows.h> for the Win32 backend. Its MessageBox and DrawText macros would rename the Dialogs
// and Window members of the same names in every file that sees them, so they go; the backend
// calls MessageBoxW and friends by their real names.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#undef MessageBox
#undef DrawText
