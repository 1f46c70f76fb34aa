#pragma once
// Extra controls: panels, bevels, images and paint boxes.

#include "vcl/StdCtrls.h"

namespace vcl {

// A panel's bevel: none, sunk, raised, or room in the panel's colour.
enum TBevelCut : std::uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
const TTypeInfo& TypeInfoOf(TBevelCut*);
using TPanelBevel = TBevelCut;
enum TBevelShape : std::uint8_t { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
const TTypeInfo& TypeInfoOf(TBevelShape*);
enum TBevelStyle : std::uint8_t { bsLowered, bsRaised };
const TTypeInfo& TypeInfoOf(TBevelStyle*);
using TBevelWidth = int;
using TBorderWidth = int;

// A container (a QFrame) drawn with an outer bevel, a border of the panel's
// colour, an inner bevel and its caption, centred vertically.
class TCustomPanel : public TWinControl {
    VCL_CLASS(TCustomPanel)
public:
    explicit TCustomPanel(TComponent* AOwner);
    ~TCustomPanel() override;

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    TPanelBevel BevelInner() const { return FBevelInner; }
    void SetBevelInner(TPanelBevel v);
    TPanelBevel BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TPanelBevel v);
    // Pixels of each bevel (at least 1).
    TBevelWidth BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(TBevelWidth v);
    // Pixels of panel colour between the two bevels.
    TBorderWidth BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(TBorderWidth v);
    // bsSingle draws a line of the window-frame colour around everything.
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle v);

    // The part of the panel inside border and bevels, where aligned
    // children go.
    void AdjustClientRect(TRect& Rect) const override;

protected:
    void DoSetText(const String& v) override;
    bool IsCaptionStored() const { return !GetText().empty(); }

private:
    friend struct PanelPaint;
    void Changed();
    TAlignment FAlignment = taCenter;
    TPanelBevel FBevelInner = bvNone;
    TPanelBevel FBevelOuter = bvRaised;
    TBevelWidth FBevelWidth = 1;
    TBorderWidth FBorderWidth = 0;
    TBorderStyle FBorderStyle = bsNone;
};

class TPanel : public TCustomPanel {
    VCL_CLASS(TPanel)
public:
    explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
};

// A sunk or raised box, frame or line (a QFrame that paints no background).
class TBevel : public TGraphicControl {
    VCL_CLASS(TBevel)
public:
    explicit TBevel(TComponent* AOwner);
    ~TBevel() override;
    TBevelShape Shape() const { return FShape; }
    void SetShape(TBevelShape v);
    TBevelStyle Style() const { return FStyle; }
    void SetStyle(TBevelStyle v);

protected:
    void ColorChanged() override;

private:
    friend struct BevelPaint;
    TBevelShape FShape = bsBox;
    TBevelStyle FStyle = bsLowered;
};

// Shows a picture (a QLabel): at the top-left corner, centred, or
// stretched over the whole control.
class TImage : public TGraphicControl {
    VCL_CLASS(TImage)
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;

    // The image's own picture; SetPicture copies the given one.
    TPicture* Picture() const { return FPicture.get(); }
    void SetPicture(const TPicture* v) { FPicture->Assign(v); }
    // Draws on the picture's bitmap, made the size of the image when the
    // picture is empty. Raises EInvalidOperation for a picture of another kind.
    TCanvas* Canvas();
    // Sizes the control to the picture whenever the picture changes.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v);
    bool Center() const { return FCenter; }
    void SetCenter(bool v);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool v);
    // A bitmap draws without the pixels of its transparent colour.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v);

protected:
    void ColorChanged() override;
    void AdjustSize() override;

private:
    void PictureChanged();
    std::unique_ptr<TPicture> FPicture;
    bool FAutoSize = false;
    bool FCenter = false;
    bool FStretch = false;
    bool FTransparent = false;
    bool FChanging = false;
};

// A surface that the program paints in OnPaint through Canvas.
class TPaintBox : public TGraphicControl {
    VCL_CLASS(TPaintBox)
public:
    explicit TPaintBox(TComponent* AOwner);
    ~TPaintBox() override;
    // Bound to the widget while OnPaint runs, with the box's font and colour.
    TCanvas* Canvas() const { return FCanvas.get(); }
    TNotifyEvent OnPaint;

protected:
    virtual void Paint();

private:
    friend struct PaintBoxAccess;
    std::unique_ptr<TCanvas> FCanvas;
};

void RegisterExtCtrlsClasses();

}  // namespace vcl
