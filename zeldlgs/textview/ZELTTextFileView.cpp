/*
 * Runs a small text editor in a modal window that is built anew for each call. Execute creates the
 * window, copies the component's menu switches, looks and events into it, merges the application's
 * menu, may load a file, and undoes the shared parts on leaving. Inside the window the click
 * handlers go through LoadFile, SaveFile and NewText, which keep the editor's text, FFileName and
 * FFormat in step and then refresh the status line. The format found on loading is used again on
 * saving. The caption is kept apart from these three: the click handlers change it, and Save
 * derives its proposed name from it.
 */
#include "ZELTTextFileView.h"

#include <algorithm>

// Registers the package's embedded window descriptions (generated at build time).
void ZELRegisterResources();

namespace ZELTTextFileView {

// Execute sets this and restores the earlier value, so a viewer started from another viewer's
// event hands the reference back to the outer window.
TZELTextViewForm* fvwf = nullptr;

}  // namespace ZELTTextFileView

using ZELTTextFileView::fvwf;

// ---- TZELTextViewForm ----

const vcl::TClassInfo& TZELTextViewForm::ClassInfo() {
    // Built once, on the first call, and shared by all windows of this class.
    static const auto info = vcl::describe<TZELTextViewForm, vcl::TForm>("TZELTextViewForm").build();
    return info;
}

TZELTextViewForm::TZELTextViewForm(vcl::TComponent* AOwner) : TForm(AOwner) {
    // The classes, the resources and the handler names have to be registered before
    // InitInheritedComponent, which builds the controls from the description and looks things up
    // by name.
    vcl::RegisterVclClasses();
    ZELRegisterResources();
    using Handler = void (TZELTextViewForm::*)(vcl::TObject*);
    // The strings are matched as text when the window is built, so the compiler does not notice
    // when one of them and the description drift apart.
    const std::pair<const char*, Handler> handlers[] = {
        {"Print1Click", &TZELTextViewForm::Print1Click}, {"New1Click", &TZELTextViewForm::New1Click},
        {"Open1Click", &TZELTextViewForm::Open1Click},   {"Save1Click", &TZELTextViewForm::Save1Click},
        {"Font1Click", &TZELTextViewForm::Font1Click},   {"WordWrap1Click", &TZELTextViewForm::WordWrap1Click},
        {"Exit1Click", &TZELTextViewForm::Exit1Click},   {"Background1Click", &TZELTextViewForm::Background1Click},
    };
    // By element, not by structured binding: clang 14 (the fuzz build) cannot capture those.
    for (const auto& h : handlers) {
        Handler method = h.second;
        RegisterHandler<void(vcl::TObject*)>(h.first, [this, method](vcl::TObject* s) { (this->*method)(s); });
    }
    // The controls exist only from here on; the field bindings below depend on it.
    vcl::InitInheritedComponent(this, "TZELTextViewForm");
    // Each field is found by its name. The code uses these pointers without a null check, so the
    // description has to contain every control bound here.
    RichEdit1 = vcl::BindField<vcl::TRichEdit>(this, "RichEdit1");
    MainMenu1 = vcl::BindField<vcl::TMainMenu>(this, "MainMenu1");
    File1 = vcl::BindField<vcl::TMenuItem>(this, "File1");
    Edit1 = vcl::BindField<vcl::TMenuItem>(this, "Edit1");
    New1 = vcl::BindField<vcl::TMenuItem>(this, "New1");
    Open1 = vcl::BindField<vcl::TMenuItem>(this, "Open1");
    Save1 = vcl::BindField<vcl::TMenuItem>(this, "Save1");
    N1 = vcl::BindField<vcl::TMenuItem>(this, "N1");
    Print1 = vcl::BindField<vcl::TMenuItem>(this, "Print1");
    N2 = vcl::BindField<vcl::TMenuItem>(this, "N2");
    Exit1 = vcl::BindField<vcl::TMenuItem>(this, "Exit1");
    WordWrap1 = vcl::BindField<vcl::TMenuItem>(this, "WordWrap1");
    PrintDialog1 = vcl::BindField<vcl::TPrintDialog>(this, "PrintDialog1");
    OpenDialog1 = vcl::BindField<vcl::TOpenDialog>(this, "OpenDialog1");
    SaveDialog1 = vcl::BindField<vcl::TSaveDialog>(this, "SaveDialog1");
    Font1 = vcl::BindField<vcl::TMenuItem>(this, "Font1");
    N3 = vcl::BindField<vcl::TMenuItem>(this, "N3");
    FontDialog1 = vcl::BindField<vcl::TFontDialog>(this, "FontDialog1");
    Background1 = vcl::BindField<vcl::TMenuItem>(this, "Background1");
    ColorDialog1 = vcl::BindField<vcl::TColorDialog>(this, "ColorDialog1");
    // The editor opens wrapping its lines, as the control does by default,
    // and the Word Wrap entry's check mark says so from the start.
    WordWrap1->SetChecked(RichEdit1->WordWrap());
    // The usual keys for the File commands; a hidden entry takes no key.
    using vcl::ssCtrl;
    New1->SetShortCut(vcl::ShortCut('N', {ssCtrl}));
    Open1->SetShortCut(vcl::ShortCut('O', {ssCtrl}));
    Save1->SetShortCut(vcl::ShortCut('S', {ssCtrl}));
    Print1->SetShortCut(vcl::ShortCut('P', {ssCtrl}));
    Exit1->SetShortCut(vcl::ShortCut('Q', {ssCtrl}));
    // The status line below the editor, which takes the rest.
    FStatusLine = new vcl::TStatusBar(this);
    // The form given to the constructor owns the bar and frees it; the parent set here is what
    // places it inside the window.
    FStatusLine->SetParent(this);
    // The order counts: UpdateStatusLine writes the encoding to panel 0, the line breaks to panel
    // 1 and the caret position to panel 2.
    for (int width : {105, 85, 0}) FStatusLine->Panels()->Add()->SetWidth(width);
    // Connected only after the bar and its panels exist, because UpdateStatusLine uses them
    // unchecked.
    RichEdit1->OnSelectionChange = [this](vcl::TObject*) { UpdateStatusLine(); };
    UpdateStatusLine();
}

