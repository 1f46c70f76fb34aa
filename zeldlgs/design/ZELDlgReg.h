#pragma once
// Unit ZELDlgReg: the package's design-time side. Register puts the
// package's components on two palette pages and binds its four property
// editors: one runs a dialog from the object inspector, one the package's
// about action, and one offers a dataset's field names as the values of the
// database login dialog's two field-name properties. Nothing here runs in
// an application at run time.

#include "designintf/DesignEditors.h"
#include "vcl/Classes.h"

namespace ZELDlgReg {

// Called by the design-time host once each time it loads the package.
void Register();

}  // namespace ZELDlgReg

// A string property whose values come from a list: GetValueList fills it,
// GetValues hands it to the inspector in its order, and the inspector sorts.
// This class itself adds nothing to the list.
class TZELDBStringProperty : public designintf::TStringProperty {
public:
    using designintf::TStringProperty::TStringProperty;
    designintf::TPropertyAttributes GetAttributes() override;
    void GetValues(const designintf::TGetStrProc& Proc) override;
    virtual void GetValueList(vcl::TStrings& List);
};

// The field names of the dataset behind the first selected component's
// data source. Empty when the component has no such property, when it is
// not of a class type, or when it holds no data source or one without a
// dataset; an object there that is not a data source raises EInvalidCast.
class TZELDataFieldProperty : public TZELDBStringProperty {
public:
    using TZELDBStringProperty::TZELDBStringProperty;
    void GetValueList(vcl::TStrings& List) override;
    // The component property that holds the data source: "DataSource".
    virtual vcl::String GetDataSourcePropName();
};

// "(ZEL Dialogs)", and the ellipsis runs the package's about action.
class TZELAboutDialogComponent : public designintf::TPropertyEditor {
public:
    using designintf::TPropertyEditor::TPropertyEditor;
    void Edit() override;
    designintf::TPropertyAttributes GetAttributes() override;
    vcl::String GetValue() override;
};

// "(Execute Test)", and the ellipsis runs Execute of the selected dialog
// with its current settings and events; offered for one component only.
class TZELExecDialogProperty : public designintf::TStringProperty {
public:
    using designintf::TStringProperty::TStringProperty;
    void Edit() override;
    designintf::TPropertyAttributes GetAttributes() override;
    vcl::String GetValue() override;
};
