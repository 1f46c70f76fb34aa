// Colours, fonts, bitmaps, icons, pictures and the canvas: values, form
// files, image files and drawing.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

#include "TestSession.h"
#include "vcl/Graphics.h"
#include "vcl/qt/Graphics_p.h"

using namespace vcl;

namespace {

// A component with graphics-typed properties, as controls will have them.
class TGfxSample : public TComponent {
    // The getters lend out objects that the component keeps for its whole life, and the setters
    // copy into them with Assign. Callers must not delete what they get, and the source of a
    // setter may go right after the call.
    VCL_CLASS(TGfxSample)
public:
    explicit TGfxSample(TComponent* AOwner) : TComponent(AOwner) {}
    TColor Color() const { return FColor; }
    void SetColor(TColor c) { FColor = c; }
    TFont* Font() const { return FFont.get(); }
    void SetFont(const TFont* f) { FFont->Assign(f); }
    TBitmap* Glyph() const { return FGlyph.get(); }
    void SetGlyph(const TBitmap* b) { FGlyph->Assign(b); }
    TPicture* Picture() const { return FPicture.get(); }
    void SetPicture(const TPicture* p) { FPicture->Assign(p); }

private:
    // Must be the same value as the declared default of Color. If the two differed, an untouched
    // component would write its colour, or a changed one would lose it.
    TColor FColor = clBtnFace;
    std::unique_ptr<TFont> FFont = std::make_unique<TFont>();
    std::unique_ptr<TBitmap> FGlyph = std::make_unique<TBitmap>();
    std::unique_ptr<TPicture> FPicture = std::make_unique<TPicture>();
};

}  // namespace

const TClassInfo& TGfxSample::ClassInfo() {
    // The colour type lets the reader and writer use names such as clInfoBk for what is otherwise
    // an integer. Font, Glyph and Picture have no default of their own; what is written is decided
    // by their inner properties.
    static const auto info = describe<TGfxSample, TComponent>("TGfxSample")
        .prop("Color", &TGfxSample::Color, &TGfxSample::SetColor).type(TColorTypeInfo()).def(clBtnFace)
        .prop("Font", &TGfxSample::Font, &TGfxSample::SetFont)
        .prop("Glyph", &TGfxSample::Glyph, &TGfxSample::SetGlyph)
        .prop("Picture", &TGfxSample::Picture, &TGfxSample::SetPicture)
        .build();
    return info;
}

namespace {

// A bitmap whose every pixel differs from its neighbours.
void Paint(TBitmap& b, int w, int h) {
    b.SetSize(w, h);
    // Red sits in the lowest byte, then green, then blue. Pixel (1, 1) gets 40, 50 and 7; pixel
    // (6, 4) gets 240, 200 and 168, which is 0xA8C8F0.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.Canvas()->SetPixel(x, y, (x * 40) | ((y * 50) << 8) | ((x * y * 7 & 0xFF) << 16));
}

// Only the expected class is caught. Another exception passes through and fails the test, and when
// nothing is raised the text returned matches no real message.
template <class E>
String MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.Message();
    }
    return "(nothing raised)";
}

}  // namespace

// ---- colours ----

