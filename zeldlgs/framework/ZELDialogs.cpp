/*
 * Implements what the dialog components share: a sound played by the base Execute, form settings
 * copied onto a window, a button description that passes its values on to a live button, and the
 * about action. Each ClassInfo builds its property table once, on the first call, and names its
 * parent class, which links the tables into a chain. The button setters follow one path: store the
 * value, hand it to the bound button if its class fits, then ask for a repaint. The about text and
 * address live in function-local statics shared by their accessors and BuildDialogDetails.
 */
#include "ZELDialogs.h"

#include "vcl/Buttons.h"
#include "vcl/Dialogs.h"
#include "win/ShellAPI.h"
#include "win/WinUser.h"

#ifndef ZEL_VERSION
// Must be a string literal, because the about text joins it to its neighbours at compile time. A
// build that defines the macro itself overrides this value.
#define ZEL_VERSION "0.1.0"
#endif

// ---- types ----

const vcl::TTypeInfo& TypeInfoOf(TZELBeeptype*) {
    // Names are matched to values by position, so bQuestion, with value 4, is the fifth entry. A
    // new sound needs the same place in the enumeration, in this list and in kBeep.
    static const vcl::TTypeInfo info = vcl::EnumTypeInfo(
        "TZELBeeptype", {"bNone", "bDefault", "bAsterix", "bExclamation", "bQuestion", "bCriticalStop"});
    return info;
}

const vcl::TTypeInfo& TypeInfoOf(TZELAboutDlgsStr*) {
    // The pointer parameter only selects the overload and is never read, so a null pointer of the
    // right type will do.
    static const vcl::TTypeInfo info = vcl::StringTypeInfo("TZELAboutDlgsStr", TZELAboutDlgsStr::MaxLength);
    return info;
}

const vcl::TTypeInfo& TypeInfoOf(TZELExecDlgStr*) {
    static const vcl::TTypeInfo info = vcl::StringTypeInfo("TZELExecDlgStr", TZELExecDlgStr::MaxLength);
    return info;
}

// ---- TZELDialogComponent ----

const vcl::TClassInfo& TZELDialogComponent::ClassInfo() {
    // The default declared for Sound must equal the field's initial value, since a value equal to
    // its default is left out of the form file.
    static const auto info = vcl::describe<TZELDialogComponent, vcl::TComponent>("TZELDialogComponent")
        .prop("About", &TZELDialogComponent::FAbout).stored(false)
        .prop("DesignExecute", &TZELDialogComponent::FDesignExecute).stored(false)
        .prop("Sound", &TZELDialogComponent::FSound).def(bNone)
        .build();
    return info;
}

bool TZELDialogComponent::Execute() {
    // MessageBeep's argument for each sound; bNone has none.
    static constexpr win::UINT kBeep[] = {0, win::MB_OK, win::MB_ICONASTERISK, win::MB_ICONEXCLAMATION,
                                          win::MB_ICONQUESTION, win::MB_ICONHAND};
    // Widened to a plain number so that a value outside the enumeration is caught by the range
    // test before it indexes kBeep. For example, bCriticalStop is 5 and plays MB_ICONHAND, while 6
    // plays nothing.
    const unsigned s = FSound;
    if (s >= 1 && s <= 5) win::MessageBeep(kBeep[s]);
    // The base shows no dialog, so there is no user choice to report; an overriding Execute that
    // calls this for the sound returns its own result.
    return false;
}

// ---- TZELAdvDialogComponent ----

