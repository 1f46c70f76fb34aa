#pragma once
// The gallery's window: one row per component of the module (palette image,
// name and class, a one-line description, the property editors and a Run
// button) above the event log.

#include <QWidget>
#include <functional>
#include <vector>

#include "GalleryModule.h"

class QPlainTextEdit;
class QPushButton;

namespace gallery {

class PropertyField;

class GalleryWindow : public QWidget {
public:
    // The window's log pane shows the module's log, from its first line on.
    explicit GalleryWindow(TGalleryModule* module, QWidget* parent = nullptr);
    ~GalleryWindow() override;

    // What Run does: Execute, logged, then the editors show the values again
    // (handlers may have changed them).
    std::optional<bool> run(vcl::TComponent* c);
    QPushButton* runButton(const vcl::TComponent* c) const;
    PropertyField* field(const vcl::TComponent* c, const vcl::String& path) const;
    QPlainTextEdit* log() const { return FLog; }
    void refreshFields();

    // Called when the user closes the window.
    std::function<void()> OnClosed;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void append(const vcl::String& line);
    QWidget* makeRow(vcl::TComponent* c);

    struct Row {
        vcl::TComponent* component;
        QPushButton* run;
        std::vector<PropertyField*> fields;
    };
    TGalleryModule* FModule;
    QPlainTextEdit* FLog = nullptr;
    std::vector<Row> FRows;
};

// The palette image of a class (its embedded TCLASSNAME.png), or a drawn
// stand-in when the class has none.
QPixmap PaletteImage(const vcl::String& className);

}  // namespace gallery
