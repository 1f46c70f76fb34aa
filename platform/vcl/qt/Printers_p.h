#pragma once
// Qt access to the printer object, for the platform's own .cpp files (the
// page setup dialog takes and gives back paper, orientation and margins
// through it). Not installed; never included by a public header.
#include <QPageLayout>
#include <QString>

#include "vcl/Printers.h"

namespace vcl::qt {

// The current printer's page: paper size, orientation and margins (the
// margins bound the printable area, whose top left is the canvas's origin).
QPageLayout PageLayout(const TPrinter& p);
// Sets the current printer's page; raises EPrinter while printing. The
// orientation becomes the printer's Orientation.
void SetPageLayout(TPrinter& p, const QPageLayout& layout);

}  // namespace vcl::qt
