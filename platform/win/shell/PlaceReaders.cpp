// The readers behind the places: the mount table, file addresses and the
// user folders file.
#include "win/shell/Shell_p.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include "win/SettingsText_p.h"

namespace win::shellimpl {

namespace {

// Turns text from outside the shell into mount entries, host names and paths. ReadMounts passes
// the kernel's mount table to ParseMounts and keeps one entry per mount point;
// IsNetworkFileSystem, MountHost and IsVolume then judge an entry by its type, source and point.
// DecodeFileUri and UserDirFromText work on text their callers supply. Input that does not fit the
// expected form is skipped or gives an empty result, so callers test for emptiness.
bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The -1 for other characters lets DecodeFileUri leave a malformed % sequence as it stands.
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
            // The first digit stops at 3 so that the value fits a byte: \377 is 255. A backslash
            // without three such digits is kept literally.
            if (f[i] == '\\' && f.size() - i >= 4 && f[i + 1] >= '0' && f[i + 1] <= '3' && f[i + 2] >= '0' && f[i + 2] <= '7' && f[i + 3] >= '0' &&
                f[i + 3] <= '7') {
                // For \040 this gives 0 * 64 + 4 * 8 + 0 = 32, a space.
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
        // Only source, mount point and type are wanted, so the rest of the line is not split.
        while (i < line.size() && fields.size() < 3) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            std::size_t s = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
            if (i > s) fields.push_back(line.substr(s, i - s));
        }
        if (fields.size() < 3) continue;
        MountEntry m{unescape(fields[0]), unescape(fields[1]), unescape(fields[2])};
        // Tested after unescaping, so that the decoded point is what has to be absolute.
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
    // Maps each point to its position in out. Mounts on /a, /b and /a again give the second /a
    // first, then /b.
    std::unordered_map<std::string, std::size_t> at;
    for (auto& m : all) {
        auto it = at.find(m.point);
        if (it != at.end()) {
            out[it->second] = std::move(m);
        } else {
            // The point is copied into the map before m is moved from, and out.size() is the
            // position the next line fills.
            at.emplace(m.point, out.size());
            out.push_back(std::move(m));
        }
    }
    return out;
}

// The match is exact and case-sensitive. The set can hold views because string literals live as
// long as the program.
bool IsNetworkFileSystem(std::string_view type) {
    static const std::unordered_set<std::string_view> kinds = {
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "glusterfs", "fuse.glusterfs",
        "fuse.sshfs", "sshfs", "fuse.rclone", "davfs", "fuse.davfs2", "9p.net", "lustre", "fuse.s3fs"};
    return kinds.count(type) != 0;
}

// Empty for local file systems and for sources that name no host; VirtualChildren relies on that
// to skip them.
std::string MountHost(const MountEntry& m) {
    if (!IsNetworkFileSystem(m.type)) return {};
    std::string_view s = m.source;
    if (StartsWith(s, "//")) {  // //host/share
        s.remove_prefix(2);
        return std::string(s.substr(0, s.find('/')));
    }
    // Tried before the plain colon form, since a scheme contains a colon as well.
    auto scheme = s.find("://");  // https://host/dav
    if (scheme != std::string_view::npos) {
        s.remove_prefix(scheme + 3);
        s = s.substr(0, s.find_first_of("/:"));
        auto at = s.rfind('@');
        return std::string(at == std::string_view::npos ? s : s.substr(at + 1));
    }
    auto colon = s.find(':');  // [user@]host:/path, [v6]:/path
    if (colon == std::string_view::npos) return {};
    // Brackets are handled before the cut at the first colon, because an IPv6 address has colons
    // inside it.
    if (StartsWith(s, "[")) {
        auto close = s.find(']');
        if (close == std::string_view::npos) return {};
        return std::string(s.substr(1, close - 1));
    }
    s = s.substr(0, colon);
    // For "me@nas:/music" the cut leaves "me@nas", and this leaves "nas".
    auto at = s.rfind('@');
    return std::string(at == std::string_view::npos ? s : s.substr(at + 1));
}

// Decides which mounts are listed under Computer. The root is left out because VirtualChildren
// adds it itself.
bool IsVolume(const MountEntry& m) {
    if (m.point == "/") return false;
    bool network = IsNetworkFileSystem(m.type);
    bool disk = StartsWith(m.source, "/dev/") && !StartsWith(m.source, "/dev/loop");
    if (!network && !disk) return false;
    // Has to come before the list below, where "/run" would reject it.
    if (StartsWith(m.point, "/run/media/")) return true;  // removable media
    for (std::string_view sys : {"/boot", "/proc", "/sys", "/dev", "/run", "/snap", "/var", "/usr", "/tmp", "/etc",
                                 "/opt", "/srv"}) {
        // The added slash limits the match to whole names: "/var/lib" is rejected, "/variety" is
        // not.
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
    // Only an empty host or "localhost" means a file on this machine.
    if (!host.empty() && host != "localhost") return {};
    uri.remove_prefix(slash);
    // Cut before decoding, so that an encoded %3F or %23 stays part of the file name.
    uri = uri.substr(0, uri.find_first_of("?#"));
    std::string out;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        int hi, lo;
        // Two hex digits must follow: "%20" gives 2 * 16 + 0 = 32, a space.
        if (uri[i] == '%' && i + 2 < uri.size() && (hi = HexValue(uri[i + 1])) >= 0 && (lo = HexValue(uri[i + 2])) >= 0) {
            char c = static_cast<char>(hi * 16 + lo);
            // A NUL would end the path early in calls that take C strings, so the whole address is
            // refused.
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
            // A backslash makes the next character literal, so \" does not close the value.
            if (line[i] == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (line[i] == '"') {
                closed = true;
                break;
            } else {
                value += line[i];
            }
        }
        // A value without its closing quote is ignored, and an earlier setting stands.
        if (!closed) return;
        std::string path;
        // "$HOME" has five characters; with home "/home/me", "$HOME/Docs" becomes "/home/me/Docs".
        // Other relative values are ignored.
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

}  // namespace win::shellimpl
