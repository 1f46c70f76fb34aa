// The children of the virtual folders: settings and send-to entries, CUPS
// queues, recent files, bookmarks, the trash, volumes and computers.
#include "win/shell/Shell_p.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sstream>
#include <unordered_map>

// Lists what a virtual folder or a network computer contains. VirtualChildren picks a source by
// the folder's kind and number, and the functions before it read those sources: desktop entry
// files, lpstat, the recent files list, bookmarks and the trash. Mounts come from the index the
// caller passes in. Sources are read again on each call, and one that is missing simply adds no
// children. The tags and data put into the IDs have to match what Descend accepts under the same
// parent.
extern char** environ;

namespace win::shellimpl {

// path is the entry's own file and becomes the key of its 'A' ID; name is the label shown.
struct DesktopEntry {
    std::string path, name;
};

// The [Desktop Entry] keys that decide whether and how an entry is shown.
std::unordered_map<std::string, std::string> ReadDesktopEntry(const std::string& file) {
    std::unordered_map<std::string, std::string> keys;
    std::istringstream in(ReadText(file));
    std::string line;
    // Other groups can have a Name of their own, so only lines under the main header are taken.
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
        // Only blanks next to the "=" are dropped. A translated key such as "Name[de]" is stored
        // under its full text and does not replace "Name".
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
    // The user's folder goes first, because the first file of a name is the one that counts.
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
            // ".desktop" has 8 characters, so a file named just that is not an entry.
            if (n.size() > 8 && n.compare(n.size() - 8, 8, ".desktop") == 0) names.push_back(n);
        }
        closedir(h);
        // readdir promises no order; sorting makes the result the same each time.
        std::sort(names.begin(), names.end());
        for (auto& n : names) {
            // The name is recorded before the file is read, so a user's entry with Hidden=true
            // also removes the system's entry of that name.
            if (!seen.insert(n).second) continue;
            std::string file = dir + "/" + n;
            auto keys = ReadDesktopEntry(file);
            if (keys["Hidden"] == "true" || keys["NoDisplay"] == "true") continue;
            if (!keys.count("Type") || (keys["Type"] != "Application" && keys["Type"] != "Link")) continue;
            if (!category.empty()) {
                // The added semicolons make the search match whole categories: "GTK;Settings"
                // becomes ";GTK;Settings;" and contains ";Settings;", while "DesktopSettings"
                // alone does not.
                std::string cats = ";" + keys["Categories"] + ";";
                if (cats.find(";" + category + ";") == std::string::npos) continue;
            }
            std::string name = keys["Name"];
            // An entry without a name is shown by its file name: "scan.desktop" as "scan".
            out.push_back({file, name.empty() ? n.substr(0, n.size() - 8) : name});
        }
    }
    // Being stable, the sort leaves entries of equal name in folder order, the user's first.
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.name < b.name; });
    return out;
}

// The CUPS queues, from "lpstat -e" started without a shell. A server that
// does not answer within a few seconds gives no queues.
std::vector<std::string> PrintQueues() {
    std::vector<std::string> queues;
    int fds[2];
    // O_CLOEXEC closes both pipe ends in the started program; the copy that dup2 makes as its
    // standard output stays open.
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
    // Looks the program up in PATH. A nonzero result means that no child was started, so there is
    // nothing to wait for.
    int rc = posix_spawnp(&pid, prog, &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent has to give up its write end, or read would not see the end of the output after
    // lpstat exits.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return queues;
    }
    std::string out;
    // One deadline covers the whole run, so output that trickles in cannot extend it. The steady
    // clock ignores changes to the system time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    bool timedOut = false;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Checked before poll, which would take a negative timeout as a wait without end. A
        // remainder under one millisecond rounds down to zero and counts as expired.
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd pfd{fds[0], POLLIN, 0};
        int n = poll(&pfd, 1, static_cast<int>(left.count()));
        // An interrupted wait starts over with the time still left.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Zero from poll means that the time ran out; a negative result is an error and ends
            // the reading without the kill below.
            timedOut = n == 0;
            break;
        }
        char buf[4096];
        ssize_t got = read(fds[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        out.append(buf, static_cast<std::size_t>(got));
        // The limit is 1048576 bytes. Closing the pipe afterwards makes further writes by lpstat
        // fail.
        if (out.size() > (1u << 20)) break;  // no printer list is that long
    }
    close(fds[0]);
    // Comes before waitpid, which would otherwise block on a program that hangs.
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    // The child is waited for on every path from here, so that it does not stay behind as a
    // zombie.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Output from a run that failed or was killed may be incomplete, so none of it is used.
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        // A queue name is printable, without blanks, "/" or "#".
        if (line.empty() || line.size() > 127) continue;
        // Taking unsigned char keeps the bytes of UTF-8 names, 0x80 and up, from being negative
        // and failing the first test.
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
        // The distance allows for the longest plain references, such as "&#x10FFFF;" with the
        // semicolon 9 places on. A stray "&" is thus not paired with a semicolon far away.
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
            // *end is NUL only if all the text was digits. Zero, surrogates and values past
            // 0x10FFFF are not characters and leave rep empty.
            if (!digits.empty() && *end == '\0' && cp > 0 && cp < 0x110000 && !(cp >= 0xD800 && cp <= 0xDFFF)) {
                std::u16string w;
                if (cp >= 0x10000) {
                    // Values above 0xFFFF need a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
                    // which gives 0xD83D and 0xDE00.
                    w += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
                    w += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
                } else {
                    w += static_cast<char16_t>(cp);
                }
                rep = WideToBytes(w);
            }
        }
        // An unknown or malformed reference keeps its "&", and the text after it is read as usual.
        if (rep.empty()) {
            out += s[i];
            continue;
        }
        out += rep;
        // i now rests on the semicolon, which the loop's own step passes over.
        i = semi;
    }
    return out;
}

