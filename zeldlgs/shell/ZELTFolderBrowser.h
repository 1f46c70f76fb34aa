#pragma once
// Unit ZELTFolderBrowser: the folder browser component over the shell's
// browse window, its browse callback, the path text routines (usable without
// a component) and the folder test of the folder browser.
#include <cstdint>

#include "ZELDialogs.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"
#include "win/ShlObj.h"
#include "win/WinUser.h"

// The top of the browse tree; each value stands for a special folder
// (csidlDesktopExpanded for none: the whole namespace under the desktop).
enum TZELBrowseRoots : std::uint8_t {
    csidlDesktop, csidlDesktopExpanded, csidlPrograms, csidlControlPanel, csidlPrinters, csidlPersonal,
    csidlFavorites, csidlStartup, csidlRecent, csidlSendto, csidlRecycleBin, csidlStartMenu,
    csidlDesktopDirectory, csidlMyComputer, csidlNetwork, csidlNetworkNeighborhood, csidlFonts, csidlTemplates
};
const vcl::TTypeInfo& TypeInfoOf(TZELBrowseRoots*);

// The browse options; each stands for one BIF_ flag of the browse window.
enum TZELBrowseInfoFlags : std::uint8_t {
    bifFileSystemDirsOnly, bifDontGoBelowDomain, bifStatusText, bifFileSystemAncestors, bifBrowseForComputer,
    bifBrowseForPrinter
};
using TZELBrowseInfoFlagSet = vcl::Set<TZELBrowseInfoFlags>;
const vcl::TTypeInfo& TypeInfoOf(TZELBrowseInfoFlags*);
const vcl::TTypeInfo& TypeInfoOf(TZELBrowseInfoFlagSet*);

namespace ZELTFolderBrowser {
// The browse callback that Execute installs: lpData carries the component.
// Returns 0 for every message.
int ZELBrowserCallbackProc(win::HWND Wnd, win::UINT_PTR uMsg, win::LPARAM lParam, win::LPARAM lpData);
}  // namespace ZELTFolderBrowser

// Asks the user for a folder in the shell's browse window: a root chosen
// from a fixed list, a first selection from the last returned path, a status
// line that follows the selection, OK only while the selection has a path
// (except when browsing for computers or printers, see
// docs/folder-browser.md), the window centred on the screen, and events
// before, during and after browsing.
class TZELFolderBrowser : public TZELDialogComponent {
    VCL_CLASS(TZELFolderBrowser)
public:
    explicit TZELFolderBrowser(vcl::TComponent* AOwner);

    // Plays Sound, fires BeforeBrowse, shows the browse window and, after
    // OK, stores the chosen path in BrowseReturnPath and BrowseCurrentPath
    // and the chosen item's name and icon; fires AfterBrowse whatever the
    // outcome. True after OK, false after Cancel or a shell failure.
    bool Execute() override;

    // ---- published ----
    const vcl::String& BrowseReturnPath() const { return FBrowseReturnPath; }
    void SetBrowseReturnPath(const vcl::String& v) { FBrowseReturnPath = v; }
    const vcl::String& BrowseCaption() const { return FBrowseCaption; }
    void SetBrowseCaption(const vcl::String& v) { FBrowseCaption = v; }
    TZELBrowseInfoFlagSet BrowseFlags() const { return FBrowseFlags; }
    void SetBrowseFlags(TZELBrowseInfoFlagSet v) { FBrowseFlags = v; }
    bool BrowsePathLabel() const { return FBrowsePathLabel; }
    void SetBrowsePathLabel(bool v) { FBrowsePathLabel = v; }
    TZELBrowseRoots BrowseRoot() const { return FBrowseRoot; }
    void SetBrowseRoot(TZELBrowseRoots v) { FBrowseRoot = v; }
    const vcl::TNotifyEvent& BeforeBrowse() const { return FBeforeBrowse; }
    void SetBeforeBrowse(vcl::TNotifyEvent v) { FBeforeBrowse = std::move(v); }
    const vcl::TNotifyEvent& AfterBrowse() const { return FAfterBrowse; }
    void SetAfterBrowse(vcl::TNotifyEvent v) { FAfterBrowse = std::move(v); }
    const vcl::TNotifyEvent& OnPathChanged() const { return FOnPathChanged; }
    void SetOnPathChanged(vcl::TNotifyEvent v) { FOnPathChanged = std::move(v); }

