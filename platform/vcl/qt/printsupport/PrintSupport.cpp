// libvclprint: the printer object's questions to Qt Print Support, in a
// library of their own that the platform loads on first use (see
// vcl/qt/PrintersSupport_p.h).
#include <QPrinter>
#include <QPrinterInfo>

#include "vcl/qt/PrintersSupport_p.h"

namespace {

QStringList PrinterNames() { return QPrinterInfo::availablePrinterNames(); }

QString DefaultPrinterName() { return QPrinterInfo::defaultPrinterName(); }

bool PrinterExists(const QString& name) { return !QPrinterInfo::printerInfo(name).isNull(); }

// On an unknown printer this returns false and leaves layout and resolution as the caller had
// them.
bool PrinterPage(const QString& name, QPageLayout& layout, int& resolution) {
    QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (info.isNull()) return false;
    QPrinter q(info, QPrinter::HighResolution);
    // Keeps the layout to the printable area instead of the whole sheet.
    q.setFullPage(false);
    layout = q.pageLayout();
    resolution = q.resolution();
    return true;
}

QList<QPageSize> PrinterPapers(const QString& name) {
    QPrinterInfo info = QPrinterInfo::printerInfo(name);
    return info.isNull() ? QList<QPageSize>() : info.supportedPageSizes();
}

// Sets the paper on a printer object and reads the layout back, so the result reflects this
// printer as well as the paper size.
bool PaperLayout(const QString& name, const QPageSize& paper, QPageLayout& layout) {
    QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (info.isNull()) return false;
    QPrinter q(info, QPrinter::HighResolution);
    q.setPageSize(paper);
    layout = q.pageLayout();
    return true;
}

QString MakeAndModel(const QString& name) {
    QPrinterInfo info = QPrinterInfo::printerInfo(name);
    return info.isNull() ? QString() : info.makeAndModel();
}

// Filled by position, so the order here must follow the members of PrintSupportApi.
const vcl::qt::PrintSupportApi kApi{PrinterNames, DefaultPrinterName, PrinterExists, PrinterPage,
                                    PrinterPapers,  PaperLayout,        MakeAndModel};

}  // namespace

// The C linkage keeps the name unmangled and the visibility exports it, so it can be looked up by
// name once the library is loaded. The table is static and lives as long as the library stays
// loaded.
extern "C" __attribute__((visibility("default"))) const vcl::qt::PrintSupportApi* zel_print_support_api() {
    return &kApi;
}
