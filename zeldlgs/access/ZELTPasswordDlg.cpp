#include "ZELTPasswordDlg.h"

#include "vcl/PasswordAids.h"

// Registers the package's embedded window descriptions (generated at build time).
void ZELRegisterResources();

namespace ZELTPasswordDlg {

TPasswordForm* PassForm = nullptr;

vcl::String ScrambleText(const vcl::String& Plain) {
    vcl::String s = Plain;
    for (char& c : s) c = static_cast<char>(static_cast<std::uint8_t>(c) + ScrambleShift);
    return s;
}

vcl::String DescrambleText(const vcl::String& Scrambled) {
    vcl::String s = Scrambled;
    for (char& c : s) c = static_cast<char>(static_cast<std::uint8_t>(c) - ScrambleShift);
    return s;
}

}  // namespace ZELTPasswordDlg

using ZELTPasswordDlg::PassForm;

// ---- TPasswordForm ----

const vcl::TClassInfo& TPasswordForm::ClassInfo() {
    static const auto info = vcl::describe<TPasswordForm, vcl::TForm>("TPasswordForm").build();
    return info;
}

TPasswordForm::TPasswordForm(vcl::TComponent* AOwner) : TForm(AOwner) {
    ZELRegisterResources();
    RegisterHandler<void(vcl::TObject*, char&)>("PASSKeyPress",
                                                [this](vcl::TObject* s, char& k) { PASSKeyPress(s, k); });
    RegisterHandler<void(vcl::TObject*)>("PASSChange", [this](vcl::TObject* s) { PASSChange(s); });
    // The description names the form PasswordForm. A second live form of the
    // same owner (a dialog opened from another one's handler) is read outside
    // the owner and joins it as PasswordForm_1, and so on.
    if (AOwner) AOwner->RemoveComponent(this);
    vcl::InitInheritedComponent(this, "TPasswordForm");
    if (AOwner) {
        const vcl::String designed = Name();
        for (int i = 1; AOwner->FindComponent(Name()); ++i) SetName(designed + "_" + std::to_string(i));
        AOwner->InsertComponent(this);
    }
    PASS = vcl::BindField<vcl::TEdit>(this, "PASS");
    BitBtn1 = vcl::BindField<vcl::TBitBtn>(this, "BitBtn1");
    BitBtn2 = vcl::BindField<vcl::TBitBtn>(this, "BitBtn2");
    PASST = vcl::BindField<vcl::TLabel>(this, "PASST");
    USERT = vcl::BindField<vcl::TLabel>(this, "USERT");
    USER = vcl::BindField<vcl::TEdit>(this, "USER");
    FCapt = vcl::BindField<vcl::TLabel>(this, "FCapt");
    Image1 = vcl::BindField<vcl::TImage>(this, "Image1");
    Image2 = vcl::BindField<vcl::TImage>(this, "Image2");
    // For a screen reader the two pictures are called by what they show:
    // the asking application's icon and the padlock badge over it.
    Image1->SetAccessibleName("Application icon");
    Image2->SetAccessibleName("Padlock");
    // The Caps Lock warning and the show-password button of the desktops'
    // password prompts; PASS keeps its PasswordChar.
    vcl::AddPasswordAids(PASS);
}

TPasswordForm::~TPasswordForm() = default;

void TPasswordForm::PASSKeyPress(vcl::TObject*, char& Key) {
    // While OK is enabled the default-button mechanism has already turned
    // Enter into a click; a disabled OK button takes no Enter either.
    if (Key == 13 && BitBtn1->OnClick && BitBtn1->Enabled()) BitBtn1->OnClick(this);
}

void TPasswordForm::SelectPasswordForRetry() {
    if (ModalResult() != vcl::mrNone || !PASS->CanFocus()) return;
    PASS->SelectAll();
    PASS->SetFocus();
}

void TPasswordForm::PASSChange(vcl::TObject*) {
    vcl::String typed = PASS->Text();
    BitBtn1->SetEnabled(!typed.empty());
    vcl::WipeString(typed);
}

// ---- TZELPasswordDlg ----

const vcl::TClassInfo& TZELPasswordDlg::ClassInfo() {
    // The form defaults follow this component's own initial values, so that
    // a form file stores exactly the settings that differ from a new dialog.
    // Password is never written: Scramble holds it, and reading it back sets both.
    static const auto info = vcl::describe<TZELPasswordDlg, TZELAdvDialogComponent>("TZELPasswordDlg")
        .redefault("FormWidth", 350)
        .redefault("FormHeight", 150)
        .redefault("Position", vcl::poScreenCenter)
        .prop("Fonts", &TZELPasswordDlg::Fonts, &TZELPasswordDlg::SetFonts)
        .prop("Passwordchar", &TZELPasswordDlg::FPasswordchar)
        .prop("GlyphCancel", &TZELPasswordDlg::GlyphCancel, &TZELPasswordDlg::SetGlyphCancel)
        .prop("GlyphOk", &TZELPasswordDlg::GlyphOk, &TZELPasswordDlg::SetGlyphOk)
        .event("OnRightPassword", &TZELPasswordDlg::FOnRightPassword)
        .event("OnWrongPassword", &TZELPasswordDlg::FOnWrongPassword)
        .event("OnOk", &TZELPasswordDlg::FOnOk)
        .event("OnCancel", &TZELPasswordDlg::FOnCancel)
        .event("AfterRetries", &TZELPasswordDlg::FAfterRetries)
        .prop("EditCaption", &TZELPasswordDlg::FEditCaption)
        .prop("Scramble", &TZELPasswordDlg::Scramble, &TZELPasswordDlg::Setscramble)
        .prop("Password", &TZELPasswordDlg::Password, &TZELPasswordDlg::Setpassw).stored(false)
        .prop("NoOfRetries", &TZELPasswordDlg::FNoOfRetries)
        .build();
    return info;
}

