#include "ZELTDBMemoView.h"

// Registers the package's embedded window descriptions (generated at build time).
void ZELRegisterResources();

// ---- TZELMemoViewForm ----

const vcl::TClassInfo& TZELMemoViewForm::ClassInfo() {
    static const auto info = vcl::describe<TZELMemoViewForm, vcl::TForm>("TZELMemoViewForm").build();
    return info;
}

TZELMemoViewForm::TZELMemoViewForm(vcl::TComponent* AOwner) : TForm(AOwner) {
    vcl::RegisterVclClasses();
    vcl::RegisterDBClasses();
    ZELRegisterResources();
    RegisterHandler<void(vcl::TObject*)>("SpeedButton1Click", [this](vcl::TObject* s) { SpeedButton1Click(s); });
    vcl::InitInheritedComponent(this, "TZELMemoViewForm");
    Panel1 = vcl::BindField<vcl::TPanel>(this, "Panel1");
    DBMemo1 = vcl::BindField<vcl::TDBMemo>(this, "DBMemo1");
    Panel2 = vcl::BindField<vcl::TPanel>(this, "Panel2");
    SpeedButton1 = vcl::BindField<vcl::TSpeedButton>(this, "SpeedButton1");
    // The button shows only a glyph: a screen reader calls it by what it does.
    SpeedButton1->SetAccessibleName("Close");
}

TZELMemoViewForm::~TZELMemoViewForm() = default;

void TZELMemoViewForm::SpeedButton1Click(vcl::TObject*) { Close(); }

// ---- TZELDBMemoView ----

const vcl::TClassInfo& TZELDBMemoView::ClassInfo() {
    static const auto info = vcl::describe<TZELDBMemoView, TZELAdvDialogComponent>("TZELDBMemoView")
        .prop("Readonly", &TZELDBMemoView::FReadonly).def(false)
        .prop("DataField", &TZELDBMemoView::GetDataField, &TZELDBMemoView::SetDataField)
        .prop("DataSource", &TZELDBMemoView::GetDataSource, &TZELDBMemoView::SetDataSource)
        .build();
    return info;
}

TZELDBMemoView::TZELDBMemoView(vcl::TComponent* AOwner) : TZELAdvDialogComponent(AOwner) {
    FDataLink = std::make_unique<vcl::TFieldDataLink>();
}

TZELDBMemoView::~TZELDBMemoView() { FDataLink.reset(); }

vcl::String TZELDBMemoView::GetDataField() const { return FDataLink->FieldName(); }

void TZELDBMemoView::SetDataField(const vcl::String& Value) { FDataLink->SetFieldName(Value); }

vcl::TDataSource* TZELDBMemoView::GetDataSource() const { return FDataLink ? FDataLink->DataSource() : nullptr; }

void TZELDBMemoView::SetDataSource(vcl::TDataSource* Value) {
    FDataLink->SetDataSource(Value);
    // Told when it goes also from another form or data module, where the
    // owner's own notice does not reach.
    if (Value) Value->FreeNotification(this);
}

void TZELDBMemoView::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
    TZELAdvDialogComponent::Notification(AComponent, Operation);
    if (Operation == vcl::opRemove && FDataLink && AComponent && AComponent == GetDataSource()) SetDataSource(nullptr);
}

bool TZELDBMemoView::Execute() {
    if (!GetDataSource()) return false;
    // The sound rule of the package's windows: Sound plays as the window is
    // about to be built.
    TZELDialogComponent::Execute();
    std::unique_ptr<TZELMemoViewForm> form(new TZELMemoViewForm(vcl::Application));
    SetFormProperties(form.get());
    form->DBMemo1->SetReadOnly(FReadonly);
    form->DBMemo1->SetDataSource(GetDataSource());
    form->DBMemo1->SetDataField(GetDataField());
    form->ShowModal();
    // While the window and its memo still exist: the link's Edit puts the
    // dataset into edit whenever the data source allows automatic editing
    // and the field can be changed; the post then stores the memo's text.
    vcl::TDataSet* ds = GetDataSource() ? GetDataSource()->DataSet() : nullptr;
    if (ds) {
        FDataLink->Edit();
        if (FDataLink->Editing()) ds->Post();
        else ds->Cancel();
    }
    return true;
}