TEST(Colors, ValuesAndNamesRoundTrip) {
    struct Case { TColor color; const char* name; std::uint32_t bits; };
    const Case cases[] = {
        {clBlack, "clBlack", 0x000000},     {clWhite, "clWhite", 0xFFFFFF},
        {clRed, "clRed", 0x0000FF},         {clNavy, "clNavy", 0x800000},
        {clBtnFace, "clBtnFace", 0x8000000F}, {clWindow, "clWindow", 0x80000005},
        {clWindowText, "clWindowText", 0x80000008}, {clInfoBk, "clInfoBk", 0x80000018},
        {clNone, "clNone", 0x1FFFFFFF},     {clDefault, "clDefault", 0x20000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // System colours have the top bit set and are negative as a TColor, so the comparison is
        // made on unsigned bits.
        EXPECT_EQ(static_cast<std::uint32_t>(c.color), c.bits);
        EXPECT_EQ(ColorToString(c.color), c.name);
        EXPECT_EQ(StringToColor(c.name), c.color);
        EXPECT_EQ(StringToColor(ColorToString(c.color)), c.color);
    }
    EXPECT_EQ(ColorToString(0x00123456), "$00123456");
    EXPECT_EQ(StringToColor("$00123456"), 0x123456);
    EXPECT_EQ(StringToColor("$8000000F"), clBtnFace);
    EXPECT_EQ(StringToColor("clbtnface"), clBtnFace);
    // Decimal numbers are accepted as well: 255 is 0x0000FF, and the lowest byte is red.
    EXPECT_EQ(StringToColor("255"), clRed);
    EXPECT_THROW(StringToColor("clPink"), EConvertError);
    // Nine hexadecimal digits do not fit 32 bits. This has to be refused and not cut down to 0,
    // which would be black.
    EXPECT_THROW(StringToColor("$100000000"), EConvertError);

    EXPECT_EQ(ColorToRGB(clRed), clRed);
    for (TColor sys : {clBtnFace, clWindow, clWindowText, clHighlight, clInfoBk}) {
        TColor rgb = ColorToRGB(sys);
        // A result outside this range would still be a symbolic value and not one that can be
        // drawn.
        EXPECT_GE(rgb, 0);
        EXPECT_LE(rgb, 0xFFFFFF);
    }
    EXPECT_NE(ColorToRGB(clWindow), ColorToRGB(clWindowText));

    const TTypeInfo& t = TColorTypeInfo();
    EXPECT_EQ(t.Name, "TColor");
    EXPECT_EQ(t.Kind, tkInteger);
    for (const auto& [name, value] : t.IntIdents) {
        EXPECT_EQ(StringToColor(name), value);
        EXPECT_EQ(ColorToString(static_cast<TColor>(value)), name);  // one name per value
    }
}

// ---- fonts ----

// Text colours on their backgrounds: designed pairs stay, a system colour
// that would not read on a fixed background gives way.
TEST(Colors, TextStaysLegibleOnItsBackground) {
    // The palette belongs to the whole application. It is kept here and put back after the loop,
    // because other tests draw with system colours.
    const QPalette saved = QGuiApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::Button, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe8));
    struct Case { bool dark; TColor text, back; QColor drawn; };
    const QColor black(Qt::black), white(Qt::white), light(0xe8, 0xe8, 0xe8);
    const Case cases[] = {
        {true, clWindowText, clWhite, black},         // the system's light text on a fixed white panel
        {true, clWindowText, clBtnFace, light},       // the desktop's own pair
        {true, clWindowText, clYellow, black},
        {true, clBlack, clWindow, white},             // fixed black on the dark window colour
        {true, clHighlightText, clWhite, black},      // classic value white: no better
        {true, clYellow, clNavy, QColor(Qt::yellow)}, // two fixed colours stay as designed
        {true, clGray, clSilver, QColor(0x80, 0x80, 0x80)},
        {false, clWindowText, clWhite, black},
        {false, clMaroon, clWindow, QColor(0x80, 0, 0)}, // legible as designed
        {false, clRed, clWindow, black},              // red on white is too faint for text
    };
    for (const Case& c : cases) {
        // Set for each case, since the system colours in it are resolved against the current
        // palette at the moment of the call.
        QGuiApplication::setPalette(c.dark ? dark : saved);
        EXPECT_EQ(qt::LegibleTextColor(c.text, c.back).name(), c.drawn.name())
            << ColorToString(c.text) << " on " << ColorToString(c.back) << (c.dark ? " (dark)" : "");
    }
    QGuiApplication::setPalette(saved);
    // The ratio is (lighter + 0.05) / (darker + 0.05) on relative luminance: 1.05 / 0.05 = 21 for
    // white and black, the largest there is.
    EXPECT_NEAR(qt::ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(qt::ContrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
}

TEST(Fonts, DefaultsAndSizeFromHeight) {
    TFont f;
    EXPECT_EQ(f.Name(), "MS Sans Serif");
    // 8 points at 96 dots per inch are 8 * 96 / 72 = 10.67, rounded to 11. Going back, 11 * 72 /
    // 96 = 8.25 gives 8 again.
    EXPECT_EQ(f.Height(), -11);
    EXPECT_EQ(f.Size(), 8);
    EXPECT_EQ(f.Color(), clWindowText);
    EXPECT_TRUE(f.Style().Empty());

    // Height = -Size * PixelsPerInch / 72, rounded half away from zero.
    struct Case { int ppi, size, height; };
    for (Case c : {Case{96, 8, -11}, Case{96, 10, -13}, Case{96, 12, -16}, Case{96, 9, -12},
                   Case{120, 8, -13}, Case{72, 10, -10}, Case{300, 8, -33}}) {
        SCOPED_TRACE(::testing::Message() << c.ppi << " dpi, " << c.size << " pt");
        TFont g;
        // The density has to be set before the size, because SetSize works out the height from the
        // density in force at that time.
        g.SetPixelsPerInch(c.ppi);
        g.SetSize(c.size);
        EXPECT_EQ(g.Height(), c.height);
        EXPECT_EQ(g.Size(), c.size);
    }
    struct Back { int height, size; };
    // The reverse way: 14 * 72 / 96 = 10.5 rounds up to 11, and 15 gives 11.25 and so 11 too. The
    // sign is turned round, so a positive height, which measures the whole cell, gives a negative
    // size.
    for (Back c : {Back{-14, 11}, Back{-15, 11}, Back{-20, 15}, Back{-1, 1}, Back{16, -12}}) {
        TFont g;
        g.SetHeight(c.height);
        EXPECT_EQ(g.Size(), c.size) << "height " << c.height;
    }
}

TEST(Fonts, OnChangeFiresOnRealChangesOnly) {
    TFont f;
    int changes = 0;
    f.OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &f);
        ++changes;
    };
    f.SetName("Arial");
    f.SetName("Arial");
    f.SetName("");  // keeps the name
    EXPECT_EQ(f.Name(), "Arial");
    EXPECT_EQ(changes, 1);
    // At 96 dots per inch 8 points are the height -11 that the font starts with, so nothing
    // changes and no event is due.
    f.SetSize(8);  // the height it already has
    EXPECT_EQ(changes, 1);
    f.SetSize(10);
    f.SetStyle(TFontStyles{fsBold});
    f.SetStyle(TFontStyles{fsBold});
    f.SetColor(clRed);
    f.SetPitch(fpFixed);
    // One from the name, then one each for size, style, colour and pitch. The second SetStyle
    // repeats the same set and adds nothing.
    EXPECT_EQ(changes, 5);

    TFont same;
    same.Assign(&f);
    changes = 0;
    f.Assign(&same);
    // Assigning an equal font is no change. An owner that repaints on the event would otherwise do
    // so for nothing.
    EXPECT_EQ(changes, 0);
    same.SetName("Courier New");
    f.Assign(&same);
    // One event for the whole assignment, however many of the values differ.
    EXPECT_EQ(changes, 1);
}

TEST(Fonts, AssignCopiesAndRefusesOtherKinds) {
    TFont copy;
    {
        // The source lives only in this block. The checks after it would fail if the copy still
        // leaned on the source's data.
        TFont src;
        src.SetName("Times New Roman");
        src.SetSize(14);
        src.SetStyle(TFontStyles{fsItalic, fsUnderline});
        src.SetColor(clNavy);
        src.SetPitch(fpVariable);
        copy.Assign(&src);
        EXPECT_TRUE(copy == src);
        src.SetName("Arial");
        src.SetColor(clRed);
        EXPECT_EQ(copy.Name(), "Times New Roman");
        EXPECT_EQ(copy.Color(), clNavy);
    }
    EXPECT_EQ(copy.Size(), 14);
    EXPECT_EQ(copy.Style(), (TFontStyles{fsItalic, fsUnderline}));
    EXPECT_EQ(copy.Pitch(), fpVariable);

    // A font of another device density keeps its size in points.
    TFont printer;
    printer.SetPixelsPerInch(300);
    printer.Assign(&copy);
    EXPECT_EQ(printer.Size(), 14);
    // 14 * 300 / 72 = 58.33, so 58. Copying the height as it stands, -19 at 96 dots per inch,
    // would have made a font of about 5 points on this device.
    EXPECT_EQ(printer.Height(), -58);

    TBitmap bmp;
    // Both directions are tried, because a refused Assign also asks the source, and neither class
    // may claim that it can do the copy.
    EXPECT_EQ(MessageOf<EConvertError>([&] { copy.Assign(&bmp); }), "Cannot assign a TBitmap to a TFont");
    EXPECT_EQ(MessageOf<EConvertError>([&] { bmp.Assign(&copy); }), "Cannot assign a TFont to a TBitmap");
    EXPECT_EQ(copy.Name(), "Times New Roman");
}

