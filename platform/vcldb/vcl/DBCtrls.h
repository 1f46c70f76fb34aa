#pragma once
// Data-aware controls: they show a field of the current record of a data
// source's dataset and follow it as the cursor moves.

#include <memory>

#include "vcl/DB.h"
#include "vcl/StdCtrls.h"

namespace vcl {

// Shows the picture held in a blob field: PNG, JPEG, BMP, GIF or whatever
// else the image plug-ins read, told apart by the bytes. A field that holds
// no picture leaves the control empty with a short note (Note()).
class TDBImage : public TCustomControl {
    VCL_CLASS(TDBImage)
public:
    explicit TDBImage(TComponent* AOwner);
    ~TDBImage() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* v);
    const String& DataField() const;
    // Raises EDatabaseError when the dataset is open and has no such field.
    void SetDataField(const String& v);
    TField* Field() const;

    // Scales the picture to the control (keeping its shape with Proportional).
    bool Stretch() const { return FStretch; }
    void SetStretch(bool v);
    // Centres the picture (else at the top left corner).
    bool Center() const { return FCenter; }
    void SetCenter(bool v);
    // Shrinks a picture larger than the control to fit it, keeping its shape;
    // with Stretch a smaller one grows the same way.
    bool Proportional() const { return FProportional; }
    void SetProportional(bool v);
    bool ReadOnly() const;
    void SetReadOnly(bool v);

    // The picture shown (empty when the field holds none).
    TPicture* Picture() const { return FPicture.get(); }
    // Why nothing is shown: "No picture" for an empty field, "Not a
    // picture" for bytes no image reader takes; empty while a picture shows.
    const String& Note() const { return FNote; }
    // Where the picture is drawn in the control, after Stretch, Center and
    // Proportional (an empty rectangle when none).
    TRect PictureRect() const;
    // Loads the field's bytes again (the control does so whenever the record changes).
    void LoadPicture();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Paint() override;

private:
    std::unique_ptr<TFieldDataLink> FDataLink;
    std::unique_ptr<TPicture> FPicture;
    String FNote;
    bool FStretch = false;
    bool FCenter = true;
    bool FProportional = false;
};

// A multi-line editor over the text of a memo or string field. Typing puts
// the dataset into edit state through the link when the data source allows
// automatic editing; otherwise, and while ReadOnly, the text cannot be
// changed. An unchanged memo writes nothing back, so the field keeps its
// bytes exactly as they came; a changed one posts the text it shows.
class TDBMemo : public TCustomMemo {
    VCL_CLASS(TDBMemo)
public:
    explicit TDBMemo(TComponent* AOwner);
    ~TDBMemo() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* v);
    const String& DataField() const;
    // Raises EDatabaseError when the dataset is open and has no such field.
    void SetDataField(const String& v);
    TField* Field() const;
    bool ReadOnly() const;
    void SetReadOnly(bool v);
    // Whether a key would change the text: the dataset edits, or will on
    // the first key (its data source edits automatically and it browses),
    // and the field can be modified. The editor itself is read-only until
    // the dataset edits.
    bool AcceptsTyping() const;

    bool DoKeyDown(unsigned short& Key, TShiftState Shift) override;
    bool DoKeyPress(char& Key) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Change() override;

private:
    friend struct DBMemoAccess;
    void DataChange();
    void EditingChange();
    void UpdateData();
    void UpdateReadOnly();
    std::unique_ptr<TFieldDataLink> FDataLink;
    bool FLoading = false;
    bool FAcceptsTyping = false;
};

}  // namespace vcl
