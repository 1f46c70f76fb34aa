#pragma once
// Property editors: the object inspector shows and changes every published
// property through one, chosen by GetEditorClass (DesignIntf.h). The base
// class holds the selection and the property; the standard editors cover
// every kind a property table can declare.
//
// The inspector asks an editor for its attributes, its value as text, the
// values to offer, its sub-properties; it hands typed text to SetValue and
// runs Edit for the ellipsis button. An editor raises to refuse a value and
// then has changed nothing.

#include <functional>
#include <memory>
#include <vector>

#include "designintf/DesignIntf.h"

namespace designintf {

// The host's side of the design-time interface: the module being designed.
class TDesigner {
public:
    virtual ~TDesigner() = default;
    // The root component of the module (a data module, a form).
    virtual vcl::TComponent* Root() const = 0;
    // The names of the root's handlers that an event can be bound to.
    virtual std::vector<String> HandlerNames() const { return {}; }
    // An editor has changed a value of the selection.
    virtual void Modified() {}
};

using TGetStrProc = std::function<void(const String& S)>;
using TGetPropProc = std::function<void(std::unique_ptr<TPropertyEditor> Editor)>;

class TPropertyEditor {
public:
    TPropertyEditor(TDesigner* ADesigner, const TSelection& ASelection, const vcl::TPropInfo* AProp);
    virtual ~TPropertyEditor();
    TPropertyEditor(const TPropertyEditor&) = delete;
    TPropertyEditor& operator=(const TPropertyEditor&) = delete;

    // The inspector has made this the current property.
    virtual void Activate();
    // True when every selected object holds the same value; the inspector
    // shows an empty value otherwise.
    virtual bool AllEqual();
    // True when the inspector may complete typed text from GetValues.
    virtual bool AutoFill();
    // The ellipsis button (paDialog), or a double click.
    virtual void Edit();
    virtual TPropertyAttributes GetAttributes();
    // The longest text the inspector lets the user type; 0 for no limit.
    virtual int GetEditLimit();
    virtual String GetName();
    // The editors of the sub-properties (paSubProperties).
    virtual void GetProperties(const TGetPropProc& Proc);
    // The value of the first selected object, as text.
    virtual String GetValue();
    // The values to offer in the drop-down (paValueList), one call each.
    virtual void GetValues(const TGetStrProc& Proc);
    // Called once after the editor has been made.
    virtual void Initialize();
    // Sets the typed text on every selected object; raises when the text
    // is not a value of the property, and then changes nothing.
    virtual void SetValue(const String& Value);

    // A secret (a password): the inspector masks it while it is typed.
    virtual bool IsSecret() { return false; }

    // The selected objects, the first at index 0.
    vcl::TPersistent* GetComponent(int Index) const;
    int PropCount() const { return static_cast<int>(FSelection.size()); }
    const TSelection& Selection() const { return FSelection; }
    TDesigner* Designer() const { return FDesigner; }
    const vcl::TPropInfo* GetPropInfo() const { return FProps.front(); }
    // The property in the class of the selected object at Index (objects of
    // several classes may be selected; each class has its own accessors).
    const vcl::TPropInfo& PropAt(int Index) const;
    const vcl::TTypeInfo* GetPropType() const { return FProps.front()->PropType; }
    // True when some selected object holds a value other than the declared
    // default (for a property without one: other than zero, empty or
    // unassigned); the inspector shows such values in bold.
    bool ValueDiffersFromDefault() const;
    // An object of the first selected object's class as it was made, which
    // ValueDiffersFromDefault compares with; nullptr when there is none.
    vcl::TPersistent* Pristine() const { return FPristine; }
    void SetPristine(vcl::TPersistent* P) { FPristine = P; }

protected:
    long long GetOrdValue() const { return GetOrdValueAt(0); }
    long long GetOrdValueAt(int Index) const;
    String GetStrValue() const { return GetStrValueAt(0); }
    String GetStrValueAt(int Index) const;
    vcl::TObject* GetObjValue() const { return GetObjValueAt(0); }
    vcl::TObject* GetObjValueAt(int Index) const;
    // Set the value on every selected object; when one refuses it, the
    // objects already set get their old value back and the error passes on.
    void SetOrdValue(long long Value);
    void SetStrValue(const String& Value);
    void SetObjValue(vcl::TObject* Value);
    // Tells the designer that the selection has changed.
    void Modified();
    // Raises EPropertyError naming the property and the refused text.
    [[noreturn]] void Refuse(const String& Value, const String& Why) const;

private:
    TDesigner* FDesigner;
    TSelection FSelection;
    std::vector<const vcl::TPropInfo*> FProps;
    vcl::TPersistent* FPristine = nullptr;
};

// ---- the standard editors ----

class TOrdinalProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    bool AllEqual() override;
    int GetEditLimit() override;
};

class TIntegerProperty : public TOrdinalProperty {
public:
    using TOrdinalProperty::TOrdinalProperty;
    String GetValue() override;
    void SetValue(const String& Value) override;
};