TZELPasswordDlg::TZELPasswordDlg(vcl::TComponent* AOwner)
    : TZELAdvDialogComponent(AOwner),
      FFonts(std::make_unique<vcl::TFont>()),
      FPasswordchar(ZELTPasswordDlg::DefaultPasswordChar),
      FGlyphCancel(std::make_unique<vcl::TBitmap>()),
      FGlyphOk(std::make_unique<vcl::TBitmap>()),
      FEditCaption("Please enter your Password"),
      FNoOfRetries(3) {
    SetFormCaption("Please enter your Password");
    SetFormWidth(350);
    SetFormHeight(150);
    SetPosition(vcl::poScreenCenter);
}

TZELPasswordDlg::~TZELPasswordDlg() {
    FGlyphOk.reset();
    FGlyphCancel.reset();
    FFonts.reset();
}

void TZELPasswordDlg::Setpassw(const vcl::String& Value) {
    if (ComponentState().Contains(vcl::csReading) && FScrambleRead) return;
    FPassword = vcl::UpperCase(Value);
    FScramble = ZELTPasswordDlg::ScrambleText(FPassword);
}

void TZELPasswordDlg::Setscramble(const vcl::String& Value) {
    FScrambleRead = ComponentState().Contains(vcl::csReading);
    FScramble = Value;
    FPassword = ZELTPasswordDlg::DescrambleText(Value);
}

void TZELPasswordDlg::Loaded() {
    FScrambleRead = false;
    TZELAdvDialogComponent::Loaded();
}

bool TZELPasswordDlg::Execute() {
    TZELDialogComponent::Execute();
    // A dialog opened from another one's handlers takes the unit's form
    // reference for the time of its own form and gives it back after.
    struct Restore {
        TPasswordForm* previous;
        ~Restore() { PassForm = previous; }
    };
    std::unique_ptr<TPasswordForm> form(new TPasswordForm(vcl::Application));
    Restore restore{PassForm};
    PassForm = form.get();

    SetFormProperties(PassForm);
    PassForm->SetFont(FFonts.get());
    PassForm->Image1->Picture()->SetIcon(vcl::Application->Icon());
    PassForm->BitBtn2->OnClick = vcl::TNotifyEvent([this](vcl::TObject* s) { DoBitBtn2Click(s); }, "DoBitBtn2Click");
    PassForm->BitBtn1->OnClick = vcl::TNotifyEvent([this](vcl::TObject* s) { DoBitBtn1Click(s); }, "DoBitBtn1Click");
    PassForm->OnShow = vcl::TNotifyEvent([this](vcl::TObject* s) { DoFormShow(s); }, "DoFormShow");
    PassForm->PASS->SetPasswordChar(FPasswordchar);
    PassForm->FCapt->SetCaption(FEditCaption);
    PassForm->USERT->Hide();
    PassForm->USER->Hide();
    PassForm->BitBtn1->SetGlyph(FGlyphOk.get());
    PassForm->BitBtn2->SetGlyph(FGlyphCancel.get());
    PassForm->ShowModal();
    return true;
}

void TZELPasswordDlg::DoFormShow(vcl::TObject*) {
    TPasswordForm* f = PassForm;
    if (!f) return;
    f->SetAttempt(1);
    f->PASS->SetText(vcl::String());
    f->BitBtn1->SetEnabled(false);
}

void TZELPasswordDlg::DoBitBtn1Click(vcl::TObject*) {
    TPasswordForm* f = PassForm;
    if (!f) return;
    if (FOnOk) FOnOk(this);
    // Exact, case-sensitive: nothing converts the typed text. The copy
    // taken for the check is wiped at once.
    vcl::String typed = f->PASS->Text();
    const bool right = typed == FPassword;
    vcl::WipeString(typed);
    if (right) {
        f->Hide();
        // The form is hidden by now: it must close even when the handler
        // raises, or the modal loop would go on with no window to end it.
        try {
            if (FOnRightPassword) FOnRightPassword(this);
        } catch (...) {
            f->Close();
            throw;
        }
        f->Close();
        return;
    }
    // Also when a handler raises.
    struct Retry {
        TPasswordForm* f;
        ~Retry() { f->SelectPasswordForRetry(); }
    } retry{f};
    if (FOnWrongPassword) FOnWrongPassword(this);
    if (f->Attempt() >= FNoOfRetries) {
        f->Close();
        if (FAfterRetries) FAfterRetries(this);
    }
    f->SetAttempt(static_cast<std::uint8_t>(f->Attempt() + 1));
}

void TZELPasswordDlg::DoBitBtn2Click(vcl::TObject*) {
    TPasswordForm* f = PassForm;
    if (!f) return;
    if (FOnCancel) FOnCancel(this);
    f->Close();
}
