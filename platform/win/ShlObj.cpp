// The shell namespace over this desktop: the XDG folders, the file system,
// the mount table, CUPS, the file manager's bookmarks, the recent-files list
// and the trash. docs/shell-namespace.md describes the tree.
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
#include "win/ShlObj.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "win/SettingsText_p.h"
#include "win/qt/ShlObj_p.h"

extern char** environ;

namespace win {

// ---- the shell's allocator ----

namespace {

struct ShellHeap {
    std::mutex lock;
    std::unordered_map<void*, SIZE_T> blocks;
};

ShellHeap& Heap() {
    static ShellHeap* heap = new ShellHeap;  // outlives every static that frees lists
    return *heap;
}

std::atomic<long> gFolders{0};
std::atomic<long> gMallocRefs{0};

class ShellMalloc final : public IMalloc {
public:
    ULONG AddRef() override { return static_cast<ULONG>(++gMallocRefs); }
    ULONG Release() override {
        long n = gMallocRefs.load();
        while (n > 0 && !gMallocRefs.compare_exchange_weak(n, n - 1)) {
        }
        return static_cast<ULONG>(n > 0 ? n - 1 : 0);
    }
    LPVOID Alloc(SIZE_T cb) override {
        void* p = std::malloc(cb ? cb : 1);
        if (!p) return nullptr;
        auto& h = Heap();
        std::lock_guard g(h.lock);
        h.blocks.emplace(p, cb);
        return p;
    }
    LPVOID Realloc(LPVOID pv, SIZE_T cb) override {
        if (!pv) return Alloc(cb);
        if (cb == 0) {
            Free(pv);
            return nullptr;
        }
        auto& h = Heap();
        std::lock_guard g(h.lock);
        auto it = h.blocks.find(pv);
        if (it == h.blocks.end()) return nullptr;
        void* p = std::realloc(pv, cb);
        if (!p) return nullptr;  // the old block stays valid
        h.blocks.erase(it);
        h.blocks.emplace(p, cb);
        return p;
    }
    void Free(LPVOID pv) override {
        if (!pv) return;
        auto& h = Heap();
        {
            std::lock_guard g(h.lock);
            if (h.blocks.erase(pv) == 0) return;  // not ours, or freed already
        }
        std::free(pv);
    }
    SIZE_T GetSize(LPVOID pv) override {
        auto& h = Heap();
        std::lock_guard g(h.lock);
        auto it = h.blocks.find(pv);
        return it == h.blocks.end() ? static_cast<SIZE_T>(-1) : it->second;
    }
    int DidAlloc(LPVOID pv) override {
        if (!pv) return -1;
        auto& h = Heap();
        std::lock_guard g(h.lock);
        return h.blocks.count(pv) ? 1 : 0;
    }
    void HeapMinimize() override {}
};

ShellMalloc& Malloc() {
    static ShellMalloc* m = new ShellMalloc;
    return *m;
}

}  // namespace

HRESULT SHGetMalloc(IMalloc** ppMalloc) {
    if (!ppMalloc) return E_INVALIDARG;
    Malloc().AddRef();
    *ppMalloc = &Malloc();
    return S_OK;
}

LPVOID CoTaskMemAlloc(SIZE_T cb) { return Malloc().Alloc(cb); }
LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb) { return Malloc().Realloc(pv, cb); }
void CoTaskMemFree(LPVOID pv) { Malloc().Free(pv); }

long ShellAllocationsOutstanding() {
    auto& h = Heap();
    std::lock_guard g(h.lock);
    return static_cast<long>(h.blocks.size());
}

long ShellObjectsOutstanding() { return gFolders.load() + gMallocRefs.load(); }

// ---- item lists ----

namespace {

USHORT CbAt(const void* p) {
    USHORT cb;
    std::memcpy(&cb, p, sizeof cb);
    return cb;
}

const BYTE* Bytes(LPCITEMIDLIST pidl) { return reinterpret_cast<const BYTE*>(pidl); }

// Bytes of the IDs, terminator excluded.
std::size_t IdsSize(LPCITEMIDLIST pidl) {
    if (!pidl) return 0;
    const BYTE* p = Bytes(pidl);
    std::size_t n = 0;
    for (USHORT cb; (cb = CbAt(p + n)) != 0;) n += cb;
    return n;
}

LPITEMIDLIST AllocList(const void* ids, std::size_t n) {
    auto* p = static_cast<BYTE*>(CoTaskMemAlloc(n + 2));
    if (!p) return nullptr;
    if (n) std::memcpy(p, ids, n);
    p[n] = 0;
    p[n + 1] = 0;
    return reinterpret_cast<LPITEMIDLIST>(p);
}

}  // namespace

UINT ILGetSize(LPCITEMIDLIST pidl) { return pidl ? static_cast<UINT>(IdsSize(pidl) + 2) : 0; }

