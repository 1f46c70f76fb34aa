// The common dialogs and the standard boxes, on Qt's own (never the
// desktop's) file, font and colour dialogs and on plain Qt dialogs.
#include "vcl/Dialogs.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QVBoxLayout>

#include "vcl/qt/Controls_p.h"
#include "vcl/qt/Dialogs_p.h"
#include "vcl/qt/Forms_p.h"
#include "vcl/qt/StdCtrls_p.h"
#include "vcl/qt/Graphics_p.h"
#include "win/qt/Handles_p.h"

namespace vcl {

using qt::FromQ;
using qt::ToQ;

// ---- type information ----

const TTypeInfo& TypeInfoOf(TOpenOption*) {
    // Built on the first call and kept in a static, so the returned reference stays valid for
    // later callers. The type information functions below work the same way.
    static const auto t = EnumTypeInfo(
        "TOpenOption",
        {"ofReadOnly", "ofOverwritePrompt", "ofHideReadOnly", "ofNoChangeDir", "ofShowHelp", "ofNoValidate",
         "ofAllowMultiSelect", "ofExtensionDifferent", "ofPathMustExist", "ofFileMustExist", "ofCreatePrompt",
         "ofShareAware", "ofNoReadOnlyReturn", "ofNoTestFileCreate", "ofNoNetworkButton", "ofNoLongNames",
         "ofOldStyleDialog", "ofNoDereferenceLinks", "ofEnableIncludeNotify", "ofEnableSizing", "ofDontAddToRecent",
         "ofForceShowHidden"});
    return t;
}
const TTypeInfo& TypeInfoOf(TOpenOptions*) {
    // The null pointer only selects the overload for the element type. Its parameter is unnamed
    // and unread, so nothing is dereferenced.
    static const auto t = SetTypeInfo("TOpenOptions", TypeInfoOf(static_cast<TOpenOption*>(nullptr)));
    return t;
}
const TTypeInfo& TypeInfoOf(TFontDialogOption*) {
    static const auto t = EnumTypeInfo(
        "TFontDialogOption",
        {"fdAnsiOnly", "fdTrueTypeOnly", "fdEffects", "fdFixedPitchOnly", "fdForceFontExist", "fdNoFaceSel",
         "fdNoOEMFonts", "fdNoSimulations", "fdNoSizeSel", "fdNoStyleSel", "fdNoVectorFonts", "fdShowHelp",
         "fdWysiwyg", "fdLimitSize", "fdScalableOnly", "fdApplyButton"});
    return t;
}
const TTypeInfo& TypeInfoOf(TFontDialogOptions*) {
    static const auto t = SetTypeInfo("TFontDialogOptions", TypeInfoOf(static_cast<TFontDialogOption*>(nullptr)));
    return t;
}
const TTypeInfo& TypeInfoOf(TFontDialogDevice*) {
    static const auto t = EnumTypeInfo("TFontDialogDevice", {"fdScreen", "fdPrinter", "fdBoth"});
    return t;
}
const TTypeInfo& TypeInfoOf(TColorDialogOption*) {
    static const auto t =
        EnumTypeInfo("TColorDialogOption", {"cdFullOpen", "cdPreventFullOpen", "cdShowHelp", "cdSolidColor", "cdAnyColor"});
    return t;
}
const TTypeInfo& TypeInfoOf(TColorDialogOptions*) {
    static const auto t = SetTypeInfo("TColorDialogOptions", TypeInfoOf(static_cast<TColorDialogOption*>(nullptr)));
    return t;
}

namespace {

// A window of ours: application-modal, named for the scripted user.
void MakeOurs(QWidget* w, const char* name, const QString& title) {
    w->setObjectName(QString::fromLatin1(name));
    qt::SetWindowCaption(w, FromQ(title));
    // Modality has to be set before the window is shown, since Qt does not apply a change to a
    // window already on screen.
    w->setWindowModality(Qt::ApplicationModal);
}

// Names the OK and Cancel buttons of a Qt dialog's button box.
void NameButtons(QWidget* dialog) {
    // Buttons are found by role, not by caption, so the file dialog's Open or Save button is also
    // named "OK". The dialog's button box must already hold its final buttons when this runs.
    for (auto* box : dialog->findChildren<QDialogButtonBox*>()) {
        for (QAbstractButton* b : box->buttons()) {
            switch (box->buttonRole(b)) {
            case QDialogButtonBox::AcceptRole: b->setObjectName("OK"); break;
            case QDialogButtonBox::RejectRole: b->setObjectName("Cancel"); break;
            default: break;
            }
        }
    }
}

}  // namespace

// ---- TCommonDialog ----

const TClassInfo& TCommonDialog::ClassInfo() {
    static const auto info = describe<TCommonDialog, TComponent>("TCommonDialog")
        .prop("Ctl3D", &TCommonDialog::Ctl3D, &TCommonDialog::SetCtl3D).def(true)
        .prop("HelpContext", &TCommonDialog::HelpContext, &TCommonDialog::SetHelpContext).def(0)
        .event("OnClose", &TCommonDialog::OnClose)
        .event("OnShow", &TCommonDialog::OnShow)
        .build();
    return info;
}

// State that exists only while a dialog runs. QPointer turns null by itself when the widget is
// destroyed, so Handle() cannot return the handle of a dead window.
struct TCommonDialog::Impl {
    QPointer<QWidget> window;  // the dialog function's window while it is open
};

TCommonDialog::TCommonDialog(TComponent* AOwner) : TComponent(AOwner), FImpl(std::make_unique<Impl>()) {}
// Defined here because the destructor needs the complete Impl type to delete it.
TCommonDialog::~TCommonDialog() = default;

// Reached from TaskModalDialog once the dialog's window appears. Window and FShowing are already
// set by then, so a handler can use Handle().
void TCommonDialog::DoShow() {
    if (OnShow) OnShow(this);
}

// The counterpart of DoShow, run after the dialog function has ended. Handle() already answers
// null at this point.
void TCommonDialog::DoClose() {
    if (OnClose) OnClose(this);
}

win::HWND TCommonDialog::Handle() const { return FImpl->window ? win::qt::HandleOf(FImpl->window) : nullptr; }

namespace {

// Watches for the dialog function's window: the first dialog or plain
// window shown that was not on screen when the function started.
class ShowWatcher : public QObject {
public:
    // Takes a snapshot of the windows already visible, then filters the events of the whole
    // application. A window hidden at this moment is not in the snapshot, so showing it later can
    // still count as the dialog.
    explicit ShowWatcher(std::function<void(QWidget*)> shown) : FShown(std::move(shown)) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) FBefore.insert(w);
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ShowWatcher() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // The widget check comes before the cast, because an application-wide filter also sees
        // events of objects that are not widgets.
        if (!FFired && e->type() == QEvent::Show && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            Qt::WindowType type = w->windowType();
            // The window type test leaves out popups, tool tips and splash screens, which are
            // top-level widgets too.
            if (w->isWindow() && (type == Qt::Dialog || type == Qt::Window) && !FBefore.contains(w)) {
                // Set before the callback runs: an OnShow handler may show a window of its own,
                // and that nested Show event must not be reported as a second dialog.
                FFired = true;
                FShown(w);
            }
        }
        // The event is only observed. Returning false lets it go on to the widget, whose own show
        // handling therefore runs after the callback.
        return false;
    }

private:
    std::function<void(QWidget*)> FShown;
    QSet<QWidget*> FBefore;
    bool FFired = false;
};

}  // namespace