// Rebuilds all three panels from FFormat and the editor, so whoever changes FFormat has to call
// this afterwards.
void TZELTextViewForm::UpdateStatusLine() {
    using namespace ZELTextFiles;
    vcl::String encoding = EncodingName(FFormat.Encoding);
    if (FFormat.Encoding == teUTF8 && FFormat.ByteOrderMark) encoding += " with BOM";
    vcl::String breaks = LineBreakName(FFormat.LineBreak);
    const auto& tags = RichEdit1->BreakTags();
    // A tag of 0 means the break is of the format's own kind, any other value a different one. A
    // file with CR LF first and a lone LF later has tags 0 and non-zero, and shows "CR LF, mixed".
    if (std::any_of(tags.begin(), tags.end(), [](std::uint8_t t) { return t != 0; })) breaks += ", mixed";
    const vcl::TPoint at = RichEdit1->CaretPos();
    FStatusLine->Panels()->Items(0)->SetText(encoding);
    FStatusLine->Panels()->Items(1)->SetText(breaks);
    FStatusLine->Panels()->Items(2)->SetText(vcl::Format("Line %d, column %d", {at.Y + 1LL, at.X + 1LL}));
}

TZELTextViewForm::~TZELTextViewForm() = default;

// Leaves the caption alone: Execute calls this after setting EditorCaption, which would otherwise
// be lost. New1Click clears the caption itself.
void TZELTextViewForm::NewText() {
    RichEdit1->Lines()->Clear();
    FFileName.clear();
    FFormat = ZELTextFiles::NewTextFormat;
    UpdateStatusLine();
}

