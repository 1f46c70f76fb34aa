// Unit ZELTFolderBrowser: the folder browser, its browse callback and the
// path text routines.
#include "ZELTFolderBrowser.h"

#include <cstring>
#include <string>

#include "vcl/Forms.h"
#include "win/Windows.h"

// ---- types ----

const vcl::TTypeInfo& TypeInfoOf(TZELBrowseRoots*) {
    static const vcl::TTypeInfo info = vcl::EnumTypeInfo(
        "TZELBrowseRoots",
        {"csidlDesktop", "csidlDesktopExpanded", "csidlPrograms", "csidlControlPanel", "csidlPrinters",
         "csidlPersonal", "csidlFavorites", "csidlStartup", "csidlRecent", "csidlSendto", "csidlRecycleBin",
         "csidlStartMenu", "csidlDesktopDirectory", "csidlMyComputer", "csidlNetwork", "csidlNetworkNeighborhood",
         "csidlFonts", "csidlTemplates"});
    return info;
}

const vcl::TTypeInfo& TypeInfoOf(TZELBrowseInfoFlags*) {
    static const vcl::TTypeInfo info =
        vcl::EnumTypeInfo("TZELBrowseInfoFlags", {"bifFileSystemDirsOnly", "bifDontGoBelowDomain", "bifStatusText",
                                                  "bifFileSystemAncestors", "bifBrowseForComputer",
                                                  "bifBrowseForPrinter"});
    return info;
}

const vcl::TTypeInfo& TypeInfoOf(TZELBrowseInfoFlagSet*) {
    static const vcl::TTypeInfo info =
        vcl::SetTypeInfo("TZELBrowseInfoFlagSet", TypeInfoOf(static_cast<TZELBrowseInfoFlags*>(nullptr)));
    return info;
}

namespace {

// The special folder of each root, by ordinal; -1 for the whole namespace.
constexpr int kRootFolders[] = {
    win::CSIDL_DESKTOP,  -1,
    win::CSIDL_PROGRAMS, win::CSIDL_CONTROLS,
    win::CSIDL_PRINTERS, win::CSIDL_PERSONAL,
    win::CSIDL_FAVORITES, win::CSIDL_STARTUP,
    win::CSIDL_RECENT,   win::CSIDL_SENDTO,
    win::CSIDL_BITBUCKET, win::CSIDL_STARTMENU,
    win::CSIDL_DESKTOPDIRECTORY, win::CSIDL_DRIVES,
    win::CSIDL_NETWORK,  win::CSIDL_NETHOOD,
    win::CSIDL_FONTS,    win::CSIDL_TEMPLATES,
};
static_assert(std::size(kRootFolders) == csidlTemplates + 1);

// The shell flag of each browse option, by ordinal.
constexpr win::UINT kFlagBits[] = {win::BIF_RETURNONLYFSDIRS, win::BIF_DONTGOBELOWDOMAIN,  win::BIF_STATUSTEXT,
                                   win::BIF_RETURNFSANCESTORS, win::BIF_BROWSEFORCOMPUTER, win::BIF_BROWSEFORPRINTER};
static_assert(std::size(kFlagBits) == bifBrowseForPrinter + 1);

// Frees an item list with the shell's allocator at the end of a scope.
struct ShellList {
    win::PItemIDList p = nullptr;
    ShellList() = default;
    ShellList(const ShellList&) = delete;
    ShellList& operator=(const ShellList&) = delete;
    ~ShellList() { Release(); }
    void Release() {
        if (!p) return;
        win::IMalloc* malloc = nullptr;
        if (win::SUCCEEDED(win::SHGetMalloc(&malloc)) && malloc) {
            malloc->Free(p);
            malloc->Release();
        }
        p = nullptr;
    }
};

}  // namespace

// ---- TZELFolderBrowser ----

const vcl::TClassInfo& TZELFolderBrowser::ClassInfo() {
    static const auto info = vcl::describe<TZELFolderBrowser, TZELDialogComponent>("TZELFolderBrowser")
        .prop("BrowseReturnPath", &TZELFolderBrowser::FBrowseReturnPath)
        .prop("BrowseCaption", &TZELFolderBrowser::FBrowseCaption)
        .prop("BrowseFlags", &TZELFolderBrowser::FBrowseFlags)
        .prop("BrowsePathLabel", &TZELFolderBrowser::FBrowsePathLabel)
        .prop("BrowseRoot", &TZELFolderBrowser::FBrowseRoot).def(csidlDesktopExpanded)
        .event("BeforeBrowse", &TZELFolderBrowser::FBeforeBrowse)
        .event("AfterBrowse", &TZELFolderBrowser::FAfterBrowse)
        .event("OnPathChanged", &TZELFolderBrowser::FOnPathChanged)
        .build();
    return info;
}

