// The calls of the shell namespace over this desktop: the allocator, item
// lists, special folders and the desktop folder. The parts behind them live
// in win/shell/, one subject a file; docs/shell-namespace.md describes the
// tree.
#include "win/ShlObj.h"

#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "win/shell/Shell_p.h"

namespace win {

using namespace shellimpl;

// ---- the shell's allocator ----

HRESULT SHGetMalloc(IMalloc** ppMalloc) {
    if (!ppMalloc) return E_INVALIDARG;
    // The reference is taken here on the caller's behalf, so each successful call must be matched
    // by one Release.
    Malloc().AddRef();
    *ppMalloc = &Malloc();
    return S_OK;
}

LPVOID CoTaskMemAlloc(SIZE_T cb) { return Malloc().Alloc(cb); }
LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb) { return Malloc().Realloc(pv, cb); }
void CoTaskMemFree(LPVOID pv) { Malloc().Free(pv); }

long ShellAllocationsOutstanding() { return HeapBlocks(); }

long ShellObjectsOutstanding() { return LiveFolders().load() + MallocReferences(); }

// ---- item lists ----

UINT ILGetSize(LPCITEMIDLIST pidl) { return pidl ? static_cast<UINT>(IdsSize(pidl) + 2) : 0; }

// Steps over the first ID by its size, which counts the size field itself. After the last ID the
// result is the terminator, an empty list, and only a further call gives null. It points into the
// caller's block and must not be freed by itself.
LPITEMIDLIST ILGetNext(LPCITEMIDLIST pidl) {
    if (!pidl) return nullptr;
    USHORT cb = CbAt(pidl);
    if (cb == 0) return nullptr;
    return reinterpret_cast<LPITEMIDLIST>(const_cast<BYTE*>(Bytes(pidl)) + cb);
}

bool ILIsEmpty(LPCITEMIDLIST pidl) { return !pidl || CbAt(pidl) == 0; }

// last trails p by one ID: with IDs of 4 and 6 bytes p goes 0, 4, 10 and last stays at 4. An empty
// list gives back its own start.
LPITEMIDLIST ILFindLastID(LPCITEMIDLIST pidl) {
    if (!pidl) return nullptr;
    const BYTE* p = Bytes(pidl);
    const BYTE* last = p;
    for (USHORT cb; (cb = CbAt(p)) != 0; p += cb) last = p;
    return reinterpret_cast<LPITEMIDLIST>(const_cast<BYTE*>(last));
}

BOOL ILRemoveLastID(LPITEMIDLIST pidl) {
    if (ILIsEmpty(pidl)) return FALSE;
    auto* last = reinterpret_cast<BYTE*>(ILFindLastID(pidl));
    // Zeroing the size field turns the last ID into the new terminator. The block keeps its
    // length, and a list of one ID becomes empty.
    last[0] = 0;
    last[1] = 0;
    return TRUE;
}

LPITEMIDLIST ILClone(LPCITEMIDLIST pidl) { return pidl ? AllocList(pidl, IdsSize(pidl)) : nullptr; }

LPITEMIDLIST ILCloneFirst(LPCITEMIDLIST pidl) { return pidl ? AllocList(pidl, CbAt(pidl)) : nullptr; }

LPITEMIDLIST ILCombine(LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2) {
    if (!pidl1 && !pidl2) return nullptr;
    std::size_t n1 = IdsSize(pidl1), n2 = IdsSize(pidl2);
    // Neither size counts a terminator, so lists of 10 and 6 bytes need 18, with the closing zeros
    // at 16 and 17.
    auto* p = static_cast<BYTE*>(CoTaskMemAlloc(n1 + n2 + 2));
    if (!p) return nullptr;
    if (n1) std::memcpy(p, pidl1, n1);
    if (n2) std::memcpy(p + n1, pidl2, n2);
    p[n1 + n2] = 0;
    p[n1 + n2 + 1] = 0;
    return reinterpret_cast<LPITEMIDLIST>(p);
}

BOOL ILIsEqual(LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2) {
    if (!pidl1 || !pidl2) return FALSE;
    std::size_t n1 = IdsSize(pidl1), n2 = IdsSize(pidl2);
    return n1 == n2 && std::memcmp(pidl1, pidl2, n1) == 0 ? TRUE : FALSE;
}

BOOL ILIsParent(LPCITEMIDLIST parent, LPCITEMIDLIST child, BOOL fImmediate) {
    if (!parent || !child) return FALSE;
    std::size_t np = IdsSize(parent), nc = IdsSize(child);
    if (np >= nc) return FALSE;
    // The parent's IDs must begin the child's, ending on an ID boundary.
    const BYTE* c = Bytes(child);
    // Since np < nc, the walk stays inside the child's IDs. For a 10-byte parent, child IDs of 4,
    // 6 and 8 stop it at 10, a boundary; IDs of 4 and 8 carry it to 12, so the child is refused.
    std::size_t at = 0;
    while (at < np) at += CbAt(c + at);
    if (at != np || std::memcmp(parent, child, np) != 0) return FALSE;
    if (fImmediate && np + CbAt(c + np) != nc) return FALSE;
    return TRUE;
}

