// What an item list names: one step down the namespace per ID, from the
// desktop.
#include "win/shell/Shell_p.h"

#include <sys/stat.h>

namespace win::shellimpl {

// Builds ShellItem records from item IDs, going down from the desktop one ID at a time. Resolve
// starts with DesktopItem and hands each ID to Descend, which checks that the ID may stand under
// the current parent before it builds the child. The child then becomes the parent for the next
// ID, so its kind, csidl, path and network flag decide what may follow. The MountIndex passed
// along supplies drive icons and network flags.
ShellItem VirtualItem(int csidl) {
    ShellItem it;
    it.id = VirtualId(csidl);
    it.kind = skVirtualFolder;
    it.csidl = csidl;
    it.displayName = VirtualFolderName(csidl);
    it.folder = true;
    it.icon = csidl == CSIDL_DRIVES || csidl == CSIDL_NETWORK ? siComputer
              : csidl == CSIDL_PRINTERS                        ? siPrinter
                                                               : siFolder;
    return it;
}

// The desktop is what an empty list names, so its id stays empty. If the desktop folder does not
// exist, fileSystem stays false and Descend refuses 'F' IDs directly under the desktop.
ShellItem DesktopItem() {
    ShellItem it;
    it.kind = skDesktop;
    it.csidl = CSIDL_DESKTOP;
    it.displayName = "Desktop";
    it.folder = true;
    it.icon = siFolder;
    std::string dir = UserDir("DESKTOP");
    if (IsDir(dir)) {
        it.fileSystem = true;
        it.path = dir;
    }
    return it;
}

// A file-system item; dir is -1 when not yet known (looked up here).
ShellItem FileItem(std::string id, std::string path, std::string name, int dir, bool parentNetwork,
                   const MountIndex& mounts) {
    ShellItem it;
    it.id = std::move(id);
    it.kind = skFileSystem;
    it.fileSystem = true;
    // A leading dot hides an item; the size test keeps a bare "." out of this rule.
    it.hidden = name.size() > 1 && name[0] == '.' && name != "..";
    if (dir < 0) {
        struct stat st {};
        // stat follows symbolic links, so a link to a directory counts as a folder. A failed
        // lookup gives 0, a plain item.
        dir = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
    }
    it.folder = dir == 1;
    bool mountPoint = mounts.points.count(path) != 0;
    // A child inherits the flag from its parent, which spares a scan of the mounts at each level;
    // the set only has to catch a network mount that starts at this very path.
    it.network = parentNetwork || mounts.networkPoints.count(path) != 0;
    // The drive icon needs a folder, because a single file can be a mount point too.
    it.icon = mountPoint && it.folder ? siDrive : it.folder ? siFolder : siItem;
    it.displayName = std::move(name);
    it.path = std::move(path);
    return it;
}

// There is no parent folder to inherit from here, so OnNetwork works out the flag from the whole
// path. Without a label the last name is shown: "/media/disk" appears as "disk".
ShellItem RootedItem(const std::string& path, std::string_view label, const MountIndex& mounts, int dir) {
    ShellItem it = FileItem(MakeId('R', path, label), path, label.empty() ? BaseName(path) : std::string(label),
                            dir, mounts.OnNetwork(path), mounts);
    // An item placed by its full path is shown even if its name starts with a dot.
    it.hidden = false;
    // The root gets the drive icon even when the mount table could not be read.
    if (path == "/") it.icon = siDrive;
    return it;
}

// One step down the namespace: what the ID names inside parent. Only when
// lookUp is set does a file-system item's type come from the file system;
// otherwise it is taken to be a folder (it has children below it).
bool Descend(const ShellItem& parent, std::string_view id, const MountIndex& mounts, bool lookUp, ShellItem& child) {
    // Two size bytes and the tag are the least an ID can have; the cases below check the data
    // themselves.
    if (id.size() < 3) return false;
    char tag = id[2];
    std::string_view data = id.substr(3);
    bool parentVirtual = parent.kind == skDesktop || parent.kind == skVirtualFolder || parent.kind == skComputer;
    // The length is given because a view built from the pointer alone would end at the NUL.
    constexpr std::string_view kBadName("/\0", 2);
    switch (tag) {
        case 'V': {
            if (data.size() != 1) return false;
            // Going through unsigned char keeps numbers above 127 from turning negative.
            int csidl = static_cast<unsigned char>(data[0]);
            if (!IsVirtualFolder(csidl)) return false;
            int expected = VirtualParent(csidl);
            // A virtual folder is accepted only in its one place: CSIDL_PRINTERS under
            // CSIDL_DRIVES, but not right under the desktop.
            bool placed = expected == CSIDL_DESKTOP ? parent.kind == skDesktop
                                                    : parent.kind == skVirtualFolder && parent.csidl == expected;
            if (!placed) return false;
            child = VirtualItem(csidl);
            break;
        }
        case 'R': {
            auto [path, label] = SplitLabel(data);
            if (!parentVirtual || path.empty() || path[0] != '/') return false;
            child = RootedItem(std::string(path), label, mounts, lookUp ? -1 : 1);
            break;
        }
        case 'F': {
            // The parent must have a path to join the name to. A slash would make one ID span
            // several levels, and a NUL would cut the path short in stat.
            if (!parent.fileSystem || data.empty() || data == "." || data.find_first_of(kBadName) != std::string_view::npos)
                return false;
            child = FileItem(std::string(id), JoinPath(parent.path, data), std::string(data), lookUp ? -1 : 1,
                             parent.network, mounts);
            break;
        }
        case 'P': {
            if (!(parent.kind == skVirtualFolder && parent.csidl == CSIDL_PRINTERS) || data.empty()) return false;
            child = ShellItem{};
            child.kind = skPrinter;
            child.icon = siPrinter;
            child.displayName = std::string(data);
            break;
        }
        case 'H': {
            if (!(parent.kind == skVirtualFolder && parent.csidl == CSIDL_NETWORK) || data.empty()) return false;
            child = ShellItem{};
            child.kind = skComputer;
            child.icon = siComputer;
            child.folder = true;
            child.network = true;
            child.displayName = std::string(data);
            break;
        }
        case 'A':
        case 'T': {
            bool placed = parent.kind == skVirtualFolder &&
                          (tag == 'A' ? parent.csidl == CSIDL_CONTROLS || parent.csidl == CSIDL_SENDTO
                                      : parent.csidl == CSIDL_BITBUCKET);
            auto [name, label] = SplitLabel(data);
            if (!placed || name.empty()) return false;
            child = ShellItem{};
            child.kind = skEntry;
            child.icon = siItem;
            child.displayName = std::string(label.empty() ? name : label);
            break;
        }
        default: return false;
    }
    // The caller's bytes replace any ID built above, and fill it in for the kinds that were built
    // without one.
    child.id = std::string(id);
    return true;
}

// Walks a whole list; only the last item is looked up in the file system.
bool Resolve(LPCITEMIDLIST pidl, ShellItem& out, const MountIndex* mounts) {
    if (!pidl) return false;
    std::unique_ptr<MountIndex> own;
    ShellItem cur = DesktopItem();
    const BYTE* p = Bytes(pidl);
    for (USHORT cb; (cb = CbAt(p)) != 0; p += cb) {
        if (cb < 3) return false;
        // The mount table is read only once a first ID turns up, then kept for the rest of the
        // walk. A caller with an index of its own avoids the read.
        if (!mounts) {
            own = std::make_unique<MountIndex>();
            mounts = own.get();
        }
        if (!cur.folder) return false;  // leaves hold nothing
        ShellItem next;
        // The two bytes after an ID are either the next size or the terminator, so this peek stays
        // inside a well-formed list.
        bool last = CbAt(p + cb) == 0;
        if (!Descend(cur, std::string_view(reinterpret_cast<const char*>(p), cb), *mounts, last, next)) return false;
        cur = std::move(next);
    }
    // out is written only on success; a failed walk leaves it as it was.
    out = std::move(cur);
    return true;
}

}  // namespace win::shellimpl
