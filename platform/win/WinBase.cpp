// Files, global memory and text conversion over POSIX.
#include "win/WinBase.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "vcl/SysUtils.h"

namespace win {

// ---- file attributes ----

DWORD GetFileAttributesA(LPCSTR lpFileName) {
    if (!lpFileName || !*lpFileName) return INVALID_FILE_ATTRIBUTES;
    struct stat ls {};
    // lstat looks at the link itself; stat alone would follow it, and the reparse-point bit could
    // never be set.
    if (lstat(lpFileName, &ls) != 0) return INVALID_FILE_ATTRIBUTES;
    struct stat st = ls;
    DWORD attrs = 0;
    if (S_ISLNK(ls.st_mode)) {
        attrs |= FILE_ATTRIBUTE_REPARSE_POINT;
        // From here st describes the target, so the type and write bits below are the target's,
        // while the hidden test still uses the link's own name.
        if (stat(lpFileName, &st) != 0) return attrs;  // dangling: only the link itself
    }
    if (S_ISDIR(st.st_mode))
        attrs |= FILE_ATTRIBUTE_DIRECTORY;
    else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        attrs |= FILE_ATTRIBUTE_DEVICE;
    else if (!S_ISREG(st.st_mode))
        attrs |= FILE_ATTRIBUTE_SYSTEM;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attrs |= FILE_ATTRIBUTE_READONLY;
    // The last name of the path decides whether it is hidden.
    std::string_view name(lpFileName);
    while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
    // Trailing slashes are gone by now, so "/home/.cfg/" is judged by ".cfg".
    auto slash = name.rfind('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    // "." and ".." name folders rather than hidden entries; "..." still counts as hidden.
    if (name.size() > 1 && name[0] == '.' && name != "..") attrs |= FILE_ATTRIBUTE_HIDDEN;
    if (attrs == 0) attrs = FILE_ATTRIBUTE_NORMAL;
    return attrs;
}

// ---- global memory ----

namespace {

// The record owns memory. size is the size asked for, and locks changes only for moveable blocks.
struct GlobalBlock {
    void* memory = nullptr;
    SIZE_T size = 0;
    bool moveable = false;
    int locks = 0;
};

// Handle -> block. A moveable block's handle is the address of its record,
// a fixed block's handle its memory.
struct GlobalHeap {
    std::mutex lock;
    std::unordered_map<void*, GlobalBlock*> blocks;
};

GlobalHeap& Heap() {
    static GlobalHeap* heap = new GlobalHeap;  // outlives every static that frees blocks
    return *heap;
}

// The caller holds h.lock and keeps holding it while it uses the result, because GlobalFree
// deletes records once they are out of the map.
GlobalBlock* FindBlock(GlobalHeap& h, HGLOBAL hMem) {
    auto it = h.blocks.find(hMem);
    return it == h.blocks.end() ? nullptr : it->second;
}

GlobalAllocHook& AllocHook() {
    static GlobalAllocHook hook;
    return hook;
}

}  // namespace

void SetGlobalAllocHook(GlobalAllocHook hook) { AllocHook() = std::move(hook); }

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    // The hook runs before anything is allocated and without the heap lock, so it may call
    // GlobalBlocksOutstanding without deadlocking.
    if (AllocHook() && !AllocHook()(uFlags, dwBytes)) return nullptr;
    // At least one byte, so every block has an address of its own.
    void* mem = (uFlags & GMEM_ZEROINIT) ? std::calloc(dwBytes ? dwBytes : 1, 1) : std::malloc(dwBytes ? dwBytes : 1);
    if (!mem) return nullptr;
    // The record keeps dwBytes as given: a request for 0 bytes gets one byte of memory, but
    // GlobalSize reports 0.
    auto* b = new GlobalBlock{mem, dwBytes, (uFlags & GMEM_MOVEABLE) != 0, 0};
    HGLOBAL handle = b->moveable ? static_cast<void*>(b) : mem;
    auto& h = Heap();
    std::lock_guard g(h.lock);
    h.blocks.emplace(handle, b);
    return handle;
}

LPVOID GlobalLock(HGLOBAL hMem) {
    auto& h = Heap();
    std::lock_guard g(h.lock);
    GlobalBlock* b = FindBlock(h, hMem);
    if (!b) return nullptr;
    // A fixed block's lock is not counted, which is why GlobalUnlock answers FALSE for it.
    if (b->moveable) ++b->locks;
    return b->memory;
}

BOOL GlobalUnlock(HGLOBAL hMem) {
    auto& h = Heap();
    std::lock_guard g(h.lock);
    GlobalBlock* b = FindBlock(h, hMem);
    if (!b || !b->moveable || b->locks == 0) return FALSE;
    // After two locks, the first unlock leaves 1 and gives TRUE, the second leaves 0 and gives
    // FALSE.
    return --b->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
    if (!hMem) return nullptr;
    GlobalBlock* b = nullptr;
    {
        auto& h = Heap();
        std::lock_guard g(h.lock);
        auto it = h.blocks.find(hMem);
        // The handle is only compared as a map key, never dereferenced, so a stale one can be
        // passed here.
        if (it == h.blocks.end()) return hMem;
        b = it->second;
        // The entry goes before the memory does. Otherwise another thread could be given the same
        // address by malloc, and its emplace would not replace the old entry. The lock count is
        // not consulted: a locked block is freed too.
        h.blocks.erase(it);
    }
    std::free(b->memory);
    delete b;
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL hMem) {
    auto& h = Heap();
    std::lock_guard g(h.lock);
    GlobalBlock* b = FindBlock(h, hMem);
    return b ? b->size : 0;
}

long GlobalBlocksOutstanding() {
    auto& h = Heap();
    std::lock_guard g(h.lock);
    return static_cast<long>(h.blocks.size());
}

// ---- text conversion ----

namespace {

// On a strict failure out holds whatever was converted before the bad byte, so callers must look
// at the result first.
bool ToWide(std::string_view s, std::u16string& out, bool strict) {
    out.clear();
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        int n = static_cast<int>(vcl::DecodeUtf8(s, i, cp));
        if (n == 0) {
            if (strict) return false;
            // Only one byte is consumed, and decoding resumes at the next: byte 0xFF becomes
            // 0xDCFF.
            out += static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(s[i]));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, whose top ten bits 0x3D give 0xD83D and low ten bits 0x200
            // give 0xDE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += n;
    }
    return true;
}

bool ToBytes(std::u16string_view w, std::string& out, bool strict) {
    out.clear();
    out.reserve(w.size());
    for (std::size_t i = 0; i < w.size(); ++i) {
        char16_t u = w[i];
        // Pairs are tested first, so a low surrogate that completes a pair is not taken for a kept
        // byte. 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
            vcl::AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(w[i + 1]) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            if (strict) return false;
            // Units 0xDC00 to 0xDC7F would stand for ASCII bytes, so they are not turned back into
            // bytes.
            if (u >= 0xDC80 && u <= 0xDCFF)
                out += static_cast<char>(u - 0xDC00);  // a byte kept from the byte text
            else
                vcl::AppendUtf8(out, u);
        } else {
            vcl::AppendUtf8(out, u);
        }
    }
    return true;
}

