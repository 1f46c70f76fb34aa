#pragma once
// The screenshot tour: the gallery runs each of its components in turn and
// drives the dialogs itself. When a dialog has settled it types the
// component's answer (if the catalogue names one), takes a picture of the
// window, presses Enter, and closes the window if Enter did not. At the end
// it takes a picture of the gallery window with its log and writes the log.

#include <QString>
#include <vector>

#include "GalleryWindow.h"

namespace gallery {

struct TourReport {
    std::vector<QString> Screenshots;  // file paths, in the order taken
    std::vector<vcl::String> Problems;
    QString LogFile;
};

// Runs the tour into dir (created when missing). True when every component
// showed a window that was photographed and its Execute reported a result.
bool RunTour(GalleryWindow& window, TGalleryModule& module, const QString& dir, TourReport& report);

}  // namespace gallery
