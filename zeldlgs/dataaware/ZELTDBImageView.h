#pragma once
// Unit ZELTDBImageView: shows the picture field of a dataset's current
// record in a window of its own, closed by its check-mark button or its
// title bar.
#include <memory>

#include "ZELDialogs.h"
#include "vcl/Buttons.h"
#include "vcl/DB.h"
#include "vcl/DBCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

// The image window, filled from its embedded description: a 31-pixel tool
// panel with the check-mark button, and the picture control below it.
class TZELImageViewForm : public vcl::TForm {
    VCL_CLASS(TZELImageViewForm)
public:
    explicit TZELImageViewForm(vcl::TComponent* AOwner);
    ~TZELImageViewForm() override;

    vcl::TPanel* Panel1 = nullptr;
    vcl::TDBImage* DBImage1 = nullptr;
    vcl::TSpeedButton* SpeedButton1 = nullptr;

    // The check-mark button: closes the window.
    void SpeedButton1Click(vcl::TObject* Sender);
};

class TZELDBImageView : public TZELAdvDialogComponent {
    VCL_CLASS(TZELDBImageView)
public:
    explicit TZELDBImageView(vcl::TComponent* AOwner);
    ~TZELDBImageView() override;

    // Shows the window with the picture of the current record and returns
    // true once it has closed; false, without a window, when no data source
    // is set. The dataset is neither moved, posted nor cancelled.
    bool Execute() override;

    // The picture field's name and the data source, both held by the field link.
    vcl::String GetDataField() const;
    void SetDataField(const vcl::String& Value);
    vcl::TDataSource* GetDataSource() const;
    void SetDataSource(vcl::TDataSource* Value);

protected:
    void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

private:
    std::unique_ptr<vcl::TFieldDataLink> FDataLink;
};
