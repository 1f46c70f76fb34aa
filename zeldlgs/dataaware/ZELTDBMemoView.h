#pragma once
// Unit ZELTDBMemoView: shows the text field of a dataset's current record in
// a window of its own, where the user may edit it; closing the window posts
// the record when it can be edited and cancels otherwise.
#include <memory>

#include "ZELDialogs.h"
#include "vcl/Buttons.h"
#include "vcl/DB.h"
#include "vcl/DBCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

// The memo window, filled from its embedded description: a 31-pixel tool
// panel with the check-mark button (and an empty panel at its right end),
// and the memo control below it.
class TZELMemoViewForm : public vcl::TForm {
    VCL_CLASS(TZELMemoViewForm)
public:
    explicit TZELMemoViewForm(vcl::TComponent* AOwner);
    ~TZELMemoViewForm() override;

    vcl::TPanel* Panel1 = nullptr;
    vcl::TDBMemo* DBMemo1 = nullptr;
    vcl::TPanel* Panel2 = nullptr;
    vcl::TSpeedButton* SpeedButton1 = nullptr;

    // The check-mark button: closes the window.
    void SpeedButton1Click(vcl::TObject* Sender);
};

class TZELDBMemoView : public TZELAdvDialogComponent {
    VCL_CLASS(TZELDBMemoView)
public:
    explicit TZELDBMemoView(vcl::TComponent* AOwner);
    ~TZELDBMemoView() override;

    // Shows the window with the text of the current record and returns true
    // once it has closed; false, without a window, when no data source is
    // set. However the window closed, the record is then put into edit and
    // posted when that is possible, and cancelled otherwise; an error of the
    // post reaches the caller with the record still in edit.
    bool Execute() override;

    // The memo control refuses typing.
    bool Readonly() const { return FReadonly; }
    void SetReadonly(bool v) { FReadonly = v; }
    // The text field's name and the data source, both held by the field link.
    vcl::String GetDataField() const;
    void SetDataField(const vcl::String& Value);
    vcl::TDataSource* GetDataSource() const;
    void SetDataSource(vcl::TDataSource* Value);

protected:
    void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

private:
    bool FReadonly = false;
    std::unique_ptr<vcl::TFieldDataLink> FDataLink;
};
