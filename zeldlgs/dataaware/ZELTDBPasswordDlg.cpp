#include "ZELTDBPasswordDlg.h"

#include <crypt.h>

#include <cstring>

#include "vcl/DBTables.h"

namespace ZELTDBPasswordDlg {

TPasswordForm* LoginForm = nullptr;

const char* const DummyHash = "$y$j9T$gHC1nBfv.UbCUiuBlQyU..$w5aLBDAL6eeC9YEXOkoQlFK1nxjl43AeXaPkeXbByS3";

namespace {

// Equal in length and in every byte; the time taken depends on the lengths
// only, never on where the texts first differ.
bool ConstantTimeEqual(const char* a, std::size_t na, const char* b, std::size_t nb) {
    const std::size_t n = na > nb ? na : nb;
    unsigned diff = na == nb ? 0u : 1u;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = i < na ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < nb ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned>(x ^ y);
    }
    // Keeps the compiler from ending the loop at the first difference.
    volatile unsigned result = diff;
    return result == 0;
}

// The work area of crypt_rn, wiped after use: it holds what was derived
// from the password.
struct CryptWork {
    crypt_data data{};
    ~CryptWork() { explicit_bzero(&data, sizeof data); }
};

bool HoldsNul(const vcl::String& s) { return s.find('\0') != vcl::String::npos; }

}  // namespace

vcl::String HashPassword(const vcl::String& Plain) {
    if (HoldsNul(Plain)) throw vcl::EConvertError("HashPassword: the password holds a NUL byte, which a hash cannot keep");
    if (Plain.size() >= CRYPT_MAX_PASSPHRASE_SIZE)
        throw vcl::EConvertError("HashPassword: the password is longer than " +
                                 std::to_string(CRYPT_MAX_PASSPHRASE_SIZE - 1) + " bytes");
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // No random bytes given: libxcrypt takes them from the system.
    if (!crypt_gensalt_rn("$y$", 0, nullptr, 0, setting, sizeof setting))
        throw vcl::EInvalidOperation(vcl::String("HashPassword: no salt for yescrypt: ") + std::strerror(errno));
    auto work = std::make_unique<CryptWork>();
    const char* hash = crypt_rn(Plain.c_str(), setting, &work->data, sizeof work->data);
    if (!hash) throw vcl::EInvalidOperation(vcl::String("HashPassword: yescrypt failed: ") + std::strerror(errno));
    return hash;
}

bool IsPasswordHash(const vcl::String& Stored) {
    // Only the modular form: the older forms without a leading '$' (DES,
    // BSDi) look like ordinary passwords of 13 or 20 letters and digits.
    return Stored.size() > 1 && Stored[0] == '$' && !HoldsNul(Stored) &&
           crypt_checksalt(Stored.c_str()) != CRYPT_SALT_INVALID;
}

bool PasswordMatches(const vcl::String& Stored, const vcl::String& Typed) {
    if (!IsPasswordHash(Stored)) return ConstantTimeEqual(Stored.data(), Stored.size(), Typed.data(), Typed.size());
    // A typed text that crypt cannot take whole (a NUL inside, or too long)
    // never matches; the hash still runs, so the time is the same.
    const bool usable = !HoldsNul(Typed) && Typed.size() < CRYPT_MAX_PASSPHRASE_SIZE;
    auto work = std::make_unique<CryptWork>();
    const char* hash = crypt_rn(usable ? Typed.c_str() : "", Stored.c_str(), &work->data, sizeof work->data);
    // A method the system has switched off gives no hash: no match, and
    // never a comparison with the stored text itself.
    if (!hash) return false;
    return ConstantTimeEqual(hash, std::strlen(hash), Stored.data(), Stored.size()) && usable;
}

}  // namespace ZELTDBPasswordDlg

using ZELTDBPasswordDlg::LoginForm;

