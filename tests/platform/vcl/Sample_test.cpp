// The sample classes of the class-model tests (built into the test binary).
#include "Sample.h"

// The pointer is never read; its type alone picks the overload. The table is built on the first
// call and kept, so later calls return the same object.
const vcl::TTypeInfo& TypeInfoOf(TSampleColor*) {
    static const auto t = vcl::EnumTypeInfo("TSampleColor", {"scRed", "scGreen", "scBlue"});
    return t;
}
const vcl::TTypeInfo& TypeInfoOf(TSampleColors*) {
    // The null pointer is cast only to pick the enum's overload above, which gives the set its
    // element type.
    static const auto t = vcl::SetTypeInfo("TSampleColors", TypeInfoOf(static_cast<TSampleColor*>(nullptr)));
    return t;
}

const vcl::TClassInfo& TSampleDetails::ClassInfo() {
    static const auto info = vcl::describe<TSampleDetails, vcl::TPersistent>("TSampleDetails")
        .prop("Caption", &TSampleDetails::Caption, &TSampleDetails::SetCaption)
        .prop("Size", &TSampleDetails::Size, &TSampleDetails::SetSize).def(8)
        .prop("Lines", &TSampleDetails::Lines)
        .build();
    return info;
}

void TSampleDetails::Assign(const vcl::TPersistent* Source) {
    // The cast gives null both for a null source and for an object of another type, so both cases
    // go on to the base class.
    if (auto* d = dynamic_cast<const TSampleDetails*>(Source)) {
        FCaption = d->FCaption;
        FSize = d->FSize;
        // The lines are copied into the list this object already has, so the two objects go on
        // with separate lists.
        FLines->Assign(d->FLines.get());
        return;
    }
    TPersistent::Assign(Source);
}

const vcl::TClassInfo& TSample::ClassInfo() {
    static const auto info = vcl::describe<TSample, vcl::TComponent>("TSample")
        .prop("Count", &TSample::Count, &TSample::SetCount).def(0)
        .prop("Retries", &TSample::Retries, &TSample::SetRetries)
        .prop("Mask", &TSample::FMask)
        .prop("Active", &TSample::FActive).def(false)
        .prop("Color", &TSample::FColor).def(scGreen)
        .prop("Colors", &TSample::FColors).def(TSampleColors{scRed})
        .prop("Text", &TSample::FText)
        .prop("Details", &TSample::Details, &TSample::SetDetails)
        .prop("Buddy", &TSample::Buddy, &TSample::SetBuddy)
        .event("OnPing", &TSample::FOnPing)
        .build();
    return info;
}

TSample::~TSample() = default;

void TSample::SetBuddy(vcl::TComponent* c) {
    // The old buddy is released before the pointer is overwritten, while it can still be reached.
    // Setting the same buddy again withdraws the request and makes it anew; null only clears.
    if (FBuddy) FBuddy->RemoveFreeNotification(this);
    FBuddy = c;
    if (c) c->FreeNotification(this);
}

void TSample::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // Without this, the pointer would outlive the component, and the next SetBuddy would call into
    // a freed object.
    if (Operation == vcl::opRemove && AComponent == FBuddy) FBuddy = nullptr;
}

const vcl::TClassInfo& TSampleRoot::ClassInfo() {
    static const auto info = vcl::describe<TSampleRoot, vcl::TComponent>("TSampleRoot").build();
    return info;
}

TSampleRoot::TSampleRoot(vcl::TComponent* AOwner) : TComponent(AOwner) {
    RegisterHandler<void(vcl::TObject*)>("RootPing", [this](vcl::TObject*) { ++pings; });
}

void TSampleRoot::Loaded() {
    TComponent::Loaded();
    ++loadedCalls;
}

void RegisterSampleClasses() {
    vcl::RegisterClass(TSample::ClassInfo());
    vcl::RegisterClass(TSampleRoot::ClassInfo());
}