// Runs DialogFunc, which is expected to show a window and block until it closes, and wraps it with
// OnShow, OnClose and the return of activation and focus. The function's result is passed back
// unchanged.
win::BOOL TCommonDialog::TaskModalDialog(const TDialogFunc& DialogFunc, void* DialogData) {
    qt::EnsureApplication();
    // Held as QPointers because the dialog or an event handler may destroy these widgets before
    // they are to be activated again.
    QPointer<QWidget> active = QApplication::activeWindow();
    QPointer<QWidget> focus = QApplication::focusWidget();
    // Works from its destructor, so the state is also reset when DialogFunc throws. It is declared
    // before the watcher and so destroyed after it: a window opened by an OnClose handler is no
    // longer watched.
    struct Restore {
        TCommonDialog* self;
        QPointer<QWidget>& active;
        QPointer<QWidget>& focus;
        ~Restore() {
            // Remembered before the reset, so that OnClose runs only if a window was seen. A
            // dialog function that fails before showing anything raises neither event.
            bool wasShowing = self->FShowing;
            self->FShowing = false;
            self->FImpl->window = nullptr;
            // An exception leaving a destructor would end the program, so the handler is called
            // through CallGuarded.
            if (wasShowing) CallGuarded(self, [this] { self->DoClose(); });
            if (active && active->isVisible()) active->activateWindow();
            if (focus && focus->isVisible()) focus->setFocus(Qt::OtherFocusReason);
        }
    } restore{this, active, focus};
    // Called from inside Qt's event delivery, which exceptions must not cross; hence the guarded
    // call here too. The fields are filled in first because the handler may read them.
    ShowWatcher watcher([this](QWidget* w) {
        FShowing = true;
        FImpl->window = w;
        CallGuarded(this, [this] { DoShow(); });
    });
    return DialogFunc(DialogData);
}

// ---- message boxes ----

namespace qt {

// Tries the title that was set, then the executable's file name ("/opt/demo/notes" gives "notes"),
// then the name Qt knows the application by.
String ApplicationTitle() {
    if (!Application->Title().empty()) return Application->Title();
    if (!Application->ExeName().empty()) return ExtractFileName(Application->ExeName());
    return FromQ(QCoreApplication::applicationName());
}

}  // namespace qt