void TZELTextViewForm::LoadFile(const vcl::String& FileName) {
    ZELTextFiles::TTextFormat format;
    ZELTextFiles::TBreakTags tags;
    // Reading and decoding go into locals first. An exception here leaves the text, FFileName and
    // FFormat all describing the earlier file.
    vcl::String text = ZELTextFiles::LoadFile(FileName, format, &tags);
    RichEdit1->Lines()->Clear();
    // The tags travel with the text, so that SaveFile can get them back from the editor and write
    // each line break in its original kind.
    RichEdit1->SetTextBytes(std::move(text), std::move(tags));
    FFileName = FileName;
    FFormat = format;
    UpdateStatusLine();
}

bool TZELTextViewForm::SaveFile(const vcl::String& FileName) {
    const vcl::String text = RichEdit1->TextBytes();
    // Works on a copy, so that declining the question or a failed write leaves FFormat as it was.
    ZELTextFiles::TTextFormat format = FFormat;
    // For example, a Greek alpha typed into a Windows-1252 file has no byte there, so the question
    // appears. UTF-8 as the file's encoding passes at once.
    if (!ZELTextFiles::CanEncode(text, format.Encoding)) {
        const vcl::String question =
            vcl::String("The text holds characters that the file's encoding (") +
            ZELTextFiles::EncodingName(format.Encoding) + ") cannot store.\nSave it as UTF-8 instead?";
        if (vcl::MessageDlg(question, vcl::mtConfirmation, {vcl::mbYes, vcl::mbNo}) != vcl::mrYes) return false;
        format.Encoding = ZELTextFiles::teUTF8;
        // Text read as UTF-16 or UTF-32 carries the mark flag, which would otherwise put a mark
        // before the new UTF-8 text. The line break kind stays unchanged.
        format.ByteOrderMark = false;
    }
    // Encode finishes before WriteFileSafely starts, so a conversion error is raised while the
    // target is still untouched.
    ZELTextFiles::WriteFileSafely(FileName, ZELTextFiles::Encode(text, format, RichEdit1->BreakTags()));
    // Reached only after a successful write: from now on the window stands for this file and this
    // format.
    FFileName = FileName;
    FFormat = format;
    UpdateStatusLine();
    return true;
}

vcl::String TZELTextViewForm::ProposedFileName() const {
    // The caption shows the name upper-cased, which on this system names
    // another file (or none): propose the real one while the caption is
    // still that file's.
    const vcl::String caption = Caption();
    // After opening "/tmp/Notes.txt" the caption is "/TMP/NOTES.TXT"; it matches, and the name
    // with its real case is returned. A caption changed since then is proposed as it stands.
    if (!FFileName.empty() && caption == vcl::UpperCase(FFileName)) return FFileName;
    return caption;
}

void TZELTextViewForm::New1Click(vcl::TObject*) {
    NewText();
    SetCaption(vcl::String());
}

void TZELTextViewForm::Open1Click(vcl::TObject*) {
    if (OpenDialog1->Execute()) {
        const vcl::String name = OpenDialog1->FileName();
        // When loading raises, the caption keeps its old text and OnOpenFile is not fired.
        LoadFile(name);
        SetCaption(name);
        // The handler runs while the caption still shows the name as chosen; the upper-casing
        // below also applies to a caption the handler sets.
        if (FOnOpenFile) FOnOpenFile(this);
    }
    // Also reached when the dialog is cancelled, so a caption "Notes" becomes "NOTES" even then.
    SetCaption(vcl::UpperCase(Caption()));
}

void TZELTextViewForm::Save1Click(vcl::TObject*) {
    SaveDialog1->SetFileName(ProposedFileName());
    if (SaveDialog1->Execute()) {
        const vcl::String name = SaveDialog1->FileName();
        // False means the user declined the change of encoding: the caption keeps its name and no
        // event is fired.
        if (SaveFile(name)) {
            SetCaption(name);
            if (FOnSaveFile) FOnSaveFile(this);
        }
    }
    SetCaption(vcl::UpperCase(Caption()));
}

