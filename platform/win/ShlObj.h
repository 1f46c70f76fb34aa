#pragma once
// The shell namespace: item lists, the shell's allocator, special folders,
// the desktop folder, and the listing of a folder's children that the browse
// window uses. docs/shell-namespace.md maps every special folder to the place
// of this desktop that stands for it.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "win/WinBase.h"
#include "win/WinDef.h"

namespace win {

// ---- item lists ----
// An item list is a run of item IDs, each prefixed by its byte length (the
// length field included), ended by a zero length. The empty list (just the
// terminator) is the desktop. Lists are plain bytes: they are copied,
// compared and joined as bytes, and allocated with the shell's allocator.

#pragma pack(push, 1)
struct SHITEMID {
    USHORT cb;     // size of this ID, cb included
    BYTE abID[1];  // cb - 2 bytes of data
};
struct ITEMIDLIST {
    SHITEMID mkid;
};
#pragma pack(pop)

using LPSHITEMID = SHITEMID*;
using LPCSHITEMID = const SHITEMID*;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using PItemIDList = LPITEMIDLIST;
using PIDLIST_ABSOLUTE = LPITEMIDLIST;
using PCIDLIST_ABSOLUTE = LPCITEMIDLIST;

// Bytes of the list, terminator included; 0 for nullptr.
UINT ILGetSize(LPCITEMIDLIST pidl);
// The ID after the first one (the terminator stays put); nullptr at the end.
LPITEMIDLIST ILGetNext(LPCITEMIDLIST pidl);
// True for nullptr and for the desktop's empty list.
bool ILIsEmpty(LPCITEMIDLIST pidl);
// The last ID of the list (the list itself when it is empty).
LPITEMIDLIST ILFindLastID(LPCITEMIDLIST pidl);
// Cuts the last ID off in place; FALSE when the list was already empty.
BOOL ILRemoveLastID(LPITEMIDLIST pidl);
// Copies made with the shell's allocator; nullptr for nullptr.
LPITEMIDLIST ILClone(LPCITEMIDLIST pidl);
LPITEMIDLIST ILCloneFirst(LPCITEMIDLIST pidl);
LPITEMIDLIST ILCombine(LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2);
// Byte equality of two lists.
BOOL ILIsEqual(LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2);
// TRUE when parent's IDs begin child's (fImmediate: exactly one ID more).
BOOL ILIsParent(LPCITEMIDLIST parent, LPCITEMIDLIST child, BOOL fImmediate);
void ILFree(LPITEMIDLIST pidl);

// The list's IDs as bytes (no terminator), and a shell-allocated list made
// from such bytes (nullptr when the bytes are not whole IDs).
std::string ItemIDListBytes(LPCITEMIDLIST pidl);
LPITEMIDLIST ItemIDListFromBytes(std::string_view ids);

// ---- the shell's allocator ----
// Item lists and other memory the shell hands out. Every block is counted
// until it is freed; freeing a block twice or freeing memory the allocator
// did not hand out does nothing.

class IMalloc {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual LPVOID Alloc(SIZE_T cb) = 0;
    virtual LPVOID Realloc(LPVOID pv, SIZE_T cb) = 0;
    virtual void Free(LPVOID pv) = 0;
    virtual SIZE_T GetSize(LPVOID pv) = 0;  // SIZE_T(-1) for memory not from here
    virtual int DidAlloc(LPVOID pv) = 0;    // 1 ours, 0 not ours, -1 for nullptr
    virtual void HeapMinimize() = 0;

protected:
    ~IMalloc() = default;
};

// The one allocator, with a reference added; the caller releases it.
HRESULT SHGetMalloc(IMalloc** ppMalloc);
LPVOID CoTaskMemAlloc(SIZE_T cb);
LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
void CoTaskMemFree(LPVOID pv);

// Blocks of the shell's allocator not yet freed.
long ShellAllocationsOutstanding();
// Shell objects not yet released: live folder objects plus references held
// on the allocator.
long ShellObjectsOutstanding();

// ---- special folders ----

constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PROGRAMS = 0x0002;
constexpr int CSIDL_CONTROLS = 0x0003;
constexpr int CSIDL_PRINTERS = 0x0004;
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_FAVORITES = 0x0006;
constexpr int CSIDL_STARTUP = 0x0007;
constexpr int CSIDL_RECENT = 0x0008;
constexpr int CSIDL_SENDTO = 0x0009;
constexpr int CSIDL_BITBUCKET = 0x000a;
constexpr int CSIDL_STARTMENU = 0x000b;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_DRIVES = 0x0011;
constexpr int CSIDL_NETWORK = 0x0012;
constexpr int CSIDL_NETHOOD = 0x0013;
constexpr int CSIDL_FONTS = 0x0014;
constexpr int CSIDL_TEMPLATES = 0x0015;

// The item list of a special folder (the caller frees it with the shell's
// allocator). A folder of the file system that does not exist gives
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), an unknown number E_INVALIDARG;
// on failure *ppidl is nullptr. hwndOwner is not used.
HRESULT SHGetSpecialFolderLocation(HWND hwndOwner, int nFolder, LPITEMIDLIST* ppidl);

