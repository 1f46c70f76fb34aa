/*
 * Implements panels, bevels, images and paint boxes as thin controls over Qt widgets, each created
 * in the control's constructor. Property setters store a value and then either schedule a repaint
 * or pass the setting to the label behind an image. Panels, bevels and paint boxes draw when Qt
 * sends a paint event: the widget looks up its control and hands it to a friend struct that reads
 * the private fields. An image has no paint code here; its picture's change handler converts the
 * graphic to a pixmap for the label. The ClassInfo tables publish the properties by name, and
 * RegisterExtCtrlsClasses must run before those classes can be looked up.
 */
#include "vcl/ExtCtrls.h"

#include <algorithm>

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include "vcl/qt/Graphics_p.h"
#include "vcl/qt/StdCtrls_p.h"

namespace vcl {

// The pointer parameter only selects the overload and is not read. The names stand in the order of
// the enumerators, so bvNone is 0 and bvSpace is 3; reordering one list means reordering the
// other.
const TTypeInfo& TypeInfoOf(TBevelCut*) {
    static const auto t = EnumTypeInfo("TBevelCut", {"bvNone", "bvLowered", "bvRaised", "bvSpace"});
    return t;
}
const TTypeInfo& TypeInfoOf(TBevelShape*) {
    static const auto t = EnumTypeInfo("TBevelShape", {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine",
                                                       "bsRightLine", "bsSpacer"});
    return t;
}
const TTypeInfo& TypeInfoOf(TBevelStyle*) {
    static const auto t = EnumTypeInfo("TBevelStyle", {"bsLowered", "bsRaised"});
    return t;
}

namespace {

// One pixel wide rectangle outline: the top and left sides (with the
// bottom-left corner) in one colour, the right and bottom sides (with the
// top-right corner) in the other, as a sunk or raised edge is lit.
void EdgeRect(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    // Each side is one pixel thick. For a 4 by 3 rectangle at the origin, the top covers x 0 to 2,
    // the left y 0 to 2, the right column x = 3 in full, and the bottom x 1 to 3.
    if (r.width() <= 0 || r.height() <= 0) return;
    p.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    p.fillRect(QRect(r.left() + 1, r.bottom(), r.width() - 1, 1), bottomRight);
}

// Draws width nested edges and shrinks r past them.
void Frame3D(QPainter& p, QRect& r, const QColor& topLeft, const QColor& bottomRight, int width) {
    for (int i = 0; i < width; ++i) {
        EdgeRect(p, r, topLeft, bottomRight);
        // The rectangle shrinks even when it has become too small to draw, so the room taken is
        // the same at any size: width 2 turns 185 by 41 into 181 by 37.
        r.adjust(1, 1, -1, -1);
    }
}

}  // namespace

// ---- TCustomPanel ----

struct PanelPaint {
    // Works from the outside in, with r as the space still free after each step. The insets must
    // match AdjustClientRect, or aligned children would cover the bevels or leave gaps. The struct
    // stands outside the unnamed namespace because the header befriends vcl::PanelPaint; a type
    // inside it would be a different one without access.
    static void Paint(const TCustomPanel* panel, QWidget* w) {
        QPainter p(w);
        QRect r = w->rect();
        const QColor face = qt::ToQColor(panel->Color());
        p.fillRect(r, face);
        if (panel->FBorderStyle == bsSingle) {
            EdgeRect(p, r, qt::ToQColor(clWindowFrame), qt::ToQColor(clWindowFrame));
            r.adjust(1, 1, -1, -1);
        }
        const QColor light = qt::ToQColor(clBtnHighlight), shadow = qt::ToQColor(clBtnShadow);
        // Captures r by reference, so each bevel moves the next step inward. bvSpace takes the
        // room without drawing, while bvNone takes none, whatever the bevel width is.
        auto bevel = [&](TPanelBevel b) {
            switch (b) {
            case bvLowered: Frame3D(p, r, shadow, light, panel->FBevelWidth); break;
            case bvRaised: Frame3D(p, r, light, shadow, panel->FBevelWidth); break;
            case bvSpace: r.adjust(panel->FBevelWidth, panel->FBevelWidth, -panel->FBevelWidth, -panel->FBevelWidth); break;
            default: break;
            }
        };
        bevel(panel->FBevelOuter);
        r.adjust(panel->FBorderWidth, panel->FBorderWidth, -panel->FBorderWidth, -panel->FBorderWidth);
        bevel(panel->FBevelInner);
        const String caption = panel->Caption();
        if (caption.empty()) return;
        int flags = Qt::TextSingleLine | Qt::TextShowMnemonic | Qt::AlignVCenter;
        flags |= panel->FAlignment == taLeftJustify ? Qt::AlignLeft
                 : panel->FAlignment == taRightJustify ? Qt::AlignRight
                                                       : Qt::AlignHCenter;
        p.setFont(w->font());
        p.setPen(w->isEnabled() ? w->palette().color(QPalette::WindowText) : qt::ToQColor(clGrayText));
        // The caption is laid out in what the bevels left: a default 185 by 41 panel has one
        // raised pixel outside, so the text gets 183 by 39 starting at (1, 1).
        p.drawText(r, flags, qt::ToQ(caption));
    }
};

namespace {

class PanelWidget : public qt::Clickable<QFrame> {
public:
    using Clickable::Clickable;

protected:
    // QFrame's own paintEvent is not called, so the frame is entirely PanelPaint's work. The cast
    // gives null when the control is not, or is no longer, a TCustomPanel, and then nothing is
    // drawn.
    void paintEvent(QPaintEvent*) override {
        if (auto* panel = dynamic_cast<TCustomPanel*>(qt::ControlOf(this))) PanelPaint::Paint(panel, this);
    }
};

}  // namespace

const TClassInfo& TCustomPanel::ClassInfo() {
    static const auto info = describe<TCustomPanel, TWinControl>("TCustomPanel").build();
    return info;
}

TCustomPanel::TCustomPanel(TComponent* AOwner) : TWinControl(AOwner, qt::NewWidget<PanelWidget>()) {
    SetTabStop(false);
    // A click on the panel leaves the focus where it was.
    Widget()->setFocusPolicy(Qt::NoFocus);
    SetBounds(0, 0, 185, 41);
}

// Called from the destructor body, while this class's members and overrides still exist.
TCustomPanel::~TCustomPanel() { Destroying(); }

// For setters that alter the inset from AdjustClientRect: the children must be aligned again as
// well as the panel repainted. Caption and alignment leave the inset alone and only repaint.
void TCustomPanel::Changed() {
    Widget()->update();
    AlignControls();
}

void TCustomPanel::DoSetText(const String& v) {
    TWinControl::DoSetText(v);
    Widget()->update();
}

void TCustomPanel::SetAlignment(TAlignment v) {
    FAlignment = v;
    Widget()->update();
}

void TCustomPanel::SetBevelInner(TPanelBevel v) {
    FBevelInner = v;
    Changed();
}

void TCustomPanel::SetBevelOuter(TPanelBevel v) {
    FBevelOuter = v;
    Changed();
}

void TCustomPanel::SetBevelWidth(TBevelWidth v) {
    // Zero and negative widths become 1; a bevel is switched off with bvNone, not with its width.
    FBevelWidth = std::clamp(v, 1, qt::kMaxCoord);
    Changed();
}

void TCustomPanel::SetBorderWidth(TBorderWidth v) {
    FBorderWidth = std::clamp(v, 0, qt::kMaxCoord);
    Changed();
}

void TCustomPanel::SetBorderStyle(TBorderStyle v) {
    // Any value other than bsSingle is stored as bsNone, so painting and inset need to test for
    // bsSingle only.
    FBorderStyle = v == bsSingle ? bsSingle : bsNone;
    Changed();
}

void TCustomPanel::AdjustClientRect(TRect& Rect) const {
    // With a single border, BorderWidth 2 and both bevels set at width 3, the inset is 2 + 1 + 3 +
    // 3 = 9 pixels on each side. bvSpace counts like a drawn bevel.
    int inset = FBorderWidth + (FBorderStyle == bsSingle ? 1 : 0);
    if (FBevelOuter != bvNone) inset += FBevelWidth;
    if (FBevelInner != bvNone) inset += FBevelWidth;
    Rect.Left += inset;
    Rect.Top += inset;
    Rect.Right -= inset;
    Rect.Bottom -= inset;
}

// The defaults repeat the member initialisers in the class and the constructor's
// SetTabStop(false), so a change to one side needs the same change on the other.
const TClassInfo& TPanel::ClassInfo() {
    static const auto info = describe<TPanel, TCustomPanel>("TPanel")
        .redefault("TabStop", false)
        .prop("Alignment", &TPanel::Alignment, &TPanel::SetAlignment).def(taCenter)
        .prop("BevelInner", &TPanel::BevelInner, &TPanel::SetBevelInner).def(bvNone)
        .prop("BevelOuter", &TPanel::BevelOuter, &TPanel::SetBevelOuter).def(bvRaised)
        .prop("BevelWidth", &TPanel::BevelWidth, &TPanel::SetBevelWidth).def(1)
        .prop("BorderWidth", &TPanel::BorderWidth, &TPanel::SetBorderWidth).def(0)
        .prop("BorderStyle", &TPanel::BorderStyle, &TPanel::SetBorderStyle).type(BorderStyleTypeInfo()).def(bsNone)
        .prop("Caption", &TPanel::Caption, &TPanel::SetCaption).stored(&TPanel::IsCaptionStored)
        .build();
    return info;
}

// ---- TBevel ----

struct BevelPaint {
    static void Paint(const TBevel* bevel, QWidget* w) {
        QPainter p(w);
        // c1 is the upper or left colour and c2 the lower or right one. Lowered puts the shadow
        // first; raised swaps the two, which reverses every shape below.
        QColor c1 = qt::ToQColor(clBtnShadow), c2 = qt::ToQColor(clBtnHighlight);
        if (bevel->FStyle == bsRaised) std::swap(c1, c2);
        const int W = w->width(), H = w->height();
        switch (bevel->FShape) {
        case bsBox: EdgeRect(p, QRect(0, 0, W, H), c1, c2); break;
        case bsFrame:
            // An etched frame: the light outline one pixel off the dark one.
            EdgeRect(p, QRect(1, 1, W - 1, H - 1), c2, c2);
            // Drawn second so that c1 wins where the outlines cross. In a 50 by 50 bevel this one
            // spans 0 to 48 and the other 1 to 49, so they meet at (48, 1) and (1, 48).
            EdgeRect(p, QRect(0, 0, W - 1, H - 1), c1, c1);
            break;
        case bsTopLine:
            p.fillRect(QRect(0, 0, W, 1), c1);
            p.fillRect(QRect(0, 1, W, 1), c2);
            break;
        case bsBottomLine:
            // The pair of lines sits on the last two rows: 48 and 49 for a height of 50.
            p.fillRect(QRect(0, H - 2, W, 1), c1);
            p.fillRect(QRect(0, H - 1, W, 1), c2);
            break;
        case bsLeftLine:
            p.fillRect(QRect(0, 0, 1, H), c1);
            p.fillRect(QRect(1, 0, 1, H), c2);
            break;
        case bsRightLine:
            p.fillRect(QRect(W - 2, 0, 1, H), c1);
            p.fillRect(QRect(W - 1, 0, 1, H), c2);
            break;
        case bsSpacer: break;
        }
    }
};

namespace {

class BevelWidget : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override {
        if (auto* bevel = dynamic_cast<TBevel*>(qt::ControlOf(this))) BevelPaint::Paint(bevel, this);
    }
};

}  // namespace

