/*
 * Turns a dotted property path into a small editing widget. The constructor resolves the path to
 * learn the property's kind, builds the matching control and leaves in FRefresh a closure that
 * copies the property into it. User changes go the other way through apply, which reports a
 * refusal and calls refresh to show the value the component still holds. The closures keep the
 * path, not the resolved target, so a sub-object replaced meanwhile is found anew.
 */
#include "PropertyField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <climits>

#include "vcl/Forms.h"

namespace gallery {

namespace {
QString ToQ(const vcl::String& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
vcl::String FromQ(const QString& s) { return s.toUtf8().toStdString(); }

// Lists a set as text, where bit v stands for enumeration value v. With bits 5 and an enumeration
// starting at 0, values 0 and 2 are named; no bits, or no element type, gives "[]". The stop at 64
// keeps the shift within a long long.
vcl::String SetText(const vcl::TPropInfo& p, long long bits) {
    vcl::String out = "[";
    const vcl::TTypeInfo* e = p.PropType->CompType;
    for (long long v = e ? e->MinValue : 0; e && v <= e->MaxValue && v < 64; ++v)
        if (bits & (1LL << v)) {
            if (out.size() > 1) out += ", ";
            out += e->EnumName(v);
        }
    return out + "]";
}
}  // namespace

// Walks the path one part at a time. For "Fonts.Name" the first pass finds Fonts, moves obj to the
// object it holds and cuts the path to "Name"; the second finds no dot and returns that object
// with its Name property.
TPropTarget ResolveProperty(vcl::TObject* root, std::string_view path) {
    vcl::TObject* obj = root;
    while (true) {
        auto dot = path.find('.');
        std::string_view part = path.substr(0, dot);
        const vcl::TPropInfo* p = vcl::GetPropInfo(obj, part);
        if (!p) throw vcl::EPropertyError(obj->ClassName() + " has no property " + vcl::String(part));
        if (dot == std::string_view::npos) return {obj, p};
        // Only the parts before the last must hold an object; the last may be of any kind, an
        // empty class property included.
        if (p->Kind() != vcl::tkClass || !p->GetObj || !p->GetObj(obj))
            throw vcl::EPropertyError(vcl::String(part) + " of " + obj->ClassName() + " holds no object");
        obj = p->GetObj(obj);
        path = path.substr(dot + 1);
    }
}

// A path that does not resolve raises out of the constructor. The component must outlive the
// field, which keeps a bare pointer to it, and report must be callable, as it is called without a
// test.
PropertyField::PropertyField(vcl::TComponent* component, const vcl::String& path, bool masked,
                             std::function<void(const vcl::String&)> report, QWidget* parent)
    : QWidget(parent), FComponent(component), FPath(path), FReport(std::move(report)) {
    setObjectName(ToQ(component->Name() + "_" + path));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    TPropTarget t = ResolveProperty(component, path);
    const vcl::TPropInfo& p = *t.Prop;
    const vcl::TTypeInfo& type = *p.PropType;
    QString editorName = ToQ(path);

    if (p.Kind() == vcl::tkString || p.Kind() == vcl::tkChar) {
        auto* edit = new QLineEdit(this);
        if (p.Kind() == vcl::tkChar) edit->setMaxLength(1);
        if (masked) edit->setEchoMode(QLineEdit::Password);
        row->addWidget(edit, 1);
        if (masked) {
            // Shows the secret on demand, as password fields of the desktop do.
            auto* show = new QToolButton(this);
            show->setObjectName("Show");
            show->setText(tr("Show"));
            show->setCheckable(true);
            show->setToolTip(tr("Show the text while the button is down"));
            connect(show, &QToolButton::toggled, edit,
                    [edit](bool on) { edit->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
            row->addWidget(show);
        }
        bool isChar = p.Kind() == vcl::tkChar;
        // textEdited fires for typing but not for setText, so each keystroke is set at once and a
        // refresh does not come back here. An emptied character field stores 0, which the refresh
        // shows as empty again.
        connect(edit, &QLineEdit::textEdited, this, [this, isChar](const QString& text) {
            vcl::String v = FromQ(text);
            apply([&](const TPropTarget& t) {
                if (isChar) vcl::SetOrdProp(t.Object, t.Prop, v.empty() ? 0 : static_cast<unsigned char>(v[0]));
                else t.Prop->SetStr(t.Object, v);
            });
        });
        FEditor = edit;
        FRefresh = [this, edit, isChar] {
            TPropTarget t = ResolveProperty(FComponent, FPath);
            QSignalBlocker block(edit);
            if (isChar) {
                long long ch = vcl::GetOrdProp(t.Object, t.Prop);
                edit->setText(ch ? QString(QChar(static_cast<char16_t>(ch))) : QString());
            } else {
                edit->setText(ToQ(t.Prop->GetStr(t.Object)));
            }
        };
    } else if (p.Kind() == vcl::tkInteger) {
        auto* spin = new QSpinBox(this);
        // The type's range is cut to what an int holds, as the spin box works in int: a maximum of
        // 4294967295 becomes 2147483647.
        spin->setRange(static_cast<int>(std::max<long long>(type.MinValue, INT_MIN)),
                       static_cast<int>(std::min<long long>(type.MaxValue, INT_MAX)));
        row->addWidget(spin);
        row->addStretch(1);
        connect(spin, &QSpinBox::valueChanged, this,
                [this](int v) { apply([&](const TPropTarget& t) { vcl::SetOrdProp(t.Object, t.Prop, v); }); });
        FEditor = spin;
        FRefresh = [this, spin] {
            TPropTarget t = ResolveProperty(FComponent, FPath);
            // setValue emits valueChanged when the number differs, so without the blocker showing
            // a value would also write it back.
            QSignalBlocker block(spin);
            spin->setValue(static_cast<int>(vcl::GetOrdProp(t.Object, t.Prop)));
        };
    } else if (p.Kind() == vcl::tkEnumeration && &type == &vcl::BuiltinTypes::Boolean()) {
        // Boolean is itself an enumeration, told apart by the address of its type record, so its
        // test has to come before the general one below.
        auto* box = new QCheckBox(this);
        row->addWidget(box);
        row->addStretch(1);
        connect(box, &QCheckBox::toggled, this,
                [this](bool on) { apply([&](const TPropTarget& t) { vcl::SetOrdProp(t.Object, t.Prop, on); }); });
        FEditor = box;
        FRefresh = [this, box] {
            TPropTarget t = ResolveProperty(FComponent, FPath);
            QSignalBlocker block(box);
            box->setChecked(vcl::GetOrdProp(t.Object, t.Prop) != 0);
        };
    } else if (p.Kind() == vcl::tkEnumeration) {
        auto* combo = new QComboBox(this);
        // Each item carries its ordinal as data, because the index differs from it when the type
        // does not start at 0: with a minimum of 1, index 0 stands for 1.
        for (long long v = type.MinValue; v <= type.MaxValue; ++v) combo->addItem(ToQ(type.EnumName(v)), QVariant(v));
        row->addWidget(combo);
        row->addStretch(1);
        connect(combo, &QComboBox::activated, this, [this, combo](int index) {
            long long v = combo->itemData(index).toLongLong();
            apply([&](const TPropTarget& t) { vcl::SetOrdProp(t.Object, t.Prop, v); });
        });
        FEditor = combo;
        FRefresh = [this, combo] {
            TPropTarget t = ResolveProperty(FComponent, FPath);
            QSignalBlocker block(combo);
            // findData gives -1 for a value that has no item, which leaves the combo with nothing
            // chosen.
            combo->setCurrentIndex(combo->findData(QVariant(vcl::GetOrdProp(t.Object, t.Prop))));
        };
    } else if (p.Kind() == vcl::tkSet && type.CompType) {
        auto* button = new QToolButton(this);
        button->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(button);
        const vcl::TTypeInfo& e = *type.CompType;
        for (long long v = e.MinValue; v <= e.MaxValue && v < 64; ++v) {
            QAction* a = menu->addAction(ToQ(e.EnumName(v)));
            a->setCheckable(true);
            a->setData(QVariant(v));
            connect(a, &QAction::toggled, this, [this, v](bool on) {
                apply([&](const TPropTarget& t) {
                    // Reads the set afresh and changes a single bit, so the other members survive:
                    // from 5, turning value 1 on gives 7, and turning value 0 off gives 4.
                    long long bits = vcl::GetOrdProp(t.Object, t.Prop);
                    bits = on ? (bits | (1LL << v)) : (bits & ~(1LL << v));
                    vcl::SetOrdProp(t.Object, t.Prop, bits);
                });
            });
        }
        button->setMenu(menu);
        row->addWidget(button);
        row->addStretch(1);
        FEditor = button;
        FRefresh = [this, button, menu] {
            TPropTarget t = ResolveProperty(FComponent, FPath);
            long long bits = vcl::GetOrdProp(t.Object, t.Prop);
            for (QAction* a : menu->actions()) {
                // toggled comes from the action, not the menu, so each action is blocked;
                // otherwise filling in the marks would run the setter above.
                QSignalBlocker block(a);
                a->setChecked(bits & (1LL << a->data().toLongLong()));
            }
            button->setText(ToQ(SetText(*t.Prop, bits)));
        };
    } else if (p.Kind() == vcl::tkClass && p.GetObj && dynamic_cast<vcl::TStrings*>(p.GetObj(t.Object))) {
        auto* button = new QPushButton(this);
        row->addWidget(button);
        row->addStretch(1);
        connect(button, &QPushButton::clicked, this, [this] {
            vcl::CallGuarded(FComponent, [&] {
                TPropTarget t = ResolveProperty(FComponent, FPath);
                auto* lines = static_cast<vcl::TStrings*>(t.Prop->GetObj(t.Object));
                // Tells an accepted empty text, which is set, from a cancelled dialog, which
                // leaves the list alone.
                bool ok = false;
                QString text = QInputDialog::getMultiLineText(this, ToQ(FComponent->Name() + "." + FPath),
                                                              tr("One item a line:"), ToQ(lines->Text()), &ok);
                if (ok) lines->SetText(FromQ(text));
                refresh();
            });
        });
        FEditor = button;
        FRefresh = [this, button] {
            TPropTarget t = ResolveProperty(FComponent, FPath);
            int n = static_cast<vcl::TStrings*>(t.Prop->GetObj(t.Object))->Count();
            button->setText(tr("%n line(s)...", nullptr, n));
        };
    } else {
        auto* label = new QLabel(tr("(%1 is not editable here)").arg(ToQ(type.Name)), this);
        label->setEnabled(false);
        row->addWidget(label, 1);
        FEditor = label;
    }
    // Each branch above has to set FEditor, which is used here without a test.
    FEditor->setObjectName(editorName);
    refresh();
}

void PropertyField::refresh() {
    if (!FRefresh) return;
    try {
        FRefresh();
    } catch (const vcl::Exception& e) {
        FReport("cannot show " + FComponent->Name() + "." + FPath + ": " + e.Message());
    }
}

// Resolves inside the try, so a part of the path that has gone is reported like a refused value.
// Only vcl::Exception is caught; others pass on to the caller.
void PropertyField::apply(const std::function<void(const TPropTarget&)>& set) {
    try {
        set(ResolveProperty(FComponent, FPath));
    } catch (const vcl::Exception& e) {
        FReport(FComponent->Name() + "." + FPath + " refused the value: " + e.Message());
        refresh();
    }
}

}  // namespace gallery
