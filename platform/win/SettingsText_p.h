#pragma once
// Reading the shell-style settings files of the desktop (user-dirs.dirs,
// os-release): lines of KEY=value. Not installed.
#include <string_view>

namespace win {

// Calls fn with the raw value of every line that assigns KEY, in file order
// (leading blanks of the line skipped, trailing blanks and CR dropped);
// callers keep the last value they can read, as sourcing the file would.
template <class F>
void ForEachAssignment(std::string_view text, std::string_view key, F fn) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 || line[key.size()] != '=') continue;
        line.remove_prefix(key.size() + 1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
        fn(line);
    }
}

}  // namespace win
