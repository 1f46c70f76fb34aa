/*
 * Registers the package's components with the design-time host and supplies the editors the object
 * inspector uses for some of their properties. Register binds an editor by property type,
 * component class and property name, and the inspector then creates it and calls its virtual
 * methods. For a field-name property, GetValues has GetValueList fill a temporary list, which
 * TZELDataFieldProperty does by finding the component's data source by name in its type
 * information. The other two editors show a fixed text and do their work in Edit.
 */
#include "ZELDlgReg.h"

#include "ZELDialogs.h"
#include "ZELTDBImageView.h"
#include "ZELTDBMemoView.h"
#include "ZELTDBPasswordDlg.h"
#include "ZELTFolderBrowser.h"
#include "ZELTPSDialog.h"
#include "ZELTPasswordDlg.h"
#include "ZELTQueryAccess.h"
#include "ZELTShellAbout.h"
#include "ZELTTextFileView.h"
#include "ZELTTipTrickDlg.h"
#include "vcl/DB.h"
#include "vcl/TypInfo.h"

using designintf::TPropertyAttributes;

namespace ZELDlgReg {

void Register() {
    // One line per component, in the palette's order.
    designintf::RegisterComponents("ZEL Dialogs", {
                                                      &TZELPasswordDlg::ClassInfo(),
                                                      &TZELFolderBrowser::ClassInfo(),
                                                      &TZELPageSetupDialog::ClassInfo(),
                                                      &TZELQueryAccess::ClassInfo(),
                                                      &TZELShellAbout::ClassInfo(),
                                                      &TZELTipTricks::ClassInfo(),
                                                      &TZELTextFileView::ClassInfo(),
                                                  });
    designintf::RegisterComponents("ZEL Data-Aware", {
                                                         &TZELDBImageView::ClassInfo(),
                                                         &TZELDBMemoView::ClassInfo(),
                                                         &TZELDBPasswordDlg::ClassInfo(),
                                                     });

    // TZELExecDlgStr is a type of its own, so ordinary string properties cannot match this
    // binding.
    designintf::RegisterPropertyEditor(vcl::TypeInfoFor<TZELExecDlgStr>(), &TZELDialogComponent::ClassInfo(),
                                       "DesignExecute", designintf::EditorClass<TZELExecDialogProperty>());
    // The type is plain string and the class is TComponent, so only the name narrows the match.
    // Renaming the published property would lose the field list without a compile error.
    designintf::RegisterPropertyEditor(vcl::BuiltinTypes::String(), &vcl::TComponent::ClassInfo(), "DataUsername",
                                       designintf::EditorClass<TZELDataFieldProperty>());
    designintf::RegisterPropertyEditor(vcl::BuiltinTypes::String(), &vcl::TComponent::ClassInfo(), "Datapassword",
                                       designintf::EditorClass<TZELDataFieldProperty>());
    designintf::RegisterPropertyEditor(vcl::TypeInfoFor<TZELAboutDlgsStr>(), &vcl::TComponent::ClassInfo(), "About",
                                       designintf::EditorClass<TZELAboutDialogComponent>());
}

}  // namespace ZELDlgReg

// ---- TZELDBStringProperty ----

TPropertyAttributes TZELDBStringProperty::GetAttributes() {
    return {designintf::paValueList, designintf::paMultiSelect, designintf::paSortList};
}

void TZELDBStringProperty::GetValues(const designintf::TGetStrProc& Proc) {
    // The list goes when this call ends, also when a step raises.
    vcl::TStringList values;
    GetValueList(values);
    // Proc is first called when the list is complete, so an exception in GetValueList never leaves
    // a half-offered list.
    for (int i = 0; i < values.Count(); ++i) Proc(values[i]);
}

void TZELDBStringProperty::GetValueList(vcl::TStrings&) {}

// ---- TZELDataFieldProperty ----

void TZELDataFieldProperty::GetValueList(vcl::TStrings& List) {
    // The first selected component only; the others are not looked at.
    vcl::TPersistent* component = GetComponent(0);
    // The lookup by name lets one editor serve unrelated component classes; a descendant can
    // override GetDataSourcePropName to use another property.
    const vcl::TPropInfo* prop = vcl::GetPropInfo(component, GetDataSourcePropName());
    if (!prop || prop->Kind() != vcl::tkClass || !prop->GetObj) return;
    vcl::TObject* held = prop->GetObj(component);
    if (!held) return;
    // Null has already returned above, so a failed cast here means an object of the wrong class,
    // not an unset property.
    auto* source = dynamic_cast<vcl::TDataSource*>(held);
    if (!source) throw vcl::EInvalidCast("Invalid class typecast: a " + held->ClassName() + " is not a TDataSource");
    vcl::TDataSet* dataSet = source->DataSet();
    if (!dataSet) return;
    // Added after what List holds, in the dataset's field order.
    vcl::TStringList names;
    // Filled apart from List, so entries already in List stay whatever GetFieldNames does to its
    // argument.
    dataSet->GetFieldNames(names);
    List.AddStrings(names);
}

vcl::String TZELDataFieldProperty::GetDataSourcePropName() { return "DataSource"; }

// ---- TZELAboutDialogComponent ----

void TZELAboutDialogComponent::Edit() { ZELDialogs::BuildDialogDetails(); }

TPropertyAttributes TZELAboutDialogComponent::GetAttributes() {
    // Multiple selection works here because Edit never looks at the selected components.
    return {designintf::paDialog, designintf::paMultiSelect, designintf::paReadOnly};
}

vcl::String TZELAboutDialogComponent::GetValue() {
    vcl::String s;
    vcl::FmtStr(s, "(%s)", {vcl::String("ZEL Dialogs")});
    return s;
}

// ---- TZELExecDialogProperty ----

void TZELExecDialogProperty::Edit() {
    auto* dialog = dynamic_cast<TZELDialogComponent*>(GetComponent(0));
    if (!dialog)
        throw vcl::EInvalidCast("a " + GetComponent(0)->ClassName() + " is not a TZELDialogComponent");
    (void)dialog->Execute();
}

// Without paMultiSelect the property is offered for a single component, so the index 0 used in
// Edit is the whole selection.
TPropertyAttributes TZELExecDialogProperty::GetAttributes() { return {designintf::paDialog, designintf::paReadOnly}; }

vcl::String TZELExecDialogProperty::GetValue() {
    vcl::String s;
    vcl::FmtStr(s, "(%s)", {vcl::String("Execute Test")});
    return s;
}
