// Panels, bevels, images and paint boxes as drawn, and forms holding every
// standard control through the form-file writer and reader.
#include <QImage>
#include <QWidget>

#include "WindowTest.h"
#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/qt/Graphics_p.h"

using namespace vcl;

namespace {

// Draws controls into images and checks single pixels or pixel counts, then sends whole forms
// through the form-file writer and reader. Picture grabs a control's widget as a 32-bit image, and
// At, Rgb and Count compare it with VCL colours exactly, leaving alpha out. The drawing tests put
// one control of known size on a form and change its properties step by step, so later checks
// often depend on settings made earlier in the same test. The form tests look at the written text
// first and then at the components read back from it.
QImage Picture(const TControl* c) { return c->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
// System colours such as clBtnFace are resolved to real ones first. Alpha is masked off here and
// in At, because an opaque pixel would otherwise carry FF in its top byte and never equal the
// plain colour.
QRgb Rgb(TColor c) { return qt::ToQColor(c).rgb() & 0xFFFFFF; }
QRgb At(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }
// Counts exact matches only, so pixels blended by smooth scaling are left out.
int Count(const QImage& img, TColor c) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (At(img, x, y) == Rgb(c)) ++n;
    return n;
}

// Writes two digits per byte, high half first, so 31 becomes 1F. This is the form in which binary
// properties stand between braces in a form file.
String Hex(const TBytes& b) {
    static const char* digits = "0123456789ABCDEF";
    String s;
    for (auto v : b) {
        s += digits[v >> 4];
        s += digits[v & 15];
    }
    return s;
}

// 8 x 6: the left half red, the right half blue, the bottom-left pixel lime.
void MakeTwoTone(TBitmap& b) {
    // FillRect leaves out the right and bottom edge, so each half covers 4 x 6 = 24 pixels. The
    // lime pixel is set last, or the red fill would cover it; it leaves 23 red ones, a number the
    // transparency check relies on.
    b.SetSize(8, 6);
    TCanvas* c = b.Canvas();
    c->Brush()->SetColor(clRed);
    c->FillRect(Rect(0, 0, 4, 6));
    c->Brush()->SetColor(clBlue);
    c->FillRect(Rect(4, 0, 8, 6));
    c->SetPixel(0, 5, clLime);
}

class ExtCtrls : public zeltest::WindowTest {};

}  // namespace

TEST_F(ExtCtrls, ImageShowsThePictureOfItsFormFile) {
    TBitmap bmp;
    MakeTwoTone(bmp);
    TPicture pic;
    pic.SetBitmap(&bmp);
    TForm form(nullptr);
    // The picture's bytes are placed in the form text as hex, so the image gets its bitmap through
    // the reader and not by assignment.
    ReadComponentFromText(&form, "object ImageForm: TForm\n  object Image1: TImage\n    Left = 0\n    Top = 0\n"
                                 "    Width = 20\n    Height = 20\n    Picture.Data = {" + Hex(pic.Data()) + "}\n  end\nend\n");
    auto* image = BindField<TImage>(&form, "Image1");
    ASSERT_EQ(image->Picture()->Width(), 8);

    // Unscaled from the top-left corner.
    QImage img = Picture(image);
    EXPECT_EQ(At(img, 1, 1), Rgb(clRed));
    EXPECT_EQ(At(img, 6, 1), Rgb(clBlue));
    // 8 x 6 = 48: every picture pixel appears once in one of the three colours, so nothing was
    // scaled or cut off.
    EXPECT_EQ(Count(img, clRed) + Count(img, clBlue) + Count(img, clLime), 48);

    // The free space is 20 - 8 = 12 across and 20 - 6 = 14 down, so the picture starts at 6, 7.
    // Point 7, 8 is then its pixel 1, 1 in the red half, 12, 8 is its pixel 6, 1 in the blue half,
    // and 1, 1 lies outside.
    image->SetCenter(true);
    img = Picture(image);
    EXPECT_EQ(At(img, 7, 8), Rgb(clRed));
    EXPECT_EQ(At(img, 12, 8), Rgb(clBlue));
    EXPECT_NE(At(img, 1, 1), Rgb(clRed));

    // Stretched over 20 x 20, the red half covers about 200 pixels. The bound of 150 leaves room
    // for the enlarged lime corner and for blended edges.
    image->SetStretch(true);
    img = Picture(image);
    EXPECT_EQ(At(img, 2, 2), Rgb(clRed));
    EXPECT_EQ(At(img, 17, 17), Rgb(clBlue));
    EXPECT_GT(Count(img, clRed), 150);

    // Transparent leaves out the bitmap's bottom-left colour.
    image->SetStretch(false);
    EXPECT_EQ(Count(Picture(image), clLime), 1);
    image->SetTransparent(true);
    EXPECT_EQ(Count(Picture(image), clLime), 0);
    // The same 23 red pixels as before: one lime pixel went, and nothing else did.
    EXPECT_EQ(Count(Picture(image), clRed), 23);

    // The picture is the image's own copy; AutoSize follows it.
    bmp.Canvas()->Brush()->SetColor(clYellow);
    bmp.Canvas()->FillRect(Rect(0, 0, 8, 6));
    // pic took its copy of the bitmap before the yellow fill, so assigning it again must bring in
    // no yellow.
    image->SetPicture(&pic);
    EXPECT_EQ(Count(Picture(image), clYellow), 0);
    // Shrinks the control from 20 x 20 to the picture's 8 x 6.
    image->SetAutoSize(true);
    EXPECT_EQ(image->Width(), 8);
    EXPECT_EQ(image->Height(), 6);

    // Drawing on the canvas shows at once.
    image->Canvas()->SetPixel(5, 2, clYellow);
    EXPECT_EQ(Count(Picture(image), clYellow), 1);
}