bool KnownCodePage(UINT cp) { return cp == CP_ACP || cp == CP_UTF8; }

}  // namespace

std::u16string BytesToWide(std::string_view bytes) {
    std::u16string w;
    ToWide(bytes, w, false);
    return w;
}

std::string WideToBytes(std::u16string_view wide) {
    std::string s;
    ToBytes(wide, s, false);
    return s;
}

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar) {
    if (!KnownCodePage(CodePage) || !lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0)
        return 0;
    // With -1 the view takes in the terminator, so "ab" converts to 3 units; an explicit length
    // adds none.
    std::string_view in = cbMultiByte == -1 ? std::string_view(lpMultiByteStr, std::strlen(lpMultiByteStr) + 1)
                                            : std::string_view(lpMultiByteStr, static_cast<std::size_t>(cbMultiByte));
    std::u16string w;
    if (!ToWide(in, w, (dwFlags & MB_ERR_INVALID_CHARS) != 0)) return 0;
    // The size query is answered before the buffer is checked, so lpWideCharStr may be null here.
    if (cchWideChar == 0) return static_cast<int>(w.size());
    // An output that is too small gets nothing at all, not a cut-off text.
    if (!lpWideCharStr || w.size() > static_cast<std::size_t>(cchWideChar)) return 0;
    std::memcpy(lpWideCharStr, w.data(), w.size() * sizeof(WCHAR));
    return static_cast<int>(w.size());
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, BOOL* lpUsedDefaultChar) {
    // As with the system's UTF-8, there is no default character.
    if (!KnownCodePage(CodePage) || lpDefaultChar || !lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 ||
        cbMultiByte < 0)
        return 0;
    // No default character is ever substituted, so the answer is known before converting and
    // stands even if the conversion then fails.
    if (lpUsedDefaultChar) *lpUsedDefaultChar = FALSE;
    std::size_t n = 0;
    if (cchWideChar == -1) {
        while (lpWideCharStr[n]) ++n;
        ++n;
    } else {
        n = static_cast<std::size_t>(cchWideChar);
    }
    std::string s;
    if (!ToBytes(std::u16string_view(lpWideCharStr, n), s, (dwFlags & WC_ERR_INVALID_CHARS) != 0)) return 0;
    if (cbMultiByte == 0) return static_cast<int>(s.size());
    // cbMultiByte counts bytes, not characters: one wide unit can need three.
    if (!lpMultiByteStr || s.size() > static_cast<std::size_t>(cbMultiByte)) return 0;
    std::memcpy(lpMultiByteStr, s.data(), s.size());
    return static_cast<int>(s.size());
}

}  // namespace win