    // ---- public state ----
    // The window the browse window stays above, used when it is a window.
    win::HWND BrowseOwnerWnd() const { return FBrowseOwnerWnd; }
    void SetBrowseOwnerWnd(win::HWND v) { FBrowseOwnerWnd = v; }
    // The browse window, from when it is ready; kept after it has closed.
    win::HWND BrowseWnd() const { return FBrowseWnd; }
    // The selection's path while browsing (empty for an item without one);
    // after OK, the chosen path.
    const vcl::String& BrowseCurrentPath() const { return FBrowseCurrentPath; }
    // What the shell wrote into the display-name buffer after OK.
    vcl::String BrowseDisplayName() const;
    // The chosen item's icon (an index of the browse window's image list).
    int BrowseImage() const { return FBrowseImage; }

    // ---- messages to a browse window (any handle; state untouched) ----
    void SetStatusText(win::HWND Wnd, const vcl::String& Text);
    void SetSelectionPIDL(win::HWND Wnd, win::PItemIDList IDList);
    void SetSelectionPath(win::HWND Wnd, const vcl::String& Path);
    void EnableOK(win::HWND Wnd, bool Enable);
    // Selects Path in the open browse window. With no browse window open,
    // Path becomes the first selection of the next browse (BrowseReturnPath).
    void SetSelectedDirectory(const vcl::String& Path);

    // Moves the window to the middle of the screen, keeping its size and Z order.
    void CenterBrowseWindow(win::HWND Wnd);

    // The owner window Execute gives the browse window: BrowseOwnerWnd when
    // it is a window, else the owning windowed control, else the main form,
    // else the active form, else none.
    win::HWND OwnerWindow() const;

private:
    friend int ZELTFolderBrowser::ZELBrowserCallbackProc(win::HWND, win::UINT_PTR, win::LPARAM, win::LPARAM);

    vcl::String FBrowseReturnPath;
    vcl::String FBrowseCaption;
    TZELBrowseInfoFlagSet FBrowseFlags;
    bool FBrowsePathLabel = false;
    TZELBrowseRoots FBrowseRoot;
    vcl::TNotifyEvent FBeforeBrowse;
    vcl::TNotifyEvent FAfterBrowse;
    vcl::TNotifyEvent FOnPathChanged;
    win::HWND FBrowseOwnerWnd = nullptr;
    win::HWND FBrowseWnd = nullptr;
    vcl::String FBrowseCurrentPath;
    vcl::String FBrowseDisplayName;  // the buffer handed to the shell: MAX_PATH bytes
    int FBrowseImage = 0;
};

namespace ZELTFolderBrowser {

// The status line's shortening: paths of at most this many characters are
// shown whole.
constexpr std::uint32_t StatusPathLength = 35;

// S shortened for display when it is longer than MaxLength (counted up to a
// NUL, if S holds one): the first part and the filler stay, then parts after
// the filler are dropped from the left while the text is too long and more
// than three parts remain; the last part is never dropped. So the result can
// still be longer than MaxLength, or even longer than S.
vcl::String ZELCompressString(const vcl::String& S, const vcl::String& Separator, const vcl::String& Filler,
                              std::uint32_t MaxLength);

// Clears Parts and adds the parts of S between separators, empty ones
// included; returns how many (at least 1). An empty separator never matches.
// A separator of several characters is skipped whole.
int ZELBreakApart(const vcl::String& S, const vcl::String& Separator, vcl::TStrings& Parts);

// Sets IDList to the item list of the existing folder Path (the caller frees
// it with the shell's allocator); leaves IDList as it was for anything else.
void ZELGetIDListFromPath(const vcl::String& Path, win::PItemIDList& IDList);

// True when Path names an existing folder (links followed). The folder
// browser uses it for its first selection.
bool IsExistingFolder(const vcl::String& Path);

}  // namespace ZELTFolderBrowser