// The hidden members would have no use here: BevelPaint reads neither colour, font nor enabled
// state, and the widget lets mouse events through.
const TClassInfo& TBevel::ClassInfo() {
    static const auto info = describe<TBevel, TGraphicControl>("TBevel")
        .hide("Color")
        .hide("Enabled")
        .hide("Font")
        .hide("ParentColor")
        .hide("ParentFont")
        .hide("OnClick")
        .hide("OnDblClick")
        .prop("Shape", &TBevel::Shape, &TBevel::SetShape).def(bsBox)
        .prop("Style", &TBevel::Style, &TBevel::SetStyle).def(bsLowered)
        .build();
    return info;
}

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner, qt::NewWidget<BevelWidget>()) {
    Widget()->setAutoFillBackground(false);
    // Lines only: clicks go to what lies under the bevel.
    Widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
    SetBounds(0, 0, 50, 50);
}

TBevel::~TBevel() { Destroying(); }

void TBevel::ColorChanged() {
    TGraphicControl::ColorChanged();
    // Set again after the inherited handler, so that whatever it did to the background fill, the
    // parent still shows between the lines.
    Widget()->setAutoFillBackground(false);
}

void TBevel::SetShape(TBevelShape v) {
    FShape = v;
    Widget()->update();
}

void TBevel::SetStyle(TBevelStyle v) {
    FStyle = v;
    Widget()->update();
}

