#pragma once
// The common dialogs (open and save a file, choose a font, choose a colour)
// and the standard boxes: ShowMessage, MessageDlg, InputQuery, InputBox.
// All are our own application-modal windows, so they work without a desktop
// and tests can drive them. Object names for the scripted user: the windows
// "OpenDialog", "SaveDialog", "FontDialog", "ColorDialog", "MessageBox",
// "InputQuery"; the file name field "FileName"; the edit "Edit"; the buttons
// "OK", "Cancel", "Yes", "No", "Abort", "Retry", "Ignore", "All", "NoToAll",
// "YesToAll".

#include <functional>

#include "vcl/Forms.h"

namespace vcl {

// ---- the common-dialog base ----

class TCommonDialog : public TComponent {
    VCL_CLASS(TCommonDialog)
public:
    explicit TCommonDialog(TComponent* AOwner);
    ~TCommonDialog() override;

    // Shows the dialog modally and returns true when the user accepted it;
    // only then does the component take over the user's choice.
    virtual bool Execute() = 0;

    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool v) { FCtl3D = v; }
    THelpContext HelpContext() const { return FHelpContext; }
    void SetHelpContext(THelpContext v) { FHelpContext = v; }
    // True while the dialog's window is open.
    bool Showing() const { return FShowing; }
    // The dialog's window while it is open, 0 otherwise.
    win::HWND Handle() const;

    TNotifyEvent OnShow;   // the dialog's window has appeared
    TNotifyEvent OnClose;  // the dialog's window has gone

    // Runs a dialog function that shows and runs its own modal window (a
    // system dialog such as the page setup box, or one of ours): fires
    // OnShow when that window first appears, OnClose once the function has
    // returned, and gives the focus back to the window that had it. Returns
    // the function's result; an exception from the function passes on after
    // the same clean-up.
    using TDialogFunc = std::function<win::BOOL(void* DialogData)>;
    virtual win::BOOL TaskModalDialog(const TDialogFunc& DialogFunc, void* DialogData);
    template <class R>
    win::BOOL TaskModalDialog(win::BOOL (*DialogFunc)(R*), R& DialogData) {
        return TaskModalDialog([DialogFunc](void* d) { return DialogFunc(static_cast<R*>(d)); }, &DialogData);
    }

protected:
    virtual void DoShow();
    virtual void DoClose();

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
    bool FCtl3D = true;
    THelpContext FHelpContext = 0;
    bool FShowing = false;
};

// ---- open and save ----

enum TOpenOption : std::uint8_t {
    ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, ofAllowMultiSelect,
    ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn,
    ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks,
    ofEnableIncludeNotify, ofEnableSizing, ofDontAddToRecent, ofForceShowHidden
};
using TOpenOptions = Set<TOpenOption>;
const TTypeInfo& TypeInfoOf(TOpenOption*);
const TTypeInfo& TypeInfoOf(TOpenOptions*);

// What the options mean here:
//   ofReadOnly            the state of the "Open as read-only" box, shown in
//                         an open dialog unless ofHideReadOnly; set on return
//   ofOverwritePrompt     (save) asks before an existing file is replaced
//   ofAllowMultiSelect    (open) several existing files; see Files
//   ofExtensionDifferent  set on return when the file's extension is not
//                         DefaultExt, cleared otherwise
//   ofPathMustExist       the folder of the name must exist
//   ofFileMustExist       (open) the file must exist
//   ofCreatePrompt        asks before accepting a file that does not exist
//   ofNoReadOnlyReturn    refuses an existing file we may not write
//   ofNoTestFileCreate    (save) without it, a new file's folder must be
//                         writable (checked, nothing is created)
//   ofNoDereferenceLinks  a symbolic link is returned as itself
//   ofForceShowHidden     lists hidden (dot) files too
// The dialogs never change the working directory, so ofNoChangeDir always
// holds; the other options concern the other system's dialog and are kept
// as they are.

class TOpenDialog : public TCommonDialog {
    VCL_CLASS(TOpenDialog)
public:
    explicit TOpenDialog(TComponent* AOwner);
    ~TOpenDialog() override;
    bool Execute() override;

    // The chosen file, as a full path. Set before Execute, its folder (when
    // it names one) is where the dialog opens, and its name is preselected.
    const String& FileName() const { return FFileName; }
    void SetFileName(const String& v) { FFileName = v; }
    // Every chosen file (several with ofAllowMultiSelect), full paths.
    TStrings* Files() const { return FFiles.get(); }
    // "Text files (*.txt)|*.txt|All Files|*.*": description and mask pairs,
    // several masks separated by ';'. "*.*" means every file, names without
    // an extension included.
    const String& Filter() const { return FFilter; }
    void SetFilter(const String& v) { FFilter = v; }
    // The selected filter, from 1; updated on return.
    int FilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(int v) { FFilterIndex = v; }
    const String& InitialDir() const { return FInitialDir; }
    void SetInitialDir(const String& v) { FInitialDir = v; }
    // Added (after a dot) to a typed name that has no extension; given
    // without the dot.
    const String& DefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const String& v);
    // The window title; empty for "Open" or "Save As".
    const String& Title() const { return FTitle; }
    void SetTitle(const String& v) { FTitle = v; }
    TOpenOptions Options() const { return FOptions; }
    void SetOptions(TOpenOptions v) { FOptions = v; }

protected:
    bool DoExecute(bool save);