LPITEMIDLIST ILGetNext(LPCITEMIDLIST pidl) {
    if (!pidl) return nullptr;
    USHORT cb = CbAt(pidl);
    if (cb == 0) return nullptr;
    return reinterpret_cast<LPITEMIDLIST>(const_cast<BYTE*>(Bytes(pidl)) + cb);
}

bool ILIsEmpty(LPCITEMIDLIST pidl) { return !pidl || CbAt(pidl) == 0; }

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
    last[0] = 0;
    last[1] = 0;
    return TRUE;
}

LPITEMIDLIST ILClone(LPCITEMIDLIST pidl) { return pidl ? AllocList(pidl, IdsSize(pidl)) : nullptr; }

LPITEMIDLIST ILCloneFirst(LPCITEMIDLIST pidl) { return pidl ? AllocList(pidl, CbAt(pidl)) : nullptr; }

LPITEMIDLIST ILCombine(LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2) {
    if (!pidl1 && !pidl2) return nullptr;
    std::size_t n1 = IdsSize(pidl1), n2 = IdsSize(pidl2);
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
    std::size_t at = 0;
    while (at < np) at += CbAt(c + at);
    if (at != np || std::memcmp(parent, child, np) != 0) return FALSE;
    if (fImmediate && np + CbAt(c + np) != nc) return FALSE;
    return TRUE;
}

void ILFree(LPITEMIDLIST pidl) { CoTaskMemFree(pidl); }

std::string ItemIDListBytes(LPCITEMIDLIST pidl) {
    return pidl ? std::string(reinterpret_cast<const char*>(pidl), IdsSize(pidl)) : std::string();
}

LPITEMIDLIST ItemIDListFromBytes(std::string_view ids) {
    for (std::size_t at = 0; at < ids.size();) {
        if (ids.size() - at < 2) return nullptr;
        USHORT cb = CbAt(ids.data() + at);
        if (cb < 2 || cb > ids.size() - at) return nullptr;
        at += cb;
    }
    return AllocList(ids.data(), ids.size());
}

// ---- the readers behind the places ----

namespace shellimpl {

namespace {

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::vector<MountEntry> ParseMounts(std::string_view text) {
    // Fields are separated by blanks; blanks, tabs, newlines and backslashes
    // inside a field are written as \ooo.
    auto unescape = [](std::string_view f) {
        std::string out;
        for (std::size_t i = 0; i < f.size(); ++i) {
            if (f[i] == '\\' && f.size() - i >= 4 && f[i + 1] >= '0' && f[i + 1] <= '3' && f[i + 2] >= '0' && f[i + 2] <= '7' && f[i + 3] >= '0' &&
                f[i + 3] <= '7') {
                out += static_cast<char>((f[i + 1] - '0') * 64 + (f[i + 2] - '0') * 8 + (f[i + 3] - '0'));
                i += 3;
            } else {
                out += f[i];
            }
        }
        return out;
    };
    std::vector<MountEntry> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        std::vector<std::string_view> fields;
        std::size_t i = 0;
        while (i < line.size() && fields.size() < 3) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            std::size_t s = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
            if (i > s) fields.push_back(line.substr(s, i - s));
        }
        if (fields.size() < 3) continue;
        MountEntry m{unescape(fields[0]), unescape(fields[1]), unescape(fields[2])};
        if (m.point.empty() || m.point[0] != '/') continue;
        out.push_back(std::move(m));
    }
    return out;
}

