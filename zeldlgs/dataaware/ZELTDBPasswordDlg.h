#pragma once
// Unit ZELTDBPasswordDlg: the database login dialog. It asks for a user name
// and a password in the password form, looks the user name up through the
// table's index on the user-name field and compares the password field of
// the record found; every failed check is shown in the application's error
// box over the still open form.
#include <cstdint>
#include <memory>

#include "ZELDialogs.h"
#include "ZELTPasswordDlg.h"
#include "vcl/DB.h"

// Holds the login dialog's data source; it handles the notifications of a
// data link as the base class does and reports nothing to the dialog.
class TZELDataSourceLink : public vcl::TDataLink {
public:
    TZELDataSourceLink() = default;
};

class TZELDBPasswordDlg : public TZELAdvDialogComponent {
    VCL_CLASS(TZELDBPasswordDlg)
public:
    explicit TZELDBPasswordDlg(vcl::TComponent* AOwner);
    ~TZELDBPasswordDlg() override;

    // Shows the login form modally and returns true once it has closed,
    // whatever the outcome; false, without a form, when no data source is set.
    bool Execute() override;
    // Checks the form's user name and password against the table: true when
    // the user was found and the password matched. Each failed check raises
    // an EDatabaseError (ErrorMessage, or the database layer's own message)
    // that is handed at once to the application's exception display.
    bool VerifyLogin();

    // Names of the table's user-name and password fields; the lookup index
    // is chosen by the user-name field.
    const vcl::String& DataUserName() const { return FDataUserName; }
    void SetUserName(const vcl::String& Value);
    const vcl::String& DataPassword() const { return FDataPassword; }
    void SetPassword(const vcl::String& Value);
    // The data source whose dataset is the user table. Never owned: freeing
    // it, on this form or another, empties the property.
    vcl::TDataSource* GetDataSource() const;
    void SetDataSource(vcl::TDataSource* Value);

    vcl::TFont* Fonts() const { return FFonts.get(); }
    void SetFonts(const vcl::TFont* Value) { FFonts->Assign(Value); }
    char Passwordchar() const { return FPasswordchar; }
    void SetPasswordchar(char v) { FPasswordchar = v; }
    vcl::TBitmap* GlyphCancel() const { return FGlyphCancel.get(); }
    void Setbm2(const vcl::TBitmap* Value) { FGlyphCancel->Assign(Value); }
    vcl::TBitmap* GlyphOk() const { return FGlyphOk.get(); }
    void setbm1(const vcl::TBitmap* Value) { FGlyphOk->Assign(Value); }
    const vcl::String& EditCaption() const { return FEditCaption; }
    void SetEditCaption(const vcl::String& v) { FEditCaption = v; }
    const vcl::String& ErrorMessage() const { return FErrorMessage; }
    void SetErrorMessage(const vcl::String& v) { FErrorMessage = v; }

    // Every event passes the component as sender.
    const vcl::TNotifyEvent& OnRightPassword() const { return FOnRightPassword; }
    void SetOnRightPassword(vcl::TNotifyEvent v) { FOnRightPassword = std::move(v); }
    const vcl::TNotifyEvent& OnWrongPassword() const { return FOnWrongPassword; }
    void SetOnWrongPassword(vcl::TNotifyEvent v) { FOnWrongPassword = std::move(v); }
    const vcl::TNotifyEvent& OnOk() const { return FOnOk; }
    void SetOnOk(vcl::TNotifyEvent v) { FOnOk = std::move(v); }
    const vcl::TNotifyEvent& OnCancel() const { return FOnCancel; }
    void SetOnCancel(vcl::TNotifyEvent v) { FOnCancel = std::move(v); }
    // Failed attempts after which the form closes (0 behaves like 1).
    std::uint8_t NoOfRetries() const { return FNoOfRetries; }
    void SetNoOfRetries(std::uint8_t v) { FNoOfRetries = v; }
    const vcl::TNotifyEvent& AfterRetries() const { return FAfterRetries; }
    void SetAfterRetries(vcl::TNotifyEvent v) { FAfterRetries = std::move(v); }

    // Wired to the form by Execute.
    void DoBitBtn1Click(vcl::TObject* Sender);
    void DoBitBtn2Click(vcl::TObject* Sender);
    void DoFormShow(vcl::TObject* Sender);

protected:
    void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

private:
    vcl::String FDataUserName;
    vcl::String FDataPassword;
    std::unique_ptr<vcl::TFont> FFonts;
    char FPasswordchar;
    std::unique_ptr<vcl::TBitmap> FGlyphCancel;
    std::unique_ptr<vcl::TBitmap> FGlyphOk;
    vcl::String FEditCaption;
    vcl::String FErrorMessage;
    vcl::TNotifyEvent FOnRightPassword;
    vcl::TNotifyEvent FOnWrongPassword;
    vcl::TNotifyEvent FOnOk;
    vcl::TNotifyEvent FOnCancel;
    std::uint8_t FNoOfRetries;
    vcl::TNotifyEvent FAfterRetries;
    std::unique_ptr<TZELDataSourceLink> FDataLink;
};

namespace ZELTDBPasswordDlg {

// The live login form while a login dialog's Execute runs, else nullptr.
extern TPasswordForm* LoginForm;

// A crypt(5) hash of Plain for the password field of a user table: yescrypt
// with a fresh random salt. Raises EConvertError for a password holding a
// NUL byte, which a hash cannot keep, and EInvalidOperation when the system
// cannot make the hash.
vcl::String HashPassword(const vcl::String& Plain);

// Whether a stored password text is a hash: a crypt(5) string of the
// modular form ($id$...) whose method the system's libxcrypt knows.
bool IsPasswordHash(const vcl::String& Stored);

// The password check of the login dialog. A stored hash is checked by
// hashing Typed with the stored setting; any other stored text must equal
// Typed byte for byte. Both comparisons take the same time wherever the
// texts differ.
bool PasswordMatches(const vcl::String& Stored, const vcl::String& Typed);

// What an unknown user name is checked against, so that the time a failed
// login takes does not tell whether the name exists: a yescrypt hash with
// the cost HashPassword uses, of a random text that was thrown away.
extern const char* const DummyHash;

}  // namespace ZELTDBPasswordDlg
