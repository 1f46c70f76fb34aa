/*
 * Draws and runs the two picture buttons: a push button with stock kinds such as OK or Cancel, and
 * a flat tool button that can stay down within a group. The controls keep the property values and
 * copy them into the face settings of their Qt widget; the paint events let the style draw the
 * bare button, then place glyph and caption with CalcFaceLayout. A glyph change goes through
 * UpdateGlyph, which has the bitmap strip cut again into one picture per state. For a speed button
 * the control's FDown decides and the widget's checked state follows it, so changes end in
 * UpdateWidget.
 */
#include "vcl/Buttons.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include <algorithm>

#include "vcl/qt/Buttons_p.h"
#include "vcl/qt/Graphics_p.h"
#include "vcl/qt/StdCtrls_p.h"

namespace vcl {

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. The same holds for the two below.
const TTypeInfo& TypeInfoOf(TButtonLayout*) {
    static const auto t = EnumTypeInfo("TButtonLayout", {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"});
    return t;
}
const TTypeInfo& TypeInfoOf(TButtonStyle*) {
    static const auto t = EnumTypeInfo("TButtonStyle", {"bsAutoDetect", "bsWin31", "bsNew"});
    return t;
}
const TTypeInfo& TypeInfoOf(TBitBtnKind*) {
    static const auto t = EnumTypeInfo("TBitBtnKind", {"bkCustom", "bkOK", "bkCancel", "bkHelp", "bkYes", "bkNo",
                                                       "bkClose", "bkAbort", "bkRetry", "bkIgnore", "bkAll"});
    return t;
}

namespace qt {

// Cuts a strip of one to four equal pictures, in the order up, disabled, down, held down, into one
// pixmap per state. With sharp set it cuts the bitmap's 2x image instead. The result holds null
// pixmaps when there is no glyph, or no 2x image to cut; w supplies the style that greys a missing
// disabled picture.
GlyphImages MakeGlyphImages(const TBitmap& glyph, int numGlyphs, const QWidget* w, bool sharp) {
    GlyphImages g;
    if (glyph.Empty()) return g;
    QImage strip = Image(glyph).convertToFormat(QImage::Format_ARGB32);
    if (strip.isNull() || strip.width() == 0 || strip.height() == 0) return g;
    // The transparent colour is the designed image's, in the 2x image too.
    const QRgb key = strip.pixel(0, strip.height() - 1);
    qreal dpr = 1;
    if (sharp) {
        QImage hires = HiResImage(glyph);
        if (hires.isNull()) return g;
        strip = hires.convertToFormat(QImage::Format_ARGB32);
        // At ratio 2 a 32 pixel picture still measures 16 in layout units, so both sets are laid
        // out alike.
        dpr = 2;
    }
    for (int y = 0; y < strip.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
        for (int x = 0; x < strip.width(); ++x)
            if (line[x] == key) line[x] = 0;
    }
    int n = std::clamp(numGlyphs, 1, 4);
    // Integer division drops leftover columns on the right: 33 pixels for 2 pictures gives 16 each
    // and leaves the last column out.
    int iw = strip.width() / n;
    // A strip narrower than its count, say 3 pixels for 4 pictures, would give empty parts, so it
    // is taken as one picture.
    if (iw == 0) {
        n = 1;
        iw = strip.width();
    }
    auto part = [&](int i) {
        QPixmap pm = QPixmap::fromImage(strip.copy(i * iw, 0, iw, strip.height()));
        pm.setDevicePixelRatio(dpr);
        return pm;
    };
    g.up = part(0);
    if (n >= 2) {
        g.disabled = part(1);
    } else {
        QStyleOption opt;
        opt.initFrom(w);
        g.disabled = w->style()->generatedIconPixmap(QIcon::Disabled, g.up, &opt);
    }
    // A missing picture falls back to the one before it: held down uses down, and down uses up.
    // Both fallbacks need g.up and g.down to be set in this order.
    g.down = n >= 3 ? part(2) : g.up;
    g.exclusive = n >= 4 ? part(3) : g.down;
    return g;
}

// Glyph and caption side by side (or one above the other), each centred
// across; along the layout the margin is the distance from the edge to the
// glyph and the spacing the gap between the two. -1 for both spreads the
// room evenly; -1 for the margin alone centres the pair; -1 for the spacing
// alone centres the caption in what the glyph leaves.
FaceLayout CalcFaceLayout(const QRect& client, QSize glyph, QSize text, TButtonLayout layout, int margin, int spacing) {
    // Example for blGlyphLeft in a client 75 wide, with glyph 16 and text 30. Margin -1 and
    // spacing 4 give margin (75 - 50 + 1) / 2 = 13, so the glyph is at 13 and the text at 33. Both
    // -1 give 29 / 3 = 9 for each, so glyph at 9 and text at 34. Margin 5 and spacing -1 give
    // spacing (75 - 21 - 30) / 2 = 12, so the text is at 33.
    const bool across = layout == blGlyphLeft || layout == blGlyphRight;
    const int cw = client.width(), ch = client.height();
    QPoint gp, tp;
    if (across) {
        gp.setY((ch - glyph.height() + 1) / 2);
        tp.setY((ch - text.height() + 1) / 2);
    } else {
        gp.setX((cw - glyph.width() + 1) / 2);
        tp.setX((cw - text.width() + 1) / 2);
    }
    // With only one of the two present there is no gap to keep. This also replaces a spacing of
    // -1, so a lone glyph with margin -1 is centred by the second formula and not put at a third
    // of the room.
    if (text.width() == 0 || glyph.width() == 0) spacing = 0;
    const int room = across ? cw : ch;
    const int gsize = across ? glyph.width() : glyph.height();
    const int tsize = across ? text.width() : text.height();
    if (margin == -1) {
        if (spacing == -1) {
            margin = (room - (gsize + tsize)) / 3;
            spacing = margin;
        } else {
            margin = (room - (gsize + spacing + tsize) + 1) / 2;
        }
    } else if (spacing == -1) {
        spacing = (room - (margin + gsize) - tsize) / 2;
    }
    switch (layout) {
    case blGlyphLeft:
        gp.setX(margin);
        tp.setX(gp.x() + glyph.width() + spacing);
        break;
    case blGlyphRight:
        // For right and bottom the margin counts from the far edge and the text is placed back
        // from the glyph: in the 75 wide example with margin 13 and spacing 4, the glyph is at 46
        // and the text at 12.
        gp.setX(cw - margin - glyph.width());
        tp.setX(gp.x() - spacing - text.width());
        break;
    case blGlyphTop:
        gp.setY(margin);
        tp.setY(gp.y() + glyph.height() + spacing);
        break;
    case blGlyphBottom:
        gp.setY(ch - margin - glyph.height());
        tp.setY(gp.y() - spacing - text.height());
        break;
    }
    FaceLayout r;
    // Up to here the positions are relative to the client area; its corner is added once, at the
    // end.
    r.glyph = gp + client.topLeft();
    r.text = QRect(tp + client.topLeft(), text);
    return r;
}

namespace {

// Glyph and caption of a button face; shift moves both while it is down.
void PaintFace(QPainter& p, const QWidget* w, const FaceSettings& face, const QRect& client, const QPixmap& glyph,
               const QString& caption, QPoint shift) {
    // The size is taken in layout units, not in pixels, so a 2x pixmap takes no more room than the
    // plain one.
    const QSize gs = glyph.isNull() ? QSize(0, 0) : glyph.deviceIndependentSize().toSize();
    int flags = Qt::TextShowMnemonic | Qt::AlignLeft | Qt::AlignTop;
    QStyleOption opt;
    opt.initFrom(w);
    // Where the style hides access key underlines, the '&' is still removed from the text but
    // nothing is underlined. Measuring and drawing use the same flags, so the size fits what is
    // drawn.
    if (!w->style()->styleHint(QStyle::SH_UnderlineShortcut, &opt, w)) flags |= Qt::TextHideMnemonic;
    const QSize ts = caption.isEmpty() ? QSize(0, 0) : w->fontMetrics().size(flags, caption);
    FaceLayout l = CalcFaceLayout(client, gs, ts, face.layout, face.margin, face.spacing);
    if (!glyph.isNull()) p.drawPixmap(l.glyph + shift, glyph);
    if (!caption.isEmpty())
        w->style()->drawItemText(&p, l.text.translated(shift), flags, w->palette(), w->isEnabled(), caption,
                                 QPalette::ButtonText);
}

}  // namespace

// The style draws the button without text and icon, since it would place them by its own rules;
// PaintFace then adds them by the layout, margin and spacing of the face. The caption must be
// saved before the option is cleared.
void BitBtnWidget::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QString caption = opt.text;
    opt.text.clear();
    opt.icon = QIcon();
    p.drawControl(QStyle::CE_PushButton, opt);
    const bool down = isDown() || isChecked();
    QPoint shift;
    if (down)
        shift = QPoint(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &opt, this),
                       style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &opt, this));
    const GlyphImages& glyphs = face.GlyphsFor(devicePixelRatioF());
    const QPixmap& glyph = !isEnabled() ? glyphs.disabled : down ? glyphs.down : glyphs.up;
    // The contents rectangle leaves out the style's frame, so a margin of 0 puts the glyph inside
    // the border.
    QRect client = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    PaintFace(p, this, face, client, glyph, caption, shift);
}

void SpeedButtonWidget::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    const QString caption = text();
    opt.text.clear();
    opt.icon = QIcon();
    opt.toolButtonStyle = Qt::ToolButtonIconOnly;
    // The fill must come before the style's drawing, which it would otherwise cover.
    if (!transparent) p.fillRect(rect(), palette().button());
    p.drawComplexControl(QStyle::CC_ToolButton, opt);
    const bool pressed = isDown();
    const bool held = isChecked();
    QPoint shift = pressed || held ? QPoint(1, 1) : QPoint();
    const GlyphImages& glyphs = face.GlyphsFor(devicePixelRatioF());
    // The order of the tests matters: disabled wins over everything, and a held button that is
    // pressed again shows the down picture, not the held one.
    const QPixmap& glyph = !isEnabled() ? glyphs.disabled
                           : pressed    ? glyphs.down
                           : held       ? glyphs.exclusive
                                        : glyphs.up;
    PaintFace(p, this, face, rect().adjusted(1, 1, -1, -1), glyph, caption, shift);
}

}  // namespace qt