std::vector<MountEntry> ReadMounts() {
    std::ifstream in("/proc/self/mounts", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::vector<MountEntry> all = ParseMounts(ss.str());
    // Keep the last mount of each point, in the order of the first.
    std::vector<MountEntry> out;
    std::unordered_map<std::string, std::size_t> at;
    for (auto& m : all) {
        auto it = at.find(m.point);
        if (it != at.end()) {
            out[it->second] = std::move(m);
        } else {
            at.emplace(m.point, out.size());
            out.push_back(std::move(m));
        }
    }
    return out;
}

bool IsNetworkFileSystem(std::string_view type) {
    static const std::unordered_set<std::string_view> kinds = {
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "glusterfs", "fuse.glusterfs",
        "fuse.sshfs", "sshfs", "fuse.rclone", "davfs", "fuse.davfs2", "9p.net", "lustre", "fuse.s3fs"};
    return kinds.count(type) != 0;
}

std::string MountHost(const MountEntry& m) {
    if (!IsNetworkFileSystem(m.type)) return {};
    std::string_view s = m.source;
    if (StartsWith(s, "//")) {  // //host/share
        s.remove_prefix(2);
        return std::string(s.substr(0, s.find('/')));
    }
    auto scheme = s.find("://");  // https://host/dav
    if (scheme != std::string_view::npos) {
        s.remove_prefix(scheme + 3);
        s = s.substr(0, s.find_first_of("/:"));
        auto at = s.rfind('@');
        return std::string(at == std::string_view::npos ? s : s.substr(at + 1));
    }
    auto colon = s.find(':');  // [user@]host:/path, [v6]:/path
    if (colon == std::string_view::npos) return {};
    if (StartsWith(s, "[")) {
        auto close = s.find(']');
        if (close == std::string_view::npos) return {};
        return std::string(s.substr(1, close - 1));
    }
    s = s.substr(0, colon);
    auto at = s.rfind('@');
    return std::string(at == std::string_view::npos ? s : s.substr(at + 1));
}

bool IsVolume(const MountEntry& m) {
    if (m.point == "/") return false;
    bool network = IsNetworkFileSystem(m.type);
    bool disk = StartsWith(m.source, "/dev/") && !StartsWith(m.source, "/dev/loop");
    if (!network && !disk) return false;
    if (StartsWith(m.point, "/run/media/")) return true;  // removable media
    for (std::string_view sys : {"/boot", "/proc", "/sys", "/dev", "/run", "/snap", "/var", "/usr", "/tmp", "/etc",
                                 "/opt", "/srv"}) {
        if (m.point == sys || StartsWith(m.point, std::string(sys) + "/")) return false;
    }
    return true;
}

std::string DecodeFileUri(std::string_view uri) {
    if (uri.size() < 7) return {};
    std::string scheme(uri.substr(0, 7));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme != "file://") return {};
    uri.remove_prefix(7);
    auto slash = uri.find('/');
    if (slash == std::string_view::npos) return {};
    std::string_view host = uri.substr(0, slash);
    if (!host.empty() && host != "localhost") return {};
    uri.remove_prefix(slash);
    uri = uri.substr(0, uri.find_first_of("?#"));
    std::string out;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        int hi, lo;
        if (uri[i] == '%' && i + 2 < uri.size() && (hi = HexValue(uri[i + 1])) >= 0 && (lo = HexValue(uri[i + 2])) >= 0) {
            char c = static_cast<char>(hi * 16 + lo);
            if (c == '\0') return {};
            out += c;
            i += 2;
        } else {
            out += uri[i];
        }
    }
    return out;
}

std::string UserDirFromText(std::string_view text, std::string_view key, const std::string& home) {
    std::string name = "XDG_" + std::string(key) + "_DIR";
    std::string found;
    win::ForEachAssignment(text, name, [&](std::string_view line) {
        if (line.empty() || line[0] != '"') return;
        std::string value;
        bool closed = false;
        for (std::size_t i = 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (line[i] == '"') {
                closed = true;
                break;
            } else {
                value += line[i];
            }
        }
        if (!closed) return;
        std::string path;
        if (value == "$HOME" || StartsWith(value, "$HOME/"))
            path = home + value.substr(5);
        else if (StartsWith(value, "/"))
            path = value;
        else
            return;
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        found = path;  // the last setting wins, as when the file is sourced
    });
    return found;
}

}  // namespace shellimpl

// ---- places of this desktop ----

