#pragma once
// Qt Print Support (and CUPS under it) behind a library of its own,
// libvclprint, which the printer object loads the first time it asks about
// the printers: a program that never prints never loads them. The library
// sits beside libvcl (in the build tree and once installed). Not installed
// as a header; never included by a public header.
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>

namespace vcl::qt {

// What the printer object asks of Qt Print Support.
struct PrintSupportApi {
    // The CUPS queues.
    QStringList (*PrinterNames)();
    // The system's default queue, or empty.
    QString (*DefaultPrinterName)();
    bool (*PrinterExists)(const QString& name);
    // The queue's page (paper, orientation, margins) and resolution; false
    // when there is no such queue.
    bool (*PrinterPage)(const QString& name, QPageLayout& layout, int& resolution);
    // The papers the queue takes (none for no such queue).
    QList<QPageSize> (*PrinterPapers)(const QString& name);
    // The queue's page on that paper (its minimum margins among it); false
    // when there is no such queue.
    bool (*PaperLayout)(const QString& name, const QPageSize& paper, QPageLayout& layout);
    // The queue's make and model, or empty.
    QString (*MakeAndModel)(const QString& name);
};

// The library's functions, loaded on the first call. When the library
// cannot be loaded, the answers are those of a machine without queues (the
// PDF printer still works) and a warning names the library once.
const PrintSupportApi& PrintSupport();

}  // namespace vcl::qt

// The library's one entry point.
extern "C" const vcl::qt::PrintSupportApi* zel_print_support_api();
