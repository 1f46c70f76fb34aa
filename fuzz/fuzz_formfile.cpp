// libFuzzer target for the form-file reader. Arbitrary bytes are read into a
// root component; a bad file must raise EFormFileError and leave the root as
// it was, and a good one must write text that reads back to the same text.
// Anything else (another exception, a crash, a leak) is a finding.

#include <cstdio>
#include <cstdlib>

#include "vcl/TypInfo.h"

using namespace vcl;

namespace {

// Feeds each input to a form reader through a small component model that lets a text reach
// numbers, sets, strings, sub-objects, references and events. The describe tables tie property
// names to members, and the reader fills a TFuzzRoot and the TFuzzItem components below it through
// them. An accepted input goes through write, read into a second root, and write again, and the
// two written texts are compared. A rejected one is checked against the text of an untouched root,
// which is made on the first call, along with the class registrations, and kept for later inputs.
enum TFuzzShape : std::uint8_t { fsCircle, fsSquare, fsTriangle, fsStar };
const TTypeInfo& TypeInfoOf(TFuzzShape*) {
    static const auto t = EnumTypeInfo("TFuzzShape", {"fsCircle", "fsSquare", "fsTriangle", "fsStar"});
    return t;
}
using TFuzzShapes = Set<TFuzzShape>;
const TTypeInfo& TypeInfoOf(TFuzzShapes*) {
    // The null pointer only selects the overload by its type; that overload leaves its parameter
    // unnamed and never reads it.
    static const auto t = SetTypeInfo("TFuzzShapes", TypeInfoOf(static_cast<TFuzzShape*>(nullptr)));
    return t;
}

// An owned sub-object: dotted properties, a nested string list and bytes.
class TFuzzStyle : public TPersistent {
    VCL_CLASS(TFuzzStyle)
public:
    String FFace = "Sans";
    int FSize = 10;
    TStringList* Lines() const { return FLines.get(); }
    TBytes FData;

private:
    std::unique_ptr<TStringList> FLines = std::make_unique<TStringList>();
};

const TClassInfo& TFuzzStyle::ClassInfo() {
    // The 10 given to def repeats FSize's initializer; change both together, so that a new object
    // still starts at its declared default.
    static const auto info = describe<TFuzzStyle, TPersistent>("TFuzzStyle")
        .prop("Face", &TFuzzStyle::FFace)
        .prop("Size", &TFuzzStyle::FSize).def(10)
        .prop("Lines", &TFuzzStyle::Lines)
        .data("Data", [](const TFuzzStyle* s) { return s->FData; },
              [](TFuzzStyle* s, const TBytes& b) { s->FData = b; })
        .build();
    return info;
}

// One property of every kind a form file can hold.
class TFuzzItem : public TComponent {
    VCL_CLASS(TFuzzItem)
public:
    explicit TFuzzItem(TComponent* AOwner) : TComponent(AOwner) {}
    // The three number members differ in range: 300, for instance, fits FCount but not the 8-bit
    // FLevel.
    int FCount = 0;
    std::uint8_t FLevel = 1;
    unsigned FMask32 = 0;
    char FKey = 'k';
    bool FVisible = true;
    TFuzzShape FShape = fsCircle;
    TFuzzShapes FShapes{fsSquare};
    String FCaption;
    ShortString<8, TFuzzItem> FCode;
    TFuzzStyle* Style() const { return FStyle.get(); }
    TComponent* Peer() const { return FPeer; }
    // Unregisters from the old peer before registering with the new one. With the order reversed,
    // setting the same peer twice would end on the removal. Null just clears the reference.
    void SetPeer(TComponent* c) {
        if (FPeer) FPeer->RemoveFreeNotification(this);
        FPeer = c;
        if (c) c->FreeNotification(this);
    }
    TNotifyEvent FOnClick;
    TEvent<bool(TObject*, int)> FOnCheck;

protected:
    // Drops the reference when the peer goes away, so that neither Peer nor a later SetPeer uses a
    // dangling pointer.
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove && AComponent == FPeer) FPeer = nullptr;
    }