namespace {

using shellimpl::MountEntry;

bool IsDir(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string AbsoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && v[0] == '/' ? std::string(v) : std::string();
}

std::string Trimmed(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string Home() {
    std::string h = AbsoluteEnv("HOME");
    if (h.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) h = pw->pw_dir;
    }
    return Trimmed(h.empty() ? "/" : h);
}

std::string ConfigHome() {
    std::string c = AbsoluteEnv("XDG_CONFIG_HOME");
    return Trimmed(c.empty() ? Home() + "/.config" : c);
}

std::string DataHome() {
    std::string d = AbsoluteEnv("XDG_DATA_HOME");
    return Trimmed(d.empty() ? Home() + "/.local/share" : d);
}

std::vector<std::string> DataDirs() {
    std::vector<std::string> dirs;
    const char* v = std::getenv("XDG_DATA_DIRS");
    std::string_view s = v && *v ? v : "/usr/local/share:/usr/share";
    while (!s.empty()) {
        auto colon = s.find(':');
        std::string_view d = s.substr(0, colon);
        if (!d.empty() && d[0] == '/') dirs.push_back(Trimmed(std::string(d)));
        if (colon == std::string_view::npos) break;
        s.remove_prefix(colon + 1);
    }
    return dirs;
}

// An XDG user folder; the home folder where none is set.
std::string UserDir(std::string_view key) {
    std::string home = Home();
    std::string dir = shellimpl::UserDirFromText(ReadText(ConfigHome() + "/user-dirs.dirs"), key, home);
    return dir.empty() ? home : dir;
}

std::string BaseName(std::string_view path) {
    if (path == "/") return "/";
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string JoinPath(const std::string& dir, std::string_view name) {
    return dir == "/" ? "/" + std::string(name) : dir + "/" + std::string(name);
}

// The file-system path of a special folder that is one, else empty.
std::string SpecialFolderPath(int csidl) {
    switch (csidl) {
        case CSIDL_PROGRAMS:
        case CSIDL_STARTMENU: return DataHome() + "/applications";
        case CSIDL_PERSONAL: {
            std::string docs = UserDir("DOCUMENTS");
            return IsDir(docs) ? docs : Home();
        }
        case CSIDL_STARTUP: return ConfigHome() + "/autostart";
        case CSIDL_DESKTOPDIRECTORY: return UserDir("DESKTOP");
        case CSIDL_FONTS: return DataHome() + "/fonts";
        case CSIDL_TEMPLATES: return UserDir("TEMPLATES");
        default: return {};
    }
}

bool IsVirtualFolder(int csidl) {
    switch (csidl) {
        case CSIDL_CONTROLS: case CSIDL_PRINTERS: case CSIDL_FAVORITES: case CSIDL_RECENT:
        case CSIDL_SENDTO: case CSIDL_BITBUCKET: case CSIDL_DRIVES: case CSIDL_NETWORK: case CSIDL_NETHOOD:
            return true;
        default: return false;
    }
}

const char* VirtualFolderName(int csidl) {
    switch (csidl) {
        case CSIDL_CONTROLS: return "Settings";
        case CSIDL_PRINTERS: return "Printers";
        case CSIDL_FAVORITES: return "Bookmarks";
        case CSIDL_RECENT: return "Recent";
        case CSIDL_SENDTO: return "Send To";
        case CSIDL_BITBUCKET: return "Trash";
        case CSIDL_DRIVES: return "Computer";
        case CSIDL_NETWORK: return "Network";
        case CSIDL_NETHOOD: return "Network Folders";
        default: return "";
    }
}

// The virtual folder that holds a virtual folder (CSIDL_DESKTOP for the desktop).
int VirtualParent(int csidl) {
    return csidl == CSIDL_CONTROLS || csidl == CSIDL_PRINTERS ? CSIDL_DRIVES : CSIDL_DESKTOP;
}

// ---- IDs ----

constexpr std::size_t kMaxIdData = 0xFFFF - 3;

std::string MakeId(char tag, std::string_view data) {
    if (data.size() > kMaxIdData) return {};
    auto cb = static_cast<USHORT>(data.size() + 3);
    std::string id(2, '\0');
    std::memcpy(id.data(), &cb, 2);
    id += tag;
    id += data;
    return id;
}

std::string MakeId(char tag, std::string_view first, std::string_view label) {
    if (label.empty()) return MakeId(tag, first);
    std::string data(first);
    data += '\0';
    data += label;
    return MakeId(tag, data);
}

std::string VirtualId(int csidl) { return MakeId('V', std::string(1, static_cast<char>(csidl))); }

// The IDs from the desktop down to a virtual folder.
std::string VirtualIds(int csidl) {
    int parent = VirtualParent(csidl);
    return (parent == CSIDL_DESKTOP ? std::string() : VirtualId(parent)) + VirtualId(csidl);
}

// The IDs of an absolute path: Computer, the root folder, then one ID per
// name. Empty components and "." are dropped.
std::string CanonicalIds(std::string_view path) {
    std::string ids = VirtualId(CSIDL_DRIVES) + MakeId('R', "/", "File System");
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        if (!name.empty() && name != ".") ids += MakeId('F', name);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return ids;
}

// The part of a label-carrying ID's data before and after its NUL.
std::pair<std::string_view, std::string_view> SplitLabel(std::string_view data) {
    auto nul = data.find('\0');
    if (nul == std::string_view::npos) return {data, {}};
    return {data.substr(0, nul), data.substr(nul + 1)};
}

// ---- what an item is ----

// Mount points, for drive icons and network flags.
struct MountIndex {
    std::unordered_set<std::string> points;
    std::unordered_set<std::string> networkPoints;
    std::vector<MountEntry> all;

    MountIndex() : all(shellimpl::ReadMounts()) {
        for (auto& m : all) {
            points.insert(m.point);
            if (shellimpl::IsNetworkFileSystem(m.type)) networkPoints.insert(m.point);
        }
    }
    // Whether a path lies on a network file system (the innermost mount decides).
    bool OnNetwork(const std::string& path) const {
        std::size_t best = 0;
        bool net = false;
        for (auto& m : all) {
            const std::string& p = m.point;
            bool inside = p == "/" || path == p || (path.size() > p.size() && path.compare(0, p.size(), p) == 0 &&
                                                    path[p.size()] == '/');
            if (inside && p.size() >= best) {
                best = p.size();
                net = shellimpl::IsNetworkFileSystem(m.type);
            }
        }
        return net;
    }
};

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
    it.hidden = name.size() > 1 && name[0] == '.' && name != "..";
    if (dir < 0) {
        struct stat st {};
        dir = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
    }
    it.folder = dir == 1;
    bool mountPoint = mounts.points.count(path) != 0;
    it.network = parentNetwork || mounts.networkPoints.count(path) != 0;
    it.icon = mountPoint && it.folder ? siDrive : it.folder ? siFolder : siItem;
    it.displayName = std::move(name);
    it.path = std::move(path);
    return it;
}

ShellItem RootedItem(const std::string& path, std::string_view label, const MountIndex& mounts, int dir = -1) {
    ShellItem it = FileItem(MakeId('R', path, label), path, label.empty() ? BaseName(path) : std::string(label),
                            dir, mounts.OnNetwork(path), mounts);
    it.hidden = false;
    if (path == "/") it.icon = siDrive;
    return it;
}

// One step down the namespace: what the ID names inside parent. Only when
// lookUp is set does a file-system item's type come from the file system;
// otherwise it is taken to be a folder (it has children below it).
bool Descend(const ShellItem& parent, std::string_view id, const MountIndex& mounts, bool lookUp, ShellItem& child) {
    if (id.size() < 3) return false;
    char tag = id[2];
    std::string_view data = id.substr(3);
    bool parentVirtual = parent.kind == skDesktop || parent.kind == skVirtualFolder || parent.kind == skComputer;
    constexpr std::string_view kBadName("/\0", 2);
    switch (tag) {
        case 'V': {
            if (data.size() != 1) return false;
            int csidl = static_cast<unsigned char>(data[0]);
            if (!IsVirtualFolder(csidl)) return false;
            int expected = VirtualParent(csidl);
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
    child.id = std::string(id);
    return true;
}

// Walks a whole list; only the last item is looked up in the file system.
bool Resolve(LPCITEMIDLIST pidl, ShellItem& out, const MountIndex* mounts = nullptr) {
    if (!pidl) return false;
    std::unique_ptr<MountIndex> own;
    ShellItem cur = DesktopItem();
    const BYTE* p = Bytes(pidl);
    for (USHORT cb; (cb = CbAt(p)) != 0; p += cb) {
        if (cb < 3) return false;
        if (!mounts) {
            own = std::make_unique<MountIndex>();
            mounts = own.get();
        }
        if (!cur.folder) return false;  // leaves hold nothing
        ShellItem next;
        bool last = CbAt(p + cb) == 0;
        if (!Descend(cur, std::string_view(reinterpret_cast<const char*>(p), cb), *mounts, last, next)) return false;
        cur = std::move(next);
    }
    out = std::move(cur);
    return true;
}

// ---- the children of virtual folders ----

struct DesktopEntry {
    std::string path, name;
};

// The [Desktop Entry] keys that decide whether and how an entry is shown.
std::unordered_map<std::string, std::string> ReadDesktopEntry(const std::string& file) {
    std::unordered_map<std::string, std::string> keys;
    std::istringstream in(ReadText(file));
    std::string line;
    bool inMain = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (!inMain) continue;
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string k = line.substr(0, eq), v = line.substr(eq + 1);
        while (!k.empty() && k.back() == ' ') k.pop_back();
        while (!v.empty() && v.front() == ' ') v.erase(v.begin());
        keys.emplace(k, v);  // the first setting counts
    }
    return keys;
}

// Desktop entries in sub/ of the user's and the system's data folders; an
// entry of the user's hides the system's of the same name.
std::vector<DesktopEntry> DesktopEntries(const std::string& sub, const std::string& category) {
    std::vector<std::string> dirs{DataHome()};
    for (auto& d : DataDirs()) dirs.push_back(d);
    std::unordered_set<std::string> seen;
    std::vector<DesktopEntry> out;
    for (auto& d : dirs) {
        std::string dir = d + "/" + sub;
        DIR* h = opendir(dir.c_str());
        if (!h) continue;
        std::vector<std::string> names;
        while (dirent* e = readdir(h)) {
            std::string n = e->d_name;
            if (n.size() > 8 && n.compare(n.size() - 8, 8, ".desktop") == 0) names.push_back(n);
        }
        closedir(h);
        std::sort(names.begin(), names.end());
        for (auto& n : names) {
            if (!seen.insert(n).second) continue;
            std::string file = dir + "/" + n;
            auto keys = ReadDesktopEntry(file);
            if (keys["Hidden"] == "true" || keys["NoDisplay"] == "true") continue;
            if (!keys.count("Type") || (keys["Type"] != "Application" && keys["Type"] != "Link")) continue;
            if (!category.empty()) {
                std::string cats = ";" + keys["Categories"] + ";";
                if (cats.find(";" + category + ";") == std::string::npos) continue;
            }
            std::string name = keys["Name"];
            out.push_back({file, name.empty() ? n.substr(0, n.size() - 8) : name});
        }
    }
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.name < b.name; });
    return out;
}

