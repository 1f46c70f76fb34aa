#include "ZELTDBImageView.h"

// Registers the package's embedded window descriptions (generated at build time).
void ZELRegisterResources();

// ---- TZELImageViewForm ----

const vcl::TClassInfo& TZELImageViewForm::ClassInfo() {
    static const auto info = vcl::describe<TZELImageViewForm, vcl::TForm>("TZELImageViewForm").build();
    return info;
}

TZELImageViewForm::TZELImageViewForm(vcl::TComponent* AOwner) : TForm(AOwner) {
    vcl::RegisterVclClasses();
    vcl::RegisterDBClasses();
    ZELRegisterResources();
    RegisterHandler<void(vcl::TObject*)>("SpeedButton1Click", [this](vcl::TObject* s) { SpeedButton1Click(s); });
    vcl::InitInheritedComponent(this, "TZELImageViewForm");
    Panel1 = vcl::BindField<vcl::TPanel>(this, "Panel1");
    DBImage1 = vcl::BindField<vcl::TDBImage>(this, "DBImage1");
    SpeedButton1 = vcl::BindField<vcl::TSpeedButton>(this, "SpeedButton1");
    // The button shows only a glyph: a screen reader calls it by what it does.
    SpeedButton1->SetAccessibleName("Close");
}

TZELImageViewForm::~TZELImageViewForm() = default;

void TZELImageViewForm::SpeedButton1Click(vcl::TObject*) { Close(); }

// ---- TZELDBImageView ----

const vcl::TClassInfo& TZELDBImageView::ClassInfo() {
    // Both properties go through accessors, since their values live in the link and setting the
    // source must also request the free notice.
    static const auto info = vcl::describe<TZELDBImageView, TZELAdvDialogComponent>("TZELDBImageView")
        .prop("DataField", &TZELDBImageView::GetDataField, &TZELDBImageView::SetDataField)
        .prop("DataSource", &TZELDBImageView::GetDataSource, &TZELDBImageView::SetDataSource)
        .build();
    return info;
}

TZELDBImageView::TZELDBImageView(vcl::TComponent* AOwner) : TZELAdvDialogComponent(AOwner) {
    FDataLink = std::make_unique<vcl::TFieldDataLink>();
}

// The reset nulls the pointer before deleting the link, so the null tests in GetDataSource and
// Notification hold during teardown.
TZELDBImageView::~TZELDBImageView() { FDataLink.reset(); }

vcl::String TZELDBImageView::GetDataField() const { return FDataLink->FieldName(); }

void TZELDBImageView::SetDataField(const vcl::String& Value) { FDataLink->SetFieldName(Value); }

vcl::TDataSource* TZELDBImageView::GetDataSource() const { return FDataLink ? FDataLink->DataSource() : nullptr; }

void TZELDBImageView::SetDataSource(vcl::TDataSource* Value) {
    FDataLink->SetDataSource(Value);
    // Told when it goes also from another form or data module, where the
    // owner's own notice does not reach.
    if (Value) Value->FreeNotification(this);
}

void TZELDBImageView::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
    TZELAdvDialogComponent::Notification(AComponent, Operation);
    if (Operation == vcl::opRemove && FDataLink && AComponent && AComponent == GetDataSource()) SetDataSource(nullptr);
}

bool TZELDBImageView::Execute() {
    if (!GetDataSource()) return false;
    // The sound rule of the package's windows: Sound plays as the window is
    // about to be built.
    TZELDialogComponent::Execute();
    // The unique_ptr frees the form on return and also when an exception leaves ShowModal.
    std::unique_ptr<TZELImageViewForm> form(new TZELImageViewForm(vcl::Application));
    SetFormProperties(form.get());
    form->DBImage1->SetDataSource(GetDataSource());
    form->DBImage1->SetDataField(GetDataField());
    form->ShowModal();
    return true;
}