namespace {

int ClampGlyphs(int n) { return std::clamp(n, 1, 4); }

// A strip of square images tells how many it holds; more than four are
// taken as one picture.
int GlyphsInStrip(const TBitmap* b) {
    // 0 means that the strip tells nothing, and the callers then keep their count. A 32 by 16
    // bitmap gives 2, 80 by 16 gives 5 and so 1, and 20 by 16 gives 0.
    if (!b || b->Height() <= 0 || b->Width() % b->Height() != 0) return 0;
    int n = b->Width() / b->Height();
    return n > 4 ? 1 : n;
}

struct KindInfo {
    const char* caption;
    TModalResult result;
    QStyle::StandardPixmap pixmap;
};
// The table is indexed by the kind's ordinal, so its rows must stay in the order of the
// enumeration. A value beyond bkAll gets the bkCustom row.
const KindInfo& InfoOf(TBitBtnKind k) {
    static const KindInfo kinds[] = {
        {"", mrNone, QStyle::SP_CustomBase},
        {"OK", mrOk, QStyle::SP_DialogOkButton},
        {"Cancel", mrCancel, QStyle::SP_DialogCancelButton},
        {"&Help", mrNone, QStyle::SP_DialogHelpButton},
        {"&Yes", mrYes, QStyle::SP_DialogYesButton},
        {"&No", mrNo, QStyle::SP_DialogNoButton},
        {"&Close", mrNone, QStyle::SP_DialogCloseButton},
        {"Abort", mrAbort, QStyle::SP_DialogAbortButton},
        {"&Retry", mrRetry, QStyle::SP_DialogRetryButton},
        {"&Ignore", mrIgnore, QStyle::SP_DialogIgnoreButton},
        {"&All", mrAll, QStyle::SP_DialogYesToAllButton},
    };
    return kinds[k <= bkAll ? k : bkCustom];
}

// The style's icon of a kind at the glyph's designed 16 pixels (less across
// for an icon that is not square), and in `sharp` at twice that where the
// style or the icon theme has an image of 32 pixels or more: an icon scaled up
// from a smaller image is no sharper than the glyph. An image whose
// proportions round differently at 32 is brought to exactly twice the
// glyph's size. Both are taken at one device pixel per pixel, whatever the
// screen's ratio.
QImage StockGlyph(QStyle::StandardPixmap which, const QWidget* w, QImage& sharp) {
    constexpr int kDesigned = 16;
    const QIcon icon = w->style()->standardIcon(which, nullptr, w);
    sharp = QImage();
    if (icon.isNull()) return {};
    QImage img = icon.pixmap(QSize(kDesigned, kDesigned), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    if (img.isNull()) return img;
    const QList<QSize> sizes = icon.availableSizes();
    // An icon that lists no sizes is given the chance too; the check of the pixmap it really
    // delivers, below, then decides.
    const bool large = sizes.isEmpty() || std::any_of(sizes.begin(), sizes.end(), [](QSize s) {
        return std::max(s.width(), s.height()) >= 2 * kDesigned;
    });
    if (!large) return img;
    QImage big = icon.pixmap(QSize(2 * kDesigned, 2 * kDesigned), 1.0).toImage();
    if (std::max(big.width(), big.height()) < 2 * kDesigned) return img;
    // For example a 16 by 11 glyph may come back as 32 by 21 and is stretched to 32 by 22, so that
    // both images cover the same area.
    if (big.size() != img.size() * 2)
        big = big.scaled(img.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    sharp = big.convertToFormat(QImage::Format_ARGB32);
    return img;
}

// The unchecked casts hold because the constructors of TBitBtn and TSpeedButton create exactly
// these widgets; call each helper only with its own control.
qt::BitBtnWidget* BitBtnOf(const TControl* c) { return static_cast<qt::BitBtnWidget*>(c->Widget()); }
qt::SpeedButtonWidget* SpeedOf(const TControl* c) { return static_cast<qt::SpeedButtonWidget*>(c->Widget()); }

}  // namespace

// ---- TBitBtn ----

const TClassInfo& TBitBtn::ClassInfo() {
    static const auto info = describe<TBitBtn, TButton>("TBitBtn")
        .prop("Caption", &TBitBtn::Caption, &TBitBtn::SetCaption).stored(&TBitBtn::IsCustomCaption)
        .prop("ModalResult", &TBitBtn::ModalResult, &TBitBtn::SetModalResult).def(mrNone).stored(&TBitBtn::IsCustom)
        .prop("Glyph", &TBitBtn::Glyph, &TBitBtn::SetGlyph).stored(&TBitBtn::IsCustom)
        .prop("Kind", &TBitBtn::Kind, &TBitBtn::SetKind).def(bkCustom)
        .prop("Layout", &TBitBtn::Layout, &TBitBtn::SetLayout).def(blGlyphLeft)
        .prop("Margin", &TBitBtn::Margin, &TBitBtn::SetMargin).def(-1)
        .prop("NumGlyphs", &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs).def(1)
        .prop("Spacing", &TBitBtn::Spacing, &TBitBtn::SetSpacing).def(4)
        .prop("Style", &TBitBtn::Style, &TBitBtn::SetStyle).def(bsAutoDetect)
        .build();
    return info;
}

TBitBtn::TBitBtn(TComponent* AOwner)
    : TButton(AOwner, qt::NewWidget<qt::BitBtnWidget>()), FGlyph(std::make_unique<TBitmap>()) {
    // Changes made directly to the bitmap, and not through SetGlyph, reach the button this way.
    FGlyph->OnChange = [this](TObject*) { GlyphChanged(); };
}

TBitBtn::~TBitBtn() {
    Destroying();
    // FGlyph is destroyed after this body, so its handler, which holds this, is taken off first.
    FGlyph->OnChange = nullptr;
}

// Compares with the caption of the effective kind. An intact bkOK button with "OK" does not store
// it; once its ModalResult is changed, Kind() is bkCustom, whose caption is empty, and "OK" is
// stored.
bool TBitBtn::IsCustomCaption() const { return Caption() != InfoOf(Kind()).caption; }

void TBitBtn::GlyphChanged() {
    // SetKind raises FSettingKind while it puts in the stock picture, which must not count as the
    // user's own glyph.
    if (!FSettingKind) FGlyphModified = true;
    UpdateGlyph();
}

void TBitBtn::UpdateGlyph() {
    qt::BitBtnWidget* w = BitBtnOf(this);
    w->face.SetGlyphs(*FGlyph, FNumGlyphs, w);
    w->update();
}

void TBitBtn::SetGlyph(const TBitmap* v) {
    FGlyph->Assign(v);
    FGlyphModified = true;
    // The count is set after Assign, whose change notice may already have cut the strip by the old
    // count; the UpdateGlyph below cuts it by the new one.
    if (int n = GlyphsInStrip(v)) FNumGlyphs = n;
    UpdateGlyph();
}

void TBitBtn::SetNumGlyphs(TNumGlyphs v) {
    FNumGlyphs = ClampGlyphs(v);
    UpdateGlyph();
}

// The kind is worked out on every call: FKind counts only while the button still matches what
// SetKind gave it. A bkOK button whose Cancel is set to true reads as bkCustom, and as bkOK again
// when that is undone. A replaced glyph is not forgiven until SetKind sets a stock kind.
TBitBtnKind TBitBtn::Kind() const {
    if (FKind == bkCustom || FGlyphModified) return bkCustom;
    const KindInfo& k = InfoOf(FKind);
    if (Default() != (FKind == bkOK || FKind == bkYes) || Cancel() != (FKind == bkCancel || FKind == bkNo) ||
        ModalResult() != k.result)
        return bkCustom;
    return FKind;
}

void TBitBtn::SetKind(TBitBtnKind v) {
    if (v > bkAll) v = bkCustom;
    // bkCustom changes no other property, so caption, picture and modal result stay as the last
    // kind left them.
    if (v != bkCustom) {
        const KindInfo& k = InfoOf(v);
        SetDefault(v == bkOK || v == bkYes);
        SetCancel(v == bkCancel || v == bkNo);
        SetModalResult(k.result);
        // A caption read from the form file before the kind stays.
        if (!ComponentState().Contains(csReading) || Caption().empty()) SetCaption(k.caption);
        QImage sharp;
        QImage img = StockGlyph(k.pixmap, Widget(), sharp);
        FSettingKind = true;
        if (img.isNull()) FGlyph->Assign(nullptr);
        else qt::SetImage(*FGlyph, img);
        if (!sharp.isNull()) qt::SetHiResImage(*FGlyph, sharp);
        FSettingKind = false;
        // A stock picture is a single image; a count left from an earlier strip would cut it into
        // pieces. The change notices above may have used that old count, hence the update after
        // it.
        FNumGlyphs = 1;
        FGlyphModified = false;
        UpdateGlyph();
    }
    FKind = v;
}

void TBitBtn::SetLayout(TButtonLayout v) {
    FLayout = v;
    BitBtnOf(this)->face.layout = v;
    BitBtnOf(this)->update();
}

void TBitBtn::SetMargin(int v) {
    // -1 is the lowest value because CalcFaceLayout reads it as automatic; -5 becomes -1.
    FMargin = std::max(v, -1);
    BitBtnOf(this)->face.margin = FMargin;
    BitBtnOf(this)->update();
}

void TBitBtn::SetSpacing(int v) {
    FSpacing = std::max(v, -1);
    BitBtnOf(this)->face.spacing = FSpacing;
    BitBtnOf(this)->update();
}

void TBitBtn::SetStyle(TButtonStyle v) { FStyle = v; }

void TBitBtn::Click() {
    // Asks Kind() and not FKind, so a button that no longer matches bkClose clicks like an
    // ordinary one. The same happens without a parent form. Otherwise the form is closed and
    // TButton::Click is not reached.
    if (Kind() == bkClose)
        if (TCustomForm* f = GetParentForm()) {
            f->Close();
            return;
        }
    TButton::Click();
}

// ---- TSpeedButton ----

struct SpeedButtonAccess {
    static void Clicked(TSpeedButton* b) { b->UserClicked(); }
};

const TClassInfo& TSpeedButton::ClassInfo() {
    static const auto info = describe<TSpeedButton, TGraphicControl>("TSpeedButton")
        .hide("Color")
        .hide("ParentColor")
        .prop("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp).def(false)
        .prop("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex).def(0)
        .prop("Down", &TSpeedButton::Down, &TSpeedButton::SetDown).def(false)
        .prop("Caption", &TSpeedButton::Caption, &TSpeedButton::SetCaption).stored(&TSpeedButton::IsCaptionStored)
        .prop("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat).def(false)
        .prop("Glyph", &TSpeedButton::Glyph, &TSpeedButton::SetGlyph)
        .prop("Layout", &TSpeedButton::Layout, &TSpeedButton::SetLayout).def(blGlyphLeft)
        .prop("Margin", &TSpeedButton::Margin, &TSpeedButton::SetMargin).def(-1)
        .prop("NumGlyphs", &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs).def(1)
        .prop("Spacing", &TSpeedButton::Spacing, &TSpeedButton::SetSpacing).def(4)
        .prop("Transparent", &TSpeedButton::Transparent, &TSpeedButton::SetTransparent).def(true)
        .build();
    return info;
}

TSpeedButton::TSpeedButton(TComponent* AOwner)
    : TGraphicControl(AOwner, qt::NewWidget<qt::SpeedButtonWidget>()), FGlyph(std::make_unique<TBitmap>()) {
    qt::SpeedButtonWidget* w = SpeedOf(this);
    // A click leaves the keyboard focus where it was, for instance in the edit the button acts on.
    w->setFocusPolicy(Qt::NoFocus);
    FGlyph->OnChange = [this](TObject*) { UpdateGlyph(); };
    QObject::connect(w, &QToolButton::clicked, w, [this] {
        CallGuarded(this, [this] { SpeedButtonAccess::Clicked(this); });
    });
    SetBounds(0, 0, 23, 22);
}

TSpeedButton::~TSpeedButton() {
    Destroying();
    FGlyph->OnChange = nullptr;
    // The connected lambda holds this, so the connection is cut before the object's members go.
    QObject::disconnect(SpeedOf(this), &QToolButton::clicked, nullptr, nullptr);
}

String TSpeedButton::GetText() const { return qt::FromQ(SpeedOf(this)->text()); }

void TSpeedButton::DoSetText(const String& v) {
    // The text also binds the '&' access key, which clicks the button.
    SpeedOf(this)->setText(qt::ToQ(v));
    SpeedOf(this)->update();
}

// The group state is settled before Click, so a click handler already sees the new Down.
void TSpeedButton::UserClicked() {
    if (FGroupIndex != 0) {
        // Qt has toggled the widget already; the group's rules decide.
        if (!FDown) SetDown(true);
        else if (FAllowAllUp) SetDown(false);
        // Needed even when SetDown changed nothing: clicking the down button of a group without
        // AllowAllUp makes Qt uncheck the widget, and this checks it again from FDown.
        UpdateWidget();
    }
    Click();
}

void TSpeedButton::UpdateWidget() {
    qt::SpeedButtonWidget* w = SpeedOf(this);
    // setChecked would otherwise emit toggled for a change that comes from the control itself.
    QSignalBlocker block(w);
    // Must precede setChecked, which Qt ignores on a button that is not checkable.
    w->setCheckable(FGroupIndex != 0);
    w->setChecked(FDown);
    w->setAutoRaise(FFlat);
    w->transparent = FTransparent;
    w->face.layout = FLayout;
    w->face.margin = FMargin;
    w->face.spacing = FSpacing;
    w->update();
}

void TSpeedButton::UpdateGlyph() {
    qt::SpeedButtonWidget* w = SpeedOf(this);
    w->face.SetGlyphs(*FGlyph, FNumGlyphs, w);
    w->update();
}

// The other buttons of the group come up and share AllowAllUp.
void TSpeedButton::UpdateExclusive() {
    // A group is the speed buttons with the same non-zero index on one parent; equal indexes on
    // different parents are unrelated.
    if (FGroupIndex == 0 || !Parent()) return;
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
        auto* b = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
        if (!b || b == this || b->FGroupIndex != FGroupIndex) continue;
        // Written directly, since SetDown would refuse to release a button while AllowAllUp is
        // false. When this button is up, the others keep their state and take over only
        // AllowAllUp.
        if (FDown) b->FDown = false;
        b->FAllowAllUp = FAllowAllUp;
        b->UpdateWidget();
    }
}

void TSpeedButton::SetAllowAllUp(bool v) {
    FAllowAllUp = v;
    UpdateExclusive();
}

void TSpeedButton::SetGroupIndex(int v) {
    FGroupIndex = v;
    // A button outside any group cannot stay down. One that is down and moves to another group
    // stays down and releases the button that was down there.
    if (v == 0) FDown = false;
    UpdateWidget();
    UpdateExclusive();
}

void TSpeedButton::SetDown(bool v) {
    // Down is dropped while the index is 0, so GroupIndex has to be set first, as it is ordered in
    // the property table.
    if (FGroupIndex == 0) v = false;
    if (v == FDown) return;
    // Without AllowAllUp the down button cannot be released through here; it comes up when another
    // of its group goes down or when its index becomes 0.
    if (FDown && !FAllowAllUp) return;
    FDown = v;
    UpdateWidget();
    if (v) UpdateExclusive();
}

void TSpeedButton::SetFlat(bool v) {
    FFlat = v;
    UpdateWidget();
}

void TSpeedButton::SetGlyph(const TBitmap* v) {
    FGlyph->Assign(v);
    if (int n = GlyphsInStrip(v)) FNumGlyphs = n;
    UpdateGlyph();
}

void TSpeedButton::SetNumGlyphs(TNumGlyphs v) {
    FNumGlyphs = ClampGlyphs(v);
    UpdateGlyph();
}

void TSpeedButton::SetLayout(TButtonLayout v) {
    FLayout = v;
    UpdateWidget();
}

void TSpeedButton::SetMargin(int v) {
    FMargin = std::max(v, -1);
    UpdateWidget();
}

void TSpeedButton::SetSpacing(int v) {
    FSpacing = std::max(v, -1);
    UpdateWidget();
}

void TSpeedButton::SetTransparent(bool v) {
    FTransparent = v;
    UpdateWidget();
}

void RegisterButtonsClasses() {
    RegisterClass(TBitBtn::ClassInfo());
    RegisterClass(TSpeedButton::ClassInfo());
}

}  // namespace vcl
