// libFuzzer target for form files of real windows: arbitrary bytes are read
// into a form with the platform's controls (panels, edits, labels, buttons,
// images, menus, the rich editor), seeded with the package's window
// descriptions. The handlers those descriptions name are offered by the
// root. A bad file must raise EFormFileError and leave the form as it was;
// numbers no window can have are clamped on the way to Qt. Anything else
// (another exception, a crash, a sanitizer report) is a finding.

#include <cstdio>
#include <cstdlib>

#include "vcl/Forms.h"
#include "vcl/TypInfo.h"

using namespace vcl;

namespace {

[[noreturn]] void finding(const char* what, const String& a, const String& b = {}) {
    std::fprintf(stderr, "fuzz_windows: %s\n--- before:\n%s\n--- after:\n%s\n", what, a.c_str(), b.c_str());
    std::abort();
}

// A form that offers every handler the package's descriptions name.
void OfferHandlers(TForm& form) {
    static const char* const notify[] = {"PASSChange", "Background1Click", "BitBtn1Click", "BitBtn2Click",
                                         "BitBtn3Click", "BitBtn4Click", "CheckBox1Click", "Exit1Click",
                                         "Font1Click", "New1Click", "Open1Click", "Print1Click", "Save1Click",
                                         "SpeedButton1Click", "WordWrap1Click", "FormCreate", "FormDestroy"};
    for (const char* name : notify) form.RegisterHandler<void(TObject*)>(name, [](TObject*) {});
    form.RegisterHandler<void(TObject*, char&)>("PASSKeyPress", [](TObject*, char&) {});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application->Initialize(*argc, *argv);
    RegisterVclClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const String pristine = [] {
        TForm fresh(nullptr);
        return WriteComponentToText(&fresh);
    }();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    TForm form(nullptr);
    OfferHandlers(form);
    try {
        ReadComponentFromText(&form, text, "fuzz.zfm");
    } catch (const EFormFileError&) {
        String after = WriteComponentToText(&form);
        if (after != pristine || form.ComponentCount() != 0 || form.ComponentState().Contains(csLoading))
            finding("a failed read changed the form", pristine, after);
        return 0;
    }
    // What was read writes out again.
    WriteComponentToText(&form);
    return 0;
}
