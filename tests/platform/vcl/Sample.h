/*
 * Holds sample data in several shapes: private fields behind accessors, plain public fields, a
 * nested object and a link to another component. A sample owns its details and the details own
 * their list of lines, while the buddy is a bare pointer to a component that lives elsewhere.
 */
#pragma once
// A component with a property of every kind, for the class-model and
// form-file tests.
#include "vcl/TypInfo.h"

enum TSampleColor : std::uint8_t { scRed, scGreen, scBlue };
// The pointer's type picks the overload, so the enumeration and its set each get their own
// description.
const vcl::TTypeInfo& TypeInfoOf(TSampleColor*);
using TSampleColors = vcl::Set<TSampleColor>;
const vcl::TTypeInfo& TypeInfoOf(TSampleColors*);

class TSampleDetails : public vcl::TPersistent {
    VCL_CLASS(TSampleDetails)
public:
    const vcl::String& Caption() const { return FCaption; }
    void SetCaption(const vcl::String& s) { FCaption = s; }
    int Size() const { return FSize; }
    void SetSize(int v) { FSize = v; }
    // The list has no setter; callers change the lines in place, and the details keep ownership.
    vcl::TStringList* Lines() const { return FLines.get(); }
    void Assign(const vcl::TPersistent* Source) override;

private:
    vcl::String FCaption;
    int FSize = 8;
    std::unique_ptr<vcl::TStringList> FLines = std::make_unique<vcl::TStringList>();
};

class TSample : public vcl::TComponent {
    VCL_CLASS(TSample)
public:
    explicit TSample(vcl::TComponent* AOwner) : TComponent(AOwner) {}
    ~TSample() override;

    int Count() const { return FCount; }
    void SetCount(int v) { FCount = v; }
    std::uint8_t Retries() const { return FRetries; }
    void SetRetries(std::uint8_t v) { FRetries = v; }
    TSampleDetails* Details() const { return FDetails.get(); }
    // The contents are copied into the existing object, so the caller keeps d and pointers from
    // Details stay good.
    void SetDetails(const TSampleDetails* d) { FDetails->Assign(d); }
    vcl::TComponent* Buddy() const { return FBuddy; }
    void SetBuddy(vcl::TComponent* c);

    char FMask = '*';
    bool FActive = false;
    TSampleColor FColor = scGreen;
    TSampleColors FColors{scRed};
    vcl::String FText = "hello";
    vcl::TNotifyEvent FOnPing;

protected:
    void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

private:
    int FCount = 0;
    std::uint8_t FRetries = 3;
    std::unique_ptr<TSampleDetails> FDetails = std::make_unique<TSampleDetails>();
    vcl::TComponent* FBuddy = nullptr;
};

// A root that offers handlers to its form file.
class TSampleRoot : public vcl::TComponent {
    VCL_CLASS(TSampleRoot)
public:
    explicit TSampleRoot(vcl::TComponent* AOwner);
    int pings = 0;
    int loadedCalls = 0;
    void Loaded() override;
};

void RegisterSampleClasses();