TEST(PensAndBrushes, AssignAndChange) {
    TPen pen, pen2;
    int changes = 0;
    pen2.OnChange = [&](TObject*) { ++changes; };
    pen.SetColor(clRed);
    pen.SetWidth(3);
    pen.SetStyle(psDot);
    pen2.Assign(&pen);
    EXPECT_EQ(pen2.Color(), clRed);
    EXPECT_EQ(pen2.Width(), 3);
    EXPECT_EQ(pen2.Style(), psDot);
    // Colour, width and style all differ, but Assign reports them together in a single event.
    EXPECT_EQ(changes, 1);

    TBrush brush, brush2;
    brush.SetColor(clYellow);
    brush.SetStyle(bsCross);
    brush2.Assign(&brush);
    EXPECT_EQ(brush2.Color(), clYellow);
    EXPECT_EQ(brush2.Style(), bsCross);
    EXPECT_THROW(brush2.Assign(&pen), EConvertError);
}

// ---- form files ----

TEST(GraphicsFormFiles, ColorsFontsAndImagesRoundTrip) {
    RegisterVclClasses();
    RegisterClass(TGfxSample::ClassInfo());

    TGfxSample a(nullptr);
    a.SetName("Sample1");
    // The untouched component shows which values are written without being set: the font's, since
    // they have no default, but neither the default colour nor an empty image.
    String plain = WriteComponentToText(&a);
    EXPECT_EQ(plain.find("Sample1.Color"), String::npos);
    EXPECT_EQ(plain.find("  Color ="), String::npos);         // clBtnFace is the default
    EXPECT_NE(plain.find("Font.Height = -11\n"), String::npos);  // no default: always written
    EXPECT_NE(plain.find("Font.Name = 'MS Sans Serif'\n"), String::npos);
    EXPECT_EQ(plain.find("Font.Size"), String::npos);
    EXPECT_EQ(plain.find("Data"), String::npos);  // empty images write nothing

    a.SetColor(clInfoBk);
    a.Font()->SetName("Arial");
    a.Font()->SetSize(10);
    a.Font()->SetStyle(TFontStyles{fsBold, fsStrikeOut});
    a.Font()->SetColor(clRed);
    Paint(*a.Glyph(), 5, 3);
    a.Glyph()->SetTransparent(true);
    // The picture is still empty here. Asking it for a bitmap gives it one, which Paint then sizes
    // and fills.
    Paint(*a.Picture()->Bitmap(), 4, 6);
    String text = WriteComponentToText(&a);
    for (const char* line : {"  Color = clInfoBk\n", "  Font.Color = clRed\n", "  Font.Height = -13\n",
                             "  Font.Name = 'Arial'\n", "  Font.Style = [fsBold, fsStrikeOut]\n",
                             "  Glyph.Data = {", "  Glyph.Transparent = True\n", "  Picture.Data = {"})
        EXPECT_NE(text.find(line), String::npos) << line << "\n" << text;

    TGfxSample b(nullptr);
    ReadComponentFromText(&b, text, "gfx.zfm");
    EXPECT_EQ(b.Color(), clInfoBk);
    EXPECT_TRUE(*b.Font() == *a.Font());
    EXPECT_TRUE(b.Glyph()->SameImage(*a.Glyph()));
    EXPECT_TRUE(b.Glyph()->Transparent());
    ASSERT_NE(dynamic_cast<TBitmap*>(b.Picture()->Graphic()), nullptr);
    EXPECT_TRUE(b.Picture()->Bitmap()->SameImage(*a.Picture()->Bitmap()));
    // Writing the component that was read must give the same text, so a save without a change
    // leaves a form file as it was.
    EXPECT_EQ(WriteComponentToText(&b), text);

    // Colours read as names or numbers; a colour without a name is written as a number.
    struct Case { const char* value; TColor expected; };
    // -2147483633 is 0x8000000F read as a signed 32-bit number, and 1193046 is 0x123456. Both
    // spellings have to arrive at the same value as the name or the hexadecimal form.
    for (Case c : {Case{"clWindow", clWindow}, Case{"$000000FF", clRed}, Case{"$80000012", clBtnText},
                   Case{"-2147483633", clBtnFace}, Case{"1193046", 0x123456}}) {
        TGfxSample s(nullptr);
        ReadComponentFromText(&s, String("object S: TGfxSample\n  Color = ") + c.value + "\nend\n");
        EXPECT_EQ(s.Color(), c.expected) << c.value;
    }
    TGfxSample odd(nullptr);
    odd.SetColor(0x123456);
    // A form file uses the decimal form for a colour without a name, while ColorToString gives the
    // $ form. The reader takes either.
    EXPECT_NE(WriteComponentToText(&odd).find("  Color = 1193046\n"), String::npos);
    EXPECT_THROW(ReadComponentFromText(&odd, "object S: TGfxSample\n  Color = clPink\nend\n"), EFormFileError);
}

TEST(GraphicsFormFiles, BadImageDataIsAnErrorAndChangesNothing) {
    TGfxSample s(nullptr);
    Paint(*s.Glyph(), 2, 2);
    TBitmap before;
    before.Assign(s.Glyph());
    for (const char* bad : {"  Glyph.Data = {424D0011}\n", "  Glyph.Data = 'text'\n",
                            "  Picture.Data = {0754426974}\n", "  Picture.Data = {0454466F6F00}\n"}) {
        try {
            // The second line of the text empties the glyph before the bad value on the third is
            // reached. The old glyph therefore has to be restored, not merely left alone.
            ReadComponentFromText(&s, String("object S: TGfxSample\n  Glyph.Data = {}\n") + bad + "end\n", "bad.zfm");
            ADD_FAILURE() << "no error for " << bad;
        } catch (const EFormFileError& e) {
            EXPECT_EQ(e.FileName(), "bad.zfm");
            EXPECT_EQ(e.Line(), 3) << e.Message();
        }
        EXPECT_TRUE(s.Glyph()->SameImage(before)) << bad;
        // The picture had no graphic before the read, and a failed value must not leave an empty
        // one behind.
        EXPECT_TRUE(s.Picture()->Graphic() == nullptr);
    }
}

// ---- bitmaps ----

