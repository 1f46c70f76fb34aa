#pragma once
// The object inspector: every published property and event of the selected
// components, each through the editor the design-time interface finds for
// it. Values that differ from the default are bold; with several selected a
// value they do not share shows empty. The current row gets the editor's
// field: a drop-down of its values (sorted where it asks), an ellipsis that
// runs its Edit, read-only where it is; sub-properties expand. A refused
// value shows its error below the list and changes nothing.

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "designintf/DesignEditors.h"

class QLabel;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace gallery {

class PropertyGrid : public QWidget {
public:
    PropertyGrid(designintf::TDesigner* designer, QWidget* parent = nullptr);
    ~PropertyGrid() override;

    void setSelection(const std::vector<vcl::TComponent*>& selection);
    const std::vector<vcl::TComponent*>& selection() const { return FSelection; }
    // Shows every value again (after a change elsewhere).
    void refresh();

    QTreeWidget* properties() const { return FProps; }
    QTreeWidget* events() const { return FEvents; }
    QTabWidget* tabs() const { return FTabs; }
    // The row of a property ("Fonts.Name" for a sub-property), expanding
    // the rows above it; nullptr when the selection does not offer it.
    QTreeWidgetItem* row(const vcl::String& path);
    designintf::TPropertyEditor* editorOf(QTreeWidgetItem* item) const;
    // Makes the row current, so that its field appears; answers the field
    // (a line edit or a combo box), or nullptr for a read-only value.
    QWidget* edit(const vcl::String& path);
    // The value text of a row, as shown.
    QString valueText(const vcl::String& path);
    // What the last refused edit said; empty after one that went through.
    QString lastError() const;

    // A value has changed through an editor.
    std::function<void()> OnModified;
    // An edit was refused: its error text.
    std::function<void(const vcl::String&)> OnError;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row;
    void fill(QTreeWidget* tree, bool events);
    QTreeWidgetItem* addRow(QTreeWidget* tree, QTreeWidgetItem* parent, std::unique_ptr<designintf::TPropertyEditor> ed);
    void expandRow(QTreeWidgetItem* item);
    void showValue(QTreeWidgetItem* item);
    void showField(QTreeWidgetItem* item);
    void dropField();
    void apply(QTreeWidgetItem* item, const std::function<void(designintf::TPropertyEditor&)>& change);

    designintf::TDesigner* FDesigner;
    std::vector<vcl::TComponent*> FSelection;
    QTabWidget* FTabs = nullptr;
    QTreeWidget* FProps = nullptr;
    QTreeWidget* FEvents = nullptr;
    QLabel* FError = nullptr;
    std::vector<std::unique_ptr<Row>> FRows;
    QTreeWidgetItem* FFieldItem = nullptr;
    QWidget* FField = nullptr;
};

}  // namespace gallery
