// The browse window's texts and places: escaped names, the places list and
// the completion of a typed location.
#include "win/qt/BrowseWindow_p.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QApplication>
#include <QStyle>

#include <optional>
#include <unordered_set>

#include "win/shell/Shell_p.h"

namespace win::browse {

namespace {

// The length of the valid UTF-8 sequence at s[i], 0 when none starts there.
std::size_t SequenceAt(std::string_view s, std::size_t i) {
    // Plain char may be signed, so the bytes are read as unsigned; otherwise 0xC3 would be
    // negative and pass the ASCII test below.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) return 1;
    std::size_t len;
    unsigned lo = 0x80, hi = 0xBF;  // bounds of the second byte
    // 0xC0 and 0xC1 could only begin an overlong form, so two-byte sequences start at 0xC2: C3 A9
    // gives length 2, while C0 80 gives 0.
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c == 0xE0) len = 3, lo = 0xA0;
    else if (c == 0xED) len = 3, hi = 0x9F;  // no surrogates
    else if (c >= 0xE1 && c <= 0xEF) len = 3;
    else if (c == 0xF0) len = 4, lo = 0x90;
    else if (c >= 0xF1 && c <= 0xF3) len = 4;
    else if (c == 0xF4) len = 4, hi = 0x8F;
    else return 0;
    // A sequence cut off by the end of the text is refused here, before the reads below could go
    // past it.
    if (i + len > s.size()) return 0;
    if (b(i + 1) < lo || b(i + 1) > hi) return 0;
    // Only the second byte has special bounds; the third and fourth take the plain range 80 to BF.
    for (std::size_t k = 2; k < len; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return len;
}

// The directory entry usually settles the type without a system call. Links and unknown types go
// through stat, which follows links, so a link to a folder counts as one and a dangling link does
// not.
bool IsFolder(const std::string& dir, const dirent* e) {
    if (e->d_type == DT_DIR) return true;
    if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) return false;
    struct stat st;
    return stat(shellimpl::JoinPath(dir, e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback) {
    return QIcon::fromTheme(name, QApplication::style()->standardIcon(fallback));
}

}  // namespace

bool ValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t n = SequenceAt(bytes, i);
        if (!n) return false;
        i += n;
    }
    return true;
}

// Once one byte is invalid the whole text is escaped: the bytes 61 FF 5C come out as a\xFF\\.
// Valid text keeps its single backslashes.
QString ShownName(std::string_view bytes) {
    if (ValidUtf8(bytes)) return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QString out;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t n = SequenceAt(bytes, i);
        if (n == 1 && bytes[i] == '\\') out += QStringLiteral("\\\\");
        else if (n) out += QString::fromUtf8(bytes.data() + i, static_cast<qsizetype>(n));
        else out += QString::asprintf("\\x%02X", static_cast<unsigned char>(bytes[i]));
        // A bad byte advances by one, so the scan moves on and picks up the next valid sequence
        // right after it.
        i += n ? n : 1;
    }
    return out;
}

std::vector<Place> Places() {
    std::vector<Place> out;
    std::unordered_set<std::string> seen;
    const std::string home = shellimpl::Home();
    // The insert into seen comes last, so only a path that is really listed blocks later ones, and
    // the first label for a path wins.
    auto add = [&](QString label, const std::string& path, QIcon icon) {
        if (path.empty() || !shellimpl::IsDir(path) || !seen.insert(path).second) return;
        out.push_back({std::move(label), path, std::move(icon)});
    };
    // Home goes in first, so a user folder that is set to the home folder itself drops out as a
    // duplicate.
    add("Home", home, ThemeIcon("user-home", QStyle::SP_DirHomeIcon));
    add("Desktop", shellimpl::UserDir("DESKTOP"), ThemeIcon("user-desktop", QStyle::SP_DesktopIcon));
    add("Documents", shellimpl::UserDir("DOCUMENTS"), ThemeIcon("folder-documents", QStyle::SP_DirIcon));
    add("Downloads", shellimpl::UserDir("DOWNLOAD"), ThemeIcon("folder-download", QStyle::SP_DirIcon));
    for (auto& [path, label] : shellimpl::Bookmarks())
        add(ShownName(label.empty() ? shellimpl::BaseName(path) : label), path, ThemeIcon("folder", QStyle::SP_DirIcon));
    return out;
}

// Works on the text alone and does not ask the disk, so ".." removes the name before it even where
// that is a link. With base "/a/b", "../x//y/" becomes "/a/x/y".
std::string ExpandLocation(const QString& text, const std::string& base) {
    std::string t = text.toUtf8().toStdString();
    if (t.empty()) return {};
    std::string path;
    if (t == "~" || t.rfind("~/", 0) == 0) path = shellimpl::Home() + t.substr(1);
    else if (t[0] == '/') path = t;
    else path = (base.empty() ? shellimpl::Home() : base) + "/" + t;
    std::vector<std::string> names;
    std::size_t at = 0;
    // The bound includes path.size(), so a trailing slash yields one last empty name, which is
    // skipped, and at then passes the end.
    while (at <= path.size()) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        std::string name = path.substr(at, slash - at);
        if (name == "..") {
            // At the root there is nothing to take off, so "/../x" is "/x".
            if (!names.empty()) names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(std::move(name));
        }
        at = slash + 1;
    }
    std::string out;
    for (const std::string& n : names) out += "/" + n;
    return out.empty() ? "/" : out;
}

// Returns only what is to be appended: with the folders "src-a" and "src-b", typing "sr" gives
// "c-".
QString CompletionOf(const QString& text, const std::string& base, bool showHidden) {
    qsizetype slash = text.lastIndexOf('/');
    const QString last = text.mid(slash + 1);
    // Nothing to complete after a slash, and "~name" is no folder here.
    if (last.isEmpty() || (slash < 0 && (base.empty() || text.startsWith('~')))) return {};
    // For "/us" the part before the slash is empty, and ExpandLocation answers empty text with an
    // empty path, so the root is passed by name.
    std::string dir = slash < 0 ? base : ExpandLocation(slash == 0 ? QStringLiteral("/") : text.left(slash), base);
    const std::string prefix = last.toUtf8().toStdString();
    const bool hidden = showHidden || prefix[0] == '.';
    DIR* d = opendir(dir.c_str());
    if (!d) return {};
    std::optional<std::string> common;
    // A huge folder is read only so far: completion must never hold the
    // window up.
    int read = 0;
    while (const dirent* e = readdir(d)) {
        if (++read > 50000) break;
        std::string_view name = e->d_name;
        // The name is compared before IsFolder, which may need a stat, so that cost falls on
        // matching names only.
        if (name == "." || name == ".." || name.size() < prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name[0] == '.' && !hidden) continue;
        if (!ValidUtf8(name) || !IsFolder(dir, e)) continue;
        std::string rest(name.substr(prefix.size()));
        // An unset common means that no folder matched; a set but empty one means that the matches
        // share nothing more.
        if (!common) {
            common = rest;
        } else {
            std::size_t k = 0;
            while (k < common->size() && k < rest.size() && (*common)[k] == rest[k]) ++k;
            // The comparison is by bytes, so names may part inside a character: C3 A9 and C3 A8
            // leave a lone C3, which is trimmed below.
            common->resize(k);
        }
        // The common part can only shrink, so once it is empty further entries cannot change the
        // answer.
        if (common->empty()) break;
    }
    closedir(d);
    if (!common) return {};
    // Never end inside a character.
    while (!common->empty() && !ValidUtf8(*common)) common->pop_back();
    return QString::fromUtf8(common->data(), static_cast<qsizetype>(common->size()));
}

}  // namespace win::browse
