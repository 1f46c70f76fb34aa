#pragma once
// The readers behind the shell namespace's places, open to the platform's
// own tests: the mount table, file addresses, the user folders file.
#include <string>
#include <string_view>
#include <vector>

namespace win::shellimpl {

// One line of /proc/self/mounts, with its \ooo escapes decoded.
struct MountEntry {
    std::string source;  // device or remote ("host:/export", "//host/share")
    std::string point;   // where it is mounted
    std::string type;    // file-system type
};
std::vector<MountEntry> ParseMounts(std::string_view text);
// The live mount table; a later mount on the same point hides the earlier.
std::vector<MountEntry> ReadMounts();

// A file system whose data lives on another computer.
bool IsNetworkFileSystem(std::string_view type);
// The computer a network mount comes from; empty when it names none.
std::string MountHost(const MountEntry& m);
// Whether Computer lists the mount as a volume of its own: a disk, a
// removable medium or a network share mounted where a user keeps them, not
// the root nor the system's own mounts.
bool IsVolume(const MountEntry& m);

// The path of a local "file://" address, %XX decoded; empty for any other
// address (another scheme, another host, an encoded NUL).
std::string DecodeFileUri(std::string_view uri);

// The value of XDG_<key>_DIR in a user-dirs.dirs text, "$HOME" expanded with
// home; empty when the text does not set it (or sets it to a relative path).
std::string UserDirFromText(std::string_view text, std::string_view key, const std::string& home);

}  // namespace win::shellimpl