TEST(Bitmaps, SaveAndLoadPixelExact) {
    zeltest::TempDir dir;
    TBitmap src;
    Paint(src, 7, 5);
    struct Case { const char* name; std::string magic; };
    for (const Case& c : {Case{"a.bmp", "BM"}, Case{"a.png", "\x89PNG"}, Case{"a.BMP", "BM"}, Case{"a.PNG", "\x89PNG"},
                          Case{"noext", "BM"}}) {
        SCOPED_TRACE(c.name);
        String file = dir.file(c.name);
        // The extension chooses the format in either case, and a name without one gives a BMP
        // file.
        src.SaveToFile(file);
        EXPECT_EQ(zeltest::ReadFile(file).substr(0, c.magic.size()), c.magic);
        TBitmap back;
        back.LoadFromFile(file);
        EXPECT_EQ(back.Width(), 7);
        EXPECT_EQ(back.Height(), 5);
        EXPECT_TRUE(back.SameImage(src));
        // (6, 4) is the bottom-right pixel of the 7 x 5 image, where a mistake in row order or row
        // padding would show.
        EXPECT_EQ(back.Canvas()->Pixel(6, 4), src.Canvas()->Pixel(6, 4));
    }
    // The content decides on load: a PNG named .bmp still loads.
    zeltest::WriteFile(dir.file("png.bmp"), zeltest::ReadFile(dir.file("a.png")));
    TBitmap byContent;
    byContent.LoadFromFile(dir.file("png.bmp"));
    EXPECT_TRUE(byContent.SameImage(src));

    TBitmap fromBytes;
    fromBytes.LoadFromBytes(src.SaveToBytes());
    EXPECT_TRUE(fromBytes.SameImage(src));
}

TEST(Bitmaps, FileErrorsNameTheFile) {
    zeltest::TempDir dir;
    TBitmap b;
    Paint(b, 2, 2);
    String missing = dir.file("missing.bmp");
    // The error must name the path, since the caller may be loading many files and has nothing
    // else to go by.
    String msg = MessageOf<EInOutError>([&] { b.LoadFromFile(missing); });
    EXPECT_NE(msg.find(missing), String::npos) << msg;
    EXPECT_NE(MessageOf<EInOutError>([&] { b.LoadFromFile(dir.path()); }).find(dir.path()), String::npos);

    // Cut short, overwritten in the middle, or not an image at all.
    b.SaveToFile(dir.file("good.bmp"));
    std::string good = zeltest::ReadFile(dir.file("good.bmp"));
    std::string mangled = good;
    // These bytes lie in the headers of the BMP file. The two letters at the front stay, so the
    // file is still recognised as a BMP and fails only when its header is read.
    for (std::size_t i = 10; i < 30; ++i) mangled[i] = '\xFF';
    for (const std::string& bad : {good.substr(0, 20), mangled, std::string("hello, world"), std::string()}) {
        String file = dir.file("bad.bmp");
        zeltest::WriteFile(file, bad);
        String m = MessageOf<EInvalidGraphic>([&] { b.LoadFromFile(file); });
        EXPECT_NE(m.find(file), String::npos) << m;
        // The image already held must survive each failed load, so the new one has to be decoded
        // in full before it takes its place.
        EXPECT_EQ(b.Width(), 2);  // unchanged
    }
    EXPECT_THROW(b.LoadFromBytes(TBytes{'B', 'M', 0, 1}), EInvalidGraphic);

    EXPECT_NE(MessageOf<EInOutError>([&] { b.SaveToFile(dir.file("no/such/dir.bmp")); }).find("no/such/dir.bmp"),
              String::npos);
    TBitmap empty;
    EXPECT_THROW(empty.SaveToFile(dir.file("empty.bmp")), EInvalidGraphic);
    // Without pixels there is no file to make, but the byte form has a value for it: no bytes at
    // all.
    EXPECT_TRUE(empty.SaveToBytes().empty());
}

TEST(Bitmaps, DormantReleasesTheSurfaceAndKeepsThePixels) {
    TBitmap b;
    EXPECT_FALSE(b.HandleAllocated());
    b.SetSize(4, 4);
    // Asking for the canvas is what brings the surface into being; setting the size alone need
    // not. The pointer stays usable after Dormant, as the later drawing through it shows.
    TCanvas* c = b.Canvas();
    EXPECT_TRUE(b.HandleAllocated());
    EXPECT_TRUE(c->HandleAllocated());
    c->Brush()->SetColor(clLime);
    c->FillRect(Rect(0, 0, 2, 2));
    b.Dormant();
    EXPECT_FALSE(b.HandleAllocated());
    EXPECT_FALSE(c->HandleAllocated());
    TBitmap copy;
    // The source has no surface at this point, so the copy must come from the pixels kept apart
    // from it.
    copy.Assign(&b);
    EXPECT_EQ(copy.Canvas()->Pixel(1, 1), clLime);
    EXPECT_EQ(copy.Canvas()->Pixel(2, 2), clWhite);
    // Drawing again takes the surface back.
    c->FillRect(Rect(2, 2, 4, 4));
    // The canvas still has its lime brush, and the earlier square at (1, 1) is there again, so the
    // surface was rebuilt from the kept pixels and not started blank.
    EXPECT_TRUE(b.HandleAllocated());
    EXPECT_EQ(c->Pixel(3, 3), clLime);
    EXPECT_EQ(c->Pixel(1, 1), clLime);
}

TEST(Bitmaps, AssignCopiesDeeplyAndNilEmpties) {
    TBitmap a;
    Paint(a, 3, 3);
    a.SetTransparent(true);
    // On the heap so that it can be destroyed while the copy is still in use.
    auto src = std::make_unique<TBitmap>();
    src->Assign(&a);
    TBitmap copy;
    // The copy already has a surface with old content. Assign has to replace it, or the pixels
    // read later would be those from before.
    copy.Canvas();  // a copy with a surface of its own
    copy.Assign(src.get());
    EXPECT_TRUE(copy.SameImage(a));
    EXPECT_TRUE(copy.Transparent());
    src->Canvas()->SetPixel(0, 0, clRed);
    src->SetSize(10, 10);
    EXPECT_EQ(copy.Width(), 3);
    EXPECT_TRUE(copy.SameImage(a));
    copy.Canvas()->SetPixel(1, 1, clBlue);
    // The value Paint gave to (1, 1). Had the two bitmaps shared their pixels, the blue just set
    // in the copy would show here.
    EXPECT_EQ(a.Canvas()->Pixel(1, 1), (40) | (50 << 8) | (7 << 16));
    src.reset();
    EXPECT_EQ(copy.Canvas()->Pixel(1, 1), clBlue);

    int changes = 0;
    copy.OnChange = [&](TObject*) { ++changes; };
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.Empty());
    EXPECT_EQ(copy.Width(), 0);
    EXPECT_EQ(copy.Height(), 0);
    EXPECT_EQ(changes, 1);
    // A canvas that belongs to an empty bitmap ignores drawing, unlike a TCanvas on its own, which
    // raises an error.
    copy.Canvas()->FillRect(Rect(0, 0, 5, 5));  // nothing to draw on, and no error
    EXPECT_EQ(copy.Canvas()->Pixel(0, 0), clNone);
}