TEST_F(ExtCtrls, PanelDrawsBevelsBorderAndCaption) {
    // The probes tell raised from lowered by these two colours, so the test would prove nothing if
    // they were equal.
    ASSERT_NE(Rgb(clBtnHighlight), Rgb(clBtnShadow));
    TForm form(nullptr);
    TPanel& panel = *new TPanel(&form);
    panel.SetParent(&form);
    panel.SetBounds(0, 0, 40, 30);
    struct Probe {
        int x, y;
        TColor colour;
    };
    // The rows run in order on one panel, and each set changes what the previous rows left. With
    // two bevels of width 2, the outer one covers pixels 0 and 1, the inner one 2 and 3, and the
    // face starts at 4. A border of 3 then fills 2 to 4, moves the inner bevel to 5 and 6, and the
    // face to 7.
    struct Case {
        const char* what;
        std::function<void()> set;
        std::vector<Probe> probes;
    } cases[] = {
        {"raised", [&] {}, {{0, 0, clBtnHighlight}, {0, 29, clBtnHighlight}, {39, 0, clBtnShadow}, {39, 29, clBtnShadow}}},
        {"lowered", [&] { panel.SetBevelOuter(bvLowered); },
         {{0, 0, clBtnShadow}, {20, 0, clBtnShadow}, {39, 29, clBtnHighlight}, {20, 29, clBtnHighlight}}},
        {"two bevels two wide", [&] {
             // The row before left the outer bevel lowered, so it is raised again here.
             panel.SetBevelOuter(bvRaised);
             panel.SetBevelInner(bvLowered);
             panel.SetBevelWidth(2);
         }, {{1, 1, clBtnHighlight}, {2, 2, clBtnShadow}, {3, 3, clBtnShadow}, {38, 28, clBtnShadow}, {37, 27, clBtnHighlight},
             {36, 26, clBtnHighlight}, {4, 4, clBtnFace}}},
        {"border between", [&] { panel.SetBorderWidth(3); },
         {{3, 3, clBtnFace}, {5, 5, clBtnShadow}, {6, 6, clBtnShadow}, {7, 7, clBtnFace}}},
        {"single line", [&] {
             // Undoes the border, the inner bevel and the double width. The frame line then lies
             // on pixel 0 and the outer bevel on pixel 1.
             panel.SetBorderWidth(0);
             panel.SetBevelInner(bvNone);
             panel.SetBevelWidth(1);
             panel.SetBorderStyle(bsSingle);
         }, {{0, 0, clWindowFrame}, {39, 29, clWindowFrame}, {1, 1, clBtnHighlight}, {38, 28, clBtnShadow}}},
        {"colour", [&] { panel.SetColor(clWhite); }, {{20, 15, clWhite}}},
    };
    for (Case& c : cases) {
        c.set();
        QImage img = Picture(&panel);
        for (const Probe& p : c.probes)
            EXPECT_EQ(At(img, p.x, p.y), Rgb(p.colour)) << c.what << " at " << p.x << "," << p.y;
    }

    // The caption: dark pixels in the middle of the white face.
    auto dark = [&] {
        // The scan keeps two pixels away from every edge, which leaves out the frame line and the
        // bevel, so dark pixels found here belong to the text.
        QImage img = Picture(&panel);
        int n = 0;
        for (int y = 2; y < 28; ++y)
            for (int x = 2; x < 38; ++x)
                if (qGray(img.pixel(x, y)) < 128) ++n;
        return n;
    };
    EXPECT_EQ(dark(), 0);
    panel.SetCaption("Pq");
    // The bound is low because the number of dark pixels depends on the font and its smoothing.
    EXPECT_GT(dark(), 5) << "no caption drawn";

    TRect r{0, 0, 40, 30};
    panel.AdjustClientRect(r);
    // One pixel for the line and one for the bevel come off each side: 40 x 30 becomes 2, 2 to 38,
    // 28. The inner bevel is off and the border is 0, so they add nothing.
    EXPECT_EQ(r, (TRect{2, 2, 38, 28})) << "line and outer bevel";
}