private:
    std::unique_ptr<TFuzzStyle> FStyle = std::make_unique<TFuzzStyle>();
    TComponent* FPeer = nullptr;
};

// TFuzzItem as a template argument makes this string type distinct from other 8-character ones, so
// the overload serves FCode's type alone. The 8 here must match the template's.
const TTypeInfo& TypeInfoOf(ShortString<8, TFuzzItem>*) {
    static const auto t = StringTypeInfo("TFuzzCode", 8);
    return t;
}

const TClassInfo& TFuzzItem::ClassInfo() {
    static const auto info = describe<TFuzzItem, TComponent>("TFuzzItem")
        .prop("Count", &TFuzzItem::FCount).def(0)
        .prop("Level", &TFuzzItem::FLevel).def(1)
        .prop("Mask32", &TFuzzItem::FMask32).def(0)
        .prop("Key", &TFuzzItem::FKey)
        .prop("Visible", &TFuzzItem::FVisible).def(true)
        .prop("Shape", &TFuzzItem::FShape).def(fsCircle)
        .prop("Shapes", &TFuzzItem::FShapes).def(TFuzzShapes{fsSquare})
        .prop("Caption", &TFuzzItem::FCaption)
        .prop("Code", &TFuzzItem::FCode)
        .prop("Style", &TFuzzItem::Style)
        .prop("Peer", &TFuzzItem::Peer, &TFuzzItem::SetPeer)
        .event("OnClick", &TFuzzItem::FOnClick)
        .event("OnCheck", &TFuzzItem::FOnCheck)
        .build();
    return info;
}

// The root: offers handlers of two signatures and a property of its own.
class TFuzzRoot : public TComponent {
    VCL_CLASS(TFuzzRoot)
public:
    // Every root registers its own handlers, so the second root offers the same names as the
    // first. Their signatures are those of OnClick and OnCheck.
    explicit TFuzzRoot(TComponent* AOwner) : TComponent(AOwner) {
        RegisterHandler<void(TObject*)>("RootClick", [](TObject*) {});
        RegisterHandler<bool(TObject*, int)>("RootCheck", [](TObject*, int) { return true; });
    }
    String FTitle;
};

const TClassInfo& TFuzzRoot::ClassInfo() {
    static const auto info = describe<TFuzzRoot, TComponent>("TFuzzRoot")
        .prop("Title", &TFuzzRoot::FTitle)
        .build();
    return info;
}

// The abort makes libFuzzer report the input as a crash. Printing with %s stops at a NUL, so two
// texts that differ only after one look alike here.
[[noreturn]] void finding(const char* what, const String& a, const String& b = {}) {
    std::fprintf(stderr, "fuzz_formfile: %s\n--- first:\n%s\n--- second:\n%s\n", what, a.c_str(), b.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The classes are registered before the blank root is written, and the initializer runs once
    // per process.
    static const String pristine = [] {
        RegisterVclClasses();
        RegisterClass(TFuzzItem::ClassInfo());
        RegisterClass(TFuzzRoot::ClassInfo());
        TFuzzRoot fresh(nullptr);
        return WriteComponentToText(&fresh);
    }();

    std::string_view text(reinterpret_cast<const char*>(data), size);
    TFuzzRoot root(nullptr);
    try {
        ReadComponentFromText(&root, text, "fuzz.zfm");
    } catch (const EFormFileError&) {
        // A failed read leaves the root as it was.
        String after = WriteComponentToText(&root);
        // Besides the text, this checks directly that no child stayed owned by the root and that
        // the loading state was cleared.
        if (after != pristine || root.ComponentCount() != 0 || root.ComponentState().Contains(csLoading))
            finding("a failed read changed the root", pristine, after);
        return 0;
    }
    // The baseline is the writer's own output, not the input, which may spell the same content
    // differently.
    String first = WriteComponentToText(&root);
    TFuzzRoot again(nullptr);
    try {
        ReadComponentFromText(&again, first, "written.zfm");
    } catch (const EFormFileError& e) {
        // No return is needed after this call, since finding never comes back.
        finding(e.what(), first);
    }
    String second = WriteComponentToText(&again);
    if (second != first) finding("written text does not read back to the same text", first, second);
    return 0;
}