TEST(Bitmaps, ResizingKeepsThePixelsAndFillsWhite) {
    TBitmap b;
    Paint(b, 2, 2);
    TColor corner = b.Canvas()->Pixel(1, 1);
    b.SetWidth(4);
    b.SetHeight(3);
    EXPECT_EQ(b.Width(), 4);
    EXPECT_EQ(b.Height(), 3);
    // The image keeps its place at the top left. It is neither stretched nor centred, and the new
    // columns and rows are white.
    EXPECT_EQ(b.Canvas()->Pixel(1, 1), corner);
    EXPECT_EQ(b.Canvas()->Pixel(3, 2), clWhite);
    EXPECT_THROW(b.SetSize(-1, 2), EInvalidGraphic);
    // One side of zero is enough to make the bitmap empty, while a negative side is an error.
    b.SetSize(0, 5);
    EXPECT_TRUE(b.Empty());
}

// ---- canvases ----

TEST(Canvases, DrawingFollowsTheClassLibrarysCoordinates) {
    TBitmap b;
    b.SetSize(10, 10);
    int changes = 0;
    b.OnChange = [&](TObject*) { ++changes; };
    TCanvas* c = b.Canvas();
    EXPECT_EQ(c->ClipRect(), Rect(0, 0, 10, 10));
    EXPECT_EQ(c->Pixel(5, 5), clWhite);

    c->Brush()->SetColor(clRed);
    c->FillRect(Rect(2, 2, 5, 4));  // right and bottom edges excluded
    EXPECT_EQ(c->Pixel(2, 2), clRed);
    EXPECT_EQ(c->Pixel(4, 3), clRed);
    EXPECT_EQ(c->Pixel(5, 3), clWhite);
    EXPECT_EQ(c->Pixel(4, 4), clWhite);
    // One drawing call gives one event; the change of the brush before it gives none.
    EXPECT_EQ(changes, 1);

    c->Brush()->SetColor(clBlue);
    c->Pen()->SetColor(clBlack);
    c->Rectangle(0, 5, 6, 10);  // outline on 0..5 x 5..9, blue inside
    EXPECT_EQ(c->Pixel(0, 5), clBlack);
    EXPECT_EQ(c->Pixel(5, 9), clBlack);
    EXPECT_EQ(c->Pixel(3, 7), clBlue);
    EXPECT_EQ(c->Pixel(6, 7), clWhite);

    // Without a pen there is no outline, so the ellipse is only its blue fill. Its corner (6, 5)
    // lies outside the curve and keeps the white.
    c->Pen()->SetStyle(psClear);
    c->Ellipse(6, 5, 10, 9);
    EXPECT_EQ(c->Pixel(7, 6), clBlue);
    EXPECT_EQ(c->Pixel(6, 5), clWhite);
    // Put back because LineTo below draws with the pen and would otherwise leave no mark.
    c->Pen()->SetStyle(psSolid);

    c->Brush()->SetColor(clGreen);
    // The frame takes its colour from the brush and not from the pen. It is one pixel wide and
    // lies inside the rectangle, so (9, 3) is its last corner and (7, 1) is left unfilled.
    c->FrameRect(Rect(6, 0, 10, 4));
    EXPECT_EQ(c->Pixel(6, 0), clGreen);
    EXPECT_EQ(c->Pixel(9, 3), clGreen);
    EXPECT_EQ(c->Pixel(7, 1), clWhite);

    c->Pen()->SetColor(clFuchsia);
    c->MoveTo(0, 0);
    c->LineTo(4, 0);  // the end point is left out
    EXPECT_EQ(c->Pixel(0, 0), clFuchsia);
    EXPECT_EQ(c->Pixel(3, 0), clFuchsia);
    EXPECT_EQ(c->Pixel(4, 0), clWhite);
    // The pen moves to the end point although that pixel is not drawn. The next LineTo starts
    // there and fills it, so joined lines do not draw a corner twice.
    EXPECT_EQ(c->PenPos(), Point(4, 0));

    c->SetPixel(9, 9, clYellow);
    EXPECT_EQ(c->Pixel(9, 9), clYellow);
    // Reading outside gives clNone, which is not the colour of any pixel, and so can be told from
    // a real result.
    EXPECT_EQ(c->Pixel(10, 10), clNone);
    c->SetPixel(-1, 3, clYellow);  // outside: ignored
    EXPECT_GT(changes, 4);

    // Drawing on a system colour uses the desktop's RGB value.
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(Rect(0, 0, 1, 1));
    EXPECT_EQ(c->Pixel(0, 0), ColorToRGB(clBtnFace));
}

TEST(Canvases, DrawAndStretchDrawGraphics) {
    TBitmap glyph;
    glyph.SetSize(2, 2);
    // Red on one diagonal and lime on the other, so that a swapped row or column would show up in
    // each check that follows.
    glyph.Canvas()->Brush()->SetColor(clRed);
    glyph.Canvas()->FillRect(Rect(0, 0, 2, 2));
    glyph.Canvas()->SetPixel(0, 1, clLime);  // the bottom-left pixel: the transparent colour
    glyph.Canvas()->SetPixel(1, 0, clLime);
    EXPECT_EQ(glyph.TransparentColor(), clLime);

    TBitmap b;
    b.SetSize(8, 8);
    TCanvas* c = b.Canvas();
    c->Draw(0, 0, &glyph);
    // The glyph is not marked transparent yet, so its lime pixels are copied like any others.
    EXPECT_EQ(c->Pixel(1, 0), clLime);
    glyph.SetTransparent(true);
    c->Draw(4, 0, &glyph);
    EXPECT_EQ(c->Pixel(4, 0), clRed);
    EXPECT_EQ(c->Pixel(5, 0), clWhite);  // see-through
    // Two by two pixels are spread over 8 x 4, each becoming a block of 4 x 2. (7, 7) comes from
    // the red (1, 1), and (7, 4) from the lime (1, 0), which is see-through and leaves the white.
    c->StretchDraw(Rect(0, 4, 8, 8), &glyph);
    EXPECT_EQ(c->Pixel(0, 4), clRed);
    EXPECT_EQ(c->Pixel(7, 7), clRed);
    EXPECT_EQ(c->Pixel(7, 4), clWhite);
    c->Draw(0, 0, nullptr);  // nothing

    // A bitmap drawn on its own canvas: the copy is taken before drawing.
    c->Draw(4, 4, &b);
    c->StretchDraw(Rect(0, 0, 2, 2), &b);
    EXPECT_EQ(c->Pixel(4, 4), clRed);
    EXPECT_EQ(c->Pixel(0, 0), clRed);
}

