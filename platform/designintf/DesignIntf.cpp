/*
 * Keeps the process-wide registry behind the palette and the property editors. Registration calls
 * fill two lists, one of palette pages with their classes and one of editor bindings, and the
 * lookups read them back. GetEditorClass filters the bindings by property type, name and class
 * distance, and falls back to a built-in choice by type kind. The registry stores bare pointers to
 * type, class and editor objects, so these must outlive their entries.
 */
#include "designintf/DesignIntf.h"

#include "designintf/DesignEditors.h"
#include "vcl/Graphics.h"

namespace designintf {

const vcl::TTypeInfo& TypeInfoOf(TPropertyAttribute*) {
    // The names stand in the order of the enumerators, since a name is matched to its value by
    // position.
    static const vcl::TTypeInfo info =
        vcl::EnumTypeInfo("TPropertyAttribute", {"paValueList", "paSubProperties", "paDialog", "paMultiSelect",
                                                 "paAutoUpdate", "paSortList", "paReadOnly", "paRevertable"});
    return info;
}

namespace {

struct Registration {
    const vcl::TTypeInfo* Type;
    const vcl::TClassInfo* ComponentClass;
    String Name;
    const TPropertyEditorClass* Editor;
};

struct Registry {
    std::vector<TPalettePage> Pages;
    std::vector<Registration> Editors;
};

// Built on the first call, so a registration made during static initialisation finds the lists
// ready.
Registry& TheRegistry() {
    static Registry r;
    return r;
}

// How many steps from cls up to base; -1 when cls does not derive from it.
// A registration for any class (nullptr) sits above every root.
int Distance(const vcl::TClassInfo& cls, const vcl::TClassInfo* base) {
    int d = 0;
    // For a null base no step matches and d ends as the length of the chain: with three classes
    // from cls to its root, the root is at 2 and the any-class entry at 3.
    for (const vcl::TClassInfo* c = &cls; c; c = c->Parent, ++d)
        if (c == base) return d;
    return base ? -1 : d;
}

bool TypeFits(const vcl::TTypeInfo& registered, const vcl::TTypeInfo& prop) {
    // Types are compared by address, so two type infos with equal names are still different types.
    if (&registered == &prop) return true;
    // A class type fits its descendants.
    if (registered.Kind == vcl::tkClass && prop.Kind == vcl::tkClass && registered.ClassType && prop.ClassType)
        return prop.ClassType().InheritsFrom(registered.ClassType());
    return false;
}

// The interface's own editors, used where no registration fits.
const TPropertyEditorClass* StandardEditor(const vcl::TPropInfo& prop, const vcl::TClassInfo& cls) {
    const vcl::TTypeInfo& t = *prop.PropType;
    // Must come before the switch, where tkString would give the plain string editor.
    if (t.Kind == vcl::tkString && vcl::SameText(prop.Name, "Name") && cls.InheritsFrom(vcl::TComponent::ClassInfo()))
        return EditorClass<TComponentNameProperty>();
    switch (t.Kind) {
    case vcl::tkInteger:
        if (&t == &vcl::TColorTypeInfo()) return EditorClass<TColorProperty>();
        return EditorClass<TIntegerProperty>();
    case vcl::tkChar: return EditorClass<TCharProperty>();
    case vcl::tkEnumeration:
        if (&t == &vcl::BuiltinTypes::Boolean()) return EditorClass<TBoolProperty>();
        return EditorClass<TEnumProperty>();
    case vcl::tkSet: return EditorClass<TSetProperty>();
    case vcl::tkString: return EditorClass<TStringProperty>();
    case vcl::tkMethod: return EditorClass<TMethodProperty>();
    case vcl::tkClass:
        // A property that is no sub-object refers to another object, so it gets the component
        // editor even when its class is a font or string list.
        if (!prop.IsSubObject) return EditorClass<TComponentProperty>();
        if (t.ClassType && t.ClassType().InheritsFrom(vcl::TFont::ClassInfo())) return EditorClass<TFontProperty>();
        if (t.ClassType && t.ClassType().InheritsFrom(vcl::TStrings::ClassInfo()))
            return EditorClass<TStringsProperty>();
        return EditorClass<TClassProperty>();
    default: return EditorClass<TPropertyEditor>();
    }
}

}  // namespace

void RegisterComponents(const String& Page, std::initializer_list<const vcl::TClassInfo*> Classes) {
    RegisterComponents(Page, std::vector<const vcl::TClassInfo*>(Classes));
}

void RegisterComponents(const String& Page, const std::vector<const vcl::TClassInfo*>& Classes) {
    auto& pages = TheRegistry().Pages;
    TPalettePage* page = nullptr;
    for (TPalettePage& p : pages)
        if (vcl::SameText(p.Name, Page)) page = &p;
    if (!page) {
        // The page keeps the spelling of its first registration. The pointer is taken after
        // push_back, which may move the pages.
        pages.push_back({Page, {}});
        page = &pages.back();
    }
    for (const vcl::TClassInfo* cls : Classes) {
        // Thrown in mid-loop: the page and the classes ahead of the null entry stay registered.
        if (!cls) throw vcl::EComponentError("no class to register on the palette page " + Page);
        vcl::RegisterClass(*cls);
        bool there = false;
        for (const vcl::TClassInfo* c : page->Classes) there = there || c == cls;
        if (!there) page->Classes.push_back(cls);
    }
}

const std::vector<TPalettePage>& PalettePages() { return TheRegistry().Pages; }

// The result points into the page list, so registering a new page or clearing the registry
// invalidates it.
const TPalettePage* FindPalettePage(std::string_view Name) {
    for (const TPalettePage& p : TheRegistry().Pages)
        if (vcl::SameText(p.Name, Name)) return &p;
    return nullptr;
}

void RegisterPropertyEditor(const vcl::TTypeInfo& PropertyType, const vcl::TClassInfo* ComponentClass,
                            const String& PropertyName, const TPropertyEditorClass* EditorClass) {
    if (!EditorClass) throw vcl::EComponentError("no editor class for " + PropertyType.Name + " " + PropertyName);
    // Repeated bindings are all kept; GetEditorClass lets the later one win.
    TheRegistry().Editors.push_back({&PropertyType, ComponentClass, PropertyName, EditorClass});
}

const TPropertyEditorClass* GetEditorClass(const vcl::TPropInfo& Prop, const vcl::TClassInfo& ComponentClass) {
    const Registration* best = nullptr;
    int bestDistance = 0;
    bool bestNamed = false;
    // Distance outranks the name: an unnamed binding for the component's own class (0) beats a
    // named one for its parent (1). How closely the property type fits is not weighed, so there
    // the later binding wins.
    for (const Registration& r : TheRegistry().Editors) {
        if (!TypeFits(*r.Type, *Prop.PropType)) continue;
        bool named = !r.Name.empty();
        if (named && !vcl::SameText(r.Name, Prop.Name)) continue;
        int d = Distance(ComponentClass, r.ComponentClass);
        if (d < 0) continue;
        // Nearer class first, then a name over none; the later of equals.
        if (!best || d < bestDistance || (d == bestDistance && named >= bestNamed)) {
            best = &r;
            bestDistance = d;
            bestNamed = named;
        }
    }
    return best ? best->Editor : StandardEditor(Prop, ComponentClass);
}

// Ends the life of pages obtained from PalettePages or FindPalettePage. Editor classes made by
// EditorClass<E>() are static and outlive the clearing.
void ClearRegistrations() {
    TheRegistry().Pages.clear();
    TheRegistry().Editors.clear();
    ReleasePristineInstances();
}

}  // namespace designintf
