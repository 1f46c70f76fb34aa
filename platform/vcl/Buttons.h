#pragma once
// Buttons with pictures: the bitmap button and the speed button.
//
// A glyph is a strip of NumGlyphs square images side by side: up,
// disabled, down (while pressed), and for speed buttons held down. The
// colour of the strip's bottom-left pixel is see-through. A missing
// disabled image is made from the up image; a missing down image is the up
// image.

#include "vcl/StdCtrls.h"

namespace vcl {

enum TButtonLayout : std::uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
const TTypeInfo& TypeInfoOf(TButtonLayout*);
// The look of older and newer systems. Here the desktop's style draws every
// button alike; the value is kept for form files.
enum TButtonStyle : std::uint8_t { bsAutoDetect, bsWin31, bsNew };
const TTypeInfo& TypeInfoOf(TButtonStyle*);
enum TBitBtnKind : std::uint8_t { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };
const TTypeInfo& TypeInfoOf(TBitBtnKind*);
// 1 to 4; other values are brought into that range.
using TNumGlyphs = int;

// A push button with a glyph beside its caption (a QPushButton).
class TBitBtn : public TButton {
    VCL_CLASS(TBitBtn)
public:
    explicit TBitBtn(TComponent* AOwner);
    ~TBitBtn() override;

    // The button's own bitmap. SetGlyph copies the given one (nullptr
    // empties it), so later changes to the source do not reach the button;
    // a strip whose width is 1 to 4 times its height sets NumGlyphs.
    TBitmap* Glyph() const { return FGlyph.get(); }
    void SetGlyph(const TBitmap* v);
    TNumGlyphs NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(TNumGlyphs v);
    // A kind other than bkCustom sets caption, glyph, ModalResult, Default
    // and Cancel to the kind's; changing one of them makes it bkCustom again.
    // A bkClose button closes its form.
    TBitBtnKind Kind() const;
    void SetKind(TBitBtnKind v);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout v);
    // Pixels from the edge to the glyph; -1 centres glyph and caption.
    int Margin() const { return FMargin; }
    void SetMargin(int v);
    // Pixels between glyph and caption; -1 puts the caption in the middle
    // of the room left.
    int Spacing() const { return FSpacing; }
    void SetSpacing(int v);
    TButtonStyle Style() const { return FStyle; }
    void SetStyle(TButtonStyle v);

    void Click() override;

protected:
    // What the kind sets is not stored while the button is of that kind.
    bool IsCustom() const { return Kind() == bkCustom; }
    bool IsCustomCaption() const;

private:
    void GlyphChanged();
    void UpdateGlyph();
    std::unique_ptr<TBitmap> FGlyph;
    TNumGlyphs FNumGlyphs = 1;
    TBitBtnKind FKind = bkCustom;
    bool FGlyphModified = false;
    bool FSettingKind = false;
    TButtonLayout FLayout = blGlyphLeft;
    int FMargin = -1;
    int FSpacing = 4;
    TButtonStyle FStyle = bsAutoDetect;
};

// A tool-bar button (a QToolButton) that never takes the focus. With a
// GroupIndex other than 0 it stays down when clicked and releases the other
// buttons of its group on the same parent; AllowAllUp lets a click release
// it again.
class TSpeedButton : public TGraphicControl {
    VCL_CLASS(TSpeedButton)
public:
    explicit TSpeedButton(TComponent* AOwner);
    ~TSpeedButton() override;

    bool AllowAllUp() const { return FAllowAllUp; }
    // Applies to the whole group.
    void SetAllowAllUp(bool v);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int v);
    // Only a grouped button can be down. A down button of a group that does
    // not allow all up stays down until another one goes down.
    bool Down() const { return FDown; }
    void SetDown(bool v);
    bool Flat() const { return FFlat; }
    void SetFlat(bool v);
    // As for TBitBtn: a copy, and a strip of square images sets NumGlyphs.
    TBitmap* Glyph() const { return FGlyph.get(); }
    void SetGlyph(const TBitmap* v);
    TNumGlyphs NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(TNumGlyphs v);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout v);
    int Margin() const { return FMargin; }
    void SetMargin(int v);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int v);
    // A transparent button shows its parent through the face.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v);

protected:
    String GetText() const override;
    void DoSetText(const String& v) override;
    bool IsCaptionStored() const { return !GetText().empty(); }

private:
    friend struct SpeedButtonAccess;
    void UserClicked();
    void UpdateExclusive();
    void UpdateGlyph();
    void UpdateWidget();
    std::unique_ptr<TBitmap> FGlyph;
    TNumGlyphs FNumGlyphs = 1;
    bool FAllowAllUp = false;
    int FGroupIndex = 0;
    bool FDown = false;
    bool FFlat = false;
    TButtonLayout FLayout = blGlyphLeft;
    int FMargin = -1;
    int FSpacing = 4;
    bool FTransparent = true;
};

void RegisterButtonsClasses();

}  // namespace vcl
