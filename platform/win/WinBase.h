#pragma once
// Files, global memory and text conversion: the kernel calls the package
// makes, with the system's names, over POSIX.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "win/WinDef.h"

namespace win {

using USHORT = std::uint16_t;
using ULONG = std::uint32_t;
using SIZE_T = std::size_t;

// Wide characters are UTF-16 code units, as in the system's wide calls.
using WCHAR = char16_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;

constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_DIRECTORY = 267;  // the name is not a folder
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;
constexpr HRESULT HRESULT_FROM_WIN32(DWORD e) {
    return e == 0 ? S_OK : static_cast<HRESULT>((e & 0xFFFFu) | 0x80070000u);
}

// ---- file attributes ----

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;   // nobody may write it (no write bit set)
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;     // the name starts with "."
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;     // a device, pipe or socket
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_DEVICE = 0x00000040;     // a character or block device
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;     // a plain file with no other attribute
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400;  // a symbolic link
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// The attributes of a file or folder; links are followed (a link adds
// FILE_ATTRIBUTE_REPARSE_POINT, a dangling link has only that).
// INVALID_FILE_ATTRIBUTES when the path names nothing.
DWORD GetFileAttributesA(LPCSTR lpFileName);

// ---- global memory ----
// Blocks handed to and taken back from system dialogs. A moveable block is
// reached through its handle and GlobalLock; a fixed block's handle is its
// address. Every block is counted until GlobalFree, so a test can show that
// none is left behind.

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// A new block of dwBytes bytes, or nullptr when memory is short.
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
// The block's memory; a moveable block counts its locks. nullptr for a
// handle that is not a live block.
LPVOID GlobalLock(HGLOBAL hMem);
// TRUE while the block stays locked, FALSE once the last lock is gone (or
// for a fixed or unknown block).
BOOL GlobalUnlock(HGLOBAL hMem);
// nullptr when freed; the handle itself when it was not a live block (a
// second free is refused, not performed).
HGLOBAL GlobalFree(HGLOBAL hMem);
// The size asked for at allocation; 0 for a handle that is not a live block.
SIZE_T GlobalSize(HGLOBAL hMem);
// How many global blocks are allocated and not yet freed.
long GlobalBlocksOutstanding();
// The seam for tests of what happens when memory is short: while a hook is
// set, GlobalAlloc fails where it returns false. nullptr removes it.
using GlobalAllocHook = std::function<bool(UINT uFlags, SIZE_T dwBytes)>;
void SetGlobalAllocHook(GlobalAllocHook hook);

// ---- text conversion ----
// Paths are bytes and need not be valid UTF-8. The conversion to wide
// characters keeps every byte: a byte that does not begin a valid UTF-8
// sequence becomes the lone low surrogate U+DC00 + byte (0xDC80..0xDCFF),
// and such a lone surrogate turns back into its byte. So bytes -> wide ->
// bytes gives the same bytes for any input. Other lone surrogates (which no
// byte text produces) are written in the three-byte form of their value.
// CP_ACP and CP_UTF8 both name this conversion; other code pages fail.

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;  // fail on invalid bytes instead of keeping them
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;  // fail on lone surrogates instead of keeping them

// The system's calling shape: a length of -1 means NUL-terminated (the
// terminator converted and counted); an output size of 0 asks for the size
// needed. Returns the units written, or 0 on failure (output too small, bad
// code page, invalid input with the ERR flag).
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, BOOL* lpUsedDefaultChar);

// The same conversion for C++ callers.
std::u16string BytesToWide(std::string_view bytes);
std::string WideToBytes(std::u16string_view wide);

}  // namespace win
