// Colours, fonts, pens, brushes, bitmaps, icons and pictures, over QtGui.
// The canvas is in Canvas.cpp.

#include "vcl/Graphics.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPalette>
#include <QPixmap>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <cmath>
#include <iterator>
#include <mutex>
#include <vector>

#include "vcl/qt/Graphics_p.h"

namespace vcl {
namespace {

// One row ties an identifier to its value. The table is scanned from the top in both directions,
// name to value and value to name, so where two names share a value the earlier row decides which
// name ColorToString gives.
struct NamedColor {
    const char* name;
    TColor value;
};

// In the order form files and the object inspector list them.
const NamedColor kColors[] = {
    {"clBlack", clBlack}, {"clMaroon", clMaroon}, {"clGreen", clGreen}, {"clOlive", clOlive},
    {"clNavy", clNavy}, {"clPurple", clPurple}, {"clTeal", clTeal}, {"clGray", clGray},
    {"clSilver", clSilver}, {"clRed", clRed}, {"clLime", clLime}, {"clYellow", clYellow},
    {"clBlue", clBlue}, {"clFuchsia", clFuchsia}, {"clAqua", clAqua}, {"clWhite", clWhite},
    {"clScrollBar", clScrollBar}, {"clBackground", clBackground}, {"clActiveCaption", clActiveCaption},
    {"clInactiveCaption", clInactiveCaption}, {"clMenu", clMenu}, {"clWindow", clWindow},
    {"clWindowFrame", clWindowFrame}, {"clMenuText", clMenuText}, {"clWindowText", clWindowText},
    {"clCaptionText", clCaptionText}, {"clActiveBorder", clActiveBorder}, {"clInactiveBorder", clInactiveBorder},
    {"clAppWorkSpace", clAppWorkSpace}, {"clHighlight", clHighlight}, {"clHighlightText", clHighlightText},
    {"clBtnFace", clBtnFace}, {"clBtnShadow", clBtnShadow}, {"clGrayText", clGrayText},
    {"clBtnText", clBtnText}, {"clInactiveCaptionText", clInactiveCaptionText},
    {"clBtnHighlight", clBtnHighlight}, {"cl3DDkShadow", cl3DDkShadow}, {"cl3DLight", cl3DLight},
    {"clInfoText", clInfoText}, {"clInfoBk", clInfoBk}, {"clNone", clNone}, {"clDefault", clDefault},
};

// Red sits in the low byte and blue in the third, the reverse of a QRgb. RGBOf(10, 36, 106) gives
// 0x6A240A. Nothing is masked, so the parts must lie in 0..255; the result is then non-negative,
// which keeps it apart from system colours, recognised by being negative.
constexpr TColor RGBOf(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// The classic desktop scheme: the system colours when there is no
// application object to ask for the desktop's palette.
constexpr TColor kClassicScheme[] = {
    RGBOf(212, 208, 200),  // clScrollBar
    RGBOf(58, 110, 165),   // clBackground
    RGBOf(10, 36, 106),    // clActiveCaption
    RGBOf(128, 128, 128),  // clInactiveCaption
    RGBOf(212, 208, 200),  // clMenu
    RGBOf(255, 255, 255),  // clWindow
    RGBOf(0, 0, 0),        // clWindowFrame
    RGBOf(0, 0, 0),        // clMenuText
    RGBOf(0, 0, 0),        // clWindowText
    RGBOf(255, 255, 255),  // clCaptionText
    RGBOf(212, 208, 200),  // clActiveBorder
    RGBOf(212, 208, 200),  // clInactiveBorder
    RGBOf(128, 128, 128),  // clAppWorkSpace
    RGBOf(10, 36, 106),    // clHighlight
    RGBOf(255, 255, 255),  // clHighlightText
    RGBOf(212, 208, 200),  // clBtnFace
    RGBOf(128, 128, 128),  // clBtnShadow
    RGBOf(128, 128, 128),  // clGrayText
    RGBOf(0, 0, 0),        // clBtnText
    RGBOf(212, 208, 200),  // clInactiveCaptionText
    RGBOf(255, 255, 255),  // clBtnHighlight
    RGBOf(64, 64, 64),     // cl3DDkShadow
    RGBOf(212, 208, 200),  // cl3DLight
    RGBOf(0, 0, 0),        // clInfoText
    RGBOf(255, 255, 225),  // clInfoBk
};
// The position in kClassicScheme is the low byte of the system colour's value, so rows must not be
// reordered. This count bounds the lookups by index in SystemColor and qt::LegibleTextColor.
constexpr int kSystemColorCount = static_cast<int>(std::size(kClassicScheme));

// A plain QCoreApplication, or no application object, gives false. Palette and font metrics need
// the GUI application, so the code that asks for them tests this first.
bool HaveGuiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// The index is the low byte of a system colour, and the case numbers below are rows of
// kClassicScheme: index 5 is clWindow and maps to the palette's Base. An index past the table
// gives black rather than reading outside it. Without a GUI application the classic row answers.
TColor SystemColor(int index) {
    if (index < 0 || index >= kSystemColorCount) return clBlack;
    if (!HaveGuiApplication()) return kClassicScheme[index];
    const QPalette pal = QGuiApplication::palette();
    auto role = [&](QPalette::ColorRole r) { return qt::FromQColor(pal.color(QPalette::Active, r)); };
    switch (index) {
    case 0: return role(QPalette::Window);
    case 2: return role(QPalette::Highlight);
    case 3: return role(QPalette::Mid);
    case 4: return role(QPalette::Window);
    case 5: return role(QPalette::Base);
    case 6: return role(QPalette::Shadow);
    case 7: return role(QPalette::WindowText);
    case 8: return role(QPalette::Text);
    case 9: return role(QPalette::HighlightedText);
    case 10: case 11: return role(QPalette::Window);
    case 12: return role(QPalette::Dark);
    case 13: return role(QPalette::Highlight);
    case 14: return role(QPalette::HighlightedText);
    case 15: return role(QPalette::Button);
    case 16: return role(QPalette::Dark);
    // Greyed text is the one colour taken from the Disabled group; the lambda above reads the
    // Active group, where Text is the normal text colour.
    case 17: return qt::FromQColor(pal.color(QPalette::Disabled, QPalette::Text));
    case 18: return role(QPalette::ButtonText);
    case 19: return role(QPalette::Midlight);
    case 20: return role(QPalette::Light);
    case 21: return role(QPalette::Shadow);
    case 22: return role(QPalette::Midlight);
    case 23: return role(QPalette::ToolTipText);
    case 24: return role(QPalette::ToolTipBase);
    default: return kClassicScheme[index];  // the desktop background has no role
    }
}

// a * b / c rounded half away from zero, as the system's MulDiv.
int MulDiv(int a, int b, int c) {
    // A zero divisor has no quotient, so it shares the -1 that marks a result too large for an
    // int.
    if (c == 0) return -1;
    // The product is formed in 64 bits because two ints can overflow 32; even INT_MIN * INT_MIN is
    // 2^62 and fits.
    long long num = static_cast<long long>(a) * b;
    bool negative = (num < 0) != (c < 0);
    unsigned long long n = static_cast<unsigned long long>(num < 0 ? -num : num);
    unsigned long long d = static_cast<unsigned long long>(c < 0 ? -static_cast<long long>(c) : c);
    // Adding half the divisor to the magnitude rounds to nearest, and the sign goes back on
    // afterwards so that halves move away from zero. MulDiv(-11, 72, 96) has the magnitude 792;
    // (792 + 48) / 96 is 8, so the result is -8. MulDiv(-5, 1, 2) gives (5 + 1) / 2 = 3, hence -3.
    long long r = static_cast<long long>((n + d / 2) / d);
    if (negative) r = -r;
    // A result outside an int is -1, as the system's MulDiv gives.
    return r < INT_MIN || r > INT_MAX ? -1 : static_cast<int>(r);
}

// ---- image files ----

QByteArray ToQBytes(const TBytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}
TBytes FromQBytes(const QByteArray& a) {
    return TBytes(reinterpret_cast<const std::uint8_t*>(a.constData()),
                  reinterpret_cast<const std::uint8_t*>(a.constData()) + a.size());
}

// Opaque images as RGB32; images with see-through pixels as ARGB32.
QImage Normalised(const QImage& img) {
    // A null image stays null, which is how an empty bitmap is stored. On the other results,
    // hasAlphaChannel() tells whether some pixel really is see-through, and TBitmap::SaveToBytes
    // relies on that to choose its format.
    if (img.isNull()) return {};
    if (!img.hasAlphaChannel()) return img.convertToFormat(QImage::Format_RGB32);
    // The conversion comes before the scan because the rows are read as QRgb, which needs a 32-bit
    // format with plain, not premultiplied, alpha. The scan stops at the first pixel that is not
    // fully opaque.
    QImage a = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (qAlpha(line[x]) != 255) return a;
    }
    // The alpha channel was there but unused, so it is dropped.
    return a.convertToFormat(QImage::Format_RGB32);
}

// The formats Qt Gui reads itself, by their signature. Named, they are read
// without the image format plugins: a reader left to guess (or told a format
// while still guessing) loads every plugin, each a library, to ask it.
const char* BuiltInFormat(const QByteArray& bytes) {
    // The array holds the eight signature bytes and a terminating zero; the comparison takes
    // sizeof less one to leave the zero out.
    static const char kPng[] = "\x89PNG\r\n\x1a\n";
    if (bytes.startsWith(QByteArrayView(kPng, sizeof kPng - 1))) return "png";
    // Two letters are a weak test, and other data may begin with them. DecodeAllBytes therefore
    // tries again without a named format when this guess yields no image.
    if (bytes.startsWith("BM")) return "bmp";
    return nullptr;
}

// The first image, or with `all` every image of a multi-image file (an icon
// file's sizes), in file order.
QList<QImage> Read(QByteArray& bytes, const char* format, bool all) {
    // The buffer works on the caller's array without copying it, so the array has to outlive this
    // call's reader and cannot be const.
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    if (format) {
        reader.setFormat(format);
        reader.setAutoDetectImageFormat(false);
    }
    QList<QImage> images;
    // A null image ends the loop, so damage in a later image keeps those read before it, and data
    // that is no image gives an empty list. With `all` false the short-circuit leaves after one
    // image without asking for the next.
    for (;;) {
        QImage img = reader.read();
        if (img.isNull()) break;
        images.push_back(img);
        if (!all || !reader.jumpToNextImage()) break;
    }
    return images;
}

// The bytes are taken by value because Read needs an array it may open for a buffer. A failed read
// by signature falls through to content detection, so the result is empty only when both ways
// fail.
QList<QImage> DecodeAllBytes(QByteArray bytes, bool all) {
    if (const char* format = BuiltInFormat(bytes)) {
        QList<QImage> images = Read(bytes, format, all);
        if (!images.empty()) return images;
    }
    return Read(bytes, nullptr, all);
}

// Computed in 64 bits: 50000 x 50000 is 2,500,000,000 and would overflow an int.
long long Area(const QImage& img) { return static_cast<long long>(img.width()) * img.height(); }

// The image the bytes hold, by content; with `largest`, the largest of the
// images of a multi-image file (an icon file's sizes). Null when not an image.
QImage DecodeBytes(QByteArray bytes, bool largest) {
    // The strict comparison keeps the first of several images of equal area. With `largest` false
    // the list holds at most one image, so the loop just picks that one up.
    QImage best;
    for (const QImage& img : DecodeAllBytes(std::move(bytes), largest))
        if (best.isNull() || Area(img) > Area(best)) best = img;
    return best;
}

QImage Decode(const TBytes& data, bool largest) { return DecodeBytes(ToQBytes(data), largest); }

// The image is encoded in memory, and a writer failure is raised as EInvalidGraphic. Save methods
// call this while building the argument for WriteFileBytes, so an encoding failure comes before
// the target file is truncated.
TBytes Encode(const QImage& img, const char* format) {
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, format);
    if (!writer.write(img))
        throw EInvalidGraphic(String("Cannot write the image as ") + format + ": " + writer.errorString().toStdString());
    return FromQBytes(out);
}

TBytes ReadFileBytes(const String& fileName) {
    // A folder is ruled out first because on some platforms a stream opens it without an error and
    // fails only on reading. The separate checks also give each cause its own message.
    if (DirectoryExists(fileName)) throw EInOutError("Cannot open file \"" + fileName + "\": it is a folder");
    if (!FileExists(fileName)) throw EInOutError("Cannot open file \"" + fileName + "\": no such file");
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EInOutError("Cannot open file \"" + fileName + "\"");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. An empty file gives an empty vector without an error here; the loaders then
    // reject it as an invalid image.
    TBytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching the end of the file does not set badbit, so this reports real read errors alone.
    if (in.bad()) throw EInOutError("Cannot read file \"" + fileName + "\"");
    return data;
}

void WriteFileBytes(const String& fileName, const TBytes& data) {
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out) throw EInOutError("Cannot create file \"" + fileName + "\"");
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // Buffered bytes may reach the disk only on close, so the stream is tested after it; a full
    // disk would otherwise go unnoticed.
    out.close();
    if (!out) throw EInOutError("Cannot write file \"" + fileName + "\"");
}

