/*
 * Shows the properties and events of the selected components in two trees and edits the current
 * row in place. setSelection collects property editors, and addRow turns each into a tree item
 * plus a Row in FRows, which the item refers to by address; sub-properties follow when a row is
 * first expanded. Only the current row has a field, built by showField, whose signals go through
 * apply and end in a refresh. Because these parts point at each other, a new selection drops the
 * field first, then the items, then the rows.
 */
#include "PropertyGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

namespace gallery {

using designintf::TPropertyEditor;

namespace {
QString ToQ(const vcl::String& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
vcl::String FromQ(const QString& s) { return s.toUtf8().toStdString(); }

// Orders without regard to case, byte by byte: "apple" comes before "Banana", though 'B' (66) is
// less than 'a' (97). The casts are needed because tolower is undefined for most negative values.
bool LessText(const vcl::String& a, const vcl::String& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}
}  // namespace

// Lives behind a unique_ptr so that its address, kept in the tree item, stays good when FRows
// grows. The attributes are read once, when the row is made.
struct PropertyGrid::Row {
    std::unique_ptr<TPropertyEditor> editor;
    designintf::TPropertyAttributes attrs;
    bool loaded = false;  // sub-properties made
};

PropertyGrid::PropertyGrid(designintf::TDesigner* designer, QWidget* parent) : QWidget(parent), FDesigner(designer) {
    setObjectName("Inspector");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FTabs = new QTabWidget(this);
    FTabs->setObjectName("InspectorTabs");
    layout->addWidget(FTabs, 1);
    auto makeTree = [this](const char* name) {
        auto* tree = new QTreeWidget(this);
        tree->setObjectName(name);
        tree->setColumnCount(2);
        tree->setHeaderLabels({tr("Property"), tr("Value")});
        tree->setRootIsDecorated(true);
        tree->setUniformRowHeights(true);
        tree->setAlternatingRowColors(true);
        tree->header()->setStretchLastSection(true);
        tree->setColumnWidth(0, 150);
        connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { expandRow(item); });
        connect(tree, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem* current, QTreeWidgetItem*) { showField(current); });
        return tree;
    };
    FProps = makeTree("Properties");
    FEvents = makeTree("Events");
    FTabs->addTab(FProps, tr("Properties"));
    FTabs->addTab(FEvents, tr("Events"));
    FError = new QLabel(this);
    FError->setObjectName("InspectorError");
    FError->setWordWrap(true);
    FError->setStyleSheet("color: #a40000");
    FError->hide();
    layout->addWidget(FError);
}

// The field widget belongs to its tree and is deleted with it, so only the pointers are cleared;
// live() in showField then answers false.
PropertyGrid::~PropertyGrid() {
    FField = nullptr;
    FFieldItem = nullptr;
}

void PropertyGrid::setSelection(const std::vector<vcl::TComponent*>& selection) {
    // Has to come before the clears, as dropField asks the field's item for its tree and that item
    // is deleted below.
    dropField();
    FSelection = selection;
    FProps->clear();
    FEvents->clear();
    FRows.clear();
    FError->hide();
    if (FSelection.empty()) return;
    designintf::TSelection sel(FSelection.begin(), FSelection.end());
    try {
        designintf::GetComponentProperties(sel, FDesigner, [this](std::unique_ptr<TPropertyEditor> ed) {
            bool isEvent = ed->GetPropInfo()->Kind() == vcl::tkMethod;
            addRow(isEvent ? FEvents : FProps, nullptr, std::move(ed));
        });
    } catch (const vcl::Exception& e) {
        FError->setText(ToQ(e.Message()));
        FError->show();
    }
}

// A null parent makes a top-level row. The Row is filled and its address put in the item before
// showValue, which finds the editor through that address.
QTreeWidgetItem* PropertyGrid::addRow(QTreeWidget* tree, QTreeWidgetItem* parent, std::unique_ptr<TPropertyEditor> ed) {
    auto row = std::make_unique<Row>();
    row->attrs = ed->GetAttributes();
    row->editor = std::move(ed);
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, ToQ(row->editor->GetName()));
    item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(row.get())));
    // The marker shows even without children, which lets the user open the row and so trigger
    // expandRow.
    if (row->attrs.Contains(designintf::paSubProperties))
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    FRows.push_back(std::move(row));
    showValue(item);
    return item;
}

TPropertyEditor* PropertyGrid::editorOf(QTreeWidgetItem* item) const {
    if (!item) return nullptr;
    auto* row = reinterpret_cast<Row*>(item->data(0, Qt::UserRole).value<quintptr>());
    return row ? row->editor.get() : nullptr;
}