// The CUPS queues, from "lpstat -e" started without a shell. A server that
// does not answer within a few seconds gives no queues.
std::vector<std::string> PrintQueues() {
    std::vector<std::string> queues;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return queues;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    char prog[] = "lpstat";
    char opt[] = "-e";
    char* argv[] = {prog, opt, nullptr};
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, prog, &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return queues;
    }
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    bool timedOut = false;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd pfd{fds[0], POLLIN, 0};
        int n = poll(&pfd, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            timedOut = n == 0;
            break;
        }
        char buf[4096];
        ssize_t got = read(fds[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        out.append(buf, static_cast<std::size_t>(got));
        if (out.size() > (1u << 20)) break;  // no printer list is that long
    }
    close(fds[0]);
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        // A queue name is printable, without blanks, "/" or "#".
        if (line.empty() || line.size() > 127) continue;
        bool ok = std::all_of(line.begin(), line.end(), [](unsigned char c) {
            return c > 0x20 && c != 0x7F && c != '/' && c != '#';
        });
        if (ok) queues.push_back(line);
    }
    return queues;
}

// XML text with its five named entities and numeric references decoded.
std::string XmlDecode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        auto semi = s.find(';', i);
        if (semi == std::string_view::npos || semi - i > 10) {
            out += s[i];
            continue;
        }
        std::string_view ent = s.substr(i + 1, semi - i - 1);
        std::string rep;
        if (ent == "amp") rep = "&";
        else if (ent == "lt") rep = "<";
        else if (ent == "gt") rep = ">";
        else if (ent == "quot") rep = "\"";
        else if (ent == "apos") rep = "'";
        else if (ent.size() > 1 && ent[0] == '#') {
            bool hex = ent[1] == 'x' || ent[1] == 'X';
            std::string digits(ent.substr(hex ? 2 : 1));
            char* end = nullptr;
            unsigned long cp = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
            if (!digits.empty() && *end == '\0' && cp > 0 && cp < 0x110000 && !(cp >= 0xD800 && cp <= 0xDFFF)) {
                std::u16string w;
                if (cp >= 0x10000) {
                    w += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
                    w += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
                } else {
                    w += static_cast<char16_t>(cp);
                }
                rep = WideToBytes(w);
            }
        }
        if (rep.empty()) {
            out += s[i];
            continue;
        }
        out += rep;
        i = semi;
    }
    return out;
}

