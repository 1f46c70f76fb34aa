#include "ZELTQueryAccess.h"

#include "vcl/Dialogs.h"

const vcl::TClassInfo& TZELQueryAccess::ClassInfo() {
    static const auto info = vcl::describe<TZELQueryAccess, TZELDialogComponent>("TZELQueryAccess")
        .prop("AccessCode", &TZELQueryAccess::FAccessCode)
        .event("OnWrongCode", &TZELQueryAccess::FOnWrongCode)
        .event("OnRightCode", &TZELQueryAccess::FOnRightCode)
        .prop("Query", &TZELQueryAccess::FQuery)
        .prop("Caption", &TZELQueryAccess::FCaption)
        .build();
    return info;
}

TZELQueryAccess::TZELQueryAccess(vcl::TComponent* AOwner)
    : TZELDialogComponent(AOwner), FQuery("Please enter the Access Code :"), FCaption("Access Code required") {}

bool TZELQueryAccess::Execute() {
    TZELDialogComponent::Execute();
    vcl::String answer;
    // Whether OK was pressed does not matter: a cancelled box leaves the
    // answer empty, and the empty answer is judged like any other.
    vcl::InputQuery(FCaption, FQuery, answer, ZELTQueryAccess::AccessCodeMaskChar);
    // The typed code and its upper-cased copy are wiped once compared.
    vcl::String upper = vcl::UpperCase(answer);
    const bool right = upper == vcl::UpperCase(FAccessCode);
    vcl::WipeString(upper);
    vcl::WipeString(answer);
    if (right) {
        if (FOnRightCode) FOnRightCode(this);
        return true;
    }
    if (FOnWrongCode) FOnWrongCode(this);
    return false;
}
