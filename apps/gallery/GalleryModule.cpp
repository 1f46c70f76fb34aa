/*
 * Holds the components of one form file, logs their events and runs their dialogs. Load registers
 * the classes, reads the text into the module, connects the demo tables and then hooks each
 * component; from there an event goes through LoggedHandler to Log and on to the handler it had
 * before. Log is where all lines meet: it stores them, echoes them if asked and passes them to the
 * sink. The hooks hold a pointer to the module, so the components have to be freed while its log
 * still exists.
 */
#include "GalleryModule.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "Catalog.h"
#include "DemoDatabase.h"
#include "ZELDialogs.h"
#include "ZELTPSDialog.h"
#include "ZELTTextFileView.h"
#include "vcl/ComCtrls.h"
#include "vcl/DB.h"
#include "vcl/Dialogs.h"
#include "vcl/TypInfo.h"
#include "zeldlgs.h"

// Generated from gallery.zfm at build time (cmake/embed.cmake).
void GalleryRegisterResources();

const vcl::TClassInfo& TGalleryModule::ClassInfo() {
    static const auto info = vcl::describe<TGalleryModule, vcl::TDataModule>("TGalleryModule").build();
    return info;
}

TGalleryModule::TGalleryModule(vcl::TComponent* AOwner) : TDataModule(AOwner) {
    // Handlers that gallery.zfm binds to events by name: they show that a
    // form file's handler names reach the application's code.
    struct Named {
        const char* name;
        const char* text;
    };
    static const Named handlers[] = {
        {"PasswordAccepted", "the password was right: access granted"},
        {"PasswordLockedOut", "no attempts left: access refused"},
        {"AccessGranted", "the access code matched"},
        {"AccessDenied", "the access code did not match"},
    };
    // The names are registered in the constructor, so they are known before Load can read a form
    // file that uses them. FHandlerNames repeats them for the inspector's choice.
    for (const Named& h : handlers) {
        // h is copied into the lambda, which outlives the loop; its two pointers lead to string
        // literals.
        RegisterHandler<void(vcl::TObject*)>(h.name, [this, h](vcl::TObject*) {
            Log(vcl::String("  handler ") + h.name + ": " + h.text);
        });
        FHandlerNames.push_back(h.name);
    }
    // The text viewer's OnExecute: its window exists and is empty; a sample
    // text goes into the editor.
    RegisterHandler<void(vcl::TObject*)>("ShowSampleText", [this](vcl::TObject*) {
        // Without a viewer window there is no editor to fill.
        if (!ZELTTextFileView::fvwf) return;
        ZELTTextFileView::fvwf->RichEdit1->Lines()->SetText(
            "zeldlgs text viewer\n\n"
            "This window is the text viewer's editor. Use File to start a new text, open a file,\n"
            "save it or print it (the PDF printer is always there), and Options to switch word\n"
            "wrap or choose the font and the background colour.\n\n"
            "Files come back byte for byte: UTF-8 (stray bytes shown as \\xNN), UTF-16 or UTF-32\n"
            "by their mark, or Windows-1252; each line keeps its own LF, CR LF or CR.\n"
            "Ctrl+F finds, Ctrl+G goes to a line; the status line shows the encoding.\n");
        Log("  handler ShowSampleText: a sample text is in the editor");
    });
    FHandlerNames.push_back("ShowSampleText");
    // The page setup dialog's sample page: the application draws its own
    // text inside a frame at the margins.
    RegisterHandler<bool(vcl::TObject*, short, TZELPaperType, TZELPaperOrientation, TZELPrinterType, PZELDlgData)>(
        "PageSetupInitPaint",
        [](vcl::TObject*, short, TZELPaperType, TZELPaperOrientation, TZELPrinterType, PZELDlgData) { return false; });
    RegisterHandler<bool(vcl::TObject*, TZELPaintWhat, vcl::TCanvas*, vcl::TRect)>(
        "PageSetupPaintPage", [](vcl::TObject*, TZELPaintWhat what, vcl::TCanvas* canvas, vcl::TRect r) {
            // True is answered for the two parts painted here, the margins and the text, and false
            // for the others.
            if (what == pwMargins) {
                canvas->Pen()->SetColor(vcl::clNavy);
                // A clear brush draws the frame alone and leaves what is inside it.
                canvas->Brush()->SetStyle(vcl::bsClear);
                canvas->Rectangle(r.Left, r.Top, r.Right, r.Bottom);
                return true;
            }
            if (what != pwGreekText) return false;
            canvas->Font()->SetSize(5);
            canvas->Font()->SetColor(vcl::clGray);
            // At least 1, so that y moves on even if the font reports no height.
            const int step = std::max(1, canvas->TextHeight("Ag"));
            static const char* const lines[] = {"zeldlgs gallery", "A sample page,", "painted by the", "application."};
            int y = r.Top + 2;
            for (const char* line : lines) {
                // Stops before a line that would cross the bottom: with Top 0, Bottom 30 and step
                // 10, lines go at 2 and 12, and the one at 22 would end at 32.
                if (y + step > r.Bottom) break;
                canvas->TextRect(vcl::Rect(r.Left + 2, y, r.Right - 2, y + step), r.Left + 2, y, line);
                y += step;
            }
            return true;
        });
    FHandlerNames.push_back("PageSetupInitPaint");
    FHandlerNames.push_back("PageSetupPaintPage");
    RegisterHandler<void(vcl::TObject*)>("ModuleCreated", [this](vcl::TObject*) {
        Log(vcl::String("form file read: ") + vcl::IntToStr(ComponentCount()) + " components in " + Name());
    });
    FHandlerNames.push_back("ModuleCreated");
}