private:
    bool IsDefaultExtStored() const { return !FDefaultExt.empty(); }
    bool IsFileNameStored() const { return !FFileName.empty(); }
    bool IsFilterStored() const { return !FFilter.empty(); }
    bool IsInitialDirStored() const { return !FInitialDir.empty(); }
    bool IsTitleStored() const { return !FTitle.empty(); }

    String FFileName;
    std::unique_ptr<TStringList> FFiles;
    String FFilter;
    int FFilterIndex = 1;
    String FInitialDir;
    String FDefaultExt;
    String FTitle;
    TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};
};

class TSaveDialog : public TOpenDialog {
    VCL_CLASS(TSaveDialog)
public:
    explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}
    bool Execute() override;
};

// ---- fonts ----

enum TFontDialogOption : std::uint8_t {
    fdAnsiOnly, fdTrueTypeOnly, fdEffects, fdFixedPitchOnly, fdForceFontExist, fdNoFaceSel, fdNoOEMFonts,
    fdNoSimulations, fdNoSizeSel, fdNoStyleSel, fdNoVectorFonts, fdShowHelp, fdWysiwyg, fdLimitSize,
    fdScalableOnly, fdApplyButton
};
using TFontDialogOptions = Set<TFontDialogOption>;
const TTypeInfo& TypeInfoOf(TFontDialogOption*);
const TTypeInfo& TypeInfoOf(TFontDialogOptions*);
enum TFontDialogDevice : std::uint8_t { fdScreen, fdPrinter, fdBoth };
const TTypeInfo& TypeInfoOf(TFontDialogDevice*);

// Options honoured: fdFixedPitchOnly lists fixed-pitch families only,
// fdScalableOnly and fdTrueTypeOnly scalable ones, fdLimitSize keeps the size
// within MinFontSize..MaxFontSize (0: no limit on that side). Every font
// here suits screen and printer alike, so Device is kept as it is. The
// dialog offers no colour: the font keeps its own.
class TFontDialog : public TCommonDialog {
    VCL_CLASS(TFontDialog)
public:
    explicit TFontDialog(TComponent* AOwner);
    ~TFontDialog() override;
    bool Execute() override;

    TFont* Font() const { return FFont.get(); }
    void SetFont(const TFont* v) { FFont->Assign(v); }
    TFontDialogDevice Device() const { return FDevice; }
    void SetDevice(TFontDialogDevice v) { FDevice = v; }
    int MinFontSize() const { return FMinFontSize; }
    void SetMinFontSize(int v) { FMinFontSize = v; }
    int MaxFontSize() const { return FMaxFontSize; }
    void SetMaxFontSize(int v) { FMaxFontSize = v; }
    TFontDialogOptions Options() const { return FOptions; }
    void SetOptions(TFontDialogOptions v) { FOptions = v; }

private:
    std::unique_ptr<TFont> FFont;
    TFontDialogDevice FDevice = fdScreen;
    int FMinFontSize = 0;
    int FMaxFontSize = 0;
    TFontDialogOptions FOptions{fdEffects};
};

// ---- colours ----

enum TColorDialogOption : std::uint8_t { cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor };
using TColorDialogOptions = Set<TColorDialogOption>;
const TTypeInfo& TypeInfoOf(TColorDialogOption*);
const TTypeInfo& TypeInfoOf(TColorDialogOptions*);

// The dialog always shows its full palette, so the options are kept as
// they are.
class TColorDialog : public TCommonDialog {
    VCL_CLASS(TColorDialog)
public:
    explicit TColorDialog(TComponent* AOwner);
    ~TColorDialog() override;
    bool Execute() override;

    // A system colour comes in as its current RGB value; the result is RGB.
    TColor Color() const { return FColor; }
    void SetColor(TColor v) { FColor = v; }
    // The sixteen custom colours as "ColorA=BBGGRR" .. "ColorP=BBGGRR" (hex);
    // a missing one is white. All sixteen are written back on OK.
    TStrings* CustomColors() const { return FCustomColors.get(); }
    void SetCustomColors(const TStrings* v) { FCustomColors->Assign(v); }
    TColorDialogOptions Options() const { return FOptions; }
    void SetOptions(TColorDialogOptions v) { FOptions = v; }

private:
    TColor FColor = clBlack;
    std::unique_ptr<TStringList> FCustomColors;
    TColorDialogOptions FOptions;
};

// ---- message and input boxes ----

enum TMsgDlgType : std::uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : std::uint8_t { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = Set<TMsgDlgBtn>;
const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

constexpr TModalResult mrNoToAll = mrAll + 1;
constexpr TModalResult mrYesToAll = mrAll + 2;

// A modal box titled with the application's title (the program's name when
// it has none) showing Msg and one OK button.
void ShowMessage(const String& Msg);
// A modal box titled after its type ("Warning", "Error", "Information",
// "Confirm"; mtCustom: the application's title) with one button per member
// of Buttons, in the order of TMsgDlgBtn. Returns the clicked button's modal
// result (mbOK gives mrOk, mbYes mrYes, ...). OK (else Yes) is the default
// button for Enter; Escape clicks Cancel, else No, else OK, and does nothing
// without them; the close box gives mrCancel. There is no help system here,
// so mbHelp adds no button.
TModalResult MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, THelpContext HelpCtx = 0);

// A modal box captioned ACaption with the prompt APrompt, one edit holding
// Value (selected, so typing replaces it), OK and Cancel. True on OK, and
// only then is Value changed; Cancel, Escape and the close box leave it.
bool InputQuery(const String& ACaption, const String& APrompt, String& Value);
// The same for a secret: the edit shows PasswordChar for every character
// typed (0 shows the text itself).
bool InputQuery(const String& ACaption, const String& APrompt, String& Value, char PasswordChar);
// InputQuery that returns the edited text on OK and ADefault otherwise.
String InputBox(const String& ACaption, const String& APrompt, const String& ADefault);

}  // namespace vcl