TEST_F(ExtCtrls, BevelShapesAndStyles) {
    TForm form(nullptr);
    TBevel& bevel = *new TBevel(&form);
    bevel.SetParent(&form);
    bevel.SetBounds(0, 0, 20, 10);
    const TColor S = clBtnShadow, H = clBtnHighlight;
    // On a 20 x 10 bevel, bsFrame is two rectangles one pixel apart: the shadow one ends at 18, 8
    // and the highlight one at 19, 9. The line shapes are two pixels thick, so the bottom line
    // lies on rows 8 and 9 and the right one on columns 18 and 19. Raised swaps the two colours,
    // and bsSpacer draws nothing.
    struct Case {
        TBevelShape shape;
        TBevelStyle style;
        std::vector<std::tuple<int, int, TColor>> lines;  // pixels drawn
        std::vector<std::pair<int, int>> empty;           // pixels left alone
    } cases[] = {
        {bsBox, bsLowered, {{0, 0, S}, {0, 9, S}, {19, 0, H}, {19, 9, H}}, {{10, 5}}},
        {bsBox, bsRaised, {{0, 0, H}, {19, 9, S}}, {{10, 5}}},
        {bsFrame, bsLowered, {{0, 0, S}, {18, 8, S}, {19, 9, H}, {1, 9, H}}, {{10, 5}}},
        {bsTopLine, bsLowered, {{5, 0, S}, {5, 1, H}}, {{5, 5}, {5, 9}}},
        {bsTopLine, bsRaised, {{5, 0, H}, {5, 1, S}}, {{5, 5}}},
        {bsBottomLine, bsLowered, {{5, 8, S}, {5, 9, H}}, {{5, 0}}},
        {bsLeftLine, bsLowered, {{0, 5, S}, {1, 5, H}}, {{10, 5}}},
        {bsRightLine, bsLowered, {{18, 5, S}, {19, 5, H}}, {{0, 5}}},
        {bsSpacer, bsLowered, {}, {{0, 0}, {19, 9}}},
    };
    for (const Case& c : cases) {
        bevel.SetShape(c.shape);
        bevel.SetStyle(c.style);
        QImage img = Picture(&bevel);
        for (auto [x, y, colour] : c.lines)
            EXPECT_EQ(At(img, x, y), Rgb(colour)) << "shape " << int(c.shape) << " style " << int(c.style) << " at " << x << "," << y;
        // A pixel left alone may have whatever background colour the form gives it, so it is just
        // required to be neither of the bevel colours.
        for (auto [x, y] : c.empty) {
            EXPECT_NE(At(img, x, y), Rgb(S)) << "shape " << int(c.shape) << " at " << x << "," << y;
            EXPECT_NE(At(img, x, y), Rgb(H)) << "shape " << int(c.shape) << " at " << x << "," << y;
        }
    }
}

