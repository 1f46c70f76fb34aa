// Item IDs as bytes: their sizes, the IDs of each kind of item, and the
// IDs of paths. The tags are listed in win/shell/Shell_p.h.
#include "win/shell/Shell_p.h"

#include <algorithm>
#include <cstring>

namespace win::shellimpl {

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

}  // namespace win::shellimpl