const vcl::TClassInfo& TZELAdvDialogComponent::ClassInfo() {
    // These defaults must agree with the constructor. If the constructor started FormWidth at 600
    // while 500 stayed here, a width of 500 would not be saved and would load as 600.
    static const auto info = vcl::describe<TZELAdvDialogComponent, TZELDialogComponent>("TZELAdvDialogComponent")
        .prop("FormCaption", &TZELAdvDialogComponent::FFormCaption)
        .prop("FormWidth", &TZELAdvDialogComponent::FFormWidth).def(500)
        .prop("FormHeight", &TZELAdvDialogComponent::FFormHeight).def(350)
        .prop("Position", &TZELAdvDialogComponent::FPosition).def(vcl::poDesigned)
        .prop("FormTop", &TZELAdvDialogComponent::FFormTop).def(0)
        .prop("FormLeft", &TZELAdvDialogComponent::FFormLeft).def(0)
        .prop("HelpContext", &TZELAdvDialogComponent::FHelpContext).def(0)
        .prop("Helpfile", &TZELAdvDialogComponent::FHelpfile)
        .prop("BorderStyle", &TZELAdvDialogComponent::FBorderStyle).def(vcl::bsDialog)
        .build();
    return info;
}

TZELAdvDialogComponent::TZELAdvDialogComponent(vcl::TComponent* AOwner)
    : TZELDialogComponent(AOwner),
      FFormWidth(500),
      FFormHeight(350),
      FPosition(vcl::poDesigned),
      FFormTop(0),
      FFormLeft(0),
      FHelpContext(0),
      FBorderStyle(vcl::bsDialog) {}

TZELAdvDialogComponent::~TZELAdvDialogComponent() = default;

// A one-way copy made at the time of the call: later changes to the settings do not reach the
// form, and changes to the form do not come back. AForm must not be null.
void TZELAdvDialogComponent::SetFormProperties(vcl::TForm* AForm) const {
    AForm->SetCaption(FFormCaption);
    AForm->SetWidth(FFormWidth);
    AForm->SetHeight(FFormHeight);
    AForm->SetPosition(FPosition);
    AForm->SetTop(FFormTop);
    AForm->SetLeft(FFormLeft);
    AForm->SetHelpContext(FHelpContext);
    AForm->SetHelpFile(FHelpfile);
    AForm->SetBorderStyle(FBorderStyle);
}

// ---- TZELButtonDetails ----

const vcl::TClassInfo& TZELButtonDetails::ClassInfo() {
    // ConfirmOnPress and ShowHint declare the default they start with, so a
    // True set at design time is written and survives a save and load.
    static const auto info = vcl::describe<TZELButtonDetails, vcl::TPersistent>("TZELButtonDetails")
        .prop("Glyph", &TZELButtonDetails::Glyph, &TZELButtonDetails::Setglyph)
        .prop("Visible", &TZELButtonDetails::Visible, &TZELButtonDetails::SetVisible).def(true)
        .prop("Enabled", &TZELButtonDetails::Enabled, &TZELButtonDetails::SetEnabled).def(true)
        .prop("ConfirmOnPress", &TZELButtonDetails::FConfirmOnPress).def(false)
        .prop("ConfirmMessage", &TZELButtonDetails::FConfirmMessage)
        .prop("Caption", &TZELButtonDetails::Caption, &TZELButtonDetails::SetCaption)
        .prop("Hint", &TZELButtonDetails::Hint, &TZELButtonDetails::SetHint)
        .prop("ShowHint", &TZELButtonDetails::ShowHint, &TZELButtonDetails::SetSHint).def(false)
        .build();
    return info;
}

// The button is neither read nor changed here. The description starts as visible and enabled
// whatever the button's state, and the button keeps that state until a setter runs.
TZELButtonDetails::TZELButtonDetails(vcl::TObject* AButton)
    : FVisible(true),
      FConfirmOnPress(false),
      FEnabled(true),
      FGlyph(std::make_unique<vcl::TBitmap>()),
      FButton(AButton) {}

TZELButtonDetails::~TZELButtonDetails() = default;

namespace {
// The cast yields null for a null object as well as for another class, so a description without a
// button simply stores its values.
vcl::TBitBtn* AsBitBtn(vcl::TObject* o) { return dynamic_cast<vcl::TBitBtn*>(o); }
vcl::TSpeedButton* AsSpeedButton(vcl::TObject* o) { return dynamic_cast<vcl::TSpeedButton*>(o); }
}  // namespace