TZELFolderBrowser::TZELFolderBrowser(vcl::TComponent* AOwner)
    : TZELDialogComponent(AOwner),
      FBrowseFlags{bifFileSystemDirsOnly, bifStatusText},
      FBrowseRoot(csidlDesktopExpanded),
      FBrowseDisplayName(static_cast<std::size_t>(win::MAX_PATH), '\0') {}

vcl::String TZELFolderBrowser::BrowseDisplayName() const {
    return FBrowseDisplayName.substr(0, FBrowseDisplayName.find('\0'));
}

win::HWND TZELFolderBrowser::OwnerWindow() const {
    if (FBrowseOwnerWnd && win::IsWindow(FBrowseOwnerWnd)) return FBrowseOwnerWnd;
    if (auto* control = dynamic_cast<vcl::TWinControl*>(Owner())) return control->Handle();
    if (vcl::TCustomForm* main = vcl::Application->MainForm()) return main->Handle();
    // No main form: the form the user is working in, else none (the browse
    // window then stands alone, in the middle of the screen).
    if (vcl::TCustomForm* active = vcl::Screen->ActiveForm()) return active->Handle();
    return nullptr;
}

bool TZELFolderBrowser::Execute() {
    TZELDialogComponent::Execute();
    if (FBeforeBrowse) FBeforeBrowse(this);

    const win::HWND owner = OwnerWindow();
    ShellList root;
    if (int csidl = kRootFolders[FBrowseRoot < std::size(kRootFolders) ? FBrowseRoot : csidlDesktopExpanded]; csidl >= 0)
        win::SHGetSpecialFolderLocation(vcl::Application->Handle(), csidl, &root.p);

    win::BROWSEINFOA info;
    info.hwndOwner = owner;
    info.pidlRoot = root.p;
    info.pszDisplayName = FBrowseDisplayName.data();
    info.lpszTitle = FBrowseCaption.c_str();
    info.ulFlags = 0;
    for (int f = bifFileSystemDirsOnly; f <= bifBrowseForPrinter; ++f)
        if (FBrowseFlags.Contains(static_cast<TZELBrowseInfoFlags>(f))) info.ulFlags |= kFlagBits[f];
    info.lpfn = &ZELTFolderBrowser::ZELBrowserCallbackProc;
    info.lParam = reinterpret_cast<win::LPARAM>(this);
    info.iImage = 0;

    bool chosen = false;
    {
        ShellList result;
        result.p = win::SHBrowseForFolderA(&info);
        chosen = result.p != nullptr;
        if (chosen) {
            char path[win::MAX_PATH];
            win::SHGetPathFromIDListA(result.p, path);
            FBrowseReturnPath = path;
            FBrowseCurrentPath = FBrowseReturnPath;
            FBrowseImage = info.iImage;
        }
    }
    root.Release();  // before AfterBrowse runs, as the result's list

    if (FAfterBrowse) FAfterBrowse(this);
    return chosen;
}

void TZELFolderBrowser::SetStatusText(win::HWND Wnd, const vcl::String& Text) {
    win::SendMessageA(Wnd, win::BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<win::LPARAM>(Text.c_str()));
}

void TZELFolderBrowser::SetSelectionPIDL(win::HWND Wnd, win::PItemIDList IDList) {
    win::SendMessageA(Wnd, win::BFFM_SETSELECTIONA, win::FALSE, reinterpret_cast<win::LPARAM>(IDList));
}

void TZELFolderBrowser::SetSelectionPath(win::HWND Wnd, const vcl::String& Path) {
    win::SendMessageA(Wnd, win::BFFM_SETSELECTIONA, win::TRUE, reinterpret_cast<win::LPARAM>(Path.c_str()));
}

void TZELFolderBrowser::EnableOK(win::HWND Wnd, bool Enable) {
    win::SendMessageA(Wnd, win::BFFM_ENABLEOK, 0, Enable ? 1 : 0);
}