TEST_F(ExtCtrls, PaintBoxPaintsThroughItsCanvasOnlyWhilePainting) {
    TForm form(nullptr);
    TPaintBox& box = *new TPaintBox(&form);
    box.SetParent(&form);
    box.SetBounds(0, 0, 30, 20);
    int paints = 0;
    box.OnPaint = [&](TObject* s) {
        ++paints;
        TCanvas* c = static_cast<TPaintBox*>(s)->Canvas();
        c->Brush()->SetColor(clRed);
        c->FillRect(Rect(0, 0, 30, 10));
    };
    QImage img = Picture(&box);
    // Qt may paint more than once for a grab, so the exact count is left open.
    EXPECT_GE(paints, 1);
    // The handler fills the upper half of the 30 x 20 box, 30 x 10 = 300 pixels.
    EXPECT_EQ(Count(img, clRed), 300);
    // Outside OnPaint there is nothing to draw on, and the canvas must say so with an exception
    // instead of ignoring the call.
    EXPECT_THROW(box.Canvas()->FillRect(Rect(0, 0, 1, 1)), EInvalidOperation);

    // An exception in OnPaint reaches the application, not Qt.
    box.OnPaint = [](TObject*) { throw EInvalidOperation("paint failed"); };
    Picture(&box);
    // Stops the test when nothing was recorded, as back on an empty list is undefined.
    ASSERT_FALSE(exceptions.empty());
    EXPECT_EQ(exceptions.back(), "paint failed");
}

TEST_F(ExtCtrls, AFreshControlStoresOnlyItsPlace) {
    for (const char* cls : {"TEdit", "TLabel", "TCheckBox", "TMemo", "TButton", "TBitBtn", "TSpeedButton", "TPanel",
                            "TBevel", "TImage", "TPaintBox"}) {
        TForm form(nullptr);
        form.SetName("F");
        // The controls are made through the class registry by name, so a class that is not
        // registered, or has no way to create an object, fails here.
        const TClassInfo* info = FindClass(cls);
        ASSERT_TRUE(info && info->Create) << cls;
        auto* c = dynamic_cast<TControl*>(info->Create(&form));
        ASSERT_TRUE(c) << cls;
        c->SetName("C");
        c->SetParent(&form);
        String text = WriteComponentToText(&form);
        std::size_t at = text.find("object C: ");
        ASSERT_NE(at, String::npos) << text;
        // Cuts out the property lines of C: from the line after its header to its own "end", which
        // is indented by two spaces as a direct child of the form.
        std::size_t from = text.find('\n', at) + 1, to = text.find("  end\n", from);
        String body = text.substr(from, to - from);
        // Takes the body line by line and keeps the word before the first space after the indent,
        // so "    Left = 0" gives "Left". An empty body passes without entering the loop.
        for (std::size_t p = 0; p < body.size();) {
            std::size_t eol = body.find('\n', p);
            String line = body.substr(p, eol - p);
            String name = line.substr(line.find_first_not_of(' '));
            name = name.substr(0, name.find(' '));
            EXPECT_TRUE(name == "Left" || name == "Top" || name == "Width" || name == "Height" || name == "TabOrder")
                << cls << " stores " << line;
            p = eol + 1;
        }
    }
}