void TZELTextViewForm::Print1Click(vcl::TObject*) {
    if (!PrintDialog1->Execute()) return;
    vcl::TextFile prn;
    vcl::AssignPrn(prn);
    // Stands outside the try block, because there is no job to close until this has succeeded.
    vcl::Rewrite(prn);
    // A job once started is ended, also when a line fails: what was
    // written is printed, and the printer is free again.
    try {
        vcl::Printer()->Canvas()->SetFont(RichEdit1->Font());
        vcl::TStrings* lines = RichEdit1->Lines();
        const int count = lines->Count();
        for (int i = 0; i < count; ++i) vcl::Writeln(prn, lines->Get(i));
    } catch (...) {
        try {
            vcl::CloseFile(prn);
        } catch (const vcl::Exception&) {
            // The first failure is the one to report.
        }
        // Passes on the original exception, not one raised by CloseFile above.
        throw;
    }
    // Kept out of the try block, so that a failure while closing is reported and does not lead to
    // a second CloseFile.
    vcl::CloseFile(prn);
}

void TZELTextViewForm::WordWrap1Click(vcl::TObject*) {
    // The check mark serves as the current state. This works because the constructor sets it from
    // the editor and both are changed together here.
    const bool wrap = !WordWrap1->Checked();
    WordWrap1->SetChecked(wrap);
    RichEdit1->SetWordWrap(wrap);
}

void TZELTextViewForm::Font1Click(vcl::TObject*) {
    if (FontDialog1->Execute()) RichEdit1->SetFont(FontDialog1->Font());
}

void TZELTextViewForm::Background1Click(vcl::TObject*) {
    // Changes the open window alone: FEditColor is not written, so the next Execute starts from
    // the component's colour again.
    if (ColorDialog1->Execute()) RichEdit1->SetColor(ColorDialog1->Color());
}

void TZELTextViewForm::Exit1Click(vcl::TObject*) {
    // Fired before closing, while the window and its text can still be reached. Closing the window
    // by other means does not pass through here, so OnExit stays silent then.
    if (FOnExit) FOnExit(this);
    Close();
}

// ---- TZELTextFileView ----

const vcl::TClassInfo& TZELTextFileView::ClassInfo() {
    // Only the menu switches declare a default; everything else is always stored.
    static const auto info = vcl::describe<TZELTextFileView, TZELDialogComponent>("TZELTextFileView")
        .prop("EditorCaption", &TZELTextFileView::FEditorCaption)
        .prop("EditColor", &TZELTextFileView::FEditColor).type(vcl::TColorTypeInfo())
        .prop("EditFonts", &TZELTextFileView::EditFonts, &TZELTextFileView::Setfont)
        .prop("MenuFile", &TZELTextFileView::MenuFile, &TZELTextFileView::SetMenuFile).def(true)
        .prop("MenuOptions", &TZELTextFileView::MenuOptions, &TZELTextFileView::SetMenuOptions).def(true)
        .prop("MenuNew", &TZELTextFileView::MenuNew, &TZELTextFileView::SetMenuNew).def(true)
        .prop("MenuOpen", &TZELTextFileView::MenuOpen, &TZELTextFileView::SetMenuOpen).def(true)
        .prop("MenuSave", &TZELTextFileView::MenuSave, &TZELTextFileView::SetMenuSave).def(true)
        .prop("MenuPrint", &TZELTextFileView::MenuPrint, &TZELTextFileView::SetMenuPrint).def(true)
        .prop("MenuExit", &TZELTextFileView::MenuExit, &TZELTextFileView::SetMenuExit).def(true)
        .prop("MenuWordWrap", &TZELTextFileView::MenuWordWrap, &TZELTextFileView::SetMenuWordwrap).def(true)
        .prop("MenuFont", &TZELTextFileView::MenuFont, &TZELTextFileView::SetMenuFont).def(true)
        .prop("MenuBackground", &TZELTextFileView::MenuBackground, &TZELTextFileView::SetMenuBackground).def(true)
        .prop("MenuDividers", &TZELTextFileView::MenuDividers, &TZELTextFileView::SetMenuDividers).def(true)
        .prop("Menus", &TZELTextFileView::Menus, &TZELTextFileView::SetMenu)
        .prop("OpenFilename", &TZELTextFileView::FOpenFilename)
        .prop("OpenFileOnExecute", &TZELTextFileView::FOpenFileOnExecute)
        .event("OnExecute", &TZELTextFileView::FOnExecute)
        .event("OnExit", &TZELTextFileView::FOnExit)
        .event("OnOpenFile", &TZELTextFileView::FOnOpenFile)
        .event("OnSaveFile", &TZELTextFileView::FOnSaveFile)
        .prop("Windowstate", &TZELTextFileView::FWindowstate)
        .prop("WindowPosition", &TZELTextFileView::FWindowPosition)
        .prop("BorderIcons", &TZELTextFileView::BorderIcons, &TZELTextFileView::SetBordericons)
        .prop("WindowWidth", &TZELTextFileView::FWindowWidth)
        .prop("WindowHeight", &TZELTextFileView::FWindowHeight)
        .prop("Icon", &TZELTextFileView::Icon, &TZELTextFileView::SetIcon)
        .prop("Readonly", &TZELTextFileView::FReadonly)
        .build();
    // The defaults declared above have to match the values set in the constructor, since a switch
    // left at its default is not stored.
    return info;
}

