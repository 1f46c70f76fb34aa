#pragma once
// The system calls the package makes: window handles and messages
// (WinUser.h), files and global memory (WinBase.h).
#include "win/WinDef.h"
#if __has_include("win/WinBase.h")
#include "win/WinBase.h"
#endif
#if __has_include("win/WinUser.h")
#include "win/WinUser.h"
#endif