// One character: itself when printable, #nn otherwise.
class TCharProperty : public TOrdinalProperty {
public:
    using TOrdinalProperty::TOrdinalProperty;
    String GetValue() override;
    void SetValue(const String& Value) override;
};

class TEnumProperty : public TOrdinalProperty {
public:
    using TOrdinalProperty::TOrdinalProperty;
    TPropertyAttributes GetAttributes() override;
    String GetValue() override;
    void GetValues(const TGetStrProc& Proc) override;
    void SetValue(const String& Value) override;
};

// False and True, in that order.
class TBoolProperty : public TEnumProperty {
public:
    using TEnumProperty::TEnumProperty;
    TPropertyAttributes GetAttributes() override;
};

// "[a, b]", with one True/False sub-property per element.
class TSetProperty : public TOrdinalProperty {
public:
    using TOrdinalProperty::TOrdinalProperty;
    TPropertyAttributes GetAttributes() override;
    void GetProperties(const TGetPropProc& Proc) override;
    String GetValue() override;
};

// One element of a set: True while the set holds it.
class TSetElementProperty : public TPropertyEditor {
public:
    TSetElementProperty(TDesigner* ADesigner, const TSelection& ASelection, const vcl::TPropInfo* AProp,
                        int Element);
    bool AllEqual() override;
    TPropertyAttributes GetAttributes() override;
    String GetName() override;
    String GetValue() override;
    void GetValues(const TGetStrProc& Proc) override;
    void SetValue(const String& Value) override;
    int Element() const { return FElement; }

private:
    int FElement;
};

class TStringProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    bool AllEqual() override;
    // The string type's length limit (a short string), else none.
    int GetEditLimit() override;
    String GetValue() override;
    void SetValue(const String& Value) override;
};

// A component's name: one component's own, so never offered for several.
class TComponentNameProperty : public TStringProperty {
public:
    using TStringProperty::TStringProperty;
    TPropertyAttributes GetAttributes() override;
};

// A string shown masked, for passwords and access codes.
class TSecretStringProperty : public TStringProperty {
public:
    using TStringProperty::TStringProperty;
    String GetValue() override;
    bool IsSecret() override { return true; }
};

// An owned object (a font, a button description): "(TClass)", expanding
// into the properties of the object.
class TClassProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    // Each object owns its own: equal when they are of one class.
    bool AllEqual() override;
    TPropertyAttributes GetAttributes() override;
    void GetProperties(const TGetPropProc& Proc) override;
    String GetValue() override;
};

// A reference to another component: the names of the module's components
// of the property's class to choose from.
class TComponentProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    bool AllEqual() override;
    TPropertyAttributes GetAttributes() override;
    String GetValue() override;
    void GetValues(const TGetStrProc& Proc) override;
    void SetValue(const String& Value) override;
};

// A colour: its name (clBtnFace) or its value, the named colours to choose
// from, and the colour dialog.
class TColorProperty : public TIntegerProperty {
public:
    using TIntegerProperty::TIntegerProperty;
    void Edit() override;
    TPropertyAttributes GetAttributes() override;
    String GetValue() override;
    void GetValues(const TGetStrProc& Proc) override;
    void SetValue(const String& Value) override;
};

// A font: its properties, and the font dialog.
class TFontProperty : public TClassProperty {
public:
    using TClassProperty::TClassProperty;
    void Edit() override;
    TPropertyAttributes GetAttributes() override;
};

// A string list: "(TStrings)" and a window that edits it one item a line
// (the window "StringsEditor" with the memo "Memo" and "OK", "Cancel").
class TStringsProperty : public TClassProperty {
public:
    using TClassProperty::TClassProperty;
    void Edit() override;
    TPropertyAttributes GetAttributes() override;
};

// An event: the name of the handler bound to it, the root's handlers to
// choose from; an empty name unbinds it.
class TMethodProperty : public TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;
    bool AllEqual() override;
    TPropertyAttributes GetAttributes() override;
    String GetValue() override;
    void GetValues(const TGetStrProc& Proc) override;
    void SetValue(const String& Value) override;
};

// ---- what the object inspector shows ----

// A fresh component of the class, made once and kept, to compare values
// with; nullptr for classes that cannot be made.
vcl::TPersistent* PristineInstance(const vcl::TClassInfo& Class);
// Frees them (ClearRegistrations does).
void ReleasePristineInstances();

// Makes the editor of Prop for the selection with its class from
// GetEditorClass (by the first object's class) and initializes it.
std::unique_ptr<TPropertyEditor> CreatePropertyEditor(TDesigner* Designer, const TSelection& Selection,
                                                      const vcl::TPropInfo& Prop);

// Calls Proc with an editor for each published property of the selection,
// in the first object's declaration order. With several objects selected,
// only the properties that all of them have (same name, same type) and
// whose editor offers paMultiSelect.
void GetComponentProperties(const TSelection& Selection, TDesigner* Designer, const TGetPropProc& Proc);
// The same for sub-objects, with the object to compare their values with.
void GetObjectProperties(const TSelection& Selection, vcl::TPersistent* Pristine, TDesigner* Designer,
                         const TGetPropProc& Proc);

}  // namespace designintf
