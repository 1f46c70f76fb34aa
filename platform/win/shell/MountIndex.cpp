// The mount index: which paths are mount points, and which lie on a
// network file system.
#include "win/shell/Shell_p.h"

namespace win::shellimpl {

MountIndex::MountIndex() : all(ReadMounts()) {
    for (auto& m : all) {
        points.insert(m.point);
        if (IsNetworkFileSystem(m.type)) networkPoints.insert(m.point);
    }
}

bool MountIndex::OnNetwork(const std::string& path) const {
    // The innermost mount decides.
    std::size_t best = 0;
    bool net = false;
    for (auto& m : all) {
        const std::string& p = m.point;
        bool inside = p == "/" || path == p || (path.size() > p.size() && path.compare(0, p.size(), p) == 0 &&
                                                path[p.size()] == '/');
        if (inside && p.size() >= best) {
            best = p.size();
            net = IsNetworkFileSystem(m.type);
        }
    }
    return net;
}

}  // namespace win::shellimpl