namespace {

// One possible button: its member in the set, the plain name for the widget and screen readers,
// the caption with "&" before the shortcut letter, and the modal result it ends the box with.
struct ButtonInfo {
    TMsgDlgBtn btn;
    const char* name;
    const char* caption;
    TModalResult result;
};
// The order of this table is the order of the buttons on screen, whatever order the caller named
// them in. A set of mbCancel and mbYes shows Yes first.
constexpr ButtonInfo kButtons[] = {
    {mbYes, "Yes", "&Yes", mrYes},          {mbNo, "No", "&No", mrNo},
    {mbOK, "OK", "OK", mrOk},               {mbCancel, "Cancel", "Cancel", mrCancel},
    {mbAbort, "Abort", "&Abort", mrAbort},  {mbRetry, "Retry", "&Retry", mrRetry},
    {mbIgnore, "Ignore", "&Ignore", mrIgnore}, {mbAll, "All", "&All", mrAll},
    {mbNoToAll, "NoToAll", "N&o to All", mrNoToAll}, {mbYesToAll, "YesToAll", "Yes to &All", mrYesToAll},
};

// A box whose answer is the value given to done(): a clicked button passes its own result, Escape
// passes FEscape, and the close box passes mrCancel.
class MessageBoxDialog : public QDialog {
public:
    MessageBoxDialog(QWidget* parent, const String& title, const String& msg, TMsgDlgType type, TMsgDlgButtons buttons)
        : QDialog(parent) {
        MakeOurs(this, "MessageBox", ToQ(title));
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        auto* top = new QHBoxLayout;
        // SP_CustomBase stands for "no icon" here. mtCustom leaves it as it is, and the image
        // label is then not created.
        QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
        switch (type) {
        case mtWarning: icon = QStyle::SP_MessageBoxWarning; break;
        case mtError: icon = QStyle::SP_MessageBoxCritical; break;
        case mtInformation: icon = QStyle::SP_MessageBoxInformation; break;
        case mtConfirmation: icon = QStyle::SP_MessageBoxQuestion; break;
        case mtCustom: break;
        }
        if (icon != QStyle::SP_CustomBase) {
            auto* image = new QLabel;
            image->setObjectName("Image");
            int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
            image->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(size, size));
            image->setAlignment(Qt::AlignTop);
            top->addWidget(image);
        }
        auto* text = new QLabel;
        text->setObjectName("Message");
        text->setTextFormat(Qt::PlainText);  // a message is text, never markup
        text->setText(ToQ(msg));
        text->setWordWrap(true);
        text->setMinimumWidth(200);
        top->addWidget(text, 1);

        auto* row = new QHBoxLayout;
        row->addStretch();
        QPushButton* def = nullptr;
        for (const ButtonInfo& b : kButtons) {
            if (!buttons.Contains(b.btn)) continue;
            auto* pb = new QPushButton(QString::fromLatin1(b.caption));
            pb->setObjectName(QString::fromLatin1(b.name));
            pb->setAccessibleName(QString::fromLatin1(b.name));
            // Copied into a local so that the click handler captures the plain value, to be used
            // long after this loop has ended.
            TModalResult r = b.result;
            connect(pb, &QPushButton::clicked, this, [this, r] { done(r); });
            row->addWidget(pb);
            // OK is preferred to Yes: {Yes, No} picks Yes, while {Yes, No, OK} picks OK, because
            // the Yes test fails when mbOK is in the set.
            if (b.btn == mbOK || (b.btn == mbYes && !buttons.Contains(mbOK))) def = pb;
        }
        row->addStretch();
        if (!def) def = findChild<QPushButton*>();
        if (def) {
            def->setDefault(true);
            def->setFocus(Qt::OtherFocusReason);
        }
        // Escape takes the mildest answer on offer: Cancel, else No, else OK. {Yes, No} gives
        // mrNo, while {Abort, Retry, Ignore} matches none and leaves mrNone, which turns Escape
        // off.
        if (buttons.Contains(mbCancel)) FEscape = mrCancel;
        else if (buttons.Contains(mbNo)) FEscape = mrNo;
        else if (buttons.Contains(mbOK)) FEscape = mrOk;

        auto* v = new QVBoxLayout(this);
        v->addLayout(top);
        v->addSpacing(8);
        v->addLayout(row);
        // Keeps the window at the size its layout asks for, so the user cannot resize it.
        v->setSizeConstraint(QLayout::SetFixedSize);
    }

    // The close box (and anyone closing the box from outside) answers Cancel.
    void reject() override { done(mrCancel); }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // Handled here because QDialog would turn Escape into reject() and so into mrCancel, even
        // for a box of Yes and No. The event is accepted even when there is no escape answer, so
        // the key goes no further.
        if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
            if (FEscape != mrNone) done(FEscape);
            e->accept();
            return;
        }
        QDialog::keyPressEvent(e);
    }

private:
    // The answer Escape gives, fixed when the box is built; mrNone means the key does nothing.
    TModalResult FEscape = mrNone;
};

String TypeCaption(TMsgDlgType type) {
    switch (type) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    case mtCustom: break;
    }
    // Reached for mtCustom, which has no caption of its own.
    return qt::ApplicationTitle();
}

}  // namespace

namespace qt {

// Blocks in a nested event loop until the box is answered. It does not go through TaskModalDialog,
// so no OnShow or OnClose is raised for it. Parent may be null, as ShowMessage and MessageDlg pass
// it.
TModalResult RunMessageBox(QWidget* Parent, const String& Title, const String& Msg, TMsgDlgType DlgType,
                           TMsgDlgButtons Buttons) {
    EnsureApplication();
    MessageBoxDialog box(Parent, Title, Msg, DlgType, Buttons);
    return box.exec();
}

}  // namespace qt