// Makes the sub-property rows once. The loaded flag is set ahead of GetProperties, so a failure is
// shown and not tried again, and the expansion signal caused by row() finds nothing left to do.
void PropertyGrid::expandRow(QTreeWidgetItem* item) {
    auto* row = reinterpret_cast<Row*>(item->data(0, Qt::UserRole).value<quintptr>());
    if (!row || row->loaded) return;
    row->loaded = true;
    try {
        row->editor->GetProperties(
            [this, item](std::unique_ptr<TPropertyEditor> ed) { addRow(item->treeWidget(), item, std::move(ed)); });
    } catch (const vcl::Exception& e) {
        FError->setText(ToQ(e.Message()));
        FError->show();
    }
    if (item->childCount() == 0) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// A blank stands for components whose values differ. If a call raises, its message in parentheses
// takes the place of the value, in plain type.
void PropertyGrid::showValue(QTreeWidgetItem* item) {
    TPropertyEditor* ed = editorOf(item);
    if (!ed) return;
    QString text;
    bool bold = false;
    try {
        text = ed->AllEqual() ? ToQ(ed->GetValue()) : QString();
        bold = ed->ValueDiffersFromDefault();
    } catch (const vcl::Exception& e) {
        text = tr("(%1)").arg(ToQ(e.Message()));
    }
    item->setText(1, text);
    QFont f = item->font(1);
    f.setBold(bold);
    item->setFont(1, f);
    item->setFont(0, f);
}

// Values come first and the field second, since showField takes its text from the row. Rebuilding
// the field discards typing not yet applied.
void PropertyGrid::refresh() {
    for (QTreeWidget* tree : {FProps, FEvents}) {
        QTreeWidgetItemIterator it(tree);
        for (; *it; ++it) showValue(*it);
    }
    // The current field shows the value again.
    if (FFieldItem) showField(FFieldItem);
}

void PropertyGrid::dropField() {
    if (!FField) return;
    QTreeWidgetItem* item = FFieldItem;
    QWidget* field = FField;
    // Cleared before hiding: a focused editor that is hidden loses the focus and can send
    // editingFinished, which live() now turns away.
    FField = nullptr;
    FFieldItem = nullptr;
    field->hide();
    // apply can get here from inside a signal of this very field, so the widget must not be
    // deleted on the spot; both ways leave the deletion to the event loop.
    if (item && item->treeWidget()) item->treeWidget()->removeItemWidget(item, 1);
    else field->deleteLater();
}

void PropertyGrid::showField(QTreeWidgetItem* item) {
    dropField();
    TPropertyEditor* ed = editorOf(item);
    if (!ed) return;
    auto* row = reinterpret_cast<Row*>(item->data(0, Qt::UserRole).value<quintptr>());
    const designintf::TPropertyAttributes attrs = row->attrs;
    bool readOnly = attrs.Contains(designintf::paReadOnly);
    auto* field = new QWidget;
    field->setObjectName("Field");
    field->setAutoFillBackground(true);
    auto* box = new QHBoxLayout(field);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(2);
    // The widget may be gone or merely replaced, so live() tests both. Handlers call it before
    // touching item, which may have been deleted with the old selection.
    QPointer<QWidget> guard(field);
    // A signal from a field that has gone (the row changed meanwhile) is ignored.
    auto live = [this, guard] { return guard && FField == guard.data(); };
    QString shown = item->text(1);

    if (attrs.Contains(designintf::paValueList)) {
        auto* combo = new QComboBox(field);
        combo->setObjectName("Values");
        combo->setEditable(!readOnly);
        // StrongFocus leaves out focus by wheel; otherwise turning the wheel over the combo could
        // focus it and so pass the test in eventFilter.
        combo->setFocusPolicy(Qt::StrongFocus);
        combo->setInsertPolicy(QComboBox::NoInsert);
        std::vector<vcl::String> values;
        try {
            ed->GetValues([&](const vcl::String& v) { values.push_back(v); });
        } catch (const vcl::Exception& e) {
            FError->setText(ToQ(e.Message()));
            FError->show();
            if (OnError) OnError(e.Message());
        }
        if (attrs.Contains(designintf::paSortList)) std::stable_sort(values.begin(), values.end(), LessText);
        for (const vcl::String& v : values) combo->addItem(ToQ(v));
        int at = combo->findText(shown);
        if (combo->isEditable()) combo->setEditText(shown);
        else combo->setCurrentIndex(at);
        if (combo->isEditable() && ed->GetEditLimit() > 0) combo->lineEdit()->setMaxLength(ed->GetEditLimit());
        connect(combo, &QComboBox::activated, this, [this, live, item, combo](int index) {
            if (!live()) return;
            vcl::String v = FromQ(combo->itemText(index));
            if (combo->itemText(index) == item->text(1)) return;
            apply(item, [v](TPropertyEditor& e) { e.SetValue(v); });
        });
        // editingFinished comes on Enter and again on losing the focus. Applying rebuilds the
        // field, so the later signal comes from a replaced combo and live() drops it; the
        // comparison covers leaving without a change.
        if (combo->isEditable())
            connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [this, live, item, combo] {
                if (!live() || combo->currentText() == item->text(1)) return;
                vcl::String v = FromQ(combo->currentText());
                apply(item, [v](TPropertyEditor& e) { e.SetValue(v); });
            });
        combo->installEventFilter(this);
        box->addWidget(combo, 1);
    } else {
        auto* edit = new QLineEdit(field);
        edit->setObjectName("Value");
        edit->setFrame(false);
        edit->setReadOnly(readOnly);
        if (ed->GetEditLimit() > 0) edit->setMaxLength(ed->GetEditLimit());
        if (ed->IsSecret() && !readOnly) {
            // A secret is never shown: typing replaces it.
            edit->setEchoMode(QLineEdit::Password);
            edit->setPlaceholderText(shown.isEmpty() ? QString() : tr("(hidden; type to replace)"));
        } else {
            edit->setText(shown);
        }
        // isModified is set by typing and not by setText, so it tells a real entry from just
        // passing through. Without it, leaving a secret's field, which starts empty, would
        // overwrite the secret with empty text.
        if (!readOnly)
            connect(edit, &QLineEdit::editingFinished, this, [this, live, item, edit] {
                if (!live() || !edit->isModified()) return;
                edit->setModified(false);
                vcl::String v = FromQ(edit->text());
                apply(item, [v](TPropertyEditor& e) { e.SetValue(v); });
            });
        edit->installEventFilter(this);
        box->addWidget(edit, 1);
    }
    if (attrs.Contains(designintf::paDialog)) {
        auto* dots = new QToolButton(field);
        dots->setObjectName("Ellipsis");
        dots->setText("...");
        dots->setToolTip(tr("Opens the editor of %1").arg(item->text(0)));
        connect(dots, &QToolButton::clicked, this, [this, live, item] {
            if (!live()) return;
            apply(item, [](TPropertyEditor& e) { e.Edit(); });
        });
        box->addWidget(dots);
    }
    FField = field;
    FFieldItem = item;
    item->treeWidget()->setItemWidget(item, 1, field);
    try {
        ed->Activate();
    } catch (const vcl::Exception&) {
    }
}