TEST(Canvases, WithoutASurfaceDrawingIsRefused) {
    TCanvas c;
    EXPECT_FALSE(c.HandleAllocated());
    EXPECT_EQ(c.ClipRect(), TRect{});
    const char* msg = "Canvas does not allow drawing";
    EXPECT_EQ(MessageOf<EInvalidOperation>([&] { c.FillRect(Rect(0, 0, 1, 1)); }), msg);
    EXPECT_EQ(MessageOf<EInvalidOperation>([&] { c.LineTo(1, 1); }), msg);
    EXPECT_EQ(MessageOf<EInvalidOperation>([&] { c.TextOut(0, 0, "x"); }), msg);
    // Measuring is refused as well, because the width of a text depends on the device it would be
    // drawn on.
    EXPECT_EQ(MessageOf<EInvalidOperation>([&] { c.TextWidth("x"); }), msg);
    EXPECT_EQ(MessageOf<EInvalidOperation>([&] { c.SetPixel(0, 0, clRed); }), msg);
    EXPECT_EQ(MessageOf<EInvalidOperation>([&] { c.Pixel(0, 0); }), msg);
}

TEST(Canvases, TextMeasuresAndDraws) {
    TBitmap b;
    b.SetSize(120, 30);
    TCanvas* c = b.Canvas();
    int one = c->TextWidth("W");
    int three = c->TextWidth("WWW");
    EXPECT_GT(one, 0);
    EXPECT_GT(three, 2 * one);
    EXPECT_GT(c->TextWidth("Hello, world"), c->TextWidth("Hello"));
    EXPECT_EQ(c->TextWidth(""), 0);
    int h = c->TextHeight("Hg");
    // The font starts at height -11. A negative height measures the letters without the space
    // above them, so the full line is at least 11 pixels high.
    EXPECT_GE(h, 11);
    EXPECT_LE(h, 20);
    c->Font()->SetSize(16);
    EXPECT_GT(c->TextHeight("Hg"), h);
    EXPECT_GT(c->TextWidth("W"), one);
    // Back to the first size, so that the bold text is compared with regular text of the same size
    // and the weight is the only difference.
    c->Font()->SetSize(8);
    int regular = c->TextWidth("mmmmmmmm");
    c->Font()->SetStyle(TFontStyles{fsBold});
    EXPECT_GT(c->TextWidth("mmmmmmmm"), regular);
    // A positive height is the whole cell.
    c->Font()->SetHeight(20);
    EXPECT_LE(c->TextHeight("Hg"), 20);
    EXPECT_GE(c->TextHeight("Hg"), 17);

    // Designed names draw with metric-compatible fonts: Courier New is fixed
    // pitch, MS Sans Serif and Arial share one family.
    c->Font()->SetHeight(-11);
    c->Font()->SetStyle({});
    c->Font()->SetName("Courier New");
    EXPECT_EQ(c->TextWidth("iiii"), c->TextWidth("WWWW"));
    c->Font()->SetName("Arial");
    int arial = c->TextWidth("The quick brown fox");
    EXPECT_LT(c->TextWidth("iiii"), c->TextWidth("WWWW"));
    c->Font()->SetName("MS Sans Serif");
    EXPECT_EQ(c->TextWidth("The quick brown fox"), arial);

    c->Font()->SetStyle({});
    c->Font()->SetColor(clBlack);
    c->Brush()->SetColor(clYellow);
    c->TextOut(2, 2, "Hello");
    // After TextOut the pen stands at the right end of the text on the same y, so a following text
    // can be set right behind it.
    EXPECT_EQ(c->PenPos(), Point(2 + c->TextWidth("Hello"), 2));
    int dark = 0;
    for (int y = 2; y < 2 + h; ++y)
        for (int x = 2; x < 2 + c->TextWidth("Hello"); ++x)
            if ((c->Pixel(x, y) & 0xFF) < 0x80) ++dark;
    EXPECT_GT(dark, 10);
    // The bottom-left corner of the text's box, where no letter reaches. The mask keeps red and
    // green, both full in yellow.
    EXPECT_EQ(c->Pixel(2, 2 + h - 1) & 0xFFFF, clYellow & 0xFFFF);  // the background is the brush
    EXPECT_EQ(c->Pixel(110, 25), clWhite);
}

// ---- icons and pictures ----

namespace {

// Low byte first, as icon files store their numbers. Bits above the lowest sixteen are dropped.
void Put16(std::string& s, unsigned v) { s += char(v & 0xFF); s += char(v >> 8 & 0xFF); }
void Put32(std::string& s, unsigned v) { Put16(s, v & 0xFFFF); Put16(s, v >> 16); }

// An icon file with one 2 x 2 image of 32-bit pixels: red, green on top,
// blue and a see-through one below.
std::string TwoByTwoIcon() {
    std::string img;
    // A header of 40 bytes, then width and height. The height is 4 for an image of 2 rows because
    // the mask's 2 rows are added.
    Put32(img, 40); Put32(img, 2); Put32(img, 4);  // height counts the mask too
    Put16(img, 1); Put16(img, 32);
    for (int i = 0; i < 6; ++i) Put32(img, 0);
    Put32(img, 0xFF0000FF); Put32(img, 0x00000000);  // bottom row first: blue, see-through (BGRA)
    Put32(img, 0xFFFF0000); Put32(img, 0xFF00FF00);  // red, green
    Put32(img, 0); Put32(img, 0);                    // the AND mask, rows padded to 32 bits
    std::string ico;
    // The file header holds a zero, the type 1 for icons and the number of images, and is 6 bytes
    // long.
    Put16(ico, 0); Put16(ico, 1); Put16(ico, 1);
    ico += char(2); ico += char(2); ico += char(0); ico += char(0);
    // The image takes 40 + 16 + 8 = 64 bytes: header, four pixels and two mask rows. It starts at
    // 22, behind the 6 bytes of file header and this 16-byte entry.
    Put16(ico, 1); Put16(ico, 32); Put32(ico, static_cast<unsigned>(img.size())); Put32(ico, 22);
    return ico + img;
}

}  // namespace

