#pragma once
// What the browse window shows beside its tree: folder names as text, the
// places list, and completion of a typed location. Not installed.
#include <QIcon>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace win::browse {

// A name or path as the user sees it: valid UTF-8 as it is; in text that is
// not, every byte outside a valid sequence shows as \xNN and a backslash as
// \\, so two different names never look the same.
QString ShownName(std::string_view bytes);

// Whether the bytes are valid UTF-8 throughout.
bool ValidUtf8(std::string_view bytes);

// One entry of the places list.
struct Place {
    QString label;
    std::string path;
    QIcon icon;
};

// Home, Desktop, Documents and Downloads (the XDG folders that exist and
// are not the home folder itself), then the GTK bookmarks of local folders
// that exist, each path once.
std::vector<Place> Places();

// A typed location as a path: "~" and "~/..." are the home folder, a
// relative path is taken under base; "." and ".." are resolved, repeated
// and trailing slashes dropped. Empty for empty text.
std::string ExpandLocation(const QString& text, const std::string& base);

// What the shell would add to the typed text: the common part of the names
// of every folder in the typed text's folder that begins with its last
// name. Names that start with "." count only when the last name does or
// when hidden folders are shown; names that are not UTF-8 never.
QString CompletionOf(const QString& text, const std::string& base, bool showHidden);

}  // namespace win::browse
