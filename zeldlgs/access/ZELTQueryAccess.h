#pragma once
// Unit ZELTQueryAccess: the access code query. Asks once for an access code
// in the standard input box and reports whether the answer matches.
#include "ZELDialogs.h"

class TZELQueryAccess : public TZELDialogComponent {
    VCL_CLASS(TZELQueryAccess)
public:
    explicit TZELQueryAccess(vcl::TComponent* AOwner);

    // Plays Sound, asks the question and returns true for an answer equal to
    // AccessCode when the ASCII letters a to z are folded to capitals (nothing
    // trimmed). Cancel and the close box count as an empty answer. Exactly
    // one of OnRightCode and OnWrongCode fires, with the component as sender,
    // after the box has closed. The input box masks what is typed.
    bool Execute() override;

    const vcl::String& AccessCode() const { return FAccessCode; }
    void SetAccessCode(const vcl::String& v) { FAccessCode = v; }
    const vcl::TNotifyEvent& OnWrongCode() const { return FOnWrongCode; }
    void SetOnWrongCode(vcl::TNotifyEvent v) { FOnWrongCode = std::move(v); }
    const vcl::TNotifyEvent& OnRightCode() const { return FOnRightCode; }
    void SetOnRightCode(vcl::TNotifyEvent v) { FOnRightCode = std::move(v); }
    // The prompt above the edit and the caption of the box.
    const vcl::String& Query() const { return FQuery; }
    void SetQuery(const vcl::String& v) { FQuery = v; }
    const vcl::String& Caption() const { return FCaption; }
    void SetCaption(const vcl::String& v) { FCaption = v; }

private:
    vcl::String FAccessCode;
    vcl::TNotifyEvent FOnWrongCode;
    vcl::TNotifyEvent FOnRightCode;
    vcl::String FQuery;
    vcl::String FCaption;
};

namespace ZELTQueryAccess {

// The character the input box shows for each typed character of the code.
constexpr char AccessCodeMaskChar = '*';

}  // namespace ZELTQueryAccess
