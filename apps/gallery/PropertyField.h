#pragma once
// An editor for one published property, chosen by the property's kind from
// its RTTI: a line edit for strings and characters (masked for secrets), a
// spin box for integers, a check box for booleans, a drop-down for
// enumerations, a menu of check marks for sets, a lines dialog for string
// lists. Each change is set on the component at once.

#include <QWidget>
#include <functional>

#include "vcl/TypInfo.h"

namespace gallery {

// The object and property a path names ("Fonts.Name" goes through the
// Fonts sub-object); raises EPropertyError naming a part that is missing.
struct TPropTarget {
    vcl::TObject* Object = nullptr;
    const vcl::TPropInfo* Prop = nullptr;
};
TPropTarget ResolveProperty(vcl::TObject* root, std::string_view path);

class PropertyField : public QWidget {
public:
    // report receives a line when a value is refused.
    PropertyField(vcl::TComponent* component, const vcl::String& path, bool masked,
                  std::function<void(const vcl::String&)> report, QWidget* parent = nullptr);
    // Shows the property's current value again.
    void refresh();
    const vcl::String& path() const { return FPath; }
    // The widget that edits the value (for tests and the tour).
    QWidget* editor() const { return FEditor; }

private:
    void apply(const std::function<void(const TPropTarget&)>& set);
    vcl::TComponent* FComponent;
    vcl::String FPath;
    std::function<void(const vcl::String&)> FReport;
    QWidget* FEditor = nullptr;
    std::function<void()> FRefresh;
};

}  // namespace gallery
