// zeldlgs: the package's dialog components for shell scripts. See zeldlgs(1)
// and Runner.h.
#include <QString>
#include <QtGlobal>
#include <cstdio>

#include "Runner.h"

namespace {
// The offscreen platform remarks on every window what it cannot do; a
// script's standard error is no place for that. Everything else stays.
void QuietPlatformNotes(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    if (msg.startsWith(QLatin1String("This plugin does not support"))) return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, ctx, msg)));
}
}  // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(QuietPlatformNotes);
    return zelcli::Main(argc, argv);
}
