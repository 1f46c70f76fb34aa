#pragma once
// The texts of the about box, open to the platform's own tests. Not installed.
#include <string>
#include <string_view>
#include <vector>

namespace win::shellimpl {

// szApp of ShellAboutA: the title-bar text before the first "#" and the first
// line after it (further "#" kept); without "#" the whole text is both.
struct AboutApp {
    std::string title;      // "About" and the text before the first "#"
    std::string firstLine;
};
AboutApp SplitAboutApp(std::string_view szApp);

// The operating system's name and version from an os-release text:
// PRETTY_NAME, else NAME and VERSION (or VERSION_ID), else "Linux". Values
// may be quoted and hold the shell's backslash escapes.
std::string OsReleaseName(std::string_view text);

// The value of KEY in an os-release text, unquoted; empty when not set.
std::string OsReleaseValue(std::string_view text, std::string_view key);

// The system's own lines of the box: the operating system (from
// /etc/os-release, else /usr/lib/os-release) and the kernel (uname).
std::vector<std::string> AboutSystemLines();

}  // namespace win::shellimpl