// ---- TImage ----

namespace {

class ImageWidget : public qt::Clickable<QLabel> {
public:
    using Clickable::Clickable;
};

// The cast is unchecked, so this may only be given a control whose widget is an ImageWidget, as
// TImage's constructor makes it.
QLabel* ImageOf(const TControl* c) { return static_cast<QLabel*>(c->Widget()); }

}  // namespace

const TClassInfo& TImage::ClassInfo() {
    static const auto info = describe<TImage, TGraphicControl>("TImage")
        .hide("Color")
        .hide("Font")
        .hide("ParentColor")
        .hide("ParentFont")
        .prop("AutoSize", &TImage::AutoSize, &TImage::SetAutoSize).def(false)
        .prop("Center", &TImage::Center, &TImage::SetCenter).def(false)
        .prop("Picture", &TImage::Picture, &TImage::SetPicture)
        .prop("Stretch", &TImage::Stretch, &TImage::SetStretch).def(false)
        .prop("Transparent", &TImage::Transparent, &TImage::SetTransparent).def(false)
        .build();
    return info;
}

TImage::TImage(TComponent* AOwner)
    : TGraphicControl(AOwner, qt::NewWidget<ImageWidget>()), FPicture(std::make_unique<TPicture>()) {
    QLabel* l = ImageOf(this);
    l->setAutoFillBackground(false);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // SetPicture only assigns to FPicture, so this handler is what carries a new picture to the
    // label.
    FPicture->OnChange = [this](TObject*) { PictureChanged(); };
    SetBounds(0, 0, 105, 105);
}