// The value of attr="..." (or '...') inside one tag.
std::string XmlAttr(std::string_view tag, std::string_view attr) {
    for (std::size_t at = 0; (at = tag.find(attr, at)) != std::string_view::npos; at += attr.size()) {
        // The name must start the tag text or follow white space, so "href" is not found inside
        // "data-href".
        if (at > 0 && tag[at - 1] != ' ' && tag[at - 1] != '\t' && tag[at - 1] != '\n' && tag[at - 1] != '\r')
            continue;
        std::size_t i = at + attr.size();
        while (i < tag.size() && tag[i] == ' ') ++i;
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && tag[i] == ' ') ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
        // The value runs to the same kind of quote, so the other kind may appear inside it.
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
        // Moved on before the checks below, so that a skipped tag is not found again.
        at = end;
        // "<bookmark" has 9 characters, and the one after it must be white space; this passes over
        // tags such as "<bookmark:application".
        if (tag.size() > 9 && tag[9] != ' ' && tag[9] != '\t' && tag[9] != '\n' && tag[9] != '\r') continue;
        // Addresses that are not local files decode to an empty path and are dropped.
        std::string path = shellimpl::DecodeFileUri(XmlAttr(tag, "href"));
        if (path.empty()) continue;
        std::string when = XmlAttr(tag, "modified");
        if (when.empty()) when = XmlAttr(tag, "added");
        entries.push_back({when, path});
    }
    // The times are compared as text, which follows real time as long as they share one ISO format
    // and zone. Entries without a time go last.
    std::stable_sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.modified > b.modified; });
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    struct stat st {};
    // Repeated paths are dropped after the sort, so the newest entry of each decides its place.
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
        // The trailing slash is removed because BaseName and the mount index expect paths without
        // one.
        out.emplace_back(Trimmed(path), space == std::string::npos ? std::string() : line.substr(space + 1));
    }
    return out;
}

// Items lie in files/ and their records in info/ under the same name, so both readers build on
// this path.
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
    // Without a usable record the name in files/ is shown.
    return name;
}

std::string ThisHost() {
    // The zeroed buffer and the byte held back keep the name terminated even if gethostname cuts
    // it.
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0 || !buf[0]) return "localhost";
    return buf;
}

// The children of a virtual folder or a network computer. Mount points are
// taken to be folders without asking: a network server that has gone away
// would stall the question.
std::vector<ShellItem> VirtualChildren(const ShellItem& folder, const MountIndex& mounts) {
    std::vector<ShellItem> out;
    // Makes the items for 'A' and 'T' IDs, where key identifies the item and label is for display.
    // Descend takes the same two parts out of the ID again.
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
        // The computer's displayName is a host that the CSIDL_NETWORK case took from MountHost, so
        // the same function finds its mounts again.
        for (auto& m : mounts.all)
            if (shellimpl::MountHost(m) == folder.displayName)
                out.push_back(RootedItem(m.point, "", mounts, 1));
        return out;
    }
    switch (folder.csidl) {
        case CSIDL_DRIVES: {
            out.push_back(RootedItem("/", "File System", mounts, 1));
            std::string home = Home();
            // A home of "/" is already listed as the root.
            if (home != "/" && IsDir(home)) out.push_back(RootedItem(home, "Home", mounts, 1));
            // A home folder on its own volume is left out here, having been added above with its
            // label.
            for (auto& m : mounts.all)
                if (shellimpl::IsVolume(m) && m.point != home) out.push_back(RootedItem(m.point, "", mounts, 1));
            out.push_back(VirtualItem(CSIDL_CONTROLS));
            out.push_back(VirtualItem(CSIDL_PRINTERS));
            break;
        }
        case CSIDL_NETWORK: {
            // This computer comes first even without network mounts; the search below lists a
            // server with several mounts once.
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
            // No folder flag is passed, so each path is looked up: recent items can be files as
            // well as folders.
            for (auto& path : RecentPaths()) out.push_back(RootedItem(path, "", mounts));
            break;
        case CSIDL_BITBUCKET: {
            std::string files = TrashDir() + "/files";
            DIR* h = opendir(files.c_str());
            if (!h) break;
            std::vector<std::string> names;
            while (dirent* e = readdir(h)) {
                std::string n = e->d_name;
                // Only the two directory links are skipped; trashed items whose names start with a
                // dot are still listed.
                if (n != "." && n != "..") names.push_back(n);
            }
            closedir(h);
            std::sort(names.begin(), names.end());
            // The ID carries the name in files/, which stays unique when two items of one original
            // name are in the trash.
            for (auto& n : names) out.push_back(entry('T', n, TrashedName(n)));
            break;
        }
        default: break;
    }
    return out;
}

}  // namespace win::shellimpl
