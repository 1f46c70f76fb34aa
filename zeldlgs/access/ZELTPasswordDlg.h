#pragma once
// Unit ZELTPasswordDlg: the password dialog and its form. The dialog asks
// for a password in a small modal form, allows a set number of attempts and
// reports every outcome through its events.
#include <cstdint>
#include <memory>

#include "ZELDialogs.h"
#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

// The password form, filled from its embedded description. The database
// login dialog shows it with its user-name row; the password dialog hides
// that row.
class TPasswordForm : public vcl::TForm {
    VCL_CLASS(TPasswordForm)
public:
    explicit TPasswordForm(vcl::TComponent* AOwner);
    ~TPasswordForm() override;

    vcl::TEdit* PASS = nullptr;
    vcl::TBitBtn* BitBtn1 = nullptr;
    vcl::TBitBtn* BitBtn2 = nullptr;
    vcl::TLabel* PASST = nullptr;
    vcl::TLabel* USERT = nullptr;
    vcl::TEdit* USER = nullptr;
    vcl::TLabel* FCapt = nullptr;
    vcl::TImage* Image1 = nullptr;
    vcl::TImage* Image2 = nullptr;

    // OnKeyPress of PASS and USER: Enter runs the OK button's handler, with
    // the form as sender, while the OK button is enabled.
    void PASSKeyPress(vcl::TObject* Sender, char& Key);
    // OnChange of PASS and USER: OK is enabled exactly while PASS holds text.
    void PASSChange(vcl::TObject* Sender);

    // The number of the current attempt, from 1 after the form is shown.
    std::uint8_t Attempt() const { return FAttempt; }
    void SetAttempt(std::uint8_t v) { FAttempt = v; }

    // After a failed attempt the wrong text stays, selected, with the focus
    // back in PASS (also after a click on OK), so the next typing replaces
    // it; nothing happens once the form is closing.
    void SelectPasswordForRetry();

private:
    std::uint8_t FAttempt = 0;
};

// Asks for a password, held in upper case when set through Password, or in
// the package's scrambled form through Scramble.
class TZELPasswordDlg : public TZELAdvDialogComponent {
    VCL_CLASS(TZELPasswordDlg)
public:
    explicit TZELPasswordDlg(vcl::TComponent* AOwner);
    ~TZELPasswordDlg() override;

    // Shows the form modally and returns true once it has closed, whatever
    // the outcome; the outcome is reported through the events only.
    bool Execute() override;

    // The font of the whole form; assigning copies the font's settings.
    vcl::TFont* Fonts() const { return FFonts.get(); }
    void SetFonts(const vcl::TFont* Value) { FFonts->Assign(Value); }
    // Shown in the edit for each typed character; #0 shows the text itself.
    char Passwordchar() const { return FPasswordchar; }
    void SetPasswordchar(char v) { FPasswordchar = v; }
    vcl::TBitmap* GlyphCancel() const { return FGlyphCancel.get(); }
    void SetGlyphCancel(const vcl::TBitmap* Value) { FGlyphCancel->Assign(Value); }
    vcl::TBitmap* GlyphOk() const { return FGlyphOk.get(); }
    void SetGlyphOk(const vcl::TBitmap* Value) { FGlyphOk->Assign(Value); }

    // Every event passes the component as sender.
    const vcl::TNotifyEvent& OnRightPassword() const { return FOnRightPassword; }
    void SetOnRightPassword(vcl::TNotifyEvent v) { FOnRightPassword = std::move(v); }
    const vcl::TNotifyEvent& OnWrongPassword() const { return FOnWrongPassword; }
    void SetOnWrongPassword(vcl::TNotifyEvent v) { FOnWrongPassword = std::move(v); }
    const vcl::TNotifyEvent& OnOk() const { return FOnOk; }
    void SetOnOk(vcl::TNotifyEvent v) { FOnOk = std::move(v); }
    const vcl::TNotifyEvent& OnCancel() const { return FOnCancel; }
    void SetOnCancel(vcl::TNotifyEvent v) { FOnCancel = std::move(v); }
    const vcl::TNotifyEvent& AfterRetries() const { return FAfterRetries; }
    void SetAfterRetries(vcl::TNotifyEvent v) { FAfterRetries = std::move(v); }

    const vcl::String& EditCaption() const { return FEditCaption; }
    void SetEditCaption(const vcl::String& v) { FEditCaption = v; }
    // Each sets both: Scramble keeps the given text and descrambles it into
    // Password as it is; Password is upper-cased and scrambled into Scramble.
    const vcl::String& Scramble() const { return FScramble; }
    void Setscramble(const vcl::String& Value);
    const vcl::String& Password() const { return FPassword; }
    void Setpassw(const vcl::String& Value);
    // Wrong attempts after which the form closes (0 behaves like 1).
    std::uint8_t NoOfRetries() const { return FNoOfRetries; }
    void SetNoOfRetries(std::uint8_t v) { FNoOfRetries = v; }

    // Wired to the form by Execute.
    void DoBitBtn1Click(vcl::TObject* Sender);
    void DoBitBtn2Click(vcl::TObject* Sender);
    void DoFormShow(vcl::TObject* Sender);

    void Loaded() override;

private:
    std::unique_ptr<vcl::TFont> FFonts;
    char FPasswordchar;
    std::unique_ptr<vcl::TBitmap> FGlyphCancel;
    std::unique_ptr<vcl::TBitmap> FGlyphOk;
    vcl::TNotifyEvent FOnRightPassword;
    vcl::TNotifyEvent FOnWrongPassword;
    vcl::TNotifyEvent FOnOk;
    vcl::TNotifyEvent FOnCancel;
    vcl::TNotifyEvent FAfterRetries;
    vcl::String FEditCaption;
    vcl::String FScramble;
    vcl::String FPassword;
    std::uint8_t FNoOfRetries;
    // Set while a form file is read once it has given Scramble: a Password
    // after it would upper-case the password that Scramble set.
    bool FScrambleRead = false;
};

namespace ZELTPasswordDlg {

// The live password form while a password dialog's Execute runs, else
// nullptr. A dialog opened from the handlers of another one saves and
// restores it around its own form.
extern TPasswordForm* PassForm;

// The fixed shift of the scrambled form, the same for both directions:
// added to each byte's code to scramble, subtracted to descramble, modulo 256.
constexpr std::uint8_t ScrambleShift = 0xD3;
vcl::String ScrambleText(const vcl::String& Plain);
vcl::String DescrambleText(const vcl::String& Scrambled);

// The masking character a new password dialog shows.
constexpr char DefaultPasswordChar = '*';

}  // namespace ZELTPasswordDlg