TImage::~TImage() {
    Destroying();
    // The handler holds a bare this pointer; clearing it keeps the picture from calling back while
    // the image is being torn down.
    FPicture->OnChange = nullptr;
}

void TImage::PictureChanged() {
    // Setting the bitmap's transparency below raises OnChange and enters here again. The nested
    // call returns at once, and the outer one goes on to build the pixmap from the final state.
    if (FChanging) return;
    FChanging = true;
    // A bitmap follows the image's transparency (which changes it again).
    if (auto* b = dynamic_cast<TBitmap*>(FPicture->Graphic()); b && b->Transparent() != FTransparent)
        b->SetTransparent(FTransparent);
    FChanging = false;
    QImage img = qt::ToImage(FPicture->Graphic(), ImageOf(this)->devicePixelRatioF());
    // A null image gives an empty pixmap, which clears what the label showed before.
    ImageOf(this)->setPixmap(img.isNull() ? QPixmap() : QPixmap::fromImage(img));
    AdjustSize();
}

void TImage::AdjustSize() {
    // While a form is being read, the size is left to the properties in the form. An absent or
    // empty picture also keeps the current size.
    if (!FAutoSize || ComponentState().Contains(csReading)) return;
    TGraphic* g = FPicture->Graphic();
    if (g && !g->Empty()) SetBounds(Left(), Top(), g->Width(), g->Height());
}