TGalleryModule::~TGalleryModule() {
    // OnDestroy runs here, while the log it may write to still exists.
    Destroying();
    if (OnDestroy) vcl::CallGuarded(this, [this] { OnDestroy(this); });
    // Emptied so that nothing later in the destruction can call the handler a second time.
    OnDestroy = nullptr;
    // The components go while the log their hooked events write to exists.
    DestroyComponents();
    FSink = nullptr;
}

void TGalleryModule::Log(const vcl::String& line) {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    // tm has whole seconds only, so the milliseconds come from the time since the epoch:
    // 1700000000123 % 1000 is 123, printed as ".123".
    int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d  ", tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    FLines.push_back(stamp + line);
    if (FEcho) {
        // Written by length, so a zero byte in a line does not cut it short; the flush makes the
        // line appear at once even when the output is a pipe.
        std::fwrite(FLines.back().data(), 1, FLines.back().size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    // The sink gets a reference into FLines. A sink that calls Log can make the vector move its
    // strings, so it must be done with the line by then.
    if (FSink) FSink(FLines.back());
}

void TGalleryModule::Load(std::string_view text, const vcl::String& fileName) {
    // Comes first because the reader needs the classes to be registered to create them by name.
    gallery::RegisterGalleryClasses();
    try {
        vcl::ReadComponentFromText(this, text, fileName);
    } catch (...) {
        // The reader frees what it created; nothing half-read stays hooked.
        DestroyComponents();
        throw;
    }
    // Tables that name no database use the demo database, made on first use.
    try {
        // Done before the hooks are set, so events that a table raises while it opens are not
        // logged.
        if (int n = gallery::AttachDemoDatabase(this))
            Log("demo database: " + gallery::DemoDatabasePath() + " (" + vcl::IntToStr(n) + " tables); " +
                gallery::DemoLoginHint());
    } catch (const vcl::Exception& e) {
        // A missing database is no reason to refuse the form: the components stay loaded and the
        // log tells why the tables are closed.
        Log("demo database not available: " + e.Message());
    }
    // Starts again for each file; AddComponent and later calls of Hook add to it.
    FHooked = 0;
    for (int i = 0; i < ComponentCount(); ++i) Hook(Components(i));
}

void TGalleryModule::Clear() { DestroyComponents(); }

vcl::String TGalleryModule::Text() const { return vcl::WriteComponentToText(this); }

vcl::TComponent* TGalleryModule::AddComponent(const vcl::TClassInfo& cls) {
    if (!cls.Create) throw vcl::EComponentError(cls.Name + " cannot be made as a component of the module");
    // Drops the leading T and takes the lowest free number: with ZELTipTricks1 and ZELTipTricks3
    // present, a new TZELTipTricks becomes ZELTipTricks2.
    vcl::String base = cls.Name.size() > 1 && (cls.Name[0] == 'T' || cls.Name[0] == 't') ? cls.Name.substr(1) : cls.Name;
    vcl::String name;
    for (int n = 1;; ++n) {
        name = base + vcl::IntToStr(n);
        if (!FindComponent(name)) break;
    }
    // Frees the component if naming or hooking raises; once both are done, release leaves it to
    // the module that was passed as its owner.
    std::unique_ptr<vcl::TComponent> c(cls.Create(this));
    c->SetName(name);
    Hook(c.get());
    return c.release();
}

void TGalleryModule::Hook(vcl::TComponent* c) {
    FHooked += gallery::HookEvents(c, [this](vcl::TObject* sender, vcl::TComponent* component, const vcl::String& event,
                                              const vcl::String& handler) {
        // Puts together lines such as "event AfterBrowse from Browser1: TZELFolderBrowser (path
        // ...) -> SomeHandler"; the bracket and the arrow are left out when there is nothing to
        // put there.
        vcl::String line = "event " + event + " from " + gallery::DescribeSender(sender);
        if (vcl::String d = gallery::EventDetails(sender, component, event); !d.empty()) line += " (" + d + ")";
        if (!handler.empty()) line += " -> " + handler;
        Log(line);
    });
}

std::vector<vcl::TComponent*> TGalleryModule::Runnable() const {
    std::vector<vcl::TComponent*> out;
    for (int i = 0; i < ComponentCount(); ++i)
        if (gallery::CanExecute(Components(i))) out.push_back(Components(i));
    return out;
}

// True and false are the dialog's own answer. Both a class without Execute and an exception give
// nullopt, and the log line tells which it was. The component is used again after Execute, so a
// handler must not free it.
std::optional<bool> TGalleryModule::Run(vcl::TComponent* c) {
    Log("run " + gallery::DescribeSender(c));
    try {
        std::optional<bool> r = gallery::ExecuteComponent(c);
        if (!r) {
            Log(c->Name() + " has no Execute");
            return r;
        }
        Log(c->Name() + ".Execute returned " + (*r ? "True" : "False"));
        // Margins and paper are logged only after the dialog answered True.
        if (auto* ps = dynamic_cast<TZELPageSetupDialog*>(c); ps && *r) {
            const vcl::TRect m = ps->Margins();
            const vcl::TPoint p = ps->PaperDimensions();
            const char* unit = ps->Measurements() == pmMillimeters ? "1/100 mm" : "1/1000 in";
            Log(vcl::Format("  margins %d, %d, %d, %d; paper %d x %d (%s)",
                            {m.Left, m.Top, m.Right, m.Bottom, p.X, p.Y, vcl::String(unit)}));
        }
        return r;
    } catch (const vcl::Exception& e) {
        // Caught ahead of std::exception because it can name its class.
        Log(c->Name() + ".Execute raised " + e.ClassName() + ": " + e.Message());
    } catch (const std::exception& e) {
        Log(c->Name() + ".Execute raised: " + e.what());
    }
    return std::nullopt;
}

namespace gallery {

void RegisterGalleryClasses() {
    static bool done = false;
    if (done) return;
    // Set before the calls, so a nested call returns at once.
    done = true;
    ZELRegisterClasses();
    vcl::RegisterDBClasses();
    vcl::RegisterClass(TGalleryModule::ClassInfo());
    GalleryRegisterResources();
}

vcl::String DescribeSender(const vcl::TObject* sender) {
    if (!sender) return "(no sender)";
    if (auto* c = dynamic_cast<const vcl::TComponent*>(sender); c && !c->Name().empty())
        return c->Name() + ": " + c->ClassName();
    return sender->ClassName();
}

// Tests the same two base classes as ExecuteComponent. A new kind of dialog has to go into both,
// or Runnable would list a component that Run cannot start.
bool CanExecute(const vcl::TComponent* c) {
    return dynamic_cast<const TZELDialogComponent*>(c) || dynamic_cast<const vcl::TCommonDialog*>(c);
}

std::optional<bool> ExecuteComponent(vcl::TComponent* c) {
    if (auto* d = dynamic_cast<TZELDialogComponent*>(c)) return d->Execute();
    if (auto* d = dynamic_cast<vcl::TCommonDialog*>(c)) return d->Execute();
    return std::nullopt;
}

namespace {
// The wrapper HookEvents puts around a handler; a named type, so that an
// event wrapped already can be told from one that is not.
struct LoggedHandler {
    TEventReport report;
    vcl::TNotifyEvent inner;
    vcl::TComponent* component;
    vcl::String name;
    void operator()(vcl::TObject* sender) const {
        // Reporting first puts the event's line above whatever the handler logs itself.
        report(sender, component, name, inner.HandlerName());
        if (inner) inner(sender);
    }
};
}  // namespace

int HookEvents(vcl::TComponent* c, const TEventReport& report) {
    const TCatalogEntry* entry = FindEntry(c->ClassName());
    auto onlyWhenAssigned = [entry](const vcl::String& name) {
        if (!entry) return false;
        for (const char* n : entry->LogOnlyWhenAssigned)
            if (vcl::SameText(n, name)) return true;
        return false;
    };
    int hooked = 0;
    for (const vcl::TPropInfo& p : c->ClassType().Props) {
        if (p.Kind() != vcl::tkMethod || !p.GetMethod || !p.SetMethod) continue;
        std::any current = p.GetMethod(c);
        // The pointer form of any_cast gives null for another type instead of throwing. ev points
        // into current, which therefore has to live until the end of the round.
        const auto* ev = std::any_cast<vcl::TNotifyEvent>(&current);
        if (!ev) continue;  // another signature: its own handler runs unlogged
        // Finds the wrapper by its type, so hooking a component again does not log its events
        // twice.
        if (ev->Func().target<LoggedHandler>()) continue;
        // A wrapper would make an unassigned event look assigned, which for the events listed in
        // the catalog changes what the component does.
        if (!ev->Assigned() && onlyWhenAssigned(p.Name)) continue;
        vcl::TNotifyEvent logged(LoggedHandler{report, *ev, c, p.Name}, ev->HandlerName());
        // The handler's own name goes along with the wrapper, so the property still tells which
        // handler is bound.
        p.SetMethod(c, std::any(logged), ev->HandlerName());
        ++hooked;
    }
    return hooked;
}

}  // namespace gallery