// The file-system path of an item into pszPath, a buffer of MAX_PATH bytes.
// FALSE with an empty path for an item without one (a virtual item) or one
// whose path does not fit; never writes past MAX_PATH bytes.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR pszPath);

// ---- the desktop folder ----

struct IBindCtx;  // not used: binding options are not offered

// Attributes of an item (the SFGAO bits of the system that apply here).
constexpr ULONG SFGAO_FILESYSANCESTOR = 0x10000000;  // a file-system item or one that holds some
constexpr ULONG SFGAO_FOLDER = 0x20000000;           // lists children
constexpr ULONG SFGAO_FILESYSTEM = 0x40000000;       // has a file-system path
constexpr ULONG SFGAO_HASSUBFOLDER = 0x80000000;     // has at least one child folder

class IShellFolder {
public:
    virtual ULONG AddRef() = 0;
    // Frees the object at the last reference.
    virtual ULONG Release() = 0;
    // The item list of an absolute path (bytes as wide characters, see
    // BytesToWide) that names an existing file or folder, with the
    // shell's allocator. Empty components and "." are dropped, ".." is kept
    // as the file system reads it. *pchEaten gets the characters read; the
    // bits set in *pdwAttributes on entry are cleared where they do not hold.
    // A relative or empty name gives E_INVALIDARG, a missing one
    // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND); on failure *ppidl is nullptr.
    virtual HRESULT ParseDisplayName(HWND hwnd, IBindCtx* pbc, LPCWSTR pszDisplayName, ULONG* pchEaten,
                                     LPITEMIDLIST* ppidl, ULONG* pdwAttributes) = 0;

protected:
    ~IShellFolder() = default;
};

// A new reference to the desktop folder; the caller releases it.
HRESULT SHGetDesktopFolder(IShellFolder** ppshf);

// ---- browsing ----

constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_DONTGOBELOWDOMAIN = 0x0002;
constexpr UINT BIF_STATUSTEXT = 0x0004;
constexpr UINT BIF_RETURNFSANCESTORS = 0x0008;
constexpr UINT BIF_BROWSEFORCOMPUTER = 0x1000;
constexpr UINT BIF_BROWSEFORPRINTER = 0x2000;

// Messages to the browse callback (uMsg)...
constexpr UINT BFFM_INITIALIZED = 1;  // the window is shown at its final size; lParam 0
constexpr UINT BFFM_SELCHANGED = 2;   // lParam: the new selection's item list, valid during the call
// ...and to the browse window (SendMessageA to the window passed to the callback).
constexpr UINT BFFM_SETSTATUSTEXTA = 0x0464;  // lParam: NUL-terminated text for the status line
constexpr UINT BFFM_ENABLEOK = 0x0465;        // lParam: nonzero enables OK, 0 disables it
constexpr UINT BFFM_SETSELECTIONA = 0x0466;   // wParam TRUE: lParam is a path; FALSE: an item list

using UINT_PTR = std::uintptr_t;

// The browse callback. All four arguments are pointer-sized, so lpData can
// carry a pointer (a component) through the window. The result is not used.
using BFFCALLBACK = int (*)(HWND hwnd, UINT_PTR uMsg, LPARAM lParam, LPARAM lpData);