const vcl::TClassInfo& TZELDBPasswordDlg::ClassInfo() {
    // As for the password dialog, the form defaults follow this component's
    // own initial values, so a form file holds exactly what differs.
    static const auto info = vcl::describe<TZELDBPasswordDlg, TZELAdvDialogComponent>("TZELDBPasswordDlg")
        .redefault("FormWidth", 350)
        .redefault("FormHeight", 150)
        .redefault("Position", vcl::poScreenCenter)
        .prop("DataUserName", &TZELDBPasswordDlg::DataUserName, &TZELDBPasswordDlg::SetUserName)
        .prop("DataPassword", &TZELDBPasswordDlg::DataPassword, &TZELDBPasswordDlg::SetPassword)
        .prop("DataSource", &TZELDBPasswordDlg::GetDataSource, &TZELDBPasswordDlg::SetDataSource)
        .prop("Fonts", &TZELDBPasswordDlg::Fonts, &TZELDBPasswordDlg::SetFonts)
        .prop("Passwordchar", &TZELDBPasswordDlg::FPasswordchar)
        .prop("GlyphCancel", &TZELDBPasswordDlg::GlyphCancel, &TZELDBPasswordDlg::Setbm2)
        .prop("GlyphOk", &TZELDBPasswordDlg::GlyphOk, &TZELDBPasswordDlg::setbm1)
        .prop("EditCaption", &TZELDBPasswordDlg::FEditCaption)
        .prop("ErrorMessage", &TZELDBPasswordDlg::FErrorMessage)
        .event("OnRightPassword", &TZELDBPasswordDlg::FOnRightPassword)
        .event("OnWrongPassword", &TZELDBPasswordDlg::FOnWrongPassword)
        .event("OnOk", &TZELDBPasswordDlg::FOnOk)
        .event("OnCancel", &TZELDBPasswordDlg::FOnCancel)
        .prop("NoOfRetries", &TZELDBPasswordDlg::FNoOfRetries).def(3)
        .event("AfterRetries", &TZELDBPasswordDlg::FAfterRetries)
        .build();
    return info;
}

TZELDBPasswordDlg::TZELDBPasswordDlg(vcl::TComponent* AOwner)
    : TZELAdvDialogComponent(AOwner),
      FFonts(std::make_unique<vcl::TFont>()),
      FPasswordchar(ZELTPasswordDlg::DefaultPasswordChar),
      FGlyphCancel(std::make_unique<vcl::TBitmap>()),
      FGlyphOk(std::make_unique<vcl::TBitmap>()),
      FEditCaption("Please enter your Login and Password"),
      FErrorMessage("Invalid Username or Password"),
      FNoOfRetries(3) {
    SetFormCaption("Database Login");
    SetFormWidth(350);
    SetFormHeight(150);
    SetPosition(vcl::poScreenCenter);
    FDataLink = std::make_unique<TZELDataSourceLink>();
}

TZELDBPasswordDlg::~TZELDBPasswordDlg() {
    FDataLink.reset();
    FGlyphOk.reset();
    FGlyphCancel.reset();
    FFonts.reset();
}

void TZELDBPasswordDlg::SetUserName(const vcl::String& Value) {
    if (Value != FDataUserName) FDataUserName = Value;
}

void TZELDBPasswordDlg::SetPassword(const vcl::String& Value) {
    if (Value != FDataPassword) FDataPassword = Value;
}

vcl::TDataSource* TZELDBPasswordDlg::GetDataSource() const { return FDataLink ? FDataLink->DataSource() : nullptr; }

void TZELDBPasswordDlg::SetDataSource(vcl::TDataSource* Value) {
    FDataLink->SetDataSource(Value);
    if (Value) Value->FreeNotification(this);
}

void TZELDBPasswordDlg::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
    TZELAdvDialogComponent::Notification(AComponent, Operation);
    if (Operation == vcl::opRemove && FDataLink && AComponent == GetDataSource()) SetDataSource(nullptr);
}