TZELTextFileView::TZELTextFileView(vcl::TComponent* AOwner) : TZELDialogComponent(AOwner) {
    // The default menu is the application's, not this component's: it stays
    // when the component goes, like any menu an application assigns.
    SetMenu(new vcl::TMainMenu(vcl::Application));
    // Both objects live as long as the component; the setters copy into them and never replace
    // them, so pointers handed out by EditFonts and Icon stay valid.
    FEditFonts = std::make_unique<vcl::TFont>();
    FIcon = std::make_unique<vcl::TIcon>();
    FMenuFile = FMenuOptions = FMenuNew = FMenuOpen = FMenuSave = FMenuPrint = FMenuExit = true;
    FMenuWordWrap = FMenuFont = FMenuBackground = FMenuDividers = true;
    FOpenFileOnExecute = false;
    FWindowHeight = 300;
    FWindowWidth = 300;
    FEditColor = vcl::clWhite;
}

TZELTextFileView::~TZELTextFileView() {
    FIcon.reset();
    FEditFonts.reset();
}

void TZELTextFileView::Setfont(const vcl::TFont* Value) {
    if (!Value) {
        // A newly made font holds the platform's defaults; copying it resets the font without
        // giving up the object.
        const vcl::TFont plain;
        FEditFonts->Assign(&plain);
        return;
    }
    FEditFonts->Assign(Value);
}

void TZELTextFileView::SetIcon(const vcl::TIcon* Value) { FIcon->Assign(Value); }

void TZELTextFileView::SetMenu(vcl::TMainMenu* Value) {
    // Assigning the same menu again must not touch its registration.
    if (Value == FMenus) return;
    if (FMenus) static_cast<vcl::TComponent*>(FMenus)->RemoveFreeNotification(this);
    FMenus = Value;
    // This registration makes the menu report its destruction to Notification, which then clears
    // the pointer.
    if (FMenus) static_cast<vcl::TComponent*>(FMenus)->FreeNotification(this);
}

void TZELTextFileView::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
    TZELDialogComponent::Notification(AComponent, Operation);
    if (Operation != vcl::opRemove) return;
    if (AComponent == static_cast<vcl::TComponent*>(FMenus)) FMenus = nullptr;
    // The bar that lent the menu may be destroyed while the viewer is open; clearing this makes
    // Cleanup skip the return.
    if (AComponent == static_cast<vcl::TComponent*>(FMergedBefore)) FMergedBefore = nullptr;
}

