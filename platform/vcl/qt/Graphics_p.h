#pragma once
// Qt access to the graphics objects, for the platform's own .cpp files
// (controls, printer, dialogs). Not installed; never included by a public
// header.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QString>
#include <functional>
#include <memory>

#include "vcl/Graphics.h"

namespace vcl::qt {

// ---- colours ----

// System colours resolve through ColorToRGB; clNone is transparent and
// clDefault stands for the window colour.
QColor ToQColor(TColor c);
// The RGB value of an opaque colour; a fully transparent one is clNone.
TColor FromQColor(const QColor& c);

// The contrast ratio of two colours as WCAG 2 defines it (1 to 21).
double ContrastRatio(const QColor& a, const QColor& b);
// Text that is read needs at least this much contrast with its background.
constexpr double kLegibleContrast = 4.5;
// The colour text of colour Text is drawn with on Background. Two fixed
// colours stay as designed, and so does any pair that contrasts enough.
// Where a system colour meets too little contrast (a fixed white panel
// with the window-text colour of a dark desktop), the text takes the
// classic scheme's value of its system colour if that contrasts, else
// black or white, whichever contrasts more.
QColor LegibleTextColor(TColor Text, TColor Background);

// ---- fonts ----

// The font as Qt draws it: the designed name resolved to an installed
// metric-compatible family (MS Sans Serif and Arial to Liberation Sans,
// Courier New to Liberation Mono, Times New Roman to Liberation Serif, DejaVu
// behind them), the pixel size from Height, the style and pitch.
QFont ToQFont(const TFont& f);
// Copies family, size, style and fixed pitch of a Qt font into f (in f's
// pixels per inch); the colour stays.
void FromQFont(const QFont& q, TFont& f);
// The installed family a designed font name draws with.
QString ResolveFontFamily(const String& name);

QPen ToQPen(const TPen& p);
QBrush ToQBrush(const TBrush& b);

// ---- images ----

// The bitmap's pixels (RGB32, or ARGB32 when it has transparent pixels).
// Ends any drawing in progress on the bitmap's canvas first, so the image
// may be read, copied or changed; call SetImage (or Changed through the
// canvas) to tell listeners about a change.
QImage& Image(TBitmap& b);
const QImage& Image(const TBitmap& b);
void SetImage(TBitmap& b, const QImage& image);  // a deep copy; fires OnChange
// An icon's designed image: the one Width and Height measure and SaveToBytes
// stores (of a file's several sizes the 32 x 32 one, else the largest).
QImage& Image(TIcon& i);
const QImage& Image(const TIcon& i);
void SetImage(TIcon& i, const QImage& image);  // drops the other sizes
// Every size of the icon's current picture, smallest first, the designed
// image among them: an icon file's images and those added by AddImage or
// found registered for it (RegisterHiResPicture). Any change to the designed
// image leaves only that one.
QList<QImage> IconImages(const TIcon& i);
// Adds the picture drawn at another size (an image of a size it has already
// replaces that one); the designed image stays.
void AddImage(TIcon& i, const QImage& image);
// All its sizes, so each place picks the one it needs.
QIcon ToQIcon(const TIcon* i);

// The graphic as it draws: a copy of a bitmap's or an icon's image, with a
// transparent bitmap's transparent colour made see-through. Null for nullptr
// or an empty graphic. Where the screen has more than one device pixel per
// pixel (dpr > 1) and the bitmap holds a 2x image of its current picture,
// that image is returned, with its device pixel ratio set to 2, so it draws
// at the bitmap's designed size. An icon gives the smallest of its sizes
// that has the device pixels (else its largest), its device pixel ratio set
// so that it too draws at the designed size.
QImage ToImage(const TGraphic* g, qreal dpr = 1);

// The image encoded in those bytes, found by its content (PNG and BMP are
// read without loading the image format plugins); null when none.
QImage DecodeImage(const void* data, std::size_t size);

// The bitmap's 2x image while it still matches its pixels, else null.
QImage HiResImage(const TBitmap& b);
// Attaches a 2x image (twice the bitmap's width and height) to the bitmap's
// current picture.
void SetHiResImage(TBitmap& b, const QImage& image2x);

// ---- canvases ----

// Lets a canvas draw through a painter that someone else owns and keeps
// active (a printer page, a widget's paint event). Unbind before the painter
// ends; a bound canvas takes precedence over a bitmap surface.
void BindCanvas(TCanvas& c, QPainter* p);
void UnbindCanvas(TCanvas& c);
// The painter the canvas draws with now, or nullptr without a surface.
QPainter* Painter(TCanvas& c);

inline QString ToQString(const String& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline String FromQString(const QString& s) { return s.toStdString(); }

}  // namespace vcl::qt

namespace vcl {

// ---- the private halves of the graphics classes ----

struct TBitmap::Impl {
    QImage image;
    // The same picture drawn at twice the size (device pixel ratio 2), for
    // screens that have the pixels. It belongs to the image as it was when
    // attached (hiresOf is that image's cacheKey): any change to the image
    // changes its key and leaves the bitmap with its designed pixels only.
    QImage hires;
    qint64 hiresOf = 0;
    // The drawing surface: open while the canvas draws, ended whenever the
    // image itself is touched, so no painter ever outlives a change of size
    // or a copy.
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<TCanvas> canvas;
    bool handle = false;  // the canvas is bound to the image (until Dormant)
    std::function<void()> changed;  // the bitmap's OnChange

    void Flush() {
        if (painter) {
            painter->end();
            painter.reset();
        }
    }
    // The painter on the image, or nullptr while the image is empty.
    QPainter* Paint() {
        handle = true;
        if (image.isNull()) return nullptr;
        if (!painter) painter = std::make_unique<QPainter>(&image);
        return painter.get();
    }
    ~Impl() { Flush(); }
};

struct TIcon::Impl {
    QImage image;  // ARGB32, the designed size
    // The icon's other sizes (ARGB32, smallest first), tied to the designed
    // image as it was when they were given (sizesOf is its cacheKey).
    QList<QImage> sizes;
    qint64 sizesOf = 0;
    std::function<void()> changed;  // the icon's OnChange
};

struct TCanvas::Impl {
    QPainter* bound = nullptr;  // BindCanvas
    win::HDC dc = nullptr;      // SetHandle
    TBitmap* bitmap = nullptr;  // a bitmap's own canvas
};

}  // namespace vcl
