#pragma once
// Forms, the application object and the screen.

#include "vcl/Controls.h"

namespace vcl {

class TMainMenu;

enum TPosition : std::uint8_t {
    poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
    poMainFormCenter, poOwnerFormCenter
};
const TTypeInfo& TypeInfoOf(TPosition*);
enum TFormBorderStyle : std::uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
const TTypeInfo& TypeInfoOf(TFormBorderStyle*);
enum TBorderIcon : std::uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = Set<TBorderIcon>;
const TTypeInfo& TypeInfoOf(TBorderIcon*);
const TTypeInfo& TypeInfoOf(TBorderIcons*);
enum TFormStyle : std::uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
const TTypeInfo& TypeInfoOf(TFormStyle*);
enum TWindowState : std::uint8_t { wsNormal, wsMinimized, wsMaximized };
const TTypeInfo& TypeInfoOf(TWindowState*);
enum TCloseAction : std::uint8_t { caNone, caHide, caFree, caMinimize };

using TCloseEvent = TEvent<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = TEvent<void(TObject* Sender, bool& CanClose)>;
const TTypeInfo& TypeInfoOf(TCloseEvent*);
const TTypeInfo& TypeInfoOf(TCloseQueryEvent*);

class TCustomForm : public TWinControl {
    VCL_CLASS(TCustomForm)
public:
    // A form without a description; a form class with one reads it in its
    // constructor with InitInheritedComponent(this, "TMyForm").
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;

    // Shows the form modally in a nested loop and returns its ModalResult.
    // Raises EInvalidOperation "Cannot make a visible window modal" when the
    // form is already visible.
    virtual TModalResult ShowModal();
    // On a modal form: requests the end of the loop, which ends when the
    // running handler returns. Otherwise hides (or frees, per OnClose) the form.
    void Close();
    void Show();
    void Hide();
    void Release();  // frees the form once the current handler has returned
    bool Modal() const { return FModalLevel > 0; }
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult v);

    // Width, Height, Left and Top are the outer frame; the client size is the inside.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    int ClientWidth() const override;
    int ClientHeight() const override;
    void SetClientWidth(int v) override;
    void SetClientHeight(int v) override;

    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition v) { FPosition = v; }
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle v);
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons v);
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle v);
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState v);
    TWinControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* c);
    THelpContext HelpContext() const { return FHelpContext; }
    void SetHelpContext(THelpContext v) { FHelpContext = v; }
    const String& HelpFile() const { return FHelpFile; }
    void SetHelpFile(const String& v) { FHelpFile = v; }
    TIcon* Icon() const { return FIcon.get(); }
    void SetIcon(const TIcon* v);
    TMainMenu* Menu() const { return FMenu; }
    void SetMenu(TMainMenu* v);
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool v) { FKeyPreview = v; }
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int v) { FPixelsPerInch = v; }
    int TextHeight() const { return FTextHeight; }
    void SetTextHeight(int v) { FTextHeight = v; }
    bool Active() const;

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    QWidget* ClientWidget() const override;
    // Writes the form's non-visual components (menus, dialogs) first, then its controls.
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* Root) const override;
    // Enter/Escape for the default and cancel buttons, F1 for the help file.
    bool DispatchDialogKey(unsigned short Key);
    // A close request from the window system (close box, close key).
    void SystemClose();
    // The menu bar widget changed (menus attach themselves through this).
    void MenuChanged();

    void SetVisible(bool v) override;

protected:
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    String GetText() const override;
    void DoSetText(const String& v) override;
    virtual bool CloseQuery();
    virtual void DoShow();
    virtual void DoHide();
    void ApplyWindowFlags();
    void ApplyPosition();

private:
    friend struct FormAccess;
    int FrameWidth() const;
    int FrameHeight() const;
    TPosition FPosition = poDefaultPosOnly;
    TFormBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
    TFormStyle FFormStyle = fsNormal;
    TWindowState FWindowState = wsNormal;
    TWinControl* FActiveControl = nullptr;
    THelpContext FHelpContext = 0;
    String FHelpFile;
    std::unique_ptr<TIcon> FIcon;
    TMainMenu* FMenu = nullptr;
    bool FKeyPreview = false;
    int FPixelsPerInch = 96;
    int FTextHeight = 13;
    TModalResult FModalResult = mrNone;
    int FModalLevel = 0;
    // The inside size a description asked for, held until the window is
    // mapped and its frame is known; -1 once the outer size was set.
    int FDesignedClientWidth = -1;
    int FDesignedClientHeight = -1;
    bool FSettingClient = false;
    // Opened from another window of ours (see qt::OwnerWindow), and whether
    // that one stays on top.
    bool FOwned = false;
    bool FOwnerOnTop = false;
};

class TForm : public TCustomForm {
    VCL_CLASS(TForm)
public:
    explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};

// A root for non-visual components (dialogs, tables, data sources), read
// from and written to a form file like a form.
class TDataModule : public TComponent {
    VCL_CLASS(TDataModule)
public:
    explicit TDataModule(TComponent* AOwner) : TComponent(AOwner) {}
    ~TDataModule() override;

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;

protected:
    void Loaded() override;
};

using TExceptionEvent = TEvent<void(TObject* Sender, const Exception& E)>;

class TApplication : public TComponent {
    VCL_CLASS(TApplication)
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    // Starts the windowing system (the first window starts it with defaults
    // when nobody called this). Keeps its own copy of the arguments.
    void Initialize(int argc, char** argv);
    void Initialize();
    bool Initialized() const;

    TIcon* Icon() const { return FIcon.get(); }
    void SetIcon(const TIcon* v);
    TCustomForm* MainForm() const { return FMainForm; }
    void SetMainForm(TCustomForm* f) { FMainForm = f; }
    // The application's own hidden window.
    win::HWND Handle() const;
    const String& Title() const { return FTitle; }
    void SetTitle(const String& v) { FTitle = v; }
    const String& ExeName() const { return FExeName; }

    void ProcessMessages();
    // Runs the main loop until the main form closes or Terminate.
    void Run();
    void Terminate();
    bool Terminated() const { return FTerminated; }
    // Reports an exception: OnException when assigned, otherwise the
    // exception's message in the standard error box.
    void HandleException(TObject* Sender);
    void HandleException(TObject* Sender, const Exception& E);
    void ShowException(const Exception& E);

    TExceptionEvent OnException;

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
    std::unique_ptr<TIcon> FIcon;
    TCustomForm* FMainForm = nullptr;
    String FTitle;
    String FExeName;
    bool FTerminated = false;
};

class TScreen : public TComponent {
    VCL_CLASS(TScreen)
public:
    explicit TScreen(TComponent* AOwner) : TComponent(AOwner) {}
    // The primary screen's size in pixels.
    int Width() const;
    int Height() const;
    int FormCount() const;
    TCustomForm* Forms(int index) const;
    TCustomForm* ActiveForm() const;
    int PixelsPerInch() const { return 96; }
};

extern TApplication* Application;
extern TScreen* Screen;

// Runs fn and hands an exception it raises to Application->HandleException;
// every place where the window system calls back into us goes through it.
void CallGuarded(TObject* Sender, const std::function<void()>& fn);

void RegisterFormsClasses();

}  // namespace vcl