// The value of attr="..." (or '...') inside one tag.
std::string XmlAttr(std::string_view tag, std::string_view attr) {
    for (std::size_t at = 0; (at = tag.find(attr, at)) != std::string_view::npos; at += attr.size()) {
        if (at > 0 && tag[at - 1] != ' ' && tag[at - 1] != '\t' && tag[at - 1] != '\n' && tag[at - 1] != '\r')
            continue;
        std::size_t i = at + attr.size();
        while (i < tag.size() && tag[i] == ' ') ++i;
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && tag[i] == ' ') ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
        char q = tag[i];
        auto end = tag.find(q, i + 1);
        if (end == std::string_view::npos) return {};
        return XmlDecode(tag.substr(i + 1, end - i - 1));
    }
    return {};
}

// Recently used files and folders that still exist, newest first.
std::vector<std::string> RecentPaths() {
    std::string xml = ReadText(DataHome() + "/recently-used.xbel");
    struct Entry {
        std::string modified, path;
    };
    std::vector<Entry> entries;
    for (std::size_t at = 0; (at = xml.find("<bookmark", at)) != std::string::npos;) {
        auto end = xml.find('>', at);
        if (end == std::string::npos) break;
        std::string_view tag(xml.data() + at, end - at);
        at = end;
        if (tag.size() > 9 && tag[9] != ' ' && tag[9] != '\t' && tag[9] != '\n' && tag[9] != '\r') continue;
        std::string path = shellimpl::DecodeFileUri(XmlAttr(tag, "href"));
        if (path.empty()) continue;
        std::string when = XmlAttr(tag, "modified");
        if (when.empty()) when = XmlAttr(tag, "added");
        entries.push_back({when, path});
    }
    std::stable_sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.modified > b.modified; });
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    struct stat st {};
    for (auto& e : entries)
        if (seen.insert(e.path).second && stat(e.path.c_str(), &st) == 0) out.push_back(e.path);
    return out;
}

// The file manager's bookmarks of local folders that exist: path and label.
std::vector<std::pair<std::string, std::string>> Bookmarks() {
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream in(ReadText(ConfigHome() + "/gtk-3.0/bookmarks"));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto space = line.find(' ');
        std::string path = shellimpl::DecodeFileUri(line.substr(0, space));
        if (path.empty() || !IsDir(path)) continue;
        out.emplace_back(Trimmed(path), space == std::string::npos ? std::string() : line.substr(space + 1));
    }
    return out;
}

std::string TrashDir() { return DataHome() + "/Trash"; }

// The name a trashed item had before it was deleted.
std::string TrashedName(const std::string& name) {
    std::istringstream in(ReadText(TrashDir() + "/info/" + name + ".trashinfo"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Path=", 0) != 0) continue;
        std::string encoded = line.substr(5);
        std::string decoded = shellimpl::DecodeFileUri("file://" + (encoded.size() && encoded[0] == '/' ? "" : std::string("/")) +
                                                       encoded);
        if (!decoded.empty()) return BaseName(Trimmed(decoded));
    }
    return name;
}

std::string ThisHost() {
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0 || !buf[0]) return "localhost";
    return buf;
}

