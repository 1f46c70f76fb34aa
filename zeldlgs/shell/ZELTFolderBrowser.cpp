// Unit ZELTFolderBrowser: the path text routines.
#include "ZELTFolderBrowser.h"

#include <cstring>
#include <string>

#include "win/Windows.h"

namespace ZELTFolderBrowser {

namespace {

// A text's length as the browser's status line counts it: up to a NUL.
std::size_t TextLength(const vcl::String& s) {
    std::size_t nul = s.find('\0');
    return nul == vcl::String::npos ? s.size() : nul;
}

// The first part, then the separator and each further part.
void JoinParts(const vcl::TStrings& parts, const vcl::String& separator, vcl::String& target) {
    if (parts.Count() == 0) return;
    vcl::String joined = parts[0];
    for (int i = 1; i < parts.Count(); ++i) joined += separator + parts[i];
    target = std::move(joined);
}

}  // namespace

int ZELBreakApart(const vcl::String& S, const vcl::String& Separator, vcl::TStrings& Parts) {
    Parts.BeginUpdate();
    Parts.Clear();
    int count = 0;
    std::size_t from = 0;
    for (;;) {
        std::size_t at = Separator.empty() ? vcl::String::npos : S.find(Separator, from);
        if (at == vcl::String::npos) {
            Parts.Add(S.substr(from));
            ++count;
            break;
        }
        Parts.Add(S.substr(from, at - from));
        ++count;
        from = at + Separator.size();
    }
    Parts.EndUpdate();
    return count;
}

vcl::String ZELCompressString(const vcl::String& S, const vcl::String& Separator, const vcl::String& Filler,
                              std::uint32_t MaxLength) {
    vcl::String result = S;
    if (TextLength(result) <= MaxLength) return result;
    vcl::TStringList parts;
    if (ZELBreakApart(result, Separator, parts) < 3) return result;
    parts.Put(1, Filler);
    JoinParts(parts, Separator, result);
    while (TextLength(result) > MaxLength && parts.Count() > 3) {
        parts.Delete(2);
        JoinParts(parts, Separator, result);
    }
    return result;
}

bool IsExistingFolder(const vcl::String& Path) {
    // A NUL would end the name early and test another folder.
    if (Path.find('\0') != vcl::String::npos) return false;
    win::DWORD attrs = win::GetFileAttributesA(Path.c_str());
    return attrs != win::INVALID_FILE_ATTRIBUTES && (attrs & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void ZELGetIDListFromPath(const vcl::String& Path, win::PItemIDList& IDList) {
    win::IShellFolder* desktop = nullptr;
    if (win::FAILED(win::SHGetDesktopFolder(&desktop)) || !desktop) return;
    if (IsExistingFolder(Path)) {
        int n = win::MultiByteToWideChar(win::CP_ACP, 0, Path.c_str(), -1, nullptr, 0);
        std::u16string wide(static_cast<std::size_t>(n > 0 ? n : 1), u'\0');
        if (n > 0) win::MultiByteToWideChar(win::CP_ACP, 0, Path.c_str(), -1, wide.data(), n);
        // Only a list the shell made replaces the caller's: a folder that
        // went away since the test above leaves IDList as it was.
        win::PItemIDList parsed = nullptr;
        win::ULONG eaten = 0;
        desktop->ParseDisplayName(nullptr, nullptr, wide.c_str(), &eaten, &parsed, nullptr);
        if (parsed) IDList = parsed;
    }
    desktop->Release();
}

}  // namespace ZELTFolderBrowser
