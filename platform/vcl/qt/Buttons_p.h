#pragma once
// Qt glue of the picture buttons: glyph strips and the face layout. Not installed.
#include <QPixmap>
#include <QPushButton>
#include <QRect>
#include <QToolButton>

#include "vcl/Buttons.h"

namespace vcl::qt {

// The images of a glyph strip, ready to draw (all null without a glyph).
struct GlyphImages {
    QPixmap up, disabled, down, exclusive;
    bool empty() const { return up.isNull(); }
};

// Cuts the strip into NumGlyphs images, with the colour of its bottom-left
// pixel made see-through; the images the strip lacks are made up. With
// `sharp`, from the glyph's 2x image (device pixel ratio 2; all null when it
// has none), with the designed strip's transparent colour.
GlyphImages MakeGlyphImages(const TBitmap& glyph, int numGlyphs, const QWidget* w, bool sharp = false);

// Where glyph and caption go inside the button's client rectangle.
struct FaceLayout {
    QPoint glyph;
    QRect text;
};
FaceLayout CalcFaceLayout(const QRect& client, QSize glyph, QSize text, TButtonLayout layout, int margin, int spacing);

// What a picture button's face shows.
struct FaceSettings {
    GlyphImages glyphs;
    GlyphImages glyphs2x;  // drawn instead where the screen has the pixels
    // The glyph images for a widget's device pixel ratio.
    const GlyphImages& GlyphsFor(qreal dpr) const { return dpr > 1 && !glyphs2x.empty() ? glyphs2x : glyphs; }
    void SetGlyphs(const TBitmap& glyph, int numGlyphs, const QWidget* w) {
        glyphs = MakeGlyphImages(glyph, numGlyphs, w);
        glyphs2x = MakeGlyphImages(glyph, numGlyphs, w, true);
    }
    TButtonLayout layout = blGlyphLeft;
    int margin = -1;
    int spacing = 4;
};

// The bitmap button: the style's push-button bevel, then glyph and caption
// placed as the layout says.
class BitBtnWidget : public QPushButton {
public:
    using QPushButton::QPushButton;
    FaceSettings face;

protected:
    void paintEvent(QPaintEvent*) override;
};

// The speed button: the style's tool-button panel (raised, or only under
// the mouse when flat; sunken while down), then glyph and caption.
class SpeedButtonWidget : public QToolButton {
public:
    using QToolButton::QToolButton;
    FaceSettings face;
    bool transparent = true;

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace vcl::qt
