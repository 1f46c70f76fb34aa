#pragma once
// Controls: the visual components. Every control is one Qt widget of the
// matching standard class (or a subclass), created by the control's class,
// named after the control, placed at its pixel position inside its parent.

#include <memory>

#include "vcl/Graphics.h"
#include "win/WinDef.h"

class QWidget;  // the widget behind a control; only the platform's .cpp files look inside

namespace vcl {

class TWinControl;
class TCustomForm;

enum TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };
const TTypeInfo& TypeInfoOf(TAlign*);
enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };
const TTypeInfo& TypeInfoOf(TAlignment*);
enum TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };

using THelpContext = int;
using TCaption = String;

// Modal results of forms and buttons.
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;

// Key codes of KeyDown events (the system's virtual keys).
constexpr unsigned short VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_ESCAPE = 27, VK_SPACE = 32,
                         VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36,
                         VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_DELETE = 46, VK_F1 = 112;
enum TShiftStateItem : std::uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = Set<TShiftStateItem>;

// OnKeyPress receives the character by reference: setting it to 0 swallows
// it, another character replaces it.
using TKeyPressEvent = TEvent<void(TObject* Sender, char& Key)>;
using TKeyEvent = TEvent<void(TObject* Sender, unsigned short& Key, TShiftState Shift)>;
const TTypeInfo& TypeInfoOf(TKeyPressEvent*);
const TTypeInfo& TypeInfoOf(TKeyEvent*);

class TControl : public TComponent {
    VCL_CLASS(TControl)
public:
    ~TControl() override;

    void SetName(const String& NewName) override;

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int v) { SetBounds(v, FTop, FWidth, FHeight); }
    void SetTop(int v) { SetBounds(FLeft, v, FWidth, FHeight); }
    void SetWidth(int v) { SetBounds(FLeft, FTop, v, FHeight); }
    void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, v); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return TRect{FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
    virtual int ClientWidth() const { return FWidth; }
    virtual int ClientHeight() const { return FHeight; }
    virtual void SetClientWidth(int v) { SetWidth(v); }
    virtual void SetClientHeight(int v) { SetHeight(v); }

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign v);

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible and every parent visible, and the window shown.
    bool Showing() const;
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool v);

    // The caption of labels, buttons and forms and the text of edits share
    // one value, as in the class library.
    String Caption() const { return GetText(); }
    void SetCaption(const String& v) { SetText(v); }
    String Text() const { return GetText(); }
    void SetText(const String& v);
    // What a screen reader reads out about the control after its name (a
    // window's message, say). Not published; never a secret.
    void SetAccessibleDescription(const String& v);
    // What a screen reader calls the control where its caption does not
    // name it (a button with only a glyph), or "" for a caption that is no
    // name (a panel's designer default); a later caption renames it. Not
    // published.
    void SetAccessibleName(const String& v);

    TFont* Font() const { return FFont.get(); }
    void SetFont(const TFont* f);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool v);
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool v);

    const String& Hint() const { return FHint; }
    void SetHint(const String& v);
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool v);
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool v);

    // Asks the control to repaint (counted, so tests can see it happened).
    virtual void Invalidate();
    int InvalidateCount() const { return FInvalidateCount; }
    void Repaint();
    void BringToFront();
    void SendToBack();
    virtual void Click();
    // Enter and Escape offered by the form before the focused control sees
    // them: a default or cancel button clicks and answers true.
    virtual bool DialogKey(unsigned short Key) { (void)Key; return false; }

    TPoint ClientToScreen(TPoint p) const;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;

    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* Value) override;

    // The widget behind the control.
    QWidget* Widget() const;
    // The form the control sits on, or nullptr.
    TCustomForm* GetParentForm() const;

