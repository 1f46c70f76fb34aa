#pragma once
// The gallery's root component: the components it runs are read into it from
// a form file (the embedded gallery.zfm by default), every notify event of
// theirs is logged with its sender, and Run calls a component's Execute and
// logs the result.

#include <functional>
#include <optional>
#include <vector>

#include "vcl/Forms.h"

class TGalleryModule : public vcl::TDataModule {
    VCL_CLASS(TGalleryModule)
public:
    explicit TGalleryModule(vcl::TComponent* AOwner);
    ~TGalleryModule() override;

    // Every log line is kept, echoed to standard output when asked, and
    // handed to the sink (the window's log pane).
    using TLogSink = std::function<void(const vcl::String& line)>;
    void SetLogSink(TLogSink sink) { FSink = std::move(sink); }
    void SetEcho(bool on) { FEcho = on; }
    void Log(const vcl::String& line);
    const std::vector<vcl::String>& Lines() const { return FLines; }

    // Reads a form file into the module and hooks the events of every
    // component it holds. A bad file raises EFormFileError and leaves the
    // module empty.
    void Load(std::string_view text, const vcl::String& fileName);
    // Frees every component of the module.
    void Clear();
    // The module as a form file.
    vcl::String Text() const;
    // A new component of the class, named after it (ZELPasswordDlg1, ...)
    // and hooked; raises EComponentError for a class that cannot be made.
    vcl::TComponent* AddComponent(const vcl::TClassInfo& cls);
    // Hooks the events of c that are not hooked yet (after an editor has
    // bound a handler to one).
    void Hook(vcl::TComponent* c);
    // The names of the handlers form files and the inspector can bind.
    const std::vector<vcl::String>& HandlerNames() const { return FHandlerNames; }
    // The components that have an Execute, in the file's order.
    std::vector<vcl::TComponent*> Runnable() const;
    // Calls the component's Execute and logs its start and its result; an
    // exception from Execute is logged and the call answers nullopt.
    std::optional<bool> Run(vcl::TComponent* c);
    // How many notify events Load hooked.
    int HookedEvents() const { return FHooked; }

private:
    TLogSink FSink;
    bool FEcho = false;
    std::vector<vcl::String> FLines;
    std::vector<vcl::String> FHandlerNames;
    int FHooked = 0;
};

namespace gallery {

// Registers the package's classes, the module's class and the gallery's own
// resources (gallery.zfm); idempotent.
void RegisterGalleryClasses();

// "Name: TClass" for a component, "TClass" for other objects.
vcl::String DescribeSender(const vcl::TObject* sender);

bool CanExecute(const vcl::TComponent* c);
// Execute of a package dialog or of a common dialog; nullopt for other classes.
std::optional<bool> ExecuteComponent(vcl::TComponent* c);

// Wraps every notify event of c so that a call first reports the event
// (its sender, its name and the handler bound to it) and then runs the
// handler that was bound, if any. An event wrapped already is left as it
// is. Answers how many events it hooked.
using TEventReport = std::function<void(vcl::TObject* sender, vcl::TComponent* component, const vcl::String& event,
                                        const vcl::String& handler)>;
int HookEvents(vcl::TComponent* c, const TEventReport& report);

}  // namespace gallery