TEST(Pictures, IconsLoadSaveAndDraw) {
    zeltest::TempDir dir;
    zeltest::WriteFile(dir.file("two.ico"), TwoByTwoIcon());
    TIcon icon;
    icon.LoadFromFile(dir.file("two.ico"));
    EXPECT_EQ(icon.Width(), 2);
    EXPECT_EQ(icon.Height(), 2);

    for (const char* name : {"copy.ico", "copy.png"}) {
        icon.SaveToFile(dir.file(name));
        TIcon back;
        back.LoadFromFile(dir.file(name));
        // The icons are compared through bitmaps made from them, since SameImage works on bitmaps.
        TBitmap x, y;
        x.Assign(&icon);
        y.Assign(&back);
        EXPECT_TRUE(x.SameImage(y)) << name;
    }
    EXPECT_EQ(zeltest::ReadFile(dir.file("copy.png")).substr(1, 3), "PNG");
    // The length is given because the expected text contains zero bytes and would otherwise end
    // before its first character.
    EXPECT_EQ(zeltest::ReadFile(dir.file("copy.ico")).substr(0, 4), std::string("\0\0\1\0", 4));

    // An icon drawn on a bitmap shows the bitmap through its see-through pixel.
    TBitmap b;
    b.SetSize(2, 2);
    b.Canvas()->Brush()->SetColor(clYellow);
    b.Canvas()->FillRect(Rect(0, 0, 2, 2));
    b.Canvas()->Draw(0, 0, &icon);
    EXPECT_EQ(b.Canvas()->Pixel(0, 0), clRed);
    // Full green is clLime in this palette of names; clGreen is the darker one with half the
    // intensity.
    EXPECT_EQ(b.Canvas()->Pixel(1, 0), clLime);
    EXPECT_EQ(b.Canvas()->Pixel(0, 1), clBlue);
    EXPECT_EQ(b.Canvas()->Pixel(1, 1), clYellow);

    // A bitmap made from the icon keeps the see-through pixel in its data.
    TBitmap fromIcon, back;
    fromIcon.Assign(&icon);
    back.LoadFromBytes(fromIcon.SaveToBytes());
    EXPECT_TRUE(back.SameImage(fromIcon));
    TBitmap opaque;
    opaque.Assign(&b);
    // The two images have the same three visible colours and differ only in the fourth pixel,
    // which is yellow in one and see-through in the other. SameImage has to take that into
    // account.
    EXPECT_FALSE(opaque.SameImage(fromIcon));

    TIcon other;
    other.Assign(&icon);
    icon.Assign(nullptr);
    EXPECT_TRUE(icon.Empty());
    // The icon it was copied from has just been emptied, so the copy must hold an image of its
    // own.
    EXPECT_EQ(other.Width(), 2);
    EXPECT_THROW(other.Assign(&b), EConvertError);

    zeltest::WriteFile(dir.file("bad.ico"), std::string("\0\0\1\0\1\0junk", 10));
    String m = MessageOf<EInvalidGraphic>([&] { other.LoadFromFile(dir.file("bad.ico")); });
    EXPECT_NE(m.find("bad.ico"), String::npos) << m;
}

namespace {

// A square of one colour, size x size, for the sizes of an icon.
QImage Square(int size, Qt::GlobalColor colour) {
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(colour);
    return img;
}

// The sizes come in the order in which the icon keeps its images, so comparing the lists also
// checks that order.
QList<QSize> SizesOf(const TIcon& icon) {
    QList<QSize> sizes;
    for (const QImage& img : qt::IconImages(icon)) sizes.push_back(img.size());
    return sizes;
}

}  // namespace

