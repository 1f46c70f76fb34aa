// The canvas: draws through a painter that its owner binds (a printer page,
// a control while it paints) or on a bitmap's own image. Coordinates follow
// the class library: a rectangle covers Left..Right-1 and Top..Bottom-1, and
// a line leaves out its end point.

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintDevice>

#include <algorithm>

#include "vcl/qt/Graphics_p.h"
#include "win/qt/DeviceContext_p.h"

namespace vcl {
namespace {

[[noreturn]] void NoDrawing() { throw EInvalidOperation("Canvas does not allow drawing"); }

// Text needs the font database, which lives with the application object.
void RequireFonts() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw EInvalidOperation("Canvas cannot draw text before the application starts the windowing system");
}

// The painter to draw with; nullptr for an empty bitmap (nothing to draw
// on, so nothing to do). Raises without a surface.
QPainter* Surface(const TCanvas& c) {
    TCanvas::Impl* i = c.GetImpl();
    if (i->bound) return i->bound;
    if (i->bitmap) return i->bitmap->GetImpl()->Paint();
    NoDrawing();
}

// The surface with the canvas's pen and brush selected.
QPainter* Prepared(const TCanvas& c) {
    QPainter* p = Surface(c);
    if (p) {
        p->setPen(qt::ToQPen(*c.Pen()));
        p->setBrush(qt::ToQBrush(*c.Brush()));
    }
    return p;
}

// The outline of a figure drawn from (x1, y1) to (x2, y2), end excluded.
QRect Figure(int x1, int y1, int x2, int y2) {
    int l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
    return QRect(l, t, r - l - 1, b - t - 1);
}

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

QFontMetrics Metrics(const QFont& f, QPainter* p) { return p ? QFontMetrics(f, p->device()) : QFontMetrics(f); }

// The image a bound painter draws on, for reading pixels; nullptr for other
// devices (a widget, a printer).
QImage* BoundImage(QPainter* p) {
    QPaintDevice* d = p->device();
    return d && d->devType() == QInternal::Image ? static_cast<QImage*>(d) : nullptr;
}

}  // namespace

const TClassInfo& TCanvas::ClassInfo() {
    static const auto info = describe<TCanvas, TPersistent>("TCanvas")
        .prop("Brush", &TCanvas::Brush)
        .prop("Font", &TCanvas::Font, &TCanvas::SetFont)
        .prop("Pen", &TCanvas::Pen)
        .build();
    return info;
}

TCanvas::TCanvas()
    : FImpl(std::make_unique<Impl>()),
      FFont(std::make_unique<TFont>()),
      FPen(std::make_unique<TPen>()),
      FBrush(std::make_unique<TBrush>()) {}

TCanvas::~TCanvas() = default;

void TCanvas::TextOut(int x, int y, const String& text) {
    QPainter* p = Surface(*this);
    RequireFonts();
    if (p) {
        QFont f = qt::ToQFont(*FFont);
        QFontMetrics m = Metrics(f, p);
        QString s = qt::ToQString(text);
        int w = m.horizontalAdvance(s);
        // An opaque brush fills the text's background, as the system does.
        if (FBrush->Style() != bsClear) p->fillRect(QRect(x, y, w, m.height()), qt::ToQColor(FBrush->Color()));
        p->setFont(f);
        p->setPen(qt::ToQColor(FFont->Color()));
        p->drawText(x, y + m.ascent(), s);
        FPenPos = {x + w, y};
    }
    if (OnChange) OnChange(this);
}

void TCanvas::TextRect(const TRect& r, int x, int y, const String& text) {
    QPainter* p = Surface(*this);
    RequireFonts();
    if (p) {
        QFont f = qt::ToQFont(*FFont);
        QFontMetrics m = Metrics(f, p);
        p->save();
        p->setClipRect(ToQRect(r), p->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        if (FBrush->Style() != bsClear) p->fillRect(ToQRect(r), qt::ToQColor(FBrush->Color()));
        p->setFont(f);
        p->setPen(qt::ToQColor(FFont->Color()));
        p->drawText(x, y + m.ascent(), qt::ToQString(text));
        p->restore();
    }
    if (OnChange) OnChange(this);
}

int TCanvas::TextWidth(const String& text) const {
    QPainter* p = Surface(*this);
    RequireFonts();
    return Metrics(qt::ToQFont(*FFont), p).horizontalAdvance(qt::ToQString(text));
}

int TCanvas::TextHeight(const String& text) const {
    (void)text;  // one line: the font's cell height, whatever the text
    QPainter* p = Surface(*this);
    RequireFonts();
    return Metrics(qt::ToQFont(*FFont), p).height();
}

void TCanvas::FillRect(const TRect& r) {
    QPainter* p = Surface(*this);
    if (p && r.Width() > 0 && r.Height() > 0) p->fillRect(ToQRect(r), qt::ToQBrush(*FBrush));
    if (OnChange) OnChange(this);
}

// A one-pixel border in the brush.
void TCanvas::FrameRect(const TRect& r) {
    QPainter* p = Surface(*this);
    if (p && r.Width() > 0 && r.Height() > 0) {
        QBrush b = qt::ToQBrush(*FBrush);
        p->fillRect(QRect(r.Left, r.Top, r.Width(), 1), b);
        p->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), b);
        p->fillRect(QRect(r.Left, r.Top, 1, r.Height()), b);
        p->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), b);
    }
    if (OnChange) OnChange(this);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    if (QPainter* p = Prepared(*this); p && x1 != x2 && y1 != y2) p->drawRect(Figure(x1, y1, x2, y2));
    if (OnChange) OnChange(this);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    if (QPainter* p = Prepared(*this); p && x1 != x2 && y1 != y2) p->drawEllipse(Figure(x1, y1, x2, y2));
    if (OnChange) OnChange(this);
}

