#pragma once
// Unit ZELTTextFileView: the text file viewer component and its window, a
// small plain-text editor with a File menu (New, Open, Save, Print, Exit)
// and an Options menu (Word Wrap, Fonts, Background).
#include <cstdint>
#include <memory>

#include "ZELDialogs.h"
#include "ZELTextFiles.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/Printers.h"

class TZELTextFileView;

// The viewer window, filled from its embedded description. Its menu
// commands work on the window alone; the three events copied in by the
// component are its only link back, each called with the window as sender.
class TZELTextViewForm : public vcl::TForm {
    VCL_CLASS(TZELTextViewForm)
public:
    explicit TZELTextViewForm(vcl::TComponent* AOwner);
    ~TZELTextViewForm() override;

    vcl::TRichEdit* RichEdit1 = nullptr;
    vcl::TMainMenu* MainMenu1 = nullptr;
    vcl::TMenuItem* File1 = nullptr;
    vcl::TMenuItem* Edit1 = nullptr;
    vcl::TMenuItem* New1 = nullptr;
    vcl::TMenuItem* Open1 = nullptr;
    vcl::TMenuItem* Save1 = nullptr;
    vcl::TMenuItem* N1 = nullptr;
    vcl::TMenuItem* Print1 = nullptr;
    vcl::TMenuItem* N2 = nullptr;
    vcl::TMenuItem* Exit1 = nullptr;
    vcl::TMenuItem* WordWrap1 = nullptr;
    vcl::TPrintDialog* PrintDialog1 = nullptr;
    vcl::TOpenDialog* OpenDialog1 = nullptr;
    vcl::TSaveDialog* SaveDialog1 = nullptr;
    vcl::TMenuItem* Font1 = nullptr;
    vcl::TMenuItem* N3 = nullptr;
    vcl::TFontDialog* FontDialog1 = nullptr;
    vcl::TMenuItem* Background1 = nullptr;
    vcl::TColorDialog* ColorDialog1 = nullptr;

    // The menu commands; each ignores its sender.
    // Prints every editor line, in the editor's font, on the printer and
    // pages chosen in the print dialog.
    void Print1Click(vcl::TObject* Sender);
    // Empties the editor and the caption; the next Save writes a new text.
    void New1Click(vcl::TObject* Sender);
    // Loads the chosen file, fires OnOpenFile; upper-cases the caption.
    void Open1Click(vcl::TObject* Sender);
    // Saves under the chosen name, fires OnSaveFile; upper-cases the caption.
    void Save1Click(vcl::TObject* Sender);
    void Font1Click(vcl::TObject* Sender);
    // Switches word wrap and its check mark together.
    void WordWrap1Click(vcl::TObject* Sender);
    // Fires OnExit, then closes the window.
    void Exit1Click(vcl::TObject* Sender);
    void Background1Click(vcl::TObject* Sender);

    // Replaces the editor's text by the file's. The file is read whole
    // first: when it cannot be read, EInOutError leaves the editor as it was.
    void LoadFile(const vcl::String& FileName);
    // Writes the editor's text to FileName as the file it came from was
    // written (a new text as UTF-8 with LF). Text that the file's 8-bit
    // encoding cannot hold is never replaced by '?': the user is asked to
    // write UTF-8 instead, and false means the user declined and nothing
    // was written. Raises EInOutError when the file cannot be written; the
    // old file then stays as it was.
    bool SaveFile(const vcl::String& FileName);
    // Empties the editor and forgets the file it came from.
    void NewText();

    // The name of the file last opened or saved, as it was chosen (empty
    // for a new text), and how its text is written.
    const vcl::String& FileName() const { return FFileName; }
    const ZELTextFiles::TTextFormat& TextFormat() const { return FFormat; }
    // The name Save proposes: the caption, or the real name of the file
    // last opened or saved while the caption is its upper-case form.
    vcl::String ProposedFileName() const;

    // The line under the editor: the encoding, the line breaks, where the
    // caret is. Made by the window itself and never stored.
    vcl::TStatusBar* StatusLine() const { return FStatusLine; }

private:
    friend class TZELTextFileView;
    vcl::TNotifyEvent FOnExit;
    vcl::TNotifyEvent FOnOpenFile;
    vcl::TNotifyEvent FOnSaveFile;
    void UpdateStatusLine();
    vcl::String FFileName;
    ZELTextFiles::TTextFormat FFormat;
    vcl::TStatusBar* FStatusLine = nullptr;
};

// Shows a text file in the viewer window: which menu entries it offers,
// how the window and its editor look, which file it loads on opening, and
// a menu of the application's own merged into the window's menu bar.
class TZELTextFileView : public TZELDialogComponent {
    VCL_CLASS(TZELTextFileView)
public:
    explicit TZELTextFileView(vcl::TComponent* AOwner);
    ~TZELTextFileView() override;

    // Shows the viewer window modally and returns true once it has closed,
    // whatever way it was closed. Plays no sound.
    bool Execute() override;

    const vcl::String& EditorCaption() const { return FEditorCaption; }
    void SetEditorCaption(const vcl::String& v) { FEditorCaption = v; }
    vcl::TColor EditColor() const { return FEditColor; }
    void SetEditColor(vcl::TColor v) { FEditColor = v; }
    // The editor's font. Assigning copies the given font, which stays the
    // caller's; nullptr gives back the platform's default font.
    vcl::TFont* EditFonts() const { return FEditFonts.get(); }
    void Setfont(const vcl::TFont* Value);