void ShowMessage(const String& Msg) { qt::RunMessageBox(nullptr, qt::ApplicationTitle(), Msg, mtCustom, {mbOK}); }

TModalResult MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, THelpContext HelpCtx) {
    (void)HelpCtx;
    // The help context has no effect. The kind of message chooses both the window title and the
    // icon.
    return qt::RunMessageBox(nullptr, TypeCaption(DlgType), Msg, DlgType, Buttons);
}

// ---- input boxes ----

bool InputQuery(const String& ACaption, const String& APrompt, String& Value, char PasswordChar) {
    qt::EnsureApplication();
    // The box lives on the stack. The widgets created below become its children through the layout
    // and are destroyed with it.
    QDialog box;
    MakeOurs(&box, "InputQuery", ToQ(ACaption));
    box.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* prompt = new QLabel(ToQ(APrompt));
    prompt->setObjectName("Prompt");
    prompt->setTextFormat(Qt::PlainText);
    auto* edit = new QLineEdit(ToQ(Value));
    edit->setObjectName("Edit");
    edit->setAccessibleName(ToQ(APrompt));
    // With a buddy set, an "&" in the prompt marks an Alt shortcut that moves the focus to the
    // edit.
    prompt->setBuddy(edit);
    qt::SetMaskCharacter(edit, PasswordChar);
    if (PasswordChar) qt::WatchSecret(edit);
    // The initial value is selected, so typing replaces it at once.
    edit->selectAll();
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName("OK");
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName("Cancel");
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &box, &QDialog::reject);

    auto* v = new QVBoxLayout(&box);
    v->addWidget(prompt);
    v->addWidget(edit);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    v->addSpacing(8);
    v->addLayout(row);
    box.setMinimumWidth(300);
    edit->setFocus(Qt::OtherFocusReason);

    // A masked answer leaves nothing of itself in the box's edit.
    struct Wipe {
        QLineEdit* edit;
        bool masked;
        ~Wipe() {
            if (masked) qt::WipeSecret(edit);
        }
    } wipe{edit, PasswordChar != '\0'};
    // On Cancel the caller's Value is left exactly as it was.
    if (box.exec() != QDialog::Accepted) return false;
    Value = PasswordChar ? qt::SecretText(edit) : FromQ(edit->text());
    return true;
}

bool InputQuery(const String& ACaption, const String& APrompt, String& Value) {
    return InputQuery(ACaption, APrompt, Value, '\0');
}

String InputBox(const String& ACaption, const String& APrompt, const String& ADefault) {
    // A cancelled box returns ADefault, so the caller cannot tell Cancel from an accepted default.
    // InputQuery tells the two apart.
    String value = ADefault;
    InputQuery(ACaption, APrompt, value);
    return value;
}

// ---- open and save ----

