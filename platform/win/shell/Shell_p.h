#pragma once
// The parts of the shell namespace behind win/ShlObj.h, one subject to a
// file of win/shell/, shared by those files and ShlObj.cpp. Not installed.
//
// Item IDs are cb (2 bytes), a tag byte and the tag's data:
//   'V' csidl          a virtual folder (one byte: its special-folder number)
//   'R' path[\0label]  a file-system item named by its absolute path
//   'F' name           a file-system item inside its parent's folder
//   'P' queue          a print queue
//   'H' host           a computer on the network
//   'A' path\0label    a desktop entry (settings, send to)
//   'T' name\0label    an item in the trash (its name in Trash/files)
// The desktop's own path is the desktop folder, so 'F' IDs right under the
// desktop name what lies in it.
#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "win/ShlObj.h"
#include "win/qt/ShlObj_p.h"

namespace win::shellimpl {

// ---- the allocator (Allocator.cpp) ----

IMalloc& Malloc();
// Blocks handed out and not yet freed.
long HeapBlocks();
// References held on the allocator.
long MallocReferences();
// Desktop folder objects alive.
std::atomic<long>& LiveFolders();

// ---- item IDs (ItemIds.cpp) ----

USHORT CbAt(const void* p);
const BYTE* Bytes(LPCITEMIDLIST pidl);
// Bytes of the IDs, terminator excluded.
std::size_t IdsSize(LPCITEMIDLIST pidl);
// A list with the shell's allocator from ID bytes (no terminator).
LPITEMIDLIST AllocList(const void* ids, std::size_t n);
// One ID; empty when the data does not fit.
std::string MakeId(char tag, std::string_view data);
std::string MakeId(char tag, std::string_view first, std::string_view label);
std::string VirtualId(int csidl);
// The IDs from the desktop down to a virtual folder.
std::string VirtualIds(int csidl);
// The IDs of an absolute path: Computer, the root folder, then one ID per name.
std::string CanonicalIds(std::string_view path);
// The part of a label-carrying ID's data before and after its NUL.
std::pair<std::string_view, std::string_view> SplitLabel(std::string_view data);
// The names of a path, empty ones and "." dropped.
std::vector<std::string_view> PathNames(std::string_view path);
// Whether ids begins with prefix, ending on an ID boundary.
bool IdsUnder(std::string_view prefix, std::string_view ids);
// folderIds followed by one 'F' ID per name of path below folderPath; empty
// when folderPath does not hold path.
std::string IdsBelow(const std::string& folderIds, const std::string& folderPath, std::string_view path);

// ---- places of this desktop (Places.cpp) ----

bool IsDir(const std::string& path);
std::string ReadText(const std::string& path);
std::string AbsoluteEnv(const char* name);
std::string Trimmed(std::string path);
std::string Home();
std::string ConfigHome();
std::string DataHome();
std::vector<std::string> DataDirs();
// An XDG user folder; the home folder where none is set.
std::string UserDir(std::string_view key);
// The file manager's bookmarks of local folders that exist: path and label.
std::vector<std::pair<std::string, std::string>> Bookmarks();
std::string BaseName(std::string_view path);
std::string JoinPath(const std::string& dir, std::string_view name);
// The file-system path of a special folder that is one, else empty.
std::string SpecialFolderPath(int csidl);
bool IsVirtualFolder(int csidl);
const char* VirtualFolderName(int csidl);
// The virtual folder that holds a virtual folder (CSIDL_DESKTOP for the desktop).
int VirtualParent(int csidl);

// ---- the mount index (MountIndex.cpp) ----

// Mount points, for drive icons and network flags.
struct MountIndex {
    std::unordered_set<std::string> points;
    std::unordered_set<std::string> networkPoints;
    std::vector<MountEntry> all;

    MountIndex();
    // Whether a path lies on a network file system.
    bool OnNetwork(const std::string& path) const;
};

// ---- what an item is (Items.cpp) ----

ShellItem VirtualItem(int csidl);
ShellItem DesktopItem();
// A file-system item; dir is -1 when not yet known (looked up here).
ShellItem FileItem(std::string id, std::string path, std::string name, int dir, bool parentNetwork,
                   const MountIndex& mounts);
ShellItem RootedItem(const std::string& path, std::string_view label, const MountIndex& mounts, int dir = -1);
// One step down the namespace: what the ID names inside parent.
bool Descend(const ShellItem& parent, std::string_view id, const MountIndex& mounts, bool lookUp, ShellItem& child);
// Walks a whole list; only the last item is looked up in the file system.
bool Resolve(LPCITEMIDLIST pidl, ShellItem& out, const MountIndex* mounts = nullptr);

// ---- the children of virtual folders (VirtualFolders.cpp) ----

std::vector<ShellItem> VirtualChildren(const ShellItem& folder, const MountIndex& mounts);

// ---- the desktop folder (DesktopFolder.cpp) ----

IShellFolder* NewDesktopFolder();

}  // namespace win::shellimpl