bool HasExtension(const String& fileName, std::string_view ext) { return SameText(ExtractFileExt(fileName), ext); }

// The icon file signature: reserved 0, type 1.
bool LooksLikeIcon(const TBytes& d) { return d.size() >= 4 && d[0] == 0 && d[1] == 0 && d[2] == 1 && d[3] == 0; }

// Null means the class is not known here, and both callers treat that as an error. A new graphic
// class needs a line here before TPicture can copy it or load it from form data.
std::unique_ptr<TGraphic> NewGraphic(std::string_view className) {
    if (SameText(className, "TBitmap")) return std::make_unique<TBitmap>();
    if (SameText(className, "TIcon")) return std::make_unique<TIcon>();
    return nullptr;
}

}  // namespace

// ---- colours ----

const TTypeInfo& TColorTypeInfo() {
    // Built once, on first use. The range spans the whole int because system colours are negative
    // numbers.
    static const TTypeInfo t = [] {
        TTypeInfo i;
        i.Name = "TColor";
        i.Kind = tkInteger;
        i.MinValue = INT_MIN;
        i.MaxValue = INT_MAX;
        for (const NamedColor& c : kColors) i.IntIdents.emplace_back(c.name, c.value);
        return i;
    }();
    return t;
}

// The low byte of a negative value selects the system colour: $80000005 gives index 5.
// Non-negative values pass through unchanged, and clNone and clDefault get no special treatment
// here, so ToQColor deals with those two before it calls this.
TColor ColorToRGB(TColor color) {
    if (color < 0) return SystemColor(color & 0xFF);
    return color;
}

String ColorToString(TColor color) {
    for (const NamedColor& c : kColors)
        if (c.value == color) return c.name;
    // A value without a name becomes a dollar sign and eight hex digits, such as $006A240A for
    // RGBOf(10, 36, 106). With the terminator that takes 10 of the 16 characters. The unsigned
    // cast prints a negative colour as its bit pattern, which StringToColor accepts back.
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(color));
    return buf;
}

TColor StringToColor(const String& s) {
    for (const NamedColor& c : kColors)
        if (SameText(c.name, s)) return c.value;
    // The number is held in 64 bits because the pattern of a system colour exceeds INT_MAX:
    // $80000005 is 2147483653 and becomes -2147483643 after the casts. Values above $FFFFFFFF
    // reach the range check and are refused.
    long long v = StrToInt(s);
    // $80000005 spells a system colour: the 32-bit pattern, not the number.
    if (v > INT_MAX && v <= 0xFFFFFFFFll) return static_cast<TColor>(static_cast<std::uint32_t>(v));
    if (v < INT_MIN || v > INT_MAX) throw EConvertError("'" + s + "' is not a valid color");
    return static_cast<TColor>(v);
}

// ---- enumerations ----