bool TZELTextFileView::Execute() {
    // Frees the window on every way out, and gives the unit's reference and
    // the application's menu back as they were.
    struct Cleanup {
        TZELTextFileView* self;
        TZELTextViewForm* previous;
        std::unique_ptr<TZELTextViewForm> form;
        ~Cleanup() {
            // The merged menu's items stay the application's: only the bar lets go of them.
            form->MainMenu1->Merge(nullptr);
            // The window goes before fvwf is restored and before the menu returns to its former
            // bar.
            form.reset();
            fvwf = previous;
            if (vcl::TMainMenu* host = self->FMergedBefore) {
                static_cast<vcl::TComponent*>(host)->RemoveFreeNotification(self);
                self->FMergedBefore = nullptr;
                // The menu goes back only if it still exists, has not been merged elsewhere
                // meanwhile, and the old bar has not taken another menu.
                if (self->FMenus && !self->FMenus->MergedInto() && !host->Merged()) host->Merge(self->FMenus);
            }
        }
    };
    // The old fvwf is saved here before it is overwritten below. From this line on, an exception,
    // such as one from LoadFile, also runs the cleanup.
    Cleanup cleanup{this, fvwf, std::make_unique<TZELTextViewForm>(vcl::Application)};
    TZELTextViewForm* f = cleanup.form.get();
    fvwf = f;

    // A hidden entry takes no shortcut either, so switching MenuSave off also disables Ctrl+S.
    f->File1->SetVisible(FMenuFile);
    f->Edit1->SetVisible(FMenuOptions);
    f->N1->SetVisible(FMenuDividers);
    f->N2->SetVisible(FMenuDividers);
    f->N3->SetVisible(FMenuDividers);
    f->Background1->SetVisible(FMenuBackground);
    f->Font1->SetVisible(FMenuFont);
    f->WordWrap1->SetVisible(FMenuWordWrap);
    f->Exit1->SetVisible(FMenuExit);
    f->Print1->SetVisible(FMenuPrint);
    f->Save1->SetVisible(FMenuSave);
    f->Open1->SetVisible(FMenuOpen);
    f->New1->SetVisible(FMenuNew);

    f->SetWindowState(vcl::wsNormal);
    f->SetPosition(vcl::poDesigned);
    f->SetFormStyle(vcl::fsStayOnTop);
    f->SetIcon(FIcon.get());
    f->RichEdit1->SetReadOnly(FReadonly);
    f->SetCaption(FEditorCaption);
    f->RichEdit1->SetFont(FEditFonts.get());
    f->RichEdit1->SetColor(FEditColor);
    f->NewText();
    if (FMenus) {
        // Merging takes the menu out of another bar; that bar gets it back afterwards.
        if (vcl::TMainMenu* host = FMenus->MergedInto()) {
            // Has to be noted before the merge below, after which MergedInto no longer names this
            // bar.
            FMergedBefore = host;
            static_cast<vcl::TComponent*>(host)->FreeNotification(this);
        }
        f->MainMenu1->Merge(FMenus);
    }
    // Runs before the remaining properties are copied: a handler that changes WindowWidth on the
    // component still affects this run, while a width set directly on the window is overwritten.
    // The menu switches have already been applied by now.
    if (FOnExecute) FOnExecute(this);
    f->FOnExit = FOnExit;
    f->SetWidth(FWindowWidth);
    f->SetHeight(FWindowHeight);
    f->FOnSaveFile = FOnSaveFile;
    f->FOnOpenFile = FOnOpenFile;
    f->SetBorderIcons(FBorderIcons);
    f->SetWindowState(FWindowstate);
    f->SetPosition(FWindowPosition);
    // With no name or a missing file, a message appears and the window then opens empty. A file
    // that exists but cannot be read raises out of Execute, and the window is never shown. Loading
    // here neither changes the caption nor fires OnOpenFile.
    if (FOpenFileOnExecute) {
        if (FOpenFilename.empty()) vcl::ShowMessage(ZELTTextFileView::NoFileMessage);
        else if (!vcl::FileExists(FOpenFilename)) vcl::ShowMessage(ZELTTextFileView::MissingFileMessage);
        else f->LoadFile(FOpenFilename);
    }
    // Blocks until the window closes; its result is not used, so the caller learns nothing about
    // how it was closed.
    f->ShowModal();
    return true;
}
