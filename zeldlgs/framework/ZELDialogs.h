#pragma once
// Unit ZELDialogs: the base classes of the package's dialog components, the
// sound they play, the string types of the design-time pseudo-properties,
// the persistent button description and the package's about action.
#include <cstdint>
#include <memory>
#include <type_traits>

#include "vcl/Classes.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"
#include "vcl/TypInfo.h"

// The sound the base Execute plays; each value stands for one MessageBeep
// argument (bNone plays nothing).
enum TZELBeeptype : std::uint8_t { bNone, bDefault, bAsterix, bExclamation, bQuestion, bCriticalStop };
const vcl::TTypeInfo& TypeInfoOf(TZELBeeptype*);

// The two string types behind the About and DesignExecute pseudo-properties:
// short strings of at most 30 characters, distinct so that the design-time
// interface can bind an editor to each.
struct TZELAboutDlgsStrTag {};
struct TZELExecDlgStrTag {};
using TZELAboutDlgsStr = vcl::ShortString<30, TZELAboutDlgsStrTag>;
using TZELExecDlgStr = vcl::ShortString<30, TZELExecDlgStrTag>;
const vcl::TTypeInfo& TypeInfoOf(TZELAboutDlgsStr*);
const vcl::TTypeInfo& TypeInfoOf(TZELExecDlgStr*);

// The base of every dialog component: a non-visual component with a sound
// and one virtual entry, Execute.
class TZELDialogComponent : public vcl::TComponent {
    VCL_CLASS(TZELDialogComponent)
public:
    explicit TZELDialogComponent(vcl::TComponent* AOwner) : TComponent(AOwner) {}

    // Plays Sound (nothing for bNone or a value outside the enumeration) and
    // returns false. A component's own Execute calls it to play its sound.
    virtual bool Execute();

    // Pseudo-properties for the design-time editors; never written to form
    // files and never assigned by the package.
    const TZELAboutDlgsStr& About() const { return FAbout; }
    void SetAbout(const TZELAboutDlgsStr& v) { FAbout = v; }
    const TZELExecDlgStr& DesignExecute() const { return FDesignExecute; }
    void SetDesignExecute(const TZELExecDlgStr& v) { FDesignExecute = v; }
    TZELBeeptype Sound() const { return FSound; }
    void SetSound(TZELBeeptype v) { FSound = v; }

private:
    TZELAboutDlgsStr FAbout;
    TZELExecDlgStr FDesignExecute;
    TZELBeeptype FSound = bNone;
};

// The base of components that build a window of their own: the nine form
// settings that SetFormProperties copies onto the window.
class TZELAdvDialogComponent : public TZELDialogComponent {
    VCL_CLASS(TZELAdvDialogComponent)
public:
    explicit TZELAdvDialogComponent(vcl::TComponent* AOwner);
    ~TZELAdvDialogComponent() override;

    // Caption, Width, Height, Position, Top, Left, HelpContext, HelpFile and
    // BorderStyle of AForm, in that order (the border style last, after size
    // and placement).
    void SetFormProperties(vcl::TForm* AForm) const;

    const vcl::String& FormCaption() const { return FFormCaption; }
    void SetFormCaption(const vcl::String& v) { FFormCaption = v; }
    int FormWidth() const { return FFormWidth; }
    void SetFormWidth(int v) { FFormWidth = v; }
    int FormHeight() const { return FFormHeight; }
    void SetFormHeight(int v) { FFormHeight = v; }
    vcl::TPosition Position() const { return FPosition; }
    void SetPosition(vcl::TPosition v) { FPosition = v; }
    int FormTop() const { return FFormTop; }
    void SetFormTop(int v) { FFormTop = v; }
    int FormLeft() const { return FFormLeft; }
    void SetFormLeft(int v) { FFormLeft = v; }
    vcl::THelpContext HelpContext() const { return FHelpContext; }
    void SetHelpContext(vcl::THelpContext v) { FHelpContext = v; }
    const vcl::String& Helpfile() const { return FHelpfile; }
    void SetHelpfile(const vcl::String& v) { FHelpfile = v; }
    vcl::TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(vcl::TFormBorderStyle v) { FBorderStyle = v; }

private:
    vcl::String FFormCaption;
    int FFormWidth;
    int FFormHeight;
    vcl::TPosition FPosition;
    int FFormTop;
    int FFormLeft;
    vcl::THelpContext FHelpContext;
    vcl::String FHelpfile;
    vcl::TFormBorderStyle FBorderStyle;
};

// A persistent description of one button. Bound to a TBitBtn or a
// TSpeedButton (or a descendant), every setter also applies its value to
// that button at once; bound to any other object the setters only store.
// The bound object is not owned and must outlive the description.
class TZELButtonDetails : public vcl::TPersistent {
    VCL_CLASS(TZELButtonDetails)
public:
    // Any object: a TBitBtn or TSpeedButton (also one found by name, as a
    // TComponent*) takes every value at once; anything else only stores them.
    explicit TZELButtonDetails(vcl::TObject* AButton);
    ~TZELButtonDetails() override;

    vcl::TBitmap* Glyph() const { return FGlyph.get(); }
    // Copies the bitmap (nullptr empties it) and lets the copy go dormant.
    void Setglyph(const vcl::TBitmap* Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    // Carried for the owning component; the description never acts on them.
    bool ConfirmOnPress() const { return FConfirmOnPress; }
    void SetConfirmOnPress(bool v) { FConfirmOnPress = v; }
    const vcl::String& ConfirmMessage() const { return FConfirmMessage; }
    void SetConfirmMessage(const vcl::String& v) { FConfirmMessage = v; }
    const vcl::String& Caption() const { return FCaption; }
    void SetCaption(const vcl::String& Value);
    const vcl::String& Hint() const { return FHint; }
    void SetHint(const vcl::String& Value);
    // Reaches a bound TBitBtn only; a speed button keeps its own ShowHint.
    bool ShowHint() const { return FShowHint; }
    void SetSHint(bool Value);

    // Asks the bound button to repaint.
    void Invalidate();

private:
    bool FVisible;
    bool FConfirmOnPress;
    bool FEnabled;
    vcl::String FConfirmMessage;
    vcl::String FCaption;
    std::unique_ptr<vcl::TBitmap> FGlyph;
    vcl::String FHint;
    bool FShowHint = false;
    vcl::TObject* FButton;
};

namespace ZELDialogs {

// The package's about text and home-page address, shown and opened by
// BuildDialogDetails. Settings of the package: an application may replace
// them before the about action runs.
const vcl::String& AboutText();
void SetAboutText(const vcl::String& Text);
const vcl::String& HomePageAddress();
void SetHomePageAddress(const vcl::String& Address);

// The about action: shows the about text in a modal message box and, once
// the user has closed it, opens the home-page address with the desktop's
// handler. Failures to open the address are ignored.
void BuildDialogDetails();

}  // namespace ZELDialogs