const TTypeInfo& TypeInfoOf(TFontStyle*) {
    // The list carries no numbers, so the names have to stand in the order of the enumerators. The
    // same holds for the other enumerations below.
    static const auto t = EnumTypeInfo("TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});
    return t;
}
const TTypeInfo& TypeInfoOf(TFontStyles*) {
    // The null pointer is there to select the overload by its type; the functions leave the
    // parameter unnamed and do not read it.
    static const auto t = SetTypeInfo("TFontStyles", TypeInfoOf(static_cast<TFontStyle*>(nullptr)));
    return t;
}
const TTypeInfo& TypeInfoOf(TFontPitch*) {
    static const auto t = EnumTypeInfo("TFontPitch", {"fpDefault", "fpVariable", "fpFixed"});
    return t;
}
const TTypeInfo& TypeInfoOf(TPenStyle*) {
    static const auto t = EnumTypeInfo(
        "TPenStyle", {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"});
    return t;
}
const TTypeInfo& TypeInfoOf(TBrushStyle*) {
    static const auto t = EnumTypeInfo("TBrushStyle", {"bsSolid", "bsClear", "bsHorizontal", "bsVertical",
                                                       "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"});
    return t;
}

// ---- fonts ----

const TClassInfo& TFont::ClassInfo() {
    // Size is a view of Height at the font's pixel density, so it is marked as not stored and
    // Height alone carries the value. Storing both would state one fact twice.
    static const auto info = describe<TFont, TPersistent>("TFont")
        .prop("Color", &TFont::Color, &TFont::SetColor).type(TColorTypeInfo()).def(clWindowText)
        .prop("Height", &TFont::Height, &TFont::SetHeight)
        .prop("Name", &TFont::Name, &TFont::SetName)
        .prop("Pitch", &TFont::Pitch, &TFont::SetPitch).def(fpDefault)
        .prop("Size", &TFont::Size, &TFont::SetSize).stored(false)
        .prop("Style", &TFont::Style, &TFont::SetStyle).def(TFontStyles{})
        .build();
    return info;
}

TFont::TFont() = default;
TFont::~TFont() = default;

void TFont::Changed() {
    if (OnChange) OnChange(this);
}

// An empty name keeps the current one, as the class library does.
void TFont::SetName(const String& v) {
    if (v.empty() || v == FName) return;
    FName = v;
    Changed();
}

namespace {
// -v for any int: -INT_MIN saturates.
int Negate(int v) { return v == INT_MIN ? INT_MAX : -v; }
}  // namespace

// A character height is negative, so the sign is turned to give a positive point size: -11 at 96
// pixels per inch gives MulDiv -8 and a size of 8. A positive cell height comes out as a negative
// size.
int TFont::Size() const { return Negate(MulDiv(FHeight, 72, FPixelsPerInch)); }
// Half of 72 is added away from zero, then the sum is negated and divided, which drops the
// remainder. Size 8 at 96 pixels per inch gives 768 + 36 = 804 and a height of -11, which Size()
// reads back as 8. Size 10 gives 996 and -13, read back as 10.
void TFont::SetSize(int v) {
    // The height of a size beyond what an int holds is the largest height.
    long long h = -(static_cast<long long>(v) * FPixelsPerInch + (v < 0 ? -36 : 36)) / 72;
    // The lower bound is -INT_MAX rather than INT_MIN so that the height can be negated without
    // overflow.
    SetHeight(static_cast<int>(std::clamp<long long>(h, -INT_MAX, INT_MAX)));
}

void TFont::SetHeight(int v) {
    // Setting the same value is silent; OnChange fires on a real change. SetStyle, SetColor and
    // SetPitch follow the same rule.
    if (v == FHeight) return;
    FHeight = v;
    Changed();
}

void TFont::SetStyle(TFontStyles v) {
    if (v == FStyle) return;
    FStyle = v;
    Changed();
}

void TFont::SetColor(TColor v) {
    if (v == FColor) return;
    FColor = v;
    Changed();
}

void TFont::SetPitch(TFontPitch v) {
    if (v == FPitch) return;
    FPitch = v;
    Changed();
}

// A font from a device of another density (the screen's font on a printer
// canvas) keeps its size in points, not in pixels.
void TFont::Assign(const TPersistent* Source) {
    if (auto* f = dynamic_cast<const TFont*>(Source)) {
        if (f == this) return;
        // With different densities the height is rebuilt from the point size. A font of -11 at 96
        // has size 8; on a 600 pixels per inch target that is 8 * 600 / 72, rounded to 67, so the
        // height becomes -67. The target keeps its own density.
        int height = FPixelsPerInch == f->FPixelsPerInch ? f->FHeight : Negate(MulDiv(f->Size(), FPixelsPerInch, 72));
        // The comparison has to come before the fields are overwritten. They are set directly
        // instead of through the setters, so listeners get one notification for the whole font and
        // do not see it half copied.
        bool differs = FName != f->FName || FHeight != height || FStyle != f->FStyle || FColor != f->FColor ||
                       FPitch != f->FPitch;
        FName = f->FName;
        FHeight = height;
        FStyle = f->FStyle;
        FColor = f->FColor;
        FPitch = f->FPitch;
        if (differs) Changed();
        return;
    }
    TPersistent::Assign(Source);
}

// The density is left out and heights are compared as stored, so two fonts of one point size on
// devices of different density are unequal.
bool TFont::operator==(const TFont& o) const {
    return FName == o.FName && FHeight == o.FHeight && FStyle == o.FStyle && FColor == o.FColor && FPitch == o.FPitch;
}

// ---- pens and brushes ----

const TClassInfo& TPen::ClassInfo() {
    static const auto info = describe<TPen, TPersistent>("TPen")
        .prop("Color", &TPen::Color, &TPen::SetColor).type(TColorTypeInfo()).def(clBlack)
        .prop("Style", &TPen::Style, &TPen::SetStyle).def(psSolid)
        .prop("Width", &TPen::Width, &TPen::SetWidth).def(1)
        .build();
    return info;
}

// The fields are copied directly and followed by a single Changed, which is called even when
// nothing differs, unlike in TFont::Assign. TBrush::Assign works the same way.
void TPen::Assign(const TPersistent* Source) {
    if (auto* p = dynamic_cast<const TPen*>(Source)) {
        FColor = p->FColor;
        FWidth = p->FWidth;
        FStyle = p->FStyle;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

const TClassInfo& TBrush::ClassInfo() {
    static const auto info = describe<TBrush, TPersistent>("TBrush")
        .prop("Color", &TBrush::Color, &TBrush::SetColor).type(TColorTypeInfo()).def(clWhite)
        .prop("Style", &TBrush::Style, &TBrush::SetStyle).def(bsSolid)
        .build();
    return info;
}

void TBrush::Assign(const TPersistent* Source) {
    if (auto* b = dynamic_cast<const TBrush*>(Source)) {
        FColor = b->FColor;
        FStyle = b->FStyle;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

// ---- graphics ----

const TClassInfo& TGraphic::ClassInfo() {
    static const auto info = describe<TGraphic, TPersistent>("TGraphic").build();
    return info;
}

// ---- bitmaps ----

// ---- 2x pictures ----

namespace {

// A picture and its version at twice the size. The views do not own their bytes, so what is
// registered must stay in memory for as long as lookups can happen. After decoding, a null `low`
// marks a pair that cannot be used.
struct HiResPair {
    std::string_view lowBytes, highBytes;
    QImage low, high;  // decoded on first use
    bool decoded = false;
};

// The mutex and the list are function-local statics, created on first use, so registration works
// even from the static initialisers of other files. The list is used with this mutex held.
std::mutex& HiResMutex() {
    static std::mutex m;
    return m;
}
std::vector<HiResPair>& HiResPairs() {
    static std::vector<HiResPair> pairs;
    return pairs;
}

QImage DecodeView(std::string_view v) {
    return DecodeBytes(QByteArray(v.data(), static_cast<qsizetype>(v.size())), false);
}

// Two ARGB32 images of one size show the same picture: see-through pixels
// match whatever colour they carry (an icon file's masked pixels keep theirs).
bool SamePicture(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        // Pixels that differ are still accepted when both have alpha 0: 0x00FF0000 matches
        // 0x00000000. If one of them is visible, even slightly, the pictures differ.
        for (int x = 0; x < a.width(); ++x)
            if (la[x] != lb[x] && (qAlpha(la[x]) != 0 || qAlpha(lb[x]) != 0)) return false;
    }
    return true;
}

// The registered 2x image of a freshly loaded picture, or null.
QImage FindHiRes(const QImage& img) {
    if (img.isNull()) return {};
    // The lock covers decoding as well as the search, since the first lookup fills in the pairs.
    // The returned image shares its data by reference count, so it stays valid after the lock is
    // released.
    std::lock_guard lock(HiResMutex());
    QImage argb;
    for (HiResPair& p : HiResPairs()) {
        if (!p.decoded) {
            // Set before decoding, so a pair that fails is not decoded again on each lookup.
            p.decoded = true;
            p.low = DecodeView(p.lowBytes).convertToFormat(QImage::Format_ARGB32);
            p.high = DecodeView(p.highBytes).convertToFormat(QImage::Format_ARGB32);
            // The larger image must be exactly twice as wide and high, 32 x 32 for a 16 x 16
            // original. Otherwise both are cleared and the pair is skipped from then on.
            if (p.low.isNull() || p.high.size() != p.low.size() * 2) p.low = p.high = QImage();
        }
        // The size test is cheap and rules out pairs before pixels are compared. The searched
        // image is converted once, when the first pair of its size turns up.
        if (p.low.isNull() || p.low.size() != img.size()) continue;
        if (argb.isNull()) argb = img.convertToFormat(QImage::Format_ARGB32);
        if (SamePicture(argb, p.low)) return p.high;
    }
    return {};
}

}  // namespace

void RegisterHiResPicture(std::string_view lowRes, std::string_view highRes) {
    std::lock_guard lock(HiResMutex());
    // Pairs are recognised by the addresses of their bytes, not the content, which makes repeated
    // registration of the same arrays harmless and quick. Equal pictures at other addresses are
    // added again, and FindHiRes returns the first usable match.
    for (const HiResPair& p : HiResPairs())
        if (p.lowBytes.data() == lowRes.data() && p.highBytes.data() == highRes.data()) return;
    HiResPairs().push_back({lowRes, highRes, {}, {}, false});
}

// Data holds the encoded image including its dimensions, so Width and Height are not stored beside
// it.
const TClassInfo& TBitmap::ClassInfo() {
    static const auto info = describe<TBitmap, TGraphic>("TBitmap")
        .data("Data", [](const TBitmap* b) { return b->SaveToBytes(); },
              [](TBitmap* b, const TBytes& d) { b->LoadFromBytes(d); })
        .prop("Height", &TBitmap::Height, &TBitmap::SetHeight).stored(false)
        .prop("Transparent", &TBitmap::Transparent, &TBitmap::SetTransparent).def(false)
        .prop("Width", &TBitmap::Width, &TBitmap::SetWidth).stored(false)
        .build();
    return info;
}

TBitmap::TBitmap() : FImpl(std::make_unique<Impl>()) {
    // The callback lets code that works on the Impl, such as qt::SetImage, report a change without
    // access to the bitmap's own Changed.
    FImpl->changed = [this] { Changed(); };
}

TBitmap::~TBitmap() = default;

int TBitmap::Width() const { return FImpl->image.width(); }
int TBitmap::Height() const { return FImpl->image.height(); }
void TBitmap::SetWidth(int w) { SetSize(w, Height()); }
void TBitmap::SetHeight(int h) { SetSize(Width(), h); }
bool TBitmap::Empty() const { return FImpl->image.isNull(); }

// The old pixels stay at the top left; new area is white, as a fresh
// bitmap is.
void TBitmap::SetSize(int w, int h) {
    if (w < 0 || h < 0) throw EInvalidGraphic(Format("Invalid bitmap size %d x %d", {w, h}));
    if (w == Width() && h == Height()) return;
    FImpl->Flush();
    QImage next;
    // With a zero side `next` stays null, so the bitmap becomes empty. Otherwise the present pixel
    // format is kept, so an image with alpha does not lose it by being resized.
    if (w > 0 && h > 0) {
        QImage::Format format = FImpl->image.isNull() ? QImage::Format_RGB32 : FImpl->image.format();
        next = QImage(w, h, format);
        // QImage reports a failed allocation by being null. The old image is still in place here,
        // so the bitmap keeps its pixels when this throws.
        if (next.isNull()) throw EOutOfResources(Format("Not enough memory for a %d x %d bitmap", {w, h}));
        next.fill(Qt::white);
        if (!FImpl->image.isNull()) {
            QPainter p(&next);
            // Source mode copies the old pixels with their alpha. The default mode would blend
            // see-through pixels with the white just filled in.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(0, 0, FImpl->image);
        }
    }
    // The new image has another cacheKey, so a 2x picture recorded for the old one no longer
    // matches and qt::HiResImage stops returning it.
    FImpl->image = next;
    Changed();
}

// Clears the handle mark but keeps the pixels and the canvas object; the next call of Canvas()
// sets the mark again.
void TBitmap::Dormant() {
    FImpl->Flush();
    FImpl->handle = false;
}

bool TBitmap::HandleAllocated() const { return FImpl->handle; }

// The canvas is created on first request and then reused. It points back to this bitmap and
// forwards its changes to Changed; being owned by the Impl, it goes away with the bitmap, so
// callers must not keep the pointer longer.
TCanvas* TBitmap::Canvas() {
    if (!FImpl->canvas) {
        FImpl->canvas = std::make_unique<TCanvas>();
        FImpl->canvas->GetImpl()->bitmap = this;
        FImpl->canvas->OnChange = [this](TObject*) { Changed(); };
    }
    FImpl->handle = true;
    return FImpl->canvas.get();
}

void TBitmap::SetTransparent(bool v) {
    if (v == FTransparent) return;
    FTransparent = v;
    Changed();
}

// The bottom left pixel defines the transparent colour, and its alpha is ignored. qt::ToImage
// reads the same pixel, so the two have to stay in step.
TColor TBitmap::TransparentColor() const {
    if (Empty()) return clNone;
    QRgb p = FImpl->image.pixel(0, FImpl->image.height() - 1);
    return RGBOf(qRed(p), qGreen(p), qBlue(p));
}

void TBitmap::Assign(const TPersistent* Source) {
    if (!Source) {
        FImpl->Flush();
        FImpl->image = QImage();
        Changed();
        return;
    }
    if (auto* b = dynamic_cast<const TBitmap*>(Source)) {
        if (b == this) return;
        // Both sides are flushed before the copy: the source so that its image can be read, this
        // one before its image is replaced.
        b->FImpl->Flush();
        FImpl->Flush();
        // copy() makes separate pixels with a cacheKey of their own. The 2x picture is tied to
        // that key, so hiresOf has to be set after the copy; the source's key would not match and
        // the picture would be ignored.
        FImpl->image = b->FImpl->image.copy();
        FImpl->hires = qt::HiResImage(*b);
        FImpl->hiresOf = FImpl->image.cacheKey();
        FTransparent = b->FTransparent;
        Changed();
        return;
    }
    if (auto* i = dynamic_cast<const TIcon*>(Source)) {
        FImpl->Flush();
        FImpl->image = Normalised(i->GetImpl()->image);
        Changed();
        return;
    }
    TGraphic::Assign(Source);
}

void TBitmap::LoadFromFile(const String& fileName) {
    TBytes data = ReadFileBytes(fileName);
    // The file is decoded and checked before the present image is touched, so a failure leaves the
    // bitmap as it was. Unlike LoadFromBytes, this does not search the registered 2x pictures.
    QImage img = Decode(data, false);
    if (img.isNull()) throw EInvalidGraphic("Bitmap image is not valid: \"" + fileName + "\"");
    FImpl->Flush();
    FImpl->image = Normalised(img);
    Changed();
}

void TBitmap::SaveToFile(const String& fileName) const {
    if (Empty()) throw EInvalidGraphic("Cannot save an empty bitmap to \"" + fileName + "\"");
    FImpl->Flush();
    // The extension decides the format: .png writes a PNG, other names a BMP.
    WriteFileBytes(fileName, Encode(FImpl->image, HasExtension(fileName, ".png") ? "PNG" : "BMP"));
}

TBytes TBitmap::SaveToBytes() const {
    if (Empty()) return {};
    FImpl->Flush();
    // PNG is used when there is an alpha channel, to keep the see-through pixels. An empty bitmap
    // is written as no bytes, which LoadFromBytes turns back into an empty one.
    return Encode(FImpl->image, FImpl->image.hasAlphaChannel() ? "PNG" : "BMP");
}

void TBitmap::LoadFromBytes(const TBytes& data) {
    QImage img;
    if (!data.empty()) {
        img = Decode(data, false);
        if (img.isNull()) throw EInvalidGraphic("Bitmap image is not valid");
    }
    FImpl->Flush();
    FImpl->image = Normalised(img);
    // The lookup runs on the normalised image, and the key is taken from that same image, since
    // the 2x picture is valid only while it stays unaltered.
    FImpl->hires = FindHiRes(FImpl->image);
    FImpl->hiresOf = FImpl->image.cacheKey();
    Changed();
}

bool TBitmap::SameImage(const TBitmap& other) const {
    if (Width() != other.Width() || Height() != other.Height()) return false;
    if (Empty()) return true;
    FImpl->Flush();
    other.FImpl->Flush();
    // Both sides are converted to one format first, so an RGB32 image can equal an opaque ARGB32
    // one. Transparent and the 2x pictures play no part, and two empty bitmaps count as equal.
    return FImpl->image.convertToFormat(QImage::Format_ARGB32) ==
           other.FImpl->image.convertToFormat(QImage::Format_ARGB32);
}

// ---- icons ----

const TClassInfo& TIcon::ClassInfo() {
    static const auto info = describe<TIcon, TGraphic>("TIcon")
        .data("Data", [](const TIcon* i) { return i->SaveToBytes(); },
              [](TIcon* i, const TBytes& d) { i->LoadFromBytes(d); })
        .build();
    return info;
}

namespace {

// The icon's sizes in one list, smallest first, the designed image among them.
QList<QImage> AllSizes(const TIcon::Impl& d) {
    QList<QImage> all;
    if (d.image.isNull()) return all;
    // The further sizes belong to the designed image whose cacheKey was recorded with them. Once
    // that image has been altered or replaced they are left out, as they may show another picture.
    if (d.image.cacheKey() == d.sizesOf) all = d.sizes;
    // Inserting before the first larger image keeps the order by area, which AddSize maintains for
    // the stored list. Stored sizes 16 and 48 with a designed 32 give 16, 32, 48.
    auto at = std::find_if(all.begin(), all.end(), [&](const QImage& i) { return Area(i) > Area(d.image); });
    all.insert(at, d.image);
    return all;
}

// Adds one more size of the designed picture; one of the designed size or of
// a size it has already takes that one's place.
void AddSize(TIcon::Impl& d, const QImage& image) {
    // Nothing is added for a null image, for an icon without a designed image, or for an image of
    // the designed size.
    if (image.isNull() || d.image.isNull() || image.size() == d.image.size()) return;
    // The list still belongs to an earlier designed image, so it is emptied and tied to the
    // present one before the new size goes in.
    if (d.image.cacheKey() != d.sizesOf) {
        d.sizes.clear();
        d.sizesOf = d.image.cacheKey();
    }
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    auto same = std::find_if(d.sizes.begin(), d.sizes.end(), [&](const QImage& i) { return i.size() == argb.size(); });
    if (same != d.sizes.end()) {
        *same = argb;
        return;
    }
    auto at = std::find_if(d.sizes.begin(), d.sizes.end(), [&](const QImage& i) { return Area(i) > Area(argb); });
    d.sizes.insert(at, argb);
}

// The size a window's icon is designed at, as the system's icon metrics give.
constexpr int kStandardIconSize = 32;

// The images of an icon file: the designed one is that of the standard icon
// size where the file has it, else the largest (the first of its size); the
// others are its further sizes, and a drawing registered at twice the
// designed size joins them.
void SetDecoded(TIcon::Impl& d, const QList<QImage>& images) {
    // The old picture is dropped first, so an empty list leaves an empty icon. Callers therefore
    // check that decoding worked before they come here.
    d.image = QImage();
    d.sizes.clear();
    auto standard = std::find_if(images.begin(), images.end(), [](const QImage& img) {
        return img.width() == kStandardIconSize && img.height() == kStandardIconSize;
    });
    if (standard != images.end()) d.image = standard->convertToFormat(QImage::Format_ARGB32);
    else
        for (const QImage& img : images)
            if (d.image.isNull() || Area(img) > Area(d.image)) d.image = img.convertToFormat(QImage::Format_ARGB32);
    d.sizesOf = d.image.cacheKey();
    // The first image of a size wins. AddSize alone would let a later one replace it, hence the
    // check. A file with 16, 32, 48 and a second 48 ends with 32 as the designed image and 16 and
    // the first 48 as further sizes.
    for (const QImage& img : images) {
        bool have = img.size() == d.image.size() ||
                    std::any_of(d.sizes.begin(), d.sizes.end(), [&](const QImage& i) { return i.size() == img.size(); });
        if (!have) AddSize(d, img);
    }
    // Done last, so the registered drawing replaces an image of that size from the file: for a
    // designed 32 x 32, the 64 x 64 one.
    AddSize(d, FindHiRes(d.image));
}

// An icon file of every size. Qt's writer puts one image in a file, so each
// size is written alone and their directory entries are joined.
TBytes EncodeIconFile(const QList<QImage>& images) {
    std::vector<TBytes> entries, bodies;
    for (const QImage& img : images) {
        TBytes one = Encode(img, "ICO");
        // Reads four bytes as a little-endian number, as the icon format stores them, whatever the
        // byte order of the machine.
        auto u32 = [&](std::size_t at) {
            return std::uint32_t(one[at]) | std::uint32_t(one[at + 1]) << 8 | std::uint32_t(one[at + 2]) << 16 |
                   std::uint32_t(one[at + 3]) << 24;
        };
        // A single-image file starts with a 6-byte header and one 16-byte directory entry, 22
        // bytes together, and bytes 4 and 5 hold the image count. The length is tested first so
        // that the indexing stays inside the data.
        if (one.size() < 22 || one[4] != 1 || one[5] != 0)
            throw EInvalidGraphic("Cannot write the icon: the writer gave no single-image file");
        // The entry starts at byte 6; its data size is at 8 within it and its data offset at 12,
        // hence 14 and 18.
        std::uint32_t size = u32(14), offset = u32(18);
        // The offset is tested first so that the subtraction cannot wrap. Adding offset and size
        // in 32 bits instead could overflow and pass a bad pair.
        if (offset > one.size() || size > one.size() - offset)
            throw EInvalidGraphic("Cannot write the icon: the writer's image lies outside its file");
        entries.emplace_back(one.begin() + 6, one.begin() + 22);
        bodies.emplace_back(one.begin() + offset, one.begin() + offset + size);
    }
    const std::size_t n = entries.size();
    TBytes out = {0, 0, 1, 0, std::uint8_t(n & 0xFF), std::uint8_t(n >> 8)};
    // The image data follows the header and the entries: for two images the first body starts at 6
    // + 32 = 38.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * n);
    for (std::size_t i = 0; i < n; ++i) {
        // The copied entry still holds the offset from its single-image file, so its last four
        // bytes are rewritten. With bodies of 1000 and 4000 bytes the offsets are 38 and 1038. The
        // bodies must be appended in the order of the entries for this to hold.
        for (int b = 0; b < 4; ++b) entries[i][12 + b] = std::uint8_t(offset >> (8 * b));
        out.insert(out.end(), entries[i].begin(), entries[i].end());
        offset += static_cast<std::uint32_t>(bodies[i].size());
    }
    for (const TBytes& b : bodies) out.insert(out.end(), b.begin(), b.end());
    return out;
}

}  // namespace

TIcon::TIcon() : FImpl(std::make_unique<Impl>()) {
    FImpl->changed = [this] { Changed(); };
}

TIcon::~TIcon() = default;

int TIcon::Width() const { return FImpl->image.width(); }
int TIcon::Height() const { return FImpl->image.height(); }
bool TIcon::Empty() const { return FImpl->image.isNull(); }

void TIcon::Assign(const TPersistent* Source) {
    if (!Source) {
        FImpl->image = QImage();
        FImpl->sizes.clear();
        Changed();
        return;
    }
    if (auto* i = dynamic_cast<const TIcon*>(Source)) {
        if (i == this) return;
        const Impl& from = *i->FImpl;
        // Sizes that no longer belong to the source's image are not taken over. Since copy() gives
        // the new image a key of its own, sizesOf is set from it afterwards; with the source's key
        // the sizes would be ignored.
        FImpl->sizes = from.image.cacheKey() == from.sizesOf ? from.sizes : QList<QImage>();
        FImpl->image = from.image.copy();
        FImpl->sizesOf = FImpl->image.cacheKey();
        Changed();
        return;
    }
    TGraphic::Assign(Source);
}

void TIcon::LoadFromFile(const String& fileName) {
    TBytes data = ReadFileBytes(fileName);
    QList<QImage> images = DecodeAllBytes(ToQBytes(data), true);
    if (images.empty()) throw EInvalidGraphic("Icon image is not valid: \"" + fileName + "\"");
    // Reached only with at least one decoded image, so an invalid file leaves the icon unchanged.
    SetDecoded(*FImpl, images);
    Changed();
}

// An icon file keeps every size; a PNG file holds the designed one.
void TIcon::SaveToFile(const String& fileName) const {
    if (Empty()) throw EInvalidGraphic("Cannot save an empty icon to \"" + fileName + "\"");
    if (HasExtension(fileName, ".png")) WriteFileBytes(fileName, Encode(FImpl->image, "PNG"));
    else WriteFileBytes(fileName, EncodeIconFile(AllSizes(*FImpl)));
}

TBytes TIcon::SaveToBytes() const {
    if (Empty()) return {};
    // Form data carries the designed image alone. Further sizes are not stored; on loading,
    // SetDecoded looks up a registered 2x drawing again.
    return Encode(FImpl->image, "PNG");
}

void TIcon::LoadFromBytes(const TBytes& data) {
    QList<QImage> images;
    if (!data.empty()) {
        images = DecodeAllBytes(ToQBytes(data), true);
        if (images.empty()) throw EInvalidGraphic("Icon image is not valid");
    }
    SetDecoded(*FImpl, images);
    Changed();
}

// ---- pictures ----

const TClassInfo& TPicture::ClassInfo() {
    static const auto info = describe<TPicture, TPersistent>("TPicture")
        .data("Data", [](const TPicture* p) { return p->Data(); },
              [](TPicture* p, const TBytes& d) { p->SetData(d); })
        .build();
    return info;
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed() {
    if (OnChange) OnChange(this);
}

// The handler is attached after the new graphic has been filled by the caller, so loading it is
// not reported in steps and one Changed follows. The old graphic is destroyed here, which ends the
// life of pointers obtained from Bitmap() or Icon().
void TPicture::Replace(std::unique_ptr<TGraphic> g) {
    FGraphic = std::move(g);
    if (FGraphic) FGraphic->OnChange = [this](TObject*) { Changed(); };
    Changed();
}

void TPicture::SetGraphic(const TGraphic* g) {
    if (!g) {
        Replace(nullptr);
        return;
    }
    // Assigning the picture's own graphic does nothing. Going on would copy it and then destroy
    // the original the caller still points to.
    if (g == FGraphic.get()) return;
    // The caller keeps its graphic; the picture owns a copy of the same class, filled before it
    // takes the place of the old one.
    std::unique_ptr<TGraphic> copy = NewGraphic(g->ClassName());
    if (!copy) AssignError(g);
    copy->Assign(g);
    Replace(std::move(copy));
}

// Asking for a bitmap changes the picture when it holds something else: an icon is discarded, an
// empty bitmap takes its place and OnChange fires. Icon() does the same the other way round. To
// look without changing, use Graphic().
TBitmap* TPicture::Bitmap() {
    if (!dynamic_cast<TBitmap*>(FGraphic.get())) Replace(std::make_unique<TBitmap>());
    return static_cast<TBitmap*>(FGraphic.get());
}

TIcon* TPicture::Icon() {
    if (!dynamic_cast<TIcon*>(FGraphic.get())) Replace(std::make_unique<TIcon>());
    return static_cast<TIcon*>(FGraphic.get());
}

// A null source clears the bitmap's image but leaves an empty TBitmap in the picture, whereas
// SetGraphic(nullptr) removes the graphic itself.
void TPicture::SetBitmap(const TBitmap* b) { Bitmap()->Assign(b); }
void TPicture::SetIcon(const TIcon* i) { Icon()->Assign(i); }

int TPicture::Width() const { return FGraphic ? FGraphic->Width() : 0; }
int TPicture::Height() const { return FGraphic ? FGraphic->Height() : 0; }

// An icon by its signature or a .ico name; anything else a bitmap (BMP,
// PNG, JPEG, GIF: whatever the image readers know).
void TPicture::LoadFromFile(const String& fileName) {
    // The first four bytes are read just to choose the class. A file that is missing or shorter
    // leaves `head` empty without an error here, and the graphic's own LoadFromFile reports the
    // problem.
    TBytes head;
    {
        std::ifstream in(fileName, std::ios::binary);
        char buf[4] = {};
        if (in.read(buf, sizeof buf)) head.assign(buf, buf + sizeof buf);
    }
    std::unique_ptr<TGraphic> g;
    if (LooksLikeIcon(head) || HasExtension(fileName, ".ico")) g = std::make_unique<TIcon>();
    else g = std::make_unique<TBitmap>();
    // Loading comes before Replace, so a failure keeps the present picture.
    g->LoadFromFile(fileName);
    Replace(std::move(g));
}

void TPicture::SaveToFile(const String& fileName) const {
    if (!FGraphic || FGraphic->Empty()) throw EInvalidGraphic("Cannot save an empty picture to \"" + fileName + "\"");
    FGraphic->SaveToFile(fileName);
}

void TPicture::Assign(const TPersistent* Source) {
    if (Source == this) return;
    if (!Source) {
        SetGraphic(nullptr);
        return;
    }
    if (auto* p = dynamic_cast<const TPicture*>(Source)) {
        SetGraphic(p->Graphic());
        return;
    }
    if (auto* g = dynamic_cast<const TGraphic*>(Source)) {
        SetGraphic(g);
        return;
    }
    TPersistent::Assign(Source);
}

void TPicture::AssignTo(TPersistent* Dest) const {
    if (auto* g = dynamic_cast<TGraphic*>(Dest)) {
        // An empty picture passes null, which clears a bitmap or an icon. An icon can be assigned
        // to a bitmap this way, since TBitmap::Assign converts it.
        g->Assign(FGraphic.get());
        return;
    }
    TPersistent::AssignTo(Dest);
}

TBytes TPicture::Data() const {
    if (!FGraphic || FGraphic->Empty()) return {};
    const String& name = FGraphic->ClassName();
    TBytes bytes = FGraphic->SaveToBytes();
    TBytes out;
    out.reserve(1 + name.size() + bytes.size());
    // The layout is one length byte, the class name, then the graphic's bytes. For "TBitmap" the
    // first byte is 7 and the image starts at index 8. The length has to fit in a byte, so class
    // names are limited to 255 characters.
    out.push_back(static_cast<std::uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

void TPicture::SetData(const TBytes& data) {
    if (data.empty()) {
        Replace(nullptr);
        return;
    }
    std::size_t n = data[0];
    // The name must lie wholly inside the data. Exactly 1 + n bytes are accepted: the graphic then
    // gets no bytes and loads as empty.
    if (1 + n > data.size()) throw EInvalidGraphic("Picture data is not valid: the class name is cut short");
    String name(data.begin() + 1, data.begin() + 1 + static_cast<std::ptrdiff_t>(n));
    std::unique_ptr<TGraphic> g = NewGraphic(name);
    if (!g) throw EInvalidGraphic("Unknown picture format '" + name + "'");
    // The graphic is read completely before it replaces the present one, so bad data leaves the
    // picture as it was.
    g->LoadFromBytes(TBytes(data.begin() + 1 + static_cast<std::ptrdiff_t>(n), data.end()));
    Replace(std::move(g));
}

void RegisterGraphicsClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterClass(TFont::ClassInfo());
    RegisterClass(TPen::ClassInfo());
    RegisterClass(TBrush::ClassInfo());
    RegisterClass(TCanvas::ClassInfo());
    RegisterClass(TGraphic::ClassInfo());
    RegisterClass(TBitmap::ClassInfo());
    RegisterClass(TIcon::ClassInfo());
    RegisterClass(TPicture::ClassInfo());
}

// ---- Qt access ----

namespace qt {

QImage DecodeImage(const void* data, std::size_t size) {
    return DecodeBytes(QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size)), false);
}

QColor ToQColor(TColor c) {
    // The two special values are settled before ColorToRGB, which would not recognise them: clNone
    // becomes fully transparent, clDefault the window colour. The bytes are then taken apart in
    // the order RGBOf packs them.
    if (c == clNone) return QColor(Qt::transparent);
    if (c == clDefault) c = clWindow;
    TColor rgb = ColorToRGB(c);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

double ContrastRatio(const QColor& a, const QColor& b) {
    // WCAG 2: relative luminance of the linearised sRGB channels.
    auto luminance = [](const QColor& c) {
        auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        QColor rgb = c.toRgb();
        return 0.2126 * lin(rgb.redF()) + 0.7152 * lin(rgb.greenF()) + 0.0722 * lin(rgb.blueF());
    };
    double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
    // give 1, black on white 1.05 / 0.05 = 21. Alpha is ignored.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A missing background is judged as the button face. A pair of two fixed colours is returned as
// designed, even with poor contrast, because the desktop's palette had no part in it.
QColor LegibleTextColor(TColor Text, TColor Background) {
    auto isSystem = [](TColor c) { return c < 0 || c == clDefault; };
    QColor text = ToQColor(Text);
    QColor back = ToQColor(Background == clNone ? clBtnFace : Background);
    if ((!isSystem(Text) && !isSystem(Background)) || ContrastRatio(text, back) >= kLegibleContrast) return text;
    // A design that mixes a fixed colour with a system colour was made for
    // the classic scheme: its value of the text colour, if that reads.
    if (Text < 0) {
        int index = Text & 0xFF;
        if (index < kSystemColorCount) {
            TColor classic = kClassicScheme[index];
            QColor c(classic & 0xFF, (classic >> 8) & 0xFF, (classic >> 16) & 0xFF);
            if (ContrastRatio(c, back) >= kLegibleContrast) return c;
        }
    }
    // The last resort is the better of black and white, black on a tie. For a given background
    // their ratios multiply to 21, so the better one is at least about 4.58.
    return ContrastRatio(Qt::black, back) >= ContrastRatio(Qt::white, back) ? QColor(Qt::black) : QColor(Qt::white);
}

TColor FromQColor(const QColor& c) {
    // An invalid or fully transparent colour becomes clNone. A partly transparent one loses its
    // alpha, since TColor has no room for it.
    if (!c.isValid() || c.alpha() == 0) return clNone;
    QColor rgb = c.toRgb();
    return RGBOf(rgb.red(), rgb.green(), rgb.blue());
}

namespace {

struct FontFamily {
    const char* designed;
    const char* installed;
    const char* fallback;
};

// Designed names and the metric-compatible families the bootstrap installs.
const FontFamily kFamilies[] = {
    {"MS Sans Serif", "Liberation Sans", "DejaVu Sans"},
    {"Microsoft Sans Serif", "Liberation Sans", "DejaVu Sans"},
    {"MS Shell Dlg", "Liberation Sans", "DejaVu Sans"},
    {"MS Shell Dlg 2", "Liberation Sans", "DejaVu Sans"},
    {"Arial", "Liberation Sans", "DejaVu Sans"},
    {"Helvetica", "Liberation Sans", "DejaVu Sans"},
    {"Tahoma", "Liberation Sans", "DejaVu Sans"},
    {"System", "Liberation Sans", "DejaVu Sans"},
    {"Courier New", "Liberation Mono", "DejaVu Sans Mono"},
    {"Courier", "Liberation Mono", "DejaVu Sans Mono"},
    {"Fixedsys", "Liberation Mono", "DejaVu Sans Mono"},
    {"Times New Roman", "Liberation Serif", "DejaVu Serif"},
    {"Times", "Liberation Serif", "DejaVu Serif"},
    {"MS Serif", "Liberation Serif", "DejaVu Serif"},
};

const FontFamily* FindFamily(const String& name) {
    for (const FontFamily& f : kFamilies)
        if (SameText(f.designed, name)) return &f;
    return nullptr;
}

}  // namespace

QString ResolveFontFamily(const String& name) {
    const FontFamily* f = FindFamily(name);
    return f ? QString::fromLatin1(f->installed) : ToQString(name);
}

// The largest character height handed to Qt, in pixels.
constexpr int kMaxFontPixels = 4096;

QFont ToQFont(const TFont& f) {
    QFont q;
    QStringList families;
    if (const FontFamily* known = FindFamily(f.Name())) {
        // Qt tries the families in order, so the fallback serves where the first is not installed.
        // Names outside the table keep their own family first.
        families << QString::fromLatin1(known->installed) << QString::fromLatin1(known->fallback);
    } else {
        families << ToQString(f.Name()) << QStringLiteral("DejaVu Sans");
    }
    q.setFamilies(families);
    if (f.Pitch() == fpFixed) {
        q.setFixedPitch(true);
        q.setStyleHint(QFont::Monospace);
    }
    // Negative heights are the character height, positive ones the cell
    // height (with the internal leading), 0 the default.
    // Sizes beyond what a window can show are clamped to kMaxFontPixels.
    long long h = f.Height();
    int px;
    if (h < 0) {
        // The negation is done in 64 bits, so a height of INT_MIN does not overflow before it is
        // limited.
        px = static_cast<int>(std::min<long long>(-h, kMaxFontPixels));
    } else if (h > 0) {
        // The largest size whose cell fits the height: from a guess that
        // scales the cell of the clamped size, down one pixel at a time.
        px = static_cast<int>(std::min<long long>(h, kMaxFontPixels));
        // Font metrics need the GUI application. Without it the cell height itself is used as the
        // pixel size.
        if (HaveGuiApplication()) {
            if (px > 256) {
                const int limit = px;
                q.setPixelSize(px);
                int cell = QFontMetrics(q).height();
                // For large sizes the guess saves hundreds of measurements. If a height of 1000
                // gave a cell of 1160 at 1000 pixels, the guess would be 1000 * 1000 / 1160 = 862.
                // The loop below moves up while the next size still fits.
                if (cell > h && cell > 0) px = std::max(1, static_cast<int>(static_cast<long long>(px) * h / cell));
                for (; px < limit; ++px) {
                    q.setPixelSize(px + 1);
                    if (QFontMetrics(q).height() > h) break;
                }
            }
            // Starts from the requested height for small fonts and from the guess for large ones,
            // and stops at the first size that fits. At 1 pixel it ends without measuring, as
            // there is nothing smaller to try.
            for (; px > 1; --px) {
                q.setPixelSize(px);
                if (QFontMetrics(q).height() <= h) break;
            }
        }
    } else {
        // The default is 8 points: at 96 pixels per inch 768 / 72 rounds to 11 pixels.
        px = MulDiv(8, f.PixelsPerInch(), 72);
    }
    // Qt needs a pixel size above zero, and MulDiv may give 0 or -1 for an unusual density, so the
    // lower bound matters as well as the upper.
    q.setPixelSize(std::clamp(px, 1, kMaxFontPixels));
    TFontStyles s = f.Style();
    q.setBold(s.Contains(fsBold));
    q.setItalic(s.Contains(fsItalic));
    q.setUnderline(s.Contains(fsUnderline));
    q.setStrikeOut(s.Contains(fsStrikeOut));
    return q;
}

void FromQFont(const QFont& q, TFont& f) {
    f.SetName(FromQString(q.family()));
    // Qt gives a pixel size of -1 when the font was set in points. A pixel size becomes a negative
    // height, meaning character height; a point size is rounded to whole points and converted by
    // SetSize at the density of the target font.
    if (q.pixelSize() > 0) f.SetHeight(-q.pixelSize());
    else if (q.pointSizeF() > 0) f.SetSize(static_cast<int>(q.pointSizeF() + 0.5));
    TFontStyles s;
    if (q.bold()) s.Include(fsBold);
    if (q.italic()) s.Include(fsItalic);
    if (q.underline()) s.Include(fsUnderline);
    if (q.strikeOut()) s.Include(fsStrikeOut);
    f.SetStyle(s);
    f.SetPitch(q.fixedPitch() ? fpFixed : fpDefault);
}

QPen ToQPen(const TPen& p) {
    if (p.Style() == psClear) return QPen(Qt::NoPen);
    QPen q(ToQColor(p.Color()));
    // Width 1 draws single pixels on every device, as the class library's
    // cosmetic pens; square ends and mitred joins close rectangles exactly.
    q.setWidth(p.Width() <= 1 ? 0 : p.Width());
    q.setCapStyle(Qt::FlatCap);
    q.setJoinStyle(Qt::MiterJoin);
    // Solid and inside-frame pens both take the default branch; psClear has already returned
    // above.
    switch (p.Style()) {
    case psDash: q.setStyle(Qt::DashLine); break;
    case psDot: q.setStyle(Qt::DotLine); break;
    case psDashDot: q.setStyle(Qt::DashDotLine); break;
    case psDashDotDot: q.setStyle(Qt::DashDotDotLine); break;
    default: q.setStyle(Qt::SolidLine); break;
    }
    return q;
}

QBrush ToQBrush(const TBrush& b) {
    QColor c = ToQColor(b.Color());
    switch (b.Style()) {
    case bsClear: return QBrush(Qt::NoBrush);
    case bsHorizontal: return QBrush(c, Qt::HorPattern);
    case bsVertical: return QBrush(c, Qt::VerPattern);
    case bsFDiagonal: return QBrush(c, Qt::FDiagPattern);
    case bsBDiagonal: return QBrush(c, Qt::BDiagPattern);
    case bsCross: return QBrush(c, Qt::CrossPattern);
    case bsDiagCross: return QBrush(c, Qt::DiagCrossPattern);
    default: return QBrush(c, Qt::SolidPattern);
    }
}

// The reference gives direct access to the pixels, and writing through it sends no notification.
// Use SetImage where OnChange has to fire.
QImage& Image(TBitmap& b) {
    b.GetImpl()->Flush();
    return b.GetImpl()->image;
}

const QImage& Image(const TBitmap& b) {
    b.GetImpl()->Flush();
    return b.GetImpl()->image;
}

void SetImage(TBitmap& b, const QImage& image) {
    b.GetImpl()->Flush();
    b.GetImpl()->image = Normalised(image);
    b.GetImpl()->changed();
}

// Altering the pixels through this reference changes the image's cacheKey, so the further sizes
// stop counting as part of the icon.
QImage& Image(TIcon& i) { return i.GetImpl()->image; }
const QImage& Image(const TIcon& i) { return i.GetImpl()->image; }

void SetImage(TIcon& i, const QImage& image) {
    i.GetImpl()->image = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32);
    // The further sizes showed the old picture. New ones can be added with AddImage, which has to
    // come after this call.
    i.GetImpl()->sizes.clear();
    i.GetImpl()->changed();
}

QList<QImage> IconImages(const TIcon& i) { return AllSizes(*i.GetImpl()); }

void AddImage(TIcon& i, const QImage& image) {
    AddSize(*i.GetImpl(), image);
    i.GetImpl()->changed();
}

QIcon ToQIcon(const TIcon* i) {
    if (!i || i->Empty()) return QIcon();
    QIcon icon;
    // The sizes go in as separate pixmaps so that Qt can choose the nearest for the place it
    // draws. QPixmap needs the GUI application to exist.
    for (const QImage& img : IconImages(*i)) icon.addPixmap(QPixmap::fromImage(img));
    return icon;
}

QImage HiResImage(const TBitmap& b) {
    TBitmap::Impl* d = b.GetImpl();
    d->Flush();
    // The 2x picture counts only while the image is the very one it was recorded for. Drawing on
    // the bitmap changes the cacheKey, and from then on the plain image is used rather than an
    // outdated drawing.
    if (d->hires.isNull() || d->image.isNull() || d->image.cacheKey() != d->hiresOf) return {};
    return d->hires;
}

void SetHiResImage(TBitmap& b, const QImage& image2x) {
    TBitmap::Impl* d = b.GetImpl();
    d->Flush();
    if (image2x.isNull() || image2x.size() != d->image.size() * 2) {
        // A null image or one that is not exactly twice the size removes the present 2x picture.
        // Neither this path nor the one below sends a change notification.
        d->hires = QImage();
        return;
    }
    d->hires = image2x.convertToFormat(QImage::Format_ARGB32);
    d->hiresOf = d->image.cacheKey();
}

QImage ToImage(const TGraphic* g, qreal dpr) {
    if (!g || g->Empty()) return {};
    if (auto* b = dynamic_cast<const TBitmap*>(g)) {
        const QImage& img = Image(*b);
        QImage hires = dpr > 1 ? HiResImage(*b) : QImage();
        // An opaque bitmap needs no conversion; the copy keeps the caller's image apart from the
        // bitmap's pixels.
        if (hires.isNull() && !b->Transparent()) return img.copy();
        QImage a = (hires.isNull() ? img : hires).convertToFormat(QImage::Format_ARGB32);
        if (b->Transparent()) {
            // The transparent colour is the designed image's, in both.
            QRgb key = img.pixel(0, img.height() - 1) & 0xFFFFFF;
            // The comparison leaves alpha out, and a match is set to 0, fully transparent. Pixels
            // of the key colour disappear wherever they are, not just at the edges.
            for (int y = 0; y < a.height(); ++y) {
                QRgb* line = reinterpret_cast<QRgb*>(a.scanLine(y));
                for (int x = 0; x < a.width(); ++x)
                    if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
            }
        }
        // With a ratio of 2 a 64-pixel image is laid out as 32 units wide, so it takes the space
        // of the designed one.
        if (!hires.isNull()) a.setDevicePixelRatio(2);
        return a;
    }
    if (auto* i = dynamic_cast<const TIcon*>(g)) {
        const QImage& designed = i->GetImpl()->image;
        if (!(dpr > 1)) return designed.copy();
        const QList<QImage> all = IconImages(*i);
        const int need = static_cast<int>(std::ceil(designed.width() * dpr));
        // The list runs from small to large, so this finds the first one wide enough: a 32-pixel
        // icon at 1.5 needs 48. If none is, the largest is used; the list cannot be empty, as the
        // designed image is in it.
        auto fit = std::find_if(all.begin(), all.end(), [&](const QImage& img) { return img.width() >= need; });
        QImage pick = (fit != all.end() ? *fit : all.back()).copy();
        // The ratio makes the chosen size cover the designed width: 48 pixels for a 32-pixel icon
        // gives 1.5. It comes from the image actually found, which may differ from the requested
        // dpr.
        if (pick.width() != designed.width()) pick.setDevicePixelRatio(qreal(pick.width()) / designed.width());
        return pick;
    }
    return {};
}

}  // namespace qt
}  // namespace vcl
