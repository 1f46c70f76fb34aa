// Listing a folder: the virtual children first, then the folder's own
// entries as they are read.
#include "win/shell/Shell_p.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>

namespace win::shellimpl {

namespace {

// Lists a folder in batches, filtered by the SHCONTF flags. The constructor resolves the folder,
// gathers its virtual children and opens its directory, leaving any failure in the status. Next
// then hands out the virtual children and after them the directory entries, keeping its place
// between calls.
bool Wanted(const ShellItem& it, DWORD flags) {
    if (it.hidden && !(flags & SHCONTF_INCLUDEHIDDEN)) return false;
    return it.folder ? (flags & SHCONTF_FOLDERS) != 0 : (flags & SHCONTF_NONFOLDERS) != 0;
}

}  // namespace

}  // namespace win::shellimpl

namespace win {

using namespace shellimpl;

struct ShellEnum::Impl {
    HRESULT status = S_OK;
    DWORD flags = 0;
    // Built once and shared by resolving the folder and building every item.
    std::unique_ptr<MountIndex> mounts;
    std::vector<ShellItem> fixed;  // virtual children, given first
    std::size_t next = 0;
    DIR* dir = nullptr;  // then the folder's own entries, as they are read
    std::string dirPath;
    bool dirNetwork = false;
    std::string prefix;  // IDs from the desktop to the listed folder

    ~Impl() {
        if (dir) closedir(dir);
    }
};

ShellEnum::ShellEnum(LPCITEMIDLIST folder, DWORD grfFlags) : FImpl(std::make_unique<Impl>()) {
    Impl& d = *FImpl;
    d.flags = grfFlags;
    d.mounts = std::make_unique<MountIndex>();
    ShellItem it;
    if (!Resolve(folder, it, d.mounts.get())) {
        d.status = E_INVALIDARG;
        return;
    }
    if (!it.folder) {
        // A path that is gone gives ERROR_FILE_NOT_FOUND; an item that exists but is no folder
        // gives ERROR_DIRECTORY.
        d.status = it.kind == skFileSystem && access(it.path.c_str(), F_OK) != 0
                       ? HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
                       : HRESULT_FROM_WIN32(ERROR_DIRECTORY);
        return;
    }
    if (it.kind != skFileSystem) d.fixed = VirtualChildren(it, *d.mounts);
    if (it.fileSystem) {
        d.dir = opendir(it.path.c_str());
        // Fatal only for a plain file-system folder. A virtual one whose directory cannot be
        // opened still lists its virtual children.
        if (!d.dir && it.kind == skFileSystem) {
            d.status = HRESULT_FROM_WIN32(errno == EACCES ? ERROR_ACCESS_DENIED
                                          : errno == ENOTDIR ? ERROR_DIRECTORY
                                                             : ERROR_FILE_NOT_FOUND);
            return;
        }
        d.dirPath = it.path;
        d.dirNetwork = it.network;
    }
}

ShellEnum::~ShellEnum() = default;

HRESULT ShellEnum::Status() const { return FImpl->status; }

// Appends up to max items to out and returns whether it added one. With five matching entries and
// max 2, calls add 2, 2 and 1, and the fourth returns false.
bool ShellEnum::Next(std::vector<ShellItem>& out, std::size_t max) {
    Impl& d = *FImpl;
    if (FAILED(d.status)) return false;
    std::size_t added = 0;
    while (added < max && d.next < d.fixed.size()) {
        ShellItem& it = d.fixed[d.next++];
        if (!Wanted(it, d.flags)) continue;
        // Moving is fine because next has already passed this slot, so it is not read again.
        out.push_back(std::move(it));
        ++added;
    }
    while (added < max && d.dir) {
        errno = 0;
        dirent* e = readdir(d.dir);
        if (!e) {
            closedir(d.dir);
            // Null marks the end for later calls and keeps the destructor from closing the
            // directory twice.
            d.dir = nullptr;
            break;
        }
        std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        bool hidden = name[0] == '.';
        if (hidden && !(d.flags & SHCONTF_INCLUDEHIDDEN)) continue;
        // 1 is a directory, 0 is not, and -1 is undecided: a link, or a file system that reports
        // no type. Undecided entries pass both early filters.
        int isDir = e->d_type == DT_DIR ? 1 : (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) ? -1 : 0;
        // Skip what the filter drops before building anything for it.
        if (isDir == 1 && !(d.flags & SHCONTF_FOLDERS)) continue;
        if (isDir == 0 && !(d.flags & SHCONTF_NONFOLDERS)) continue;
        ShellItem it = FileItem(MakeId('F', name), JoinPath(d.dirPath, name), std::string(name), isDir, d.dirNetwork,
                                *d.mounts);
        // Settles the undecided entries, now that the built item says whether it is a folder.
        if (!Wanted(it, d.flags)) continue;
        out.push_back(std::move(it));
        ++added;
    }
    return added > 0;
}

}  // namespace win