// The children of a virtual folder or a network computer. Mount points are
// taken to be folders without asking: a network server that has gone away
// would stall the question.
std::vector<ShellItem> VirtualChildren(const ShellItem& folder, const MountIndex& mounts) {
    std::vector<ShellItem> out;
    auto entry = [](char tag, const std::string& key, const std::string& label) {
        ShellItem it;
        it.id = MakeId(tag, key, label);
        it.kind = skEntry;
        it.icon = siItem;
        it.displayName = label.empty() ? key : label;
        return it;
    };
    if (folder.kind == skDesktop) {
        for (int c : {CSIDL_DRIVES, CSIDL_NETWORK, CSIDL_BITBUCKET}) out.push_back(VirtualItem(c));
        return out;
    }
    if (folder.kind == skComputer) {
        for (auto& m : mounts.all)
            if (shellimpl::MountHost(m) == folder.displayName)
                out.push_back(RootedItem(m.point, "", mounts, 1));
        return out;
    }
    switch (folder.csidl) {
        case CSIDL_DRIVES: {
            out.push_back(RootedItem("/", "File System", mounts, 1));
            std::string home = Home();
            if (home != "/" && IsDir(home)) out.push_back(RootedItem(home, "Home", mounts, 1));
            for (auto& m : mounts.all)
                if (shellimpl::IsVolume(m) && m.point != home) out.push_back(RootedItem(m.point, "", mounts, 1));
            out.push_back(VirtualItem(CSIDL_CONTROLS));
            out.push_back(VirtualItem(CSIDL_PRINTERS));
            break;
        }
        case CSIDL_NETWORK: {
            std::vector<std::string> hosts{ThisHost()};
            for (auto& m : mounts.all) {
                std::string h = shellimpl::MountHost(m);
                if (!h.empty() && std::find(hosts.begin(), hosts.end(), h) == hosts.end()) hosts.push_back(h);
            }
            for (auto& h : hosts) {
                ShellItem it;
                it.id = MakeId('H', h);
                it.kind = skComputer;
                it.icon = siComputer;
                it.folder = true;
                it.network = true;
                it.displayName = h;
                out.push_back(std::move(it));
            }
            break;
        }
        case CSIDL_NETHOOD:
            for (auto& m : mounts.all)
                if (shellimpl::IsNetworkFileSystem(m.type)) out.push_back(RootedItem(m.point, "", mounts, 1));
            break;
        case CSIDL_CONTROLS:
            for (auto& e : DesktopEntries("applications", "Settings")) out.push_back(entry('A', e.path, e.name));
            break;
        case CSIDL_SENDTO:
            for (auto& e : DesktopEntries("Thunar/sendto", "")) out.push_back(entry('A', e.path, e.name));
            break;
        case CSIDL_PRINTERS:
            for (auto& q : PrintQueues()) {
                ShellItem it;
                it.id = MakeId('P', q);
                it.kind = skPrinter;
                it.icon = siPrinter;
                it.displayName = q;
                out.push_back(std::move(it));
            }
            break;
        case CSIDL_FAVORITES:
            for (auto& [path, label] : Bookmarks()) out.push_back(RootedItem(path, label, mounts, 1));
            break;
        case CSIDL_RECENT:
            for (auto& path : RecentPaths()) out.push_back(RootedItem(path, "", mounts));
            break;
        case CSIDL_BITBUCKET: {
            std::string files = TrashDir() + "/files";
            DIR* h = opendir(files.c_str());
            if (!h) break;
            std::vector<std::string> names;
            while (dirent* e = readdir(h)) {
                std::string n = e->d_name;
                if (n != "." && n != "..") names.push_back(n);
            }
            closedir(h);
            std::sort(names.begin(), names.end());
            for (auto& n : names) out.push_back(entry('T', n, TrashedName(n)));
            break;
        }
        default: break;
    }
    return out;
}

bool Wanted(const ShellItem& it, DWORD flags) {
    if (it.hidden && !(flags & SHCONTF_INCLUDEHIDDEN)) return false;
    return it.folder ? (flags & SHCONTF_FOLDERS) != 0 : (flags & SHCONTF_NONFOLDERS) != 0;
}

}  // namespace

// ---- listing a folder ----