void TCanvas::MoveTo(int x, int y) {
    Surface(*this);
    FPenPos = {x, y};
}

void TCanvas::LineTo(int x, int y) {
    if (QPainter* p = Prepared(*this); p && FPenPos != TPoint{x, y}) {
        // Flat ends leave out the last pixel; wider pens centre on the line.
        p->drawLine(QPoint(FPenPos.X, FPenPos.Y), QPoint(x, y));
    }
    FPenPos = {x, y};
    if (OnChange) OnChange(this);
}

// The image first: taking it from the canvas's own bitmap ends that
// bitmap's painter.
void TCanvas::Draw(int x, int y, const TGraphic* graphic) {
    QImage img = qt::ToImage(graphic);
    QPainter* p = Surface(*this);
    if (p && !img.isNull()) p->drawImage(x, y, img);
    if (OnChange) OnChange(this);
}

void TCanvas::StretchDraw(const TRect& r, const TGraphic* graphic) {
    QImage img = qt::ToImage(graphic);
    QPainter* p = Surface(*this);
    if (p && !img.isNull() && r.Width() > 0 && r.Height() > 0) p->drawImage(ToQRect(r), img);
    if (OnChange) OnChange(this);
}

// clNone outside the surface, or on a device whose pixels cannot be read.
TColor TCanvas::Pixel(int x, int y) const {
    const QImage* img = nullptr;
    if (FImpl->bound) {
        img = BoundImage(FImpl->bound);
    } else if (FImpl->bitmap) {
        TBitmap::Impl* b = FImpl->bitmap->GetImpl();
        b->handle = true;
        img = &b->image;
    } else {
        NoDrawing();
    }
    if (!img || !img->valid(x, y)) return clNone;
    QRgb v = img->pixel(x, y);
    return qt::FromQColor(QColor(qRed(v), qGreen(v), qBlue(v)));
}

void TCanvas::SetPixel(int x, int y, TColor c) {
    if (FImpl->bound) {
        FImpl->bound->setPen(QPen(qt::ToQColor(c), 0));
        FImpl->bound->drawPoint(x, y);
    } else if (FImpl->bitmap) {
        TBitmap::Impl* b = FImpl->bitmap->GetImpl();
        b->handle = true;
        b->Flush();
        if (b->image.valid(x, y)) b->image.setPixel(x, y, qt::ToQColor(c).rgba());
    } else {
        NoDrawing();
    }
    if (OnChange) OnChange(this);
}

TRect TCanvas::ClipRect() const {
    if (QPainter* p = FImpl->bound) {
        QPaintDevice* d = p->device();
        QRect r = d ? p->transform().inverted().mapRect(QRect(0, 0, d->width(), d->height())) : QRect();
        if (p->hasClipping()) r &= p->clipBoundingRect().toAlignedRect();
        return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    if (FImpl->bitmap) {
        FImpl->bitmap->GetImpl()->handle = true;
        return TRect{0, 0, FImpl->bitmap->Width(), FImpl->bitmap->Height()};
    }
    return TRect{};
}

bool TCanvas::HandleAllocated() const {
    if (FImpl->bound) return true;
    return FImpl->bitmap && FImpl->bitmap->HandleAllocated();
}

win::HDC TCanvas::Handle() const { return FImpl->dc; }

void TCanvas::SetHandle(win::HDC Value) {
    QPainter* p = win::qt::PainterOfDC(Value);
    FImpl->bound = p;
    FImpl->dc = p ? Value : nullptr;
}

namespace qt {

void BindCanvas(TCanvas& c, QPainter* p) {
    c.GetImpl()->bound = p;
    c.GetImpl()->dc = nullptr;
}
void UnbindCanvas(TCanvas& c) {
    c.GetImpl()->bound = nullptr;
    c.GetImpl()->dc = nullptr;
}

QPainter* Painter(TCanvas& c) {
    TCanvas::Impl* i = c.GetImpl();
    if (i->bound) return i->bound;
    if (i->bitmap) return i->bitmap->GetImpl()->Paint();
    return nullptr;
}

}  // namespace qt
}  // namespace vcl
