// The gallery: every component of the package, runnable, with an event log;
// the package's design-time host, with its palette, the module's surface and
// the object inspector.
//
//   gallery [FORMFILE.zfm]                   opens the gallery window
//   gallery --screenshots DIR [FORMFILE]     runs every dialog once, writes a
//                                            picture of each and the log to DIR
//
// Without FORMFILE the components come from the embedded gallery.zfm.
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstring>

#include "GalleryModule.h"
#include "GalleryWindow.h"
#include "Tour.h"
#include "vcl/Forms.h"

namespace {

// The offscreen platform remarks on every window what it cannot do; in a
// headless run that is noise. Everything else Qt says stays visible.
void QuietPlatformNotes(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    if (msg.startsWith("This plugin does not support")) return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, ctx, msg)));
}

int Usage(const char* prog, int rc) {
    std::fprintf(rc ? stderr : stdout,
                 "usage: %s [--screenshots DIR] [FORMFILE.zfm]\n"
                 "  Opens the gallery of the zeldlgs components, read from FORMFILE\n"
                 "  (default: the embedded gallery.zfm).\n"
                 "  --screenshots DIR  run every dialog once without a user, save a\n"
                 "                     picture of each dialog and of the gallery, and\n"
                 "                     the event log (events.log), into DIR; then exit.\n",
                 prog);
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    QString shotDir;
    const char* formFile = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) return Usage(argv[0], 0);
        if (!std::strcmp(argv[i], "--screenshots")) {
            if (i + 1 >= argc) return Usage(argv[0], 2);
            shotDir = QString::fromLocal8Bit(argv[++i]);
        } else if (argv[i][0] == '-') {
            // Left for Qt (-platform, -style, ...).
        } else if (!formFile) {
            formFile = argv[i];
        } else {
            return Usage(argv[0], 2);
        }
    }

    qInstallMessageHandler(QuietPlatformNotes);
    vcl::Application->Initialize(argc, argv);
    vcl::Application->SetTitle("zeldlgs gallery");
    gallery::RegisterGalleryClasses();

    TGalleryModule module(nullptr);
    module.SetEcho(true);
    // An exception that escapes a handler is logged; the dialog goes on.
    vcl::Application->OnException = [&module](vcl::TObject* sender, const vcl::Exception& e) {
        module.Log(vcl::String("exception from ") + gallery::DescribeSender(sender) + ": " + e.ClassName() + ": " +
                   e.Message());
    };
    try {
        if (formFile) module.Load(vcl::ReadWholeFile(formFile), formFile);
        else module.Load(vcl::FindResource("gallery.zfm"), "gallery.zfm");
    } catch (const vcl::Exception& e) {
        std::fprintf(stderr, "gallery: %s\n", e.Message().c_str());
        return 2;
    }

    gallery::GalleryWindow window(&module);
    if (formFile) window.setFileName(formFile);
    if (!shotDir.isEmpty()) {
        gallery::TourReport report;
        bool ok = gallery::RunTour(window, module, shotDir, report);
        for (const vcl::String& p : report.Problems) std::fprintf(stderr, "gallery: %s\n", p.c_str());
        std::printf("gallery: %zu screenshots and the event log written to %s\n", report.Screenshots.size(),
                    shotDir.toLocal8Bit().constData());
        for (const QString& s : report.Screenshots) std::printf("  %s\n", s.toLocal8Bit().constData());
        std::printf("  %s\n", report.LogFile.toLocal8Bit().constData());
        std::fflush(stdout);
        return ok ? 0 : 1;
    }
    window.OnClosed = [] { vcl::Application->Terminate(); };
    window.show();
    vcl::Application->Run();
    return 0;
}