struct ShellEnum::Impl {
    HRESULT status = S_OK;
    DWORD flags = 0;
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
        d.status = it.kind == skFileSystem && access(it.path.c_str(), F_OK) != 0
                       ? HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
                       : HRESULT_FROM_WIN32(ERROR_DIRECTORY);
        return;
    }
    if (it.kind != skFileSystem) d.fixed = VirtualChildren(it, *d.mounts);
    if (it.fileSystem) {
        d.dir = opendir(it.path.c_str());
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

bool ShellEnum::Next(std::vector<ShellItem>& out, std::size_t max) {
    Impl& d = *FImpl;
    if (FAILED(d.status)) return false;
    std::size_t added = 0;
    while (added < max && d.next < d.fixed.size()) {
        ShellItem& it = d.fixed[d.next++];
        if (!Wanted(it, d.flags)) continue;
        out.push_back(std::move(it));
        ++added;
    }
    while (added < max && d.dir) {
        errno = 0;
        dirent* e = readdir(d.dir);
        if (!e) {
            closedir(d.dir);
            d.dir = nullptr;
            break;
        }
        std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        bool hidden = name[0] == '.';
        if (hidden && !(d.flags & SHCONTF_INCLUDEHIDDEN)) continue;
        int isDir = e->d_type == DT_DIR ? 1 : (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) ? -1 : 0;
        // Skip what the filter drops before building anything for it.
        if (isDir == 1 && !(d.flags & SHCONTF_FOLDERS)) continue;
        if (isDir == 0 && !(d.flags & SHCONTF_NONFOLDERS)) continue;
        ShellItem it = FileItem(MakeId('F', name), JoinPath(d.dirPath, name), std::string(name), isDir, d.dirNetwork,
                                *d.mounts);
        if (!Wanted(it, d.flags)) continue;
        out.push_back(std::move(it));
        ++added;
    }
    return added > 0;
}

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
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string_view::npos) return {};
    std::string p(path);
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0) return {};
    return CanonicalIds(path);
}

namespace {

// The names of a path, empty ones and "." dropped, as CanonicalIds reads them.
std::vector<std::string_view> PathNames(std::string_view path) {
    std::vector<std::string_view> names;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        if (!name.empty() && name != ".") names.push_back(name);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return names;
}

// Whether ids begins with prefix, ending on an ID boundary.
bool IdsUnder(std::string_view prefix, std::string_view ids) {
    if (prefix.size() > ids.size() || ids.compare(0, prefix.size(), prefix) != 0) return false;
    std::size_t at = 0;
    while (at < prefix.size()) at += CbAt(ids.data() + at);
    return at == prefix.size();
}

// folderIds followed by one 'F' ID per name of path below folderPath; empty
// when folderPath does not hold path.
std::string IdsBelow(const std::string& folderIds, const std::string& folderPath, std::string_view path) {
    auto outer = PathNames(folderPath);
    auto inner = PathNames(path);
    if (outer.size() > inner.size() || !std::equal(outer.begin(), outer.end(), inner.begin())) return {};
    std::string ids = folderIds;
    for (std::size_t i = outer.size(); i < inner.size(); ++i) {
        std::string id = MakeId('F', inner[i]);
        if (id.empty()) return {};
        ids += id;
    }
    return ids;
}

}  // namespace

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
    if (!Resolve(pidl, it) || !it.fileSystem || it.path.size() >= static_cast<std::size_t>(MAX_PATH)) return FALSE;
    std::memcpy(pszPath, it.path.c_str(), it.path.size() + 1);
    return TRUE;
}

// ---- the desktop folder ----

namespace {

class DesktopFolder final : public IShellFolder {
public:
    DesktopFolder() { ++gFolders; }
    ULONG AddRef() override { return static_cast<ULONG>(++FRefs); }
    ULONG Release() override {
        long n = --FRefs;
        if (n == 0) {
            --gFolders;
            delete this;
        }
        return static_cast<ULONG>(n);
    }
    HRESULT ParseDisplayName(HWND, IBindCtx*, LPCWSTR pszDisplayName, ULONG* pchEaten, LPITEMIDLIST* ppidl,
                             ULONG* pdwAttributes) override {
        if (!ppidl) return E_INVALIDARG;
        *ppidl = nullptr;
        if (!pszDisplayName) return E_INVALIDARG;
        std::size_t n = 0;
        while (pszDisplayName[n]) ++n;
        std::string path = WideToBytes(std::u16string_view(pszDisplayName, n));
        if (path.empty() || path[0] != '/') return E_INVALIDARG;
        std::string ids = ShellParsePath(path);
        if (ids.empty()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        *ppidl = AllocList(ids.data(), ids.size());
        if (!*ppidl) return E_OUTOFMEMORY;
        if (pchEaten) *pchEaten = static_cast<ULONG>(n);
        if (pdwAttributes && *pdwAttributes) {
            ULONG have = SFGAO_FILESYSTEM;
            if (IsDir(path)) {
                have |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
                if ((*pdwAttributes & SFGAO_HASSUBFOLDER) && ShellHasChildren(*ppidl, SHCONTF_FOLDERS))
                    have |= SFGAO_HASSUBFOLDER;
            }
            *pdwAttributes &= have;
        }
        return S_OK;
    }

private:
    ~DesktopFolder() = default;
    std::atomic<long> FRefs{1};
};

}  // namespace

HRESULT SHGetDesktopFolder(IShellFolder** ppshf) {
    if (!ppshf) return E_INVALIDARG;
    *ppshf = new DesktopFolder;
    return S_OK;
}

}  // namespace win
