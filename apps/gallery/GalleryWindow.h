#pragma once
// The gallery's window, the package's design-time host: the palette with
// the registered pages, the module's surface (each component as its palette
// image and name), the object inspector, Run for the selected dialog, and
// the event log. File opens and saves the module as a form file.

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "GalleryModule.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace gallery {

class PropertyGrid;

class GalleryWindow : public QWidget {
public:
    // The window's log pane shows the module's log, from its first line on.
    explicit GalleryWindow(TGalleryModule* module, QWidget* parent = nullptr);
    ~GalleryWindow() override;

    // What Run does: Execute, logged, then the inspector shows the values
    // again (handlers may have changed them).
    std::optional<bool> run(vcl::TComponent* c);
    // Selects c alone on the surface and answers the Run button.
    QPushButton* runButton(const vcl::TComponent* c);
    QPlainTextEdit* log() const { return FLog; }
    PropertyGrid* inspector() const { return FInspector; }
    QListWidget* surface() const { return FSurface; }
    QTabWidget* palette() const { return FPalette; }
    // The palette button of a class, or nullptr.
    QToolButton* paletteButton(const vcl::String& className) const;

    // The selection on the surface, in the module's order.
    std::vector<vcl::TComponent*> selection() const;
    void select(const std::vector<vcl::TComponent*>& components);
    // A new component of the class, selected.
    vcl::TComponent* addComponent(const vcl::TClassInfo& cls);
    // Frees the selected components.
    void deleteSelection();
    // Renames c; a refused name is reported and changes nothing.
    bool rename(vcl::TComponent* c, const vcl::String& name);

    // File: an empty module, a form file read into the module (a bad one is
    // reported and the module stays as it was), the module written to its
    // file or to another. Each answers whether it went through.
    bool newModule();
    bool openFile(const vcl::String& path);
    bool saveFile(const vcl::String& path);
    bool save();
    bool saveAs();
    const vcl::String& fileName() const { return FFileName; }
    void setFileName(const vcl::String& path);
    bool modified() const { return FModified; }

    // Called when the user closes the window.
    std::function<void()> OnClosed;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    class Designer;
    QWidget* makePalette();
    void fillSurface();
    QListWidgetItem* addItem(vcl::TComponent* c);
    void selectionChanged();
    void setModified(bool on);
    void updateTitle();
    void append(const vcl::String& line);
    void report(const vcl::String& what);
    // Asks whether to save unsaved changes; false when the user cancels.
    bool mayDiscard();

    TGalleryModule* FModule;
    std::unique_ptr<Designer> FDesigner;
    QTabWidget* FPalette = nullptr;
    QListWidget* FSurface = nullptr;
    PropertyGrid* FInspector = nullptr;
    QLabel* FDescription = nullptr;
    QLabel* FStatus = nullptr;
    QPushButton* FRun = nullptr;
    QPlainTextEdit* FLog = nullptr;
    vcl::String FFileName;
    bool FModified = false;
    bool FFilling = false;
};

// The palette image of a class (its embedded TCLASSNAME.png), or a drawn
// stand-in when the class has none.
QPixmap PaletteImage(const vcl::String& className);

// Loads the package into the design-time interface (its Register) and adds
// the host's own registrations; idempotent.
void LoadDesignPackages();

}  // namespace gallery