void TImage::ColorChanged() {
    TGraphicControl::ColorChanged();
    Widget()->setAutoFillBackground(false);
}

TCanvas* TImage::Canvas() {
    TGraphic* g = FPicture->Graphic();
    if (!g) {
        TBitmap b;
        b.SetSize(Width(), Height());
        FPicture->SetBitmap(&b);
        // b ends with this block, so the graphic is fetched again from the picture instead of
        // pointing at b.
        g = FPicture->Graphic();
    }
    auto* bmp = dynamic_cast<TBitmap*>(g);
    if (!bmp) throw EInvalidOperation("Can only modify an image if it contains a bitmap");
    return bmp->Canvas();
}

void TImage::SetAutoSize(bool v) {
    FAutoSize = v;
    AdjustSize();
}

void TImage::SetCenter(bool v) {
    FCenter = v;
    // The | binds tighter than the ?:, so the false case is left and top together.
    ImageOf(this)->setAlignment(v ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
}

void TImage::SetStretch(bool v) {
    FStretch = v;
    ImageOf(this)->setScaledContents(v);
}

void TImage::SetTransparent(bool v) {
    FTransparent = v;
    // PictureChanged hands the flag to a bitmap and rebuilds the pixmap, so the change shows at
    // once.
    PictureChanged();
}

// ---- TPaintBox ----

struct PaintBoxAccess {
    static void Paint(TPaintBox* box, QPainter& p) {
        TCanvas& c = *box->FCanvas;
        // Font and brush colour are set again before each paint, so what OnPaint changed in them
        // last time does not carry over.
        c.Font()->Assign(box->Font());
        c.Brush()->SetColor(box->Color());
        qt::BindCanvas(c, &p);
        CallGuarded(box, [box] { box->Paint(); });
        // The painter lives on paintEvent's stack; a canvas left bound would keep a pointer to it
        // after it is gone.
        qt::UnbindCanvas(c);
    }
};

namespace {

class PaintBoxWidget : public qt::Clickable<QWidget> {
public:
    using Clickable::Clickable;

protected:
    void paintEvent(QPaintEvent*) override {
        auto* box = dynamic_cast<TPaintBox*>(qt::ControlOf(this));
        if (!box) return;
        QPainter p(this);
        PaintBoxAccess::Paint(box, p);
    }
};

}  // namespace

const TClassInfo& TPaintBox::ClassInfo() {
    static const auto info = describe<TPaintBox, TGraphicControl>("TPaintBox")
        .event("OnPaint", &TPaintBox::OnPaint)
        .build();
    return info;
}

TPaintBox::TPaintBox(TComponent* AOwner)
    : TGraphicControl(AOwner, qt::NewWidget<PaintBoxWidget>()), FCanvas(std::make_unique<TCanvas>()) {
    SetBounds(0, 0, 105, 105);
}

TPaintBox::~TPaintBox() { Destroying(); }

void TPaintBox::Paint() {
    // Virtual, so a descendant can draw without the event; with no handler assigned, nothing is
    // drawn here.
    if (OnPaint) OnPaint(this);
}

// The form reader finds classes by name, so a new control that forms should create has to be
// registered too.
void RegisterExtCtrlsClasses() {
    RegisterClass(TPanel::ClassInfo());
    RegisterClass(TBevel::ClassInfo());
    RegisterClass(TImage::ClassInfo());
    RegisterClass(TPaintBox::ClassInfo());
}

}  // namespace vcl