    // The menu switches: each entry is offered only while its switch is on
    // (MenuFile and MenuOptions take their whole menus along).
    bool MenuFile() const { return FMenuFile; }
    void SetMenuFile(bool Value) { FMenuFile = Value; }
    bool MenuOptions() const { return FMenuOptions; }
    void SetMenuOptions(bool Value) { FMenuOptions = Value; }
    bool MenuNew() const { return FMenuNew; }
    void SetMenuNew(bool Value) { FMenuNew = Value; }
    bool MenuOpen() const { return FMenuOpen; }
    void SetMenuOpen(bool Value) { FMenuOpen = Value; }
    bool MenuSave() const { return FMenuSave; }
    void SetMenuSave(bool Value) { FMenuSave = Value; }
    bool MenuPrint() const { return FMenuPrint; }
    void SetMenuPrint(bool Value) { FMenuPrint = Value; }
    bool MenuExit() const { return FMenuExit; }
    void SetMenuExit(bool Value) { FMenuExit = Value; }
    bool MenuWordWrap() const { return FMenuWordWrap; }
    void SetMenuWordwrap(bool Value) { FMenuWordWrap = Value; }
    bool MenuFont() const { return FMenuFont; }
    void SetMenuFont(bool Value) { FMenuFont = Value; }
    bool MenuBackground() const { return FMenuBackground; }
    void SetMenuBackground(bool Value) { FMenuBackground = Value; }
    // The three separator lines together.
    bool MenuDividers() const { return FMenuDividers; }
    void SetMenuDividers(bool Value) { FMenuDividers = Value; }

    // The menu merged into the window's menu bar by group index (1 takes
    // the File menu's place, 2 the Options menu's). Only a reference: the
    // menu stays its owner's, and once it is destroyed Menus is nullptr. A
    // new component refers to an empty menu owned by the application.
    vcl::TMainMenu* Menus() const { return FMenus; }
    void SetMenu(vcl::TMainMenu* Value);

    const vcl::String& OpenFilename() const { return FOpenFilename; }
    void SetOpenFilename(const vcl::String& v) { FOpenFilename = v; }
    bool OpenFileOnExecute() const { return FOpenFileOnExecute; }
    void SetOpenFileOnExecute(bool v) { FOpenFileOnExecute = v; }

    // Called by Execute with the component as sender once the window is
    // set up (reach it through fvwf), before it is shown.
    const vcl::TNotifyEvent& OnExecute() const { return FOnExecute; }
    void SetOnExecute(vcl::TNotifyEvent v) { FOnExecute = std::move(v); }
    // The window's File commands, each with the window as sender.
    const vcl::TNotifyEvent& OnExit() const { return FOnExit; }
    void SetOnExit(vcl::TNotifyEvent v) { FOnExit = std::move(v); }
    const vcl::TNotifyEvent& OnOpenFile() const { return FOnOpenFile; }
    void SetOnOpenFile(vcl::TNotifyEvent v) { FOnOpenFile = std::move(v); }
    const vcl::TNotifyEvent& OnSaveFile() const { return FOnSaveFile; }
    void SetOnSaveFile(vcl::TNotifyEvent v) { FOnSaveFile = std::move(v); }

    vcl::TWindowState Windowstate() const { return FWindowstate; }
    void SetWindowstate(vcl::TWindowState v) { FWindowstate = v; }
    vcl::TPosition WindowPosition() const { return FWindowPosition; }
    void SetWindowPosition(vcl::TPosition v) { FWindowPosition = v; }
    // Empty (the default): no title-bar buttons at all.
    vcl::TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBordericons(vcl::TBorderIcons Value) { FBorderIcons = Value; }
    int WindowWidth() const { return FWindowWidth; }
    void SetWindowWidth(int v) { FWindowWidth = v; }
    int WindowHeight() const { return FWindowHeight; }
    void SetWindowHeight(int v) { FWindowHeight = v; }
    // The window's icon; empty gives the window none. Assigning copies;
    // nullptr empties it.
    vcl::TIcon* Icon() const { return FIcon.get(); }
    void SetIcon(const vcl::TIcon* Value);
    bool Readonly() const { return FReadonly; }
    void SetReadonly(bool v) { FReadonly = v; }

protected:
    void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

private:
    vcl::String FEditorCaption;
    vcl::String FOpenFilename;
    vcl::TColor FEditColor;
    vcl::TNotifyEvent FOnOpenFile;
    vcl::TNotifyEvent FOnSaveFile;
    vcl::TNotifyEvent FOnExit;
    vcl::TNotifyEvent FOnExecute;
    std::unique_ptr<vcl::TFont> FEditFonts;
    bool FMenuFile;
    bool FMenuOptions;
    bool FMenuNew;
    bool FMenuOpen;
    bool FMenuSave;
    bool FMenuPrint;
    bool FMenuExit;
    bool FMenuWordWrap;
    bool FMenuFont;
    bool FMenuBackground;
    bool FMenuDividers;
    bool FOpenFileOnExecute;
    vcl::TPosition FWindowPosition = vcl::poDesigned;
    int FWindowHeight;
    int FWindowWidth;
    vcl::TBorderIcons FBorderIcons;
    vcl::TMainMenu* FMenus = nullptr;
    vcl::TWindowState FWindowstate = vcl::wsNormal;
    std::unique_ptr<vcl::TIcon> FIcon;
    bool FReadonly = false;
    // The menu bar Menus was merged into before Execute merged it into the
    // window's: it gets the menu back when the window closes.
    vcl::TMainMenu* FMergedBefore = nullptr;
};

namespace ZELTTextFileView {

// The live viewer window while a viewer's Execute runs, else nullptr.
extern TZELTextViewForm* fvwf;

// The messages Execute shows when OpenFileOnExecute cannot load a file.
constexpr const char* NoFileMessage = "Please specify a File to open";
constexpr const char* MissingFileMessage = "File to open does not exist";

}  // namespace ZELTTextFileView