TEST_F(ExtCtrls, AFormWithEveryControlRoundTrips) {
    TForm form(nullptr);
    form.SetName("AllForm");
    form.SetBounds(0, 0, 400, 300);
    // The form stays the owner of every control whichever parent is given, while the parent
    // decides where it is nested in the text.
    auto add = [&](TControl* c, const char* name, TWinControl* parent) {
        c->SetName(name);
        c->SetParent(parent);
        return c;
    };
    auto* panel = static_cast<TPanel*>(add(new TPanel(&form), "Panel1", &form));
    panel->SetAlign(alTop);
    panel->SetBevelOuter(bvNone);
    panel->SetBevelInner(bvLowered);
    panel->SetCaption("");
    auto* edit = static_cast<TEdit*>(add(new TEdit(&form), "Edit1", panel));
    edit->SetPasswordChar('*');
    // The apostrophe tests quoting: a quote inside a form-file string is doubled, which gives
    // 'it''s' in the text.
    edit->SetText("it's");
    edit->SetMaxLength(8);
    auto* label = static_cast<TLabel*>(add(new TLabel(&form), "Label1", panel));
    label->SetCaption("&Name");
    // A reference to another control, written as that control's name and turned back into a
    // pointer on reading.
    label->SetFocusControl(edit);
    label->SetTransparent(true);
    label->SetAlignment(taCenter);
    label->SetAutoSize(false);
    auto* memo = static_cast<TMemo*>(add(new TMemo(&form), "Memo1", &form));
    memo->Lines()->Add("first");
    memo->Lines()->Add("second");
    memo->SetScrollBars(ssVertical);
    memo->SetWordWrap(false);
    auto* check = static_cast<TCheckBox*>(add(new TCheckBox(&form), "Check1", &form));
    check->SetCaption("Show");
    check->SetChecked(true);
    check->SetAlignment(taLeftJustify);
    TBitmap strip;
    // 32 x 16 holds two square pictures side by side. The glyph count is never set here, so the
    // "NumGlyphs = 2" looked for in the text must come from this shape.
    strip.SetSize(32, 16);
    strip.Canvas()->SetPixel(3, 3, clRed);
    auto* bit = static_cast<TBitBtn*>(add(new TBitBtn(&form), "BitBtn1", &form));
    bit->SetCaption("Go");
    bit->SetGlyph(&strip);
    bit->SetStyle(bsNew);
    bit->SetDefault(true);
    bit->SetModalResult(mrOk);
    bit->SetLayout(blGlyphTop);
    auto* speed = static_cast<TSpeedButton*>(add(new TSpeedButton(&form), "Speed1", &form));
    // In the VCL a speed button stays down only as part of a group, so the group index is set
    // before Down.
    speed->SetGroupIndex(2);
    speed->SetDown(true);
    speed->SetFlat(true);
    speed->SetGlyph(&strip);
    auto* bevel = static_cast<TBevel*>(add(new TBevel(&form), "Bevel1", &form));
    bevel->SetShape(bsFrame);
    bevel->SetStyle(bsRaised);
    auto* image = static_cast<TImage*>(add(new TImage(&form), "Image1", &form));
    image->Picture()->SetBitmap(&strip);
    image->SetCenter(true);
    add(new TPaintBox(&form), "Paint1", &form);

    String text = WriteComponentToText(&form);
    for (const char* line : {"PasswordChar = '*'", "Text = 'it''s'", "FocusControl = Edit1", "Caption = '&Name'",
                             "Lines.Strings = (", "State = cbChecked", "Alignment = taLeftJustify", "Glyph.Data = {",
                             "NumGlyphs = 2", "Style = bsNew", "Layout = blGlyphTop", "GroupIndex = 2", "Down = True",
                             "Shape = bsFrame", "Picture.Data = {", "Center = True", "BevelInner = bvLowered",
                             "BevelOuter = bvNone", "object Edit1: TEdit"})
        EXPECT_NE(text.find(line), String::npos) << line << " missing from\n" << text;
    EXPECT_EQ(text.find("Checked = "), String::npos) << "Checked is stored through State";
    // Children are written inside their panel.
    EXPECT_LT(text.find("object Panel1"), text.find("object Edit1"));
    // Edit1 was created before Memo1 but belongs to the panel. Its place between Panel1 and Memo1
    // shows that it was written inside its parent.
    EXPECT_LT(text.find("object Edit1"), text.find("object Memo1"));

    TForm copy(nullptr);
    ReadComponentFromText(&copy, text);
    // Writing the copy again must give the same text, which also covers properties missing from
    // the list above.
    EXPECT_EQ(WriteComponentToText(&copy), text);
    auto* edit2 = BindField<TEdit>(&copy, "Edit1");
    // References must lead to the copy's own controls, so the label is compared with the edit
    // found in the copy and not with the original one.
    EXPECT_EQ(BindField<TLabel>(&copy, "Label1")->FocusControl(), edit2);
    EXPECT_EQ(edit2->Parent(), BindField<TPanel>(&copy, "Panel1"));
    EXPECT_EQ(BindField<TMemo>(&copy, "Memo1")->Lines()->ToVector(), (std::vector<String>{"first", "second"}));
    // Compared with the bitmap the glyph was made from, so the pixels have to survive the way
    // through hex and back.
    EXPECT_TRUE(BindField<TBitBtn>(&copy, "BitBtn1")->Glyph()->SameImage(strip));
    EXPECT_TRUE(BindField<TSpeedButton>(&copy, "Speed1")->Down());
    EXPECT_EQ(BindField<TImage>(&copy, "Image1")->Picture()->Width(), 32);
}