bool TZELDBPasswordDlg::Execute() {
    if (!GetDataSource()) return false;
    // The sound rule of the package's windows: Sound plays as the window is
    // about to be built, as in the password dialog.
    TZELDialogComponent::Execute();
    // A login dialog opened from another one's handlers takes the unit's
    // form reference for the time of its own form and gives it back after.
    struct Restore {
        TPasswordForm* previous;
        ~Restore() { LoginForm = previous; }
    };
    std::unique_ptr<TPasswordForm> form(new TPasswordForm(vcl::Application));
    Restore restore{LoginForm};
    LoginForm = form.get();

    SetFormProperties(LoginForm);
    LoginForm->SetFont(FFonts.get());
    LoginForm->Image1->Picture()->SetIcon(vcl::Application->Icon());
    LoginForm->BitBtn2->OnClick = vcl::TNotifyEvent([this](vcl::TObject* s) { DoBitBtn2Click(s); }, "DoBitBtn2Click");
    LoginForm->BitBtn1->OnClick = vcl::TNotifyEvent([this](vcl::TObject* s) { DoBitBtn1Click(s); }, "DoBitBtn1Click");
    LoginForm->OnShow = vcl::TNotifyEvent([this](vcl::TObject* s) { DoFormShow(s); }, "DoFormShow");
    LoginForm->PASS->SetPasswordChar(FPasswordchar);
    LoginForm->FCapt->SetCaption(FEditCaption);
    LoginForm->BitBtn1->SetGlyph(FGlyphOk.get());
    LoginForm->BitBtn2->SetGlyph(FGlyphCancel.get());
    LoginForm->ShowModal();
    return true;
}

void TZELDBPasswordDlg::DoFormShow(vcl::TObject*) {
    TPasswordForm* f = LoginForm;
    if (!f) return;
    f->SetAttempt(1);
    f->PASS->SetText(vcl::String());
    f->USER->SetText(vcl::String());
    // OnShow runs before the window is mapped: the form gives the focus to
    // its active control as soon as it is.
    if (f->USER->CanFocus()) f->USER->SetFocus();
    else f->SetActiveControl(f->USER);
    f->BitBtn1->SetEnabled(false);
}

void TZELDBPasswordDlg::DoBitBtn1Click(vcl::TObject*) {
    TPasswordForm* f = LoginForm;
    if (!f) return;
    if (FOnOk) FOnOk(this);
    if (VerifyLogin()) {
        f->Close();
    } else {
        if (f->Attempt() >= FNoOfRetries) {
            f->Close();
            if (FAfterRetries) FAfterRetries(this);
        }
        f->SelectPasswordForRetry();
    }
    f->SetAttempt(static_cast<std::uint8_t>(f->Attempt() + 1));
}

void TZELDBPasswordDlg::DoBitBtn2Click(vcl::TObject*) {
    TPasswordForm* f = LoginForm;
    if (!f) return;
    if (FOnCancel) FOnCancel(this);
    f->Close();
}

bool TZELDBPasswordDlg::VerifyLogin() {
    bool result = false;
    vcl::TDataSource* source = GetDataSource();
    if (!source || !source->DataSet() || !LoginForm) return result;
    TPasswordForm* f = LoginForm;
    try {
        auto* table = dynamic_cast<vcl::TTable*>(source->DataSet());
        if (!table) {
            vcl::TDataSet* ds = source->DataSet();
            throw vcl::EDatabaseError("The login needs a table to look the user name up in: " +
                                      (ds->Name().empty() ? vcl::String("the dataset") : ds->Name()) + " is a " +
                                      ds->ClassName());
        }
        table->SetIndexFieldNames(FDataUserName);
        if (!table->Active()) table->Open();
        // The copies of the secrets taken for the check are wiped however
        // it ends.
        struct Secrets {
            vcl::String typed, stored;
            ~Secrets() {
                vcl::WipeString(typed);
                vcl::WipeString(stored);
            }
        } secret{f->PASS->Text(), {}};
        if (!table->FindKey({f->USER->Text()})) {
            // As long as checking a stored hash would take.
            ZELTDBPasswordDlg::PasswordMatches(ZELTDBPasswordDlg::DummyHash, secret.typed);
            throw vcl::EDatabaseError(FErrorMessage);
        }
        secret.stored = table->FieldByName(FDataPassword)->AsString();
        if (ZELTDBPasswordDlg::PasswordMatches(secret.stored, secret.typed)) {
            result = true;
            if (FOnRightPassword) FOnRightPassword(this);
        } else {
            if (FOnWrongPassword) FOnWrongPassword(this);
            throw vcl::EDatabaseError(FErrorMessage);
        }
    } catch (...) {
        vcl::Application->HandleException(this);
    }
    return result;
}