// Runs one change and turns an exception into the error line and OnError. The refresh follows
// either way: after a failure it puts the held value back in the field, after a success it updates
// other rows the change may have touched. OnModified comes last, and not after an error.
void PropertyGrid::apply(QTreeWidgetItem* item, const std::function<void(TPropertyEditor&)>& change) {
    TPropertyEditor* ed = editorOf(item);
    if (!ed) return;
    vcl::String error;
    try {
        change(*ed);
    } catch (const vcl::Exception& e) {
        error = e.Message();
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!error.empty()) {
        FError->setText(item->text(0) + ": " + ToQ(error));
        FError->show();
        if (OnError) OnError(FromQ(item->text(0)) + ": " + error);
    } else {
        FError->clear();
        FError->hide();
    }
    refresh();
    if (error.empty() && OnModified) OnModified();
}

// Finds a row by its shown names, ignoring case, among the properties and then the events.
// "Fonts.Name" matches Fonts at the top level, expands it so that its children exist, then matches
// Name among them. Rows opened on the way stay open, even when a later part is not found.
QTreeWidgetItem* PropertyGrid::row(const vcl::String& path) {
    for (QTreeWidget* tree : {FProps, FEvents}) {
        QTreeWidgetItem* at = nullptr;
        std::string_view rest = path;
        bool first = true;
        while (true) {
            auto dot = rest.find('.');
            QString part = ToQ(vcl::String(rest.substr(0, dot)));
            QTreeWidgetItem* found = nullptr;
            int n = first ? tree->topLevelItemCount() : at->childCount();
            for (int i = 0; i < n && !found; ++i) {
                QTreeWidgetItem* c = first ? tree->topLevelItem(i) : at->child(i);
                if (c->text(0).compare(part, Qt::CaseInsensitive) == 0) found = c;
            }
            if (!found) break;
            at = found;
            first = false;
            if (dot == std::string_view::npos) return at;
            expandRow(at);
            at->setExpanded(true);
            rest = rest.substr(dot + 1);
        }
    }
    return nullptr;
}

QWidget* PropertyGrid::edit(const vcl::String& path) {
    QTreeWidgetItem* item = row(path);
    if (!item) return nullptr;
    QTreeWidget* tree = item->treeWidget();
    FTabs->setCurrentWidget(tree);
    tree->setCurrentItem(item);
    // Changing the current row has already built the field through the signal; this covers a row
    // that was current but had none.
    if (item != FFieldItem) showField(item);
    if (!FField) return nullptr;
    // The combo is looked for first, because an editable one contains a QLineEdit that the second
    // search would find.
    if (auto* combo = FField->findChild<QComboBox*>()) return combo;
    return FField->findChild<QLineEdit*>();
}

QString PropertyGrid::valueText(const vcl::String& path) {
    QTreeWidgetItem* item = row(path);
    return item ? item->text(1) : QString();
}

// isHidden tests the label's own hide() and not whether the window is on screen, so an error is
// answered even before the window is shown.
QString PropertyGrid::lastError() const { return FError->isHidden() ? QString() : FError->text(); }

bool PropertyGrid::eventFilter(QObject* watched, QEvent* event) {
    // The wheel scrolls the list; it changes a value only in a field that
    // the user has put the focus in.
    if (event->type() == QEvent::Wheel) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && !w->hasFocus() && FFieldItem && FFieldItem->treeWidget()) {
            // The tree gets the event directly, and returning true then keeps it from the field.
            QCoreApplication::sendEvent(FFieldItem->treeWidget()->viewport(), event);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace gallery