TEST(Pictures, IconsKeepEverySizeAndDrawTheOneAScreenNeeds) {
    TIcon icon;
    // SetImage gives the designed image, whose size the icon reports as its own. AddImage adds
    // further sizes, here out of order, and they are kept sorted from small to large.
    qt::SetImage(icon, Square(32, Qt::red));
    qt::AddImage(icon, Square(64, Qt::green));
    qt::AddImage(icon, Square(16, Qt::blue));
    EXPECT_EQ(SizesOf(icon), (QList<QSize>{{16, 16}, {32, 32}, {64, 64}}));
    EXPECT_EQ(icon.Width(), 32);

    // One device pixel per pixel: the designed image, as ever.
    QImage one = qt::ToImage(&icon, 1);
    EXPECT_EQ(one.size(), QSize(32, 32));
    EXPECT_EQ(one.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_DOUBLE_EQ(one.devicePixelRatio(), 1.0);
    // More: the smallest size with the pixels, drawn at the designed size.
    struct Case {
        qreal dpr;
        QSize device;
    };
    // A scale of 2 needs 64 pixels and has them. 1.5 needs 48, and the next size up is 64. 3 needs
    // 96, which no image has, so the largest is taken.
    for (const Case& c : {Case{2, {64, 64}}, Case{1.5, {64, 64}}, Case{3, {64, 64}}}) {
        QImage img = qt::ToImage(&icon, c.dpr);
        EXPECT_EQ(img.size(), c.device) << c.dpr;
        // The image carries a device pixel ratio that brings it back to 32 x 32 when drawn,
        // whatever number of pixels it has.
        EXPECT_EQ(img.deviceIndependentSize().toSize(), QSize(32, 32)) << c.dpr;
    }
    EXPECT_EQ(qt::ToQIcon(&icon).pixmap(QSize(16, 16), 1.0).toImage().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(qt::ToQIcon(&icon).pixmap(QSize(32, 32), 2.0).size(), QSize(64, 64));

    // An icon file keeps them all and reads back with the same designed size;
    // a PNG file and the form-file data hold the designed image alone.
    zeltest::TempDir dir;
    icon.SaveToFile(dir.file("all.ico"));
    TIcon back;
    back.LoadFromFile(dir.file("all.ico"));
    EXPECT_EQ(SizesOf(back), SizesOf(icon));
    EXPECT_EQ(back.Width(), 32);
    // Green is the colour of the 64-pixel image alone, so this shows that the larger picture was
    // read back and not the red one scaled up.
    EXPECT_EQ(qt::ToImage(&back, 2).pixelColor(10, 10), QColor(Qt::green));
    TIcon stored;
    stored.LoadFromBytes(icon.SaveToBytes());
    // The byte form is meant for one image: it keeps the designed 32 pixels, and the other sizes
    // are gone after reading.
    EXPECT_EQ(SizesOf(stored), (QList<QSize>{{32, 32}}));
    const TBytes data = icon.SaveToBytes();
    EXPECT_EQ(String(data.begin() + 1, data.begin() + 4), "PNG");

    // A file without the standard size is designed at its largest.
    TIcon odd;
    qt::SetImage(odd, Square(48, Qt::red));
    qt::AddImage(odd, Square(16, Qt::blue));
    odd.SaveToFile(dir.file("odd.ico"));
    odd.LoadFromFile(dir.file("odd.ico"));
    // There is no 32-pixel image in this file, so the largest one decides the size after loading.
    EXPECT_EQ(odd.Width(), 48);
    EXPECT_EQ(SizesOf(odd), (QList<QSize>{{16, 16}, {48, 48}}));

    // A copy has every size; a new designed image, or a change to it, leaves it alone.
    TIcon copy;
    copy.Assign(&icon);
    EXPECT_EQ(SizesOf(copy), SizesOf(icon));
    // A new designed image makes the other sizes out of date, so they are dropped here, while the
    // copy made before keeps its three.
    qt::SetImage(icon, Square(32, Qt::yellow));
    EXPECT_EQ(SizesOf(icon), (QList<QSize>{{32, 32}}));
    EXPECT_EQ(SizesOf(copy).size(), 3);
    // Qt::Image gives write access to the designed image. The other sizes would no longer show the
    // same picture after a change, so they go as well.
    qt::Image(copy).setPixelColor(0, 0, Qt::black);
    EXPECT_EQ(SizesOf(copy), (QList<QSize>{{32, 32}}));
    // With one size left there is nothing better for a scale of 2, and the 32 pixels are returned
    // as they are.
    EXPECT_EQ(qt::ToImage(&copy, 2).size(), QSize(32, 32));
}

TEST(Pictures, HoldABitmapOrAnIcon) {
    zeltest::TempDir dir;
    zeltest::WriteFile(dir.file("two.ico"), TwoByTwoIcon());
    // The icon's signature decides, whatever the name says.
    zeltest::WriteFile(dir.file("icon.dat"), TwoByTwoIcon());
    TBitmap art;
    Paint(art, 16, 8);
    art.SaveToFile(dir.file("art.png"));

    TPicture pic;
    int changes = 0;
    pic.OnChange = [&](TObject* sender) {
        // Listeners get the picture as the sender, even when the change began in the graphic
        // inside it.
        EXPECT_EQ(sender, &pic);
        ++changes;
    };
    pic.LoadFromFile(dir.file("art.png"));
    ASSERT_NE(dynamic_cast<TBitmap*>(pic.Graphic()), nullptr);
    EXPECT_EQ(pic.Width(), 16);
    EXPECT_EQ(pic.Height(), 8);
    EXPECT_EQ(changes, 1);
    pic.Bitmap()->Canvas()->SetPixel(0, 0, clRed);  // the graphic's own changes reach the picture
    // The picture must be listening to the bitmap it loaded, because drawing on the canvas does
    // not pass through the picture.
    EXPECT_EQ(changes, 2);

    for (const char* name : {"two.ico", "icon.dat"}) {
        pic.LoadFromFile(dir.file(name));
        EXPECT_NE(dynamic_cast<TIcon*>(pic.Graphic()), nullptr) << name;
        EXPECT_EQ(pic.Width(), 2);
    }
    EXPECT_THROW(pic.LoadFromFile(dir.file("missing.png")), EInOutError);
    // The icon from the loop before is still there, so the file has to be read before the old
    // graphic is given up.
    EXPECT_NE(dynamic_cast<TIcon*>(pic.Graphic()), nullptr);  // a failed load keeps the graphic

    // Data names the graphic's class, so a form file restores the right kind.
    TPicture copy;
    copy.SetData(pic.Data());
    ASSERT_NE(dynamic_cast<TIcon*>(copy.Graphic()), nullptr);
    EXPECT_EQ(copy.Data(), pic.Data());
    TBytes data = pic.Data();
    // The data starts with the length of the class name in one byte, 5, followed by the name. This
    // is how SetData knows which kind of graphic to create.
    EXPECT_EQ(String(data.begin(), data.begin() + 6), "\x05TIcon");

    // Asking for a bitmap replaces the icon by an empty bitmap.
    changes = 0;
    // This getter can change the picture: with an icon inside, it puts an empty bitmap in its
    // place and reports one change. Code that only wants to look should use Graphic.
    TBitmap* bmp = pic.Bitmap();
    EXPECT_TRUE(bmp->Empty());
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(pic.Data().empty());

    // Assign copies the graphic; the copy lives on its own.
    pic.Assign(&art);
    copy.Assign(&pic);
    // Shrinking the original after both assignments must not reach the second picture, which still
    // reports a width of 16.
    art.SetSize(1, 1);
    ASSERT_NE(dynamic_cast<TBitmap*>(copy.Graphic()), nullptr);
    EXPECT_EQ(copy.Width(), 16);
    TBitmap out;
    // TBitmap is given a picture and not a bitmap here; the graphic inside is what gets copied.
    out.Assign(&copy);  // a picture assigns its graphic to a bitmap
    EXPECT_TRUE(out.SameImage(*copy.Bitmap()));
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Graphic(), nullptr);
    EXPECT_THROW(copy.SaveToFile(dir.file("empty.png")), EInvalidGraphic);
    TFont font;
    EXPECT_EQ(MessageOf<EConvertError>([&] { copy.Assign(&font); }), "Cannot assign a TFont to a TPicture");
}

TEST(GraphicsFormFiles, PictureDataRestoresAnIcon) {
    zeltest::TempDir dir;
    zeltest::WriteFile(dir.file("two.ico"), TwoByTwoIcon());
    TGfxSample a(nullptr);
    // Loaded from a file and not assigned, so the text below has to carry the whole icon: the
    // second component never sees the file.
    a.Picture()->LoadFromFile(dir.file("two.ico"));
    String text = WriteComponentToText(&a);
    TGfxSample b(nullptr);
    ReadComponentFromText(&b, text);
    ASSERT_NE(dynamic_cast<TIcon*>(b.Picture()->Graphic()), nullptr) << text;
    EXPECT_EQ(b.Picture()->Data(), a.Picture()->Data());
    EXPECT_EQ(WriteComponentToText(&b), text);
}