void TZELFolderBrowser::SetSelectedDirectory(const vcl::String& Path) {
    if (FBrowseWnd && win::IsWindow(FBrowseWnd)) SetSelectionPath(FBrowseWnd, Path);
    else FBrowseReturnPath = Path;
}

void TZELFolderBrowser::CenterBrowseWindow(win::HWND Wnd) {
    win::RECT r;
    if (!win::GetWindowRect(Wnd, &r)) return;
    const int x = vcl::Screen->Width() / 2 - (r.right - r.left) / 2;
    const int y = vcl::Screen->Height() / 2 - (r.bottom - r.top) / 2;
    win::SetWindowPos(Wnd, nullptr, x, y, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

namespace ZELTFolderBrowser {

int ZELBrowserCallbackProc(win::HWND Wnd, win::UINT_PTR uMsg, win::LPARAM lParam, win::LPARAM lpData) {
    auto* self = reinterpret_cast<TZELFolderBrowser*>(lpData);
    if (!self) return 0;
    switch (uMsg) {
    case win::BFFM_INITIALIZED:
        self->FBrowseWnd = Wnd;
        self->CenterBrowseWindow(Wnd);
        win::SetWindowLongA(Wnd, win::GWL_USERDATA, reinterpret_cast<win::LONG_PTR>(self));
        if (IsExistingFolder(self->FBrowseReturnPath)) self->SetSelectionPath(Wnd, self->FBrowseReturnPath);
        break;
    case win::BFFM_SELCHANGED: {
        char path[win::MAX_PATH];
        const bool hasPath = win::SHGetPathFromIDListA(reinterpret_cast<win::LPCITEMIDLIST>(lParam), path) != win::FALSE;
        self->FBrowseCurrentPath = hasPath ? path : "";
        // Paths of this system are shortened at "/".
        if (self->FBrowsePathLabel)
            self->SetStatusText(Wnd, ZELCompressString(self->FBrowseCurrentPath, "/", "...", StatusPathLength));
        // Computers and printers have no path: when the user browses for one,
        // OK stays as the browse window set it for the selection.
        if (!self->FBrowseFlags.Contains(bifBrowseForComputer) && !self->FBrowseFlags.Contains(bifBrowseForPrinter))
            self->EnableOK(Wnd, hasPath);
        if (self->FOnPathChanged) self->FOnPathChanged(self);
        break;
    }
    default: break;
    }
    return 0;
}

namespace {

// A text's length as the browser's status line counts it: up to a NUL.
std::size_t TextLength(const vcl::String& s) {
    std::size_t nul = s.find('\0');
    return nul == vcl::String::npos ? s.size() : nul;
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
    if (TextLength(S) <= MaxLength) return S;
    vcl::TStringList list;
    if (ZELBreakApart(S, Separator, list) < 3) return S;
    const std::vector<vcl::String>& parts = list.Lines();
    const std::size_t n = parts.size();
    const std::size_t npos = vcl::String::npos;
    // The shortened text is the first part, the filler in place of the
    // second, then the parts from index k on (k = 2 at first), each after a
    // separator. Parts are dropped from index 2 on, one at a time, while the
    // text is too long and more than the last part is left after the filler.
    // Its length for each k (counted up to a NUL) comes from sums over the
    // parts, from the right, so shortening is linear in the path's length.
    const vcl::String head = parts[0] + Separator + Filler;
    const std::size_t headNul = head.find('\0');
    const std::size_t sepNul = Separator.find('\0');
    std::vector<std::size_t> restLen(n + 1, 0), restNul(n + 1, npos);
    for (std::size_t i = n; i-- > 2;) {
        const std::size_t seg = Separator.size() + parts[i].size();
        restLen[i] = seg + restLen[i + 1];
        const std::size_t partNul = parts[i].find('\0');
        if (sepNul != npos) restNul[i] = sepNul;
        else if (partNul != npos) restNul[i] = Separator.size() + partNul;
        else if (restNul[i + 1] != npos) restNul[i] = seg + restNul[i + 1];
    }
    auto length = [&](std::size_t k) {
        if (headNul != npos) return headNul;
        return head.size() + (restNul[k] != npos ? restNul[k] : restLen[k]);
    };
    std::size_t k = 2;
    while (k < n - 1 && length(k) > MaxLength) ++k;
    vcl::String result;
    result.reserve(head.size() + restLen[k]);
    result += head;
    for (std::size_t i = k; i < n; ++i) {
        result += Separator;
        result += parts[i];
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