struct BROWSEINFOA {
    HWND hwndOwner = nullptr;            // the window the browse window stays above, or none
    LPCITEMIDLIST pidlRoot = nullptr;    // the top of the tree; nullptr for the desktop
    LPSTR pszDisplayName = nullptr;      // MAX_PATH bytes: the chosen item's name (after OK)
    LPCSTR lpszTitle = nullptr;          // the text above the tree
    UINT ulFlags = 0;                    // BIF_*
    BFFCALLBACK lpfn = nullptr;
    LPARAM lParam = 0;                   // handed to lpfn as lpData
    int iImage = 0;                      // the chosen item's icon (ShellIconKind), after OK
};
using LPBROWSEINFOA = BROWSEINFOA*;

// The modal browse window: a folder tree under pidlRoot, listed lazily as
// nodes open. Returns the chosen item's list (the caller frees it with the
// shell's allocator) after OK, nullptr after Cancel or the close box.
// docs/shell-namespace.md describes the window, its messages and flags.
LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA lpbi);

// ---- listing a folder ----
// What the browse window needs to show the namespace as a tree: a folder's
// children, listed lazily in batches, and what each child is.

// Which children a listing gives.
constexpr DWORD SHCONTF_FOLDERS = 0x0020;        // children that list children of their own
constexpr DWORD SHCONTF_NONFOLDERS = 0x0040;     // files, printers, entries
constexpr DWORD SHCONTF_INCLUDEHIDDEN = 0x0080;  // names starting with "."

enum ShellItemKind : BYTE {
    skDesktop,        // the root of the namespace
    skVirtualFolder,  // a folder without a path (Computer, Printers, ...)
    skFileSystem,     // a file or folder with a path
    skPrinter,        // a print queue
    skComputer,       // a computer on the network, this one included
    skEntry           // a settings or send-to entry, an item in the trash
};

// The icon of an item: an index into the browse window's image list.
enum ShellIconKind : BYTE { siFolder = 0, siDrive = 1, siPrinter = 2, siComputer = 3, siItem = 4 };

struct ShellItem {
    std::string id;           // a listed child's own item ID (cb included, no terminator)
    std::string displayName;  // bytes, as the tree shows them
    std::string path;         // empty unless fileSystem
    ShellItemKind kind = skDesktop;
    ShellIconKind icon = siFolder;
    int csidl = -1;           // the special folder a virtual folder is, else -1
    bool folder = false;      // lists children of its own
    bool fileSystem = false;  // has a path
    bool network = false;     // lies on a network file system, or is a computer on the network
    bool hidden = false;
};

// What the item list names; false for a list that is not one of ours.
bool ShellGetItem(LPCITEMIDLIST pidl, ShellItem& item);

// The children of one folder. A file-system folder is read as it goes (one
// directory entry at a time, no per-entry lookups except for links and
// entries whose type the file system does not report), in directory order;
// the caller sorts what it shows. A virtual folder's children are gathered
// when the listing opens.
class ShellEnum {
public:
    ShellEnum(LPCITEMIDLIST folder, DWORD grfFlags = SHCONTF_FOLDERS);
    ~ShellEnum();
    ShellEnum(const ShellEnum&) = delete;
    ShellEnum& operator=(const ShellEnum&) = delete;
    // S_OK, or why the folder cannot be listed (not a folder, gone, no access).
    HRESULT Status() const;
    // Appends up to max further children to out; false (nothing appended)
    // once every child has been given.
    bool Next(std::vector<ShellItem>& out, std::size_t max);

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

// Whether a folder has a child that a listing with grfFlags would give; reads
// only up to the first one.
bool ShellHasChildren(LPCITEMIDLIST folder, DWORD grfFlags = SHCONTF_FOLDERS);

// The item list that ParseDisplayName gives for an absolute byte path, as
// bytes (no terminator); empty for a path that is relative or names nothing.
std::string ShellParsePath(std::string_view path);

// The item list of an absolute path as the tree under root reaches it, as
// bytes (no terminator): the parsed list when it lies under root; else, when
// root (or a child of a virtual root, such as a bookmark) is a folder that
// holds the path, that folder's list followed by one ID per name. Empty when
// the path names nothing or cannot be reached from root.
std::string ShellParsePathUnder(LPCITEMIDLIST root, std::string_view path);

}  // namespace win