namespace {

// "Text files (*.txt)|*.txt|All Files|*.*" as Qt's name filters. Each entry
// keeps its description as shown (the patterns Qt reads follow in
// parentheses, hidden); "*.*" becomes "*", since a name here needs no dot.
QStringList ToNameFilters(const String& filter) {
    QStringList out;
    // Descriptions and masks alternate, so the loop takes them in pairs and drops a last
    // description without a mask. An empty filter splits into one empty part and gives an empty
    // list.
    QStringList parts = ToQ(filter).split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QStringList masks;
        // Masks are trimmed and repeats dropped: "Images|*.png; *.jpg;*.png" becomes "Images
        // (*.png *.jpg)".
        for (QString m : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            m = m.trimmed();
            if (m.isEmpty()) continue;
            if (m == QLatin1String("*.*")) m = QStringLiteral("*");
            if (!masks.contains(m)) masks << m;
        }
        // An entry without any usable mask shows all files.
        if (masks.isEmpty()) masks << QStringLiteral("*");
        // The masks stand in for a missing description, so "|*.txt" becomes "*.txt (*.txt)".
        if (description.isEmpty()) description = masks.join(QLatin1Char(' '));
        out << description + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

// Qt's file dialog with the checks of TOpenOptions put in front of its accept(). The dialog closes
// only when the names pass; until then the user can correct them.
class FileDialog : public QFileDialog {
public:
    FileDialog(bool save, TOpenOptions options, TObject* sender)
        : FSave(save), FOptions(options), FSender(sender) {}

    // Filled only after the names have passed the checks. DoExecute reads it in place of
    // selectedFiles(), which may still carry an added extension.
    QStringList chosen;
    // Null when the check box is not offered; otherwise owned by the dialog through its layout.
    QCheckBox* readOnly = nullptr;

    // Called by Qt from its event handling, so exceptions from the checks are kept inside
    // CallGuarded.
    void accept() override {
        CallGuarded(FSender, [this] { CheckAndAccept(); });
    }

private:
    void CheckAndAccept() {
        QStringList files = selectedFiles();
        // A folder: the dialog opens it.
        if (files.size() == 1 && QFileInfo(files[0]).isDir()) {
            // chosen stays empty here, as entering a folder is not an answer.
            QFileDialog::accept();
            return;
        }
        // Opening, a name that exists as typed is taken as it is, not with
        // the default extension added.
        QString suffix = defaultSuffix();
        if (!FSave && !suffix.isEmpty())
            for (QString& f : files)
                if (!QFileInfo::exists(f) && f.endsWith(QLatin1Char('.') + suffix)) {
                    // Removes the suffix and its dot. With suffix "txt" and "notes" typed, Qt
                    // offers "notes.txt"; if that is missing but "notes" is a file, 9 - 3 - 1 = 5
                    // characters are kept and "notes" is taken.
                    QString typed = f.left(f.size() - suffix.size() - 1);
                    if (QFileInfo(typed).isFile()) f = typed;
                }
        for (const QString& f : files)
            if (!Acceptable(f)) return;
        // Stored before the base class closes the dialog. With several names, one refused name
        // above is enough to keep the dialog open and chosen empty.
        chosen = files;
        QFileDialog::accept();
    }

    // Runs the checks in a fixed order, stopping at the first that fails. Each failing check has
    // already told or asked the user, so the caller just stays in the dialog.
    bool Acceptable(const QString& file) {
        QFileInfo info(file);
        QString shown = info.absoluteFilePath();
        bool exists = info.exists();
        if (!exists && FOptions.Contains(ofPathMustExist) && !QFileInfo(info.absolutePath()).isDir())
            return Refuse(shown + QStringLiteral("\nPath does not exist.\nCheck the path and try again."));
        if (!exists && !FSave && (FOptions.Contains(ofFileMustExist) || FOptions.Contains(ofAllowMultiSelect)))
            return Refuse(shown + QStringLiteral("\nFile not found.\nCheck the file name and try again."));
        // When opening, a missing file comes this far only if ofFileMustExist and
        // ofAllowMultiSelect are both off, since either of them refuses it above.
        if (!exists && FOptions.Contains(ofCreatePrompt) &&
            !Ask(shown + QStringLiteral("\nThis file does not exist.\nDo you want to create it?")))
            return false;
        // access() answers 0 when writing is permitted. The check applies to opening as well as
        // saving, and comes before the overwrite question so that the user is not asked about a
        // file that would be refused anyway.
        if (exists && FOptions.Contains(ofNoReadOnlyReturn) && access(info.absoluteFilePath().toLocal8Bit().constData(), W_OK) != 0)
            return Refuse(shown + QStringLiteral("\nThis file is set to read-only.\nTry again with a different file name."));
        if (FSave && exists && FOptions.Contains(ofOverwritePrompt) &&
            !Ask(shown + QStringLiteral(" already exists.\nDo you want to replace it?")))
            return false;
        // Despite the option's name, no test file is created: only write permission on the folder
        // is looked up. A missing folder is skipped here, being a matter for ofPathMustExist.
        if (FSave && !exists && !FOptions.Contains(ofNoTestFileCreate) && QFileInfo(info.absolutePath()).isDir() &&
            access(info.absolutePath().toLocal8Bit().constData(), W_OK) != 0)
            return Refuse(shown + QStringLiteral("\nYou do not have permission to create a file in this folder."));
        return true;
    }

    // Returns false so that a check can report and fail in one statement.
    bool Refuse(const QString& text) {
        qt::RunMessageBox(this, FromQ(windowTitle()), FromQ(text), mtWarning, {mbOK});
        return false;
    }
    bool Ask(const QString& text) {
        // Anything but Yes counts as No, including the mrCancel that the close box gives.
        return qt::RunMessageBox(this, FromQ(windowTitle()), FromQ(text), mtConfirmation, {mbYes, mbNo}) == mrYes;
    }

    bool FSave;
    TOpenOptions FOptions;
    TObject* FSender;
};

}  // namespace

const TClassInfo& TOpenDialog::ClassInfo() {
    static const auto info = describe<TOpenDialog, TCommonDialog>("TOpenDialog")
        .prop("DefaultExt", &TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt).stored(&TOpenDialog::IsDefaultExtStored)
        .prop("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName).stored(&TOpenDialog::IsFileNameStored)
        .prop("Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter).stored(&TOpenDialog::IsFilterStored)
        .prop("FilterIndex", &TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex).def(1)
        .prop("InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir).stored(&TOpenDialog::IsInitialDirStored)
        .prop("Options", &TOpenDialog::Options, &TOpenDialog::SetOptions).def(TOpenOptions{ofHideReadOnly, ofEnableSizing})
        .prop("Title", &TOpenDialog::Title, &TOpenDialog::SetTitle).stored(&TOpenDialog::IsTitleStored)
        .build();
    return info;
}

TOpenDialog::TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFiles(std::make_unique<TStringList>()) {}
TOpenDialog::~TOpenDialog() = default;

// Stored without its leading dot, ".txt" as "txt", because DoExecute compares it with an extension
// whose dot has been removed.
void TOpenDialog::SetDefaultExt(const String& v) { FDefaultExt = (!v.empty() && v[0] == '.') ? v.substr(1) : v; }

bool TOpenDialog::Execute() { return DoExecute(false); }
bool TSaveDialog::Execute() { return DoExecute(true); }

// Shared by opening and saving. The dialog runs inside the lambda and leaves its answers in
// locals; the component's fields change only after TaskModalDialog reports success, so Cancel
// alters nothing.
bool TOpenDialog::DoExecute(bool save) {
    qt::EnsureApplication();
    QStringList chosen;
    QString chosenFilter;
    QStringList filters = ToNameFilters(FFilter);
    // Starts from the current option, so if no check box is shown the option comes out unchanged.
    bool readOnly = FOptions.Contains(ofReadOnly);

    auto run = [&](void*) -> win::BOOL {
        FileDialog dlg(save, FOptions, this);
        // Qt's own dialog is required here: the code below adds to its layout and looks up its
        // child widgets, which a native dialog would not have.
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setOption(QFileDialog::HideNameFilterDetails);
        dlg.setOption(QFileDialog::DontConfirmOverwrite);  // asked by the dialog itself, see ofOverwritePrompt
        if (FOptions.Contains(ofNoDereferenceLinks)) dlg.setOption(QFileDialog::DontResolveSymlinks);
        MakeOurs(&dlg, save ? "SaveDialog" : "OpenDialog",
                 FTitle.empty() ? (save ? QStringLiteral("Save As") : QStringLiteral("Open")) : ToQ(FTitle));
        dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // AnyFile also lets a name through that does not exist, which leaves the decision to
        // Acceptable and the options.
        dlg.setFileMode(!save && FOptions.Contains(ofAllowMultiSelect) ? QFileDialog::ExistingFiles : QFileDialog::AnyFile);
        if (FOptions.Contains(ofForceShowHidden)) dlg.setFilter(dlg.filter() | QDir::Hidden);
        if (!FDefaultExt.empty()) dlg.setDefaultSuffix(ToQ(FDefaultExt));
        if (!filters.isEmpty()) {
            dlg.setNameFilters(filters);
            // FilterIndex counts from 1, so 2 selects filters[1]. A value outside the list, such
            // as 0, falls back to the first entry.
            int index = FFilterIndex >= 1 && FFilterIndex <= filters.size() ? FFilterIndex - 1 : 0;
            dlg.selectNameFilter(filters[index]);
        }

        // The folder of FileName when it names one, else InitialDir, else
        // the working directory.
        QString dir;
        QString name;
        if (!FFileName.empty()) {
            QFileInfo fi(ToQ(FFileName));
            // "reports/a.txt" gives the folder and the name "a.txt" if "reports" exists. If it
            // does not, both stay empty and the name is not offered. A bare "a.txt" keeps its name
            // and takes the folder from the steps below.
            if (FFileName.find('/') != String::npos && fi.absoluteDir().exists()) {
                dir = fi.absolutePath();
                name = fi.fileName();
            } else if (FFileName.find('/') == String::npos) {
                name = fi.fileName();
            }
        }
        if (dir.isEmpty() && !FInitialDir.empty() && QFileInfo(ToQ(FInitialDir)).isDir()) dir = ToQ(FInitialDir);
        if (dir.isEmpty()) dir = QDir::currentPath();
        // The folder is set before the file is selected, because name holds no folder of its own.
        dlg.setDirectory(dir);
        if (!name.isEmpty()) dlg.selectFile(name);

        if (!save && !FOptions.Contains(ofHideReadOnly)) {
            if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout())) {
                dlg.readOnly = new QCheckBox(QStringLiteral("Open as &read-only"));
                dlg.readOnly->setObjectName("ReadOnly");
                dlg.readOnly->setChecked(readOnly);
                // rowCount() is one past the last row in use, so the box gets a new row below Qt's
                // own controls, across the full width.
                grid->addWidget(dlg.readOnly, grid->rowCount(), 0, 1, grid->columnCount(), Qt::AlignLeft);
            }
        }
        // "fileNameEdit" is the name Qt gives this edit; it is replaced by the name used for
        // scripting.
        if (auto* edit = dlg.findChild<QLineEdit*>("fileNameEdit")) edit->setObjectName("FileName");
        // Comes after setAcceptMode, which decides whether the dialog has an Open or a Save
        // button.
        NameButtons(&dlg);

        // An accepted dialog with no checked names is treated as cancelled, which guarantees that
        // chosen has a first element below.
        if (dlg.exec() != QDialog::Accepted || dlg.chosen.isEmpty()) return win::FALSE;
        chosen = dlg.chosen;
        chosenFilter = dlg.selectedNameFilter();
        if (dlg.readOnly) readOnly = dlg.readOnly->isChecked();
        return win::TRUE;
    };
    // OnClose has already run by the time this returns, so its handler still sees the previous
    // FileName and Files. The new values are there once Execute returns.
    if (!TaskModalDialog(run, nullptr)) return false;

    FFiles->Clear();
    for (const QString& f : chosen) FFiles->Add(FromQ(QFileInfo(f).absoluteFilePath()));
    FFileName = (*FFiles)[0];
    // Back to counting from 1. Without filters nothing is found and FilterIndex keeps its value.
    if (qsizetype i = filters.indexOf(chosenFilter); i >= 0) FFilterIndex = static_cast<int>(i) + 1;
    if (!save) {
        if (readOnly) FOptions.Include(ofReadOnly);
        else FOptions.Exclude(ofReadOnly);
    }
    String ext = ExtractFileExt(FFileName);
    // Drops the dot, so that ".txt" can be compared with the stored "txt".
    if (!ext.empty()) ext.erase(0, 1);
    // With default "txt", choosing "a.doc" or a name without an extension sets the option and
    // "a.txt" clears it. Without a default extension it is cleared.
    if (!FDefaultExt.empty() && ext != FDefaultExt) FOptions.Include(ofExtensionDifferent);
    else FOptions.Exclude(ofExtensionDifferent);
    return true;
}

const TClassInfo& TSaveDialog::ClassInfo() {
    // Adds no properties of its own; they come from TOpenDialog, and only the flag given to
    // DoExecute differs.
    static const auto info = describe<TSaveDialog, TOpenDialog>("TSaveDialog").build();
    return info;
}

// ---- fonts ----

namespace {

// Qt's font dialog with a size range, where 0 leaves that end open.
class FontDialog : public QFontDialog {
public:
    FontDialog(int minSize, int maxSize, TObject* sender) : FMin(minSize), FMax(maxSize), FSender(sender) {}

    // Both OK and Cancel end in done(), so this is the one place to check. Returning without
    // calling the base keeps the dialog open; Cancel is not checked.
    void done(int r) override {
        if (r == QDialog::Accepted && (FMin > 0 || FMax > 0)) {
            int size = currentFont().pointSize();
            if ((FMin > 0 && size < FMin) || (FMax > 0 && size > FMax)) {
                // The text names only the limits that are set: a minimum of 8 with no maximum and
                // a chosen size of 6 gives "Size must be at least 8."
                QString text = FMin > 0 && FMax > 0 ? QStringLiteral("Size must be between %1 and %2.").arg(FMin).arg(FMax)
                               : FMin > 0         ? QStringLiteral("Size must be at least %1.").arg(FMin)
                                                  : QStringLiteral("Size must be at most %1.").arg(FMax);
                CallGuarded(FSender, [&] { qt::RunMessageBox(this, FromQ(windowTitle()), FromQ(text), mtWarning, {mbOK}); });
                return;
            }
        }
        QFontDialog::done(r);
    }

private:
    int FMin, FMax;
    TObject* FSender;
};

}  // namespace

const TClassInfo& TFontDialog::ClassInfo() {
    static const auto info = describe<TFontDialog, TCommonDialog>("TFontDialog")
        .prop("Font", &TFontDialog::Font, &TFontDialog::SetFont)
        .prop("Device", &TFontDialog::Device, &TFontDialog::SetDevice).def(fdScreen)
        .prop("MinFontSize", &TFontDialog::MinFontSize, &TFontDialog::SetMinFontSize).def(0)
        .prop("MaxFontSize", &TFontDialog::MaxFontSize, &TFontDialog::SetMaxFontSize).def(0)
        .prop("Options", &TFontDialog::Options, &TFontDialog::SetOptions).def(TFontDialogOptions{fdEffects})
        .build();
    return info;
}

TFontDialog::TFontDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFont(std::make_unique<TFont>()) {}
TFontDialog::~TFontDialog() = default;

bool TFontDialog::Execute() {
    qt::EnsureApplication();
    QFont initial = qt::ToQFont(*FFont);
    // A font without a positive size starts at the application font's size. Qt reports -1 for a
    // font sized in pixels, hence the floor of 1.
    initial.setPointSize(FFont->Size() > 0 ? FFont->Size() : std::max(1, QApplication::font().pointSize()));
    QFont result;
    bool limit = FOptions.Contains(fdLimitSize);
    auto run = [&](void*) -> win::BOOL {
        // Without fdLimitSize both limits are passed as 0, so the stored minimum and maximum have
        // no effect.
        FontDialog dlg(limit ? FMinFontSize : 0, limit ? FMaxFontSize : 0, this);
        QFontDialog::FontDialogOptions o = QFontDialog::DontUseNativeDialog;
        if (FOptions.Contains(fdFixedPitchOnly)) o |= QFontDialog::MonospacedFonts;
        // Qt has one filter for scalable fonts, so the TrueType option is widened to it.
        if (FOptions.Contains(fdScalableOnly) || FOptions.Contains(fdTrueTypeOnly)) o |= QFontDialog::ScalableFonts;
        dlg.setOptions(o);
        MakeOurs(&dlg, "FontDialog", QStringLiteral("Font"));
        dlg.setCurrentFont(initial);
        NameButtons(&dlg);
        if (dlg.exec() != QDialog::Accepted) return win::FALSE;
        // Copied out while the dialog still exists; it is destroyed when the lambda returns.
        result = dlg.currentFont();
        return win::TRUE;
    };
    if (!TaskModalDialog(run, nullptr)) return false;

    // The font the user chose, in the font's own terms: a family that is
    // what the designed name draws with keeps the designed name.
    const QFont& chosen = result;
    // Compared with what the dialog was opened with, not with FFont, whose name may be drawn with
    // another family. If nothing changed, FFont is left untouched.
    bool same = chosen.family() == initial.family() && chosen.pointSize() == initial.pointSize() &&
                chosen.bold() == initial.bold() && chosen.italic() == initial.italic() &&
                chosen.underline() == initial.underline() && chosen.strikeOut() == initial.strikeOut();
    if (same) return true;
    String designed = FFont->Name();
    TColor color = FFont->Color();
    TFont f;
    // The new font is put together in a copy that starts from the current one, then handed over in
    // a single Assign.
    f.Assign(FFont.get());
    qt::FromQFont(chosen, f);
    if (chosen.family() == qt::ResolveFontFamily(designed)) f.SetName(designed);
    // A QFont carries no colour, so the one the font had before is put back.
    f.SetColor(color);
    FFont->Assign(&f);
    return true;
}

// ---- colours ----

const TClassInfo& TColorDialog::ClassInfo() {
    static const auto info = describe<TColorDialog, TCommonDialog>("TColorDialog")
        .prop("Color", &TColorDialog::Color, &TColorDialog::SetColor).def(clBlack).type(TColorTypeInfo())
        .prop("CustomColors", &TColorDialog::CustomColors, &TColorDialog::SetCustomColors)
        .prop("Options", &TColorDialog::Options, &TColorDialog::SetOptions).def(TColorDialogOptions{})
        .build();
    return info;
}

TColorDialog::TColorDialog(TComponent* AOwner) : TCommonDialog(AOwner), FCustomColors(std::make_unique<TStringList>()) {}
TColorDialog::~TColorDialog() = default;

namespace {

// "ColorA=BBGGRR": the slot (0..15) and the colour, or -1.
int CustomColorSlot(const String& line, TColor& color) {
    auto eq = line.find('=');
    if (eq == String::npos) return -1;
    String key = UpperCase(line.substr(0, eq));
    // After upper-casing, the key must be "COLOR" plus a letter from A to P, which makes 16 slots.
    // "ColorC=0000FF" gives slot 2 and the value 0xFF.
    if (key.size() != 6 || key.compare(0, 5, "COLOR") != 0 || key[5] < 'A' || key[5] > 'P') return -1;
    try {
        std::size_t used = 0;
        String value = line.substr(eq + 1);
        long v = std::stol(value, &used, 16);
        // The whole value must be hexadecimal: for "12ZZ" stol stops after 2 of 4 characters and
        // the line is refused. color is written only once the value has passed.
        if (used != value.size() || v < 0 || v > 0xFFFFFF) return -1;
        color = static_cast<TColor>(v);
    } catch (const std::exception&) {
        // stol throws when there are no digits at all or the number is too large; both count as an
        // unusable line.
        return -1;
    }
    return key[5] - 'A';
}

}  // namespace

bool TColorDialog::Execute() {
    qt::EnsureApplication();
    TColor custom[16];
    // Slots that no line sets stay white.
    for (TColor& c : custom) c = clWhite;
    for (int i = 0; i < FCustomColors->Count(); ++i) {
        TColor c;
        int slot = CustomColorSlot((*FCustomColors)[i], c);
        // Unusable lines are skipped, and of two lines for the same slot the later one wins.
        if (slot >= 0) custom[slot] = c;
    }
    QColor result;
    auto run = [&](void*) -> win::BOOL {
        // The custom colours are the toolkit's, shared by every colour dialog.
        for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, qt::ToQColor(custom[i]));
        QColorDialog dlg;
        dlg.setOptions(QColorDialog::DontUseNativeDialog);
        MakeOurs(&dlg, "ColorDialog", QStringLiteral("Color"));
        // The dialog needs plain red, green and blue, so a system colour is resolved first.
        dlg.setCurrentColor(qt::ToQColor(ColorToRGB(FColor)));
        NameButtons(&dlg);
        if (dlg.exec() != QDialog::Accepted) return win::FALSE;
        result = dlg.currentColor();
        // Read back only after OK. After Cancel the toolkit may keep edited colours, but the next
        // Execute overwrites them from the list.
        for (int i = 0; i < 16; ++i) custom[i] = qt::FromQColor(QColorDialog::customColor(i));
        return win::TRUE;
    };
    if (!TaskModalDialog(run, nullptr)) return false;
    // The result is a plain colour, so a system colour held before is replaced by its value even
    // if the user changed nothing.
    FColor = qt::FromQColor(result);
    // The list is emptied and refilled as one change between BeginUpdate and EndUpdate.
    FCustomColors->BeginUpdate();
    FCustomColors->Clear();
    for (int i = 0; i < 16; ++i) {
        char line[32];
        // The same form CustomColorSlot reads: slot 2 with value 0xFF is written as
        // "ColorC=0000FF". The mask keeps the number to six digits, so a line is 13 characters and
        // fits the buffer. All 16 slots are written, unused ones as white.
        std::snprintf(line, sizeof line, "Color%c=%06X", 'A' + i, static_cast<unsigned>(custom[i]) & 0xFFFFFFu);
        FCustomColors->Add(line);
    }
    FCustomColors->EndUpdate();
    return true;
}

}  // namespace vcl