void ILFree(LPITEMIDLIST pidl) { CoTaskMemFree(pidl); }

// The terminator is left out, so these strings can be joined by plain concatenation, as
// ShellParsePathUnder does.
std::string ItemIDListBytes(LPCITEMIDLIST pidl) {
    return pidl ? std::string(reinterpret_cast<const char*>(pidl), IdsSize(pidl)) : std::string();
}

LPITEMIDLIST ItemIDListFromBytes(std::string_view ids) {
    for (std::size_t at = 0; at < ids.size();) {
        if (ids.size() - at < 2) return nullptr;
        USHORT cb = CbAt(ids.data() + at);
        // A size below 2 could not cover its own field, and zero would stall the loop. In 10
        // bytes, an ID of 4 followed by one claiming 8 fails, as only 6 remain.
        if (cb < 2 || cb > ids.size() - at) return nullptr;
        at += cb;
    }
    return AllocList(ids.data(), ids.size());
}

// ---- the namespace ----

bool ShellHasChildren(LPCITEMIDLIST folder, DWORD grfFlags) {
    ShellEnum e(folder, grfFlags);
    std::vector<ShellItem> one;
    return e.Next(one, 1);
}

bool ShellGetItem(LPCITEMIDLIST pidl, ShellItem& item) {
    if (!Resolve(pidl, item)) return false;
    if (!ILIsEmpty(pidl)) item.id = ItemIDListBytes(ILFindLastID(pidl));
    return true;
}

std::string ShellParsePath(std::string_view path) {
    // lstat would stop at an embedded NUL and check a shorter path than the one given.
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string_view::npos) return {};
    std::string p(path);
    struct stat st {};
    // lstat does not follow a final symbolic link, so a dangling one still counts as existing.
    if (lstat(p.c_str(), &st) != 0) return {};
    return CanonicalIds(path);
}

std::string ShellParsePathUnder(LPCITEMIDLIST root, std::string_view path) {
    std::string ids = ShellParsePath(path);
    if (ids.empty()) return {};
    std::string rootIds = ItemIDListBytes(root);
    if (IdsUnder(rootIds, ids)) return ids;
    MountIndex mounts;
    ShellItem top;
    if (!Resolve(root, top, &mounts)) return {};
    if (top.fileSystem) {
        std::string below = IdsBelow(rootIds, top.path, path);
        if (!below.empty()) return below;
    }
    if (top.kind == skFileSystem || !top.folder) return {};
    // A virtual root: the child folder with the longest path that holds it
    // (a bookmark, a volume, a recent folder).
    std::string best;
    std::size_t bestLength = 0;
    for (const ShellItem& child : VirtualChildren(top, mounts)) {
        // For /data/work/a.txt, a child at /data/work (10) beats one at /data (5) in either order.
        // At equal length the later match wins.
        if (!child.fileSystem || !child.folder || child.path.size() < bestLength) continue;
        std::string below = IdsBelow(rootIds + child.id, child.path, path);
        if (below.empty()) continue;
        best = std::move(below);
        bestLength = child.path.size();
    }
    return best;
}

// ---- special folders ----

HRESULT SHGetSpecialFolderLocation(HWND, int nFolder, LPITEMIDLIST* ppidl) {
    if (!ppidl) return E_INVALIDARG;
    *ppidl = nullptr;
    std::string ids;
    if (nFolder == CSIDL_DESKTOP) {
        // the empty list
    } else if (IsVirtualFolder(nFolder)) {
        ids = VirtualIds(nFolder);
    } else {
        std::string path = SpecialFolderPath(nFolder);
        if (path.empty()) return E_INVALIDARG;
        // A known folder missing on disk gets a different error from a number with no path.
        if (!IsDir(path)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        ids = CanonicalIds(path);
    }
    *ppidl = AllocList(ids.data(), ids.size());
    return *ppidl ? S_OK : E_OUTOFMEMORY;
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR pszPath) {
    if (!pszPath) return FALSE;
    pszPath[0] = '\0';
    ShellItem it;
    // The buffer must hold MAX_PATH bytes; the longest path accepted is one shorter, leaving room
    // for the NUL. On failure the caller finds an empty string.
    if (!Resolve(pidl, it) || !it.fileSystem || it.path.size() >= static_cast<std::size_t>(MAX_PATH)) return FALSE;
    std::memcpy(pszPath, it.path.c_str(), it.path.size() + 1);
    return TRUE;
}

// ---- the desktop folder ----

HRESULT SHGetDesktopFolder(IShellFolder** ppshf) {
    if (!ppshf) return E_INVALIDARG;
    *ppshf = NewDesktopFolder();
    return S_OK;
}

}  // namespace win
