// The places of this desktop: the home and XDG folders that stand for the
// special folders, and the names and parents of the virtual folders.
#include "win/shell/Shell_p.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace win::shellimpl {

// Works out where this desktop keeps its folders and describes the virtual ones. Home is the base:
// ConfigHome and DataHome fall back to folders below it, UserDir reads the user folders file in
// ConfigHome, and SpecialFolderPath maps special-folder numbers onto the results. Nothing is
// cached, so each call reads the environment and files again. The functions for virtual folders
// work from the number alone and touch no files.
bool IsDir(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A file that cannot be opened reads as empty text, so callers treat it like one without settings.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A relative value counts as unset, which makes the callers use their defaults.
std::string AbsoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    return v && v[0] == '/' ? std::string(v) : std::string();
}

// Stops at one character so that "/" survives; "/a//" becomes "/a".
std::string Trimmed(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string Home() {
    std::string h = AbsoluteEnv("HOME");
    if (h.empty()) {
        // getpwuid returns storage that a later call may overwrite, so the folder is copied into h
        // at once.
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

// The order is kept, because DesktopEntries lets an earlier folder win over a later one.
std::vector<std::string> DataDirs() {
    std::vector<std::string> dirs;
    const char* v = std::getenv("XDG_DATA_DIRS");
    // An empty variable is treated like an unset one.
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
    // The folder found is not checked for existence; DesktopItem and the CSIDL_PERSONAL case do
    // that themselves.
    std::string dir = shellimpl::UserDirFromText(ReadText(ConfigHome() + "/user-dirs.dirs"), key, home);
    return dir.empty() ? home : dir;
}

// Expects no trailing slash, since "/a/" would give an empty name; the root is the one exception.
std::string BaseName(std::string_view path) {
    if (path == "/") return "/";
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The root already ends in a slash. "//etc" would not match "/etc" in the mount index, which
// compares paths as text.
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
            // A documents folder that is set but missing gives way to the home folder.
            return IsDir(docs) ? docs : Home();
        }
        case CSIDL_STARTUP: return ConfigHome() + "/autostart";
        case CSIDL_DESKTOPDIRECTORY: return UserDir("DESKTOP");
        case CSIDL_FONTS: return DataHome() + "/fonts";
        case CSIDL_TEMPLATES: return UserDir("TEMPLATES");
        default: return {};
    }
}

// Descend refuses 'V' IDs for numbers not listed here. A new virtual folder also needs a name in
// VirtualFolderName and, unless it sits on the desktop, a parent in VirtualParent.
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
    // Virtual folders nest at most two deep. VirtualIds depends on it, as it puts only one parent
    // in front.
    return csidl == CSIDL_CONTROLS || csidl == CSIDL_PRINTERS ? CSIDL_DRIVES : CSIDL_DESKTOP;
}

}  // namespace win::shellimpl