protected:
    // A control is built around the widget its class creates.
    TControl(TComponent* AOwner, QWidget* widget);
    virtual String GetText() const;
    virtual void DoSetText(const String& v);
    // Whether the text is the control's caption, which names it for
    // accessibility tools; an editor's text is what the user typed.
    virtual bool TextNamesControl() const { return true; }
    // The font or colour changed (own or parent's): apply it to the widget.
    virtual void FontChanged();
    virtual void ColorChanged();
    // Width and height for a control that sizes itself (AutoSize).
    virtual void AdjustSize() {}
    void Loaded() override;
    void UpdateBoundsFromWidget(int l, int t, int w, int h);
    bool IsFontStored() const { return !FParentFont; }
    bool IsColorStored() const { return !FParentColor; }
    bool IsHintStored() const { return !FHint.empty(); }
    bool IsShowHintStored() const { return !FParentShowHint; }
    void ParentFontChanged();
    void ParentColorChanged();
    // The background the control's text is drawn on, and the text colour
    // that stays legible on it (see qt::LegibleTextColor).
    TColor BackgroundColor() const;
    void UpdateTextColor();

private:
    friend class TWinControl;
    struct Impl;
    std::unique_ptr<Impl> FImpl;
    TWinControl* FParent = nullptr;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    TAlign FAlign = alNone;
    bool FVisible = true;
    bool FEnabled = true;
    std::unique_ptr<TFont> FFont;
    bool FParentFont = true;
    TColor FColor = clBtnFace;
    bool FParentColor = false;
    String FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
    int FInvalidateCount = 0;
    bool FFontUpdating = false;
};

// A control with a window handle: it can hold other controls and take the focus.
class TWinControl : public TControl {
    VCL_CLASS(TWinControl)
public:
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int index) const;
    // The system handle of the control's window (a real HWND of the handle table).
    win::HWND Handle() const;
    bool HandleAllocated() const;

    int TabOrder() const;
    void SetTabOrder(int v);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool v);
    bool Focused() const;
    bool CanFocus() const;
    // Raises EInvalidOperation "Cannot focus a disabled or invisible window"
    // when the control, a parent or the form cannot take the focus.
    virtual void SetFocus();

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyDown;

    // Lays out the aligned children (top, bottom, left, right, then client)
    // inside the client rectangle.
    void AlignControls();
    // The part of the client area that aligned children fill; a panel takes
    // its border and bevels off.
    virtual void AdjustClientRect(TRect& Rect) const { (void)Rect; }
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* Root) const override;
    // The widget that holds the children (a form's client area).
    virtual QWidget* ClientWidget() const;

    // Key handling, called by the platform for keys typed into this control:
    // KeyDown first, then KeyPress for characters. Return true to swallow.
    virtual bool DoKeyDown(unsigned short& Key, TShiftState Shift);
    virtual bool DoKeyPress(char& Key);
    // Whether Enter and Escape are this control's own keys (a multi-line
    // editor), not the form's default and cancel buttons.
    virtual bool WantsReturns() const { return false; }

protected:
    TWinControl(TComponent* AOwner, QWidget* widget);
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void FontChanged() override;
    void ColorChanged() override;
    // Puts the children's widgets in the Tab key's order.
    void UpdateTabChain();

private:
    friend class TControl;
    void InsertControl(TControl* c);
    void RemoveControl(TControl* c);
    std::vector<TControl*> FControls;
    int FTabOrder = -1;
    bool FTabStop = true;
    bool FAligning = false;
};

// A control without a window handle of its own (labels, images, bevels,
// speed buttons); it cannot take the focus.
class TGraphicControl : public TControl {
    VCL_CLASS(TGraphicControl)
protected:
    TGraphicControl(TComponent* AOwner, QWidget* widget) : TControl(AOwner, widget) {}
};

// A control drawn by its own Paint through a canvas (TPaintBox and custom controls).
class TCustomControl : public TWinControl {
    VCL_CLASS(TCustomControl)
public:
    explicit TCustomControl(TComponent* AOwner);
    TCanvas* Canvas() const { return FCanvas.get(); }
    TNotifyEvent OnPaint;

protected:
    virtual void Paint();

private:
    friend struct PaintAccess;
    std::unique_ptr<TCanvas> FCanvas;
};

// The typed component of a name in Root, for forms binding their published
// fields after reading their description; raises EComponentError when missing.
template <class T>
T* BindField(const TComponent* Root, const char* name) {
    T* c = dynamic_cast<T*>(Root->FindComponent(name));
    if (!c) throw EComponentError(String("Field ") + Root->ClassName() + "." + name + " not found");
    return c;
}

void RegisterControlsClasses();

}  // namespace vcl
