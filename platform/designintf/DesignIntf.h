#pragma once
// The design-time interface: what a package's registration routine calls to
// put its components on the palette and to bind property editors, and what
// a design-time host reads back (the palette's pages, the editor of a
// property).
//
//   void Register() {
//       designintf::RegisterComponents("Samples", {&TMyDialog::ClassInfo()});
//       designintf::RegisterPropertyEditor(vcl::BuiltinTypes::String(), &TMyDialog::ClassInfo(),
//                                          "FileName", designintf::EditorClass<TFileNameProperty>());
//   }

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/TypInfo.h"

namespace designintf {

using vcl::String;

// What a property editor tells the object inspector about its property.
enum TPropertyAttribute : std::uint8_t {
    paValueList,      // a drop-down of the values of GetValues
    paSubProperties,  // expands into the editors of GetProperties
    paDialog,         // an ellipsis button that runs Edit
    paMultiSelect,    // offered also when several components are selected
    paAutoUpdate,     // SetValue on every keystroke, not only when the edit is left
    paSortList,       // the inspector sorts the values of GetValues
    paReadOnly,       // the value cannot be typed
    paRevertable      // the value can be put back to the one inherited
};
using TPropertyAttributes = vcl::Set<TPropertyAttribute>;
const vcl::TTypeInfo& TypeInfoOf(TPropertyAttribute*);

class TPropertyEditor;
class TDesigner;

// A selection handed to an editor: the objects whose property it edits, the
// first at index 0. Components, or the sub-objects of components (a font).
using TSelection = std::vector<vcl::TPersistent*>;

// An editor class: how the interface creates an editor for one display of
// a property. EditorClass<E>() gives the one class object of E, so that two
// registrations of the same editor compare equal.
struct TPropertyEditorClass {
    std::unique_ptr<TPropertyEditor> (*Create)(TDesigner* Designer, const TSelection& Selection,
                                               const vcl::TPropInfo* Prop);
};
template <class E>
const TPropertyEditorClass* EditorClass() {
    static const TPropertyEditorClass cls{
        [](TDesigner* d, const TSelection& s, const vcl::TPropInfo* p) -> std::unique_ptr<TPropertyEditor> {
            return std::make_unique<E>(d, s, p);
        }};
    return &cls;
}

// ---- the palette ----

struct TPalettePage {
    String Name;
    std::vector<const vcl::TClassInfo*> Classes;  // in registration order
};

// Puts the classes on the named palette page (created at the end of the
// palette on its first use), after those it holds already; a class already
// on that page keeps its place. Each class is also registered by name, so
// form files can create it.
void RegisterComponents(const String& Page, std::initializer_list<const vcl::TClassInfo*> Classes);
void RegisterComponents(const String& Page, const std::vector<const vcl::TClassInfo*>& Classes);
// The pages in the order of their first registration.
const std::vector<TPalettePage>& PalettePages();
// The page of that name (case-blind), or nullptr.
const TPalettePage* FindPalettePage(std::string_view Name);

// ---- property editors ----

// Binds EditorClass to the properties of type PropertyType (for class
// types: of that class or one derived from it) in components of
// ComponentClass or a class derived from it (nullptr: any class), named
// PropertyName (without regard to letter case; empty: any name).
void RegisterPropertyEditor(const vcl::TTypeInfo& PropertyType, const vcl::TClassInfo* ComponentClass,
                            const String& PropertyName, const TPropertyEditorClass* EditorClass);

// The editor class for a property of a component class: among the
// registrations that fit, the one whose component class is nearest to
// ComponentClass wins; at the same distance one that names the property
// beats one that names none; and of equals the later registration wins.
// With no registration that fits, the interface's standard editor for the
// property's type (a colour, a font, a string list) or its kind.
const TPropertyEditorClass* GetEditorClass(const vcl::TPropInfo& Prop, const vcl::TClassInfo& ComponentClass);

// Forgets every palette page and editor registration, as a host does when it
// unloads the packages before loading them again.
void ClearRegistrations();

}  // namespace designintf