void TZELButtonDetails::Setglyph(const vcl::TBitmap* Value) {
    FGlyph->Assign(Value);
    // Dormant gives up the bitmap's graphics handle while the image stays in memory, which saves
    // system resources for a copy that is mostly just stored.
    FGlyph->Dormant();
    if (vcl::TBitBtn* b = AsBitBtn(FButton)) b->SetGlyph(Value);
    // The image count comes from whole-number division: a bitmap 32 wide and 16 high gives 2, and
    // one 40 wide also gives 2.
    if (vcl::TSpeedButton* b = AsSpeedButton(FButton)) {
        b->SetGlyph(Value);
        // A strip of square images, one per height; a bitmap without height
        // holds no image, so the count stays as it was.
        if (Value && Value->Height() > 0) b->SetNumGlyphs(Value->Width() / Value->Height());
    }
    Invalidate();
}

void TZELButtonDetails::SetVisible(bool Value) {
    FVisible = Value;
    if (vcl::TBitBtn* b = AsBitBtn(FButton)) b->SetVisible(Value);
    if (vcl::TSpeedButton* b = AsSpeedButton(FButton)) b->SetVisible(Value);
    Invalidate();
}

void TZELButtonDetails::SetEnabled(bool Value) {
    FEnabled = Value;
    if (vcl::TBitBtn* b = AsBitBtn(FButton)) b->SetEnabled(Value);
    if (vcl::TSpeedButton* b = AsSpeedButton(FButton)) b->SetEnabled(Value);
    Invalidate();
}

void TZELButtonDetails::SetCaption(const vcl::String& Value) {
    FCaption = Value;
    if (vcl::TBitBtn* b = AsBitBtn(FButton)) b->SetCaption(Value);
    if (vcl::TSpeedButton* b = AsSpeedButton(FButton)) b->SetCaption(Value);
    Invalidate();
}

void TZELButtonDetails::SetHint(const vcl::String& Value) {
    FHint = Value;
    if (vcl::TBitBtn* b = AsBitBtn(FButton)) b->SetHint(Value);
    if (vcl::TSpeedButton* b = AsSpeedButton(FButton)) b->SetHint(Value);
    Invalidate();
}

void TZELButtonDetails::SetSHint(bool Value) {
    FShowHint = Value;
    if (vcl::TBitBtn* b = AsBitBtn(FButton)) b->SetShowHint(Value);
    Invalidate();
}

// Works for either button class and does nothing for other objects, so the setters can call it
// without a test.
void TZELButtonDetails::Invalidate() {
    if (vcl::TBitBtn* b = AsBitBtn(FButton)) b->Invalidate();
    if (vcl::TSpeedButton* b = AsSpeedButton(FButton)) b->Invalidate();
}

// ---- the about action ----

namespace ZELDialogs {

namespace {
// Built on first use, so SetAboutText also works when called from another unit's static
// initialisation.
vcl::String& aboutText() {
    static vcl::String text = "zeldlgs " ZEL_VERSION
                              "\nReady-made dialog components for C++ desktop applications."
                              "\nDocumentation: https://zeldlgs.dev/docs/";
    return text;
}
vcl::String& homePage() {
    static vcl::String address = "https://zeldlgs.dev/docs/";
    return address;
}
}  // namespace

// Returns a reference to the live string, so a caller that keeps it sees later changes; copy it to
// keep the old text.
const vcl::String& AboutText() { return aboutText(); }
void SetAboutText(const vcl::String& Text) { aboutText() = Text; }
const vcl::String& HomePageAddress() { return homePage(); }
void SetHomePageAddress(const vcl::String& Address) { homePage() = Address; }

void BuildDialogDetails() {
    // The message box blocks until it is closed, and the address is read only afterwards, so a
    // home page set while the box is open is the one that gets opened.
    vcl::ShowMessage(aboutText());
    // A copy: the string must stay valid for the whole call.
    const vcl::String address = homePage();
    // The shell picks the program registered for the address, and no owner window is passed.
    win::ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, win::SW_SHOWNORMAL);
}

}  // namespace ZELDialogs
