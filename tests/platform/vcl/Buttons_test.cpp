// Bitmap and speed buttons: glyph strips as drawn, copies on assignment,
// kinds, and speed-button groups.
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include "WindowTest.h"
#include "vcl/Buttons.h"
#include "vcl/qt/Buttons_p.h"
#include "vcl/qt/Graphics_p.h"

using namespace vcl;

namespace {

// A strip of square images of the given colours, each size x size, with the
// bottom-left pixel white: the see-through colour of a glyph.
void MakeStrip(TBitmap& b, std::initializer_list<TColor> colours, int size = 16) {
    // Two colours at size 16 make a strip of 32 x 16, with the second image starting at x = 16.
    b.SetSize(size * static_cast<int>(colours.size()), size);
    TCanvas* c = b.Canvas();
    int x = 0;
    for (TColor col : colours) {
        c->Brush()->SetColor(col);
        c->FillRect(Rect(x, 0, x + size, size));
        x += size;
    }
    // This has to follow the fills, which would paint over it. It takes one pixel from the first
    // image, leaving 255 of 256 in its colour.
    c->SetPixel(0, size - 1, clWhite);
}

// Pixels of exactly that colour in a picture of the control's widget.
int CountPixels(const TControl* c, TColor colour) {
    QImage img = c->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // A TColor has red in its lowest byte and a QRgb has blue there, so the channels are taken
    // apart and put together again: 0x0000FF, red, becomes 0xFF0000. The comparison below masks
    // out the alpha byte.
    QRgb want = qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF)) ++n;
    return n;
}

class Buttons : public zeltest::WindowTest {};

}  // namespace

TEST_F(Buttons, BitBtnGlyphIsACopyAndShowsTheUpOrDisabledImage) {
    TBitBtn btn(nullptr);
    btn.SetCaption("OK");
    TBitmap strip;
    MakeStrip(strip, {clRed, clLime});
    btn.SetGlyph(&strip);
    // Nothing has set the number: it follows from the strip, 32 / 16 = 2.
    EXPECT_EQ(btn.NumGlyphs(), 2);

    // Changing the source later does not reach the button.
    strip.Canvas()->Brush()->SetColor(clBlue);
    // Covers both images of the source, so a button that shared the bitmap would turn blue
    // whichever image it shows.
    strip.Canvas()->FillRect(Rect(0, 0, 32, 16));
    EXPECT_EQ(btn.Glyph()->Canvas()->Pixel(5, 5), clRed);
    EXPECT_EQ(CountPixels(&btn, clBlue), 0);

    // The up image, without its see-through corner; the disabled image when disabled.
    EXPECT_EQ(CountPixels(&btn, clRed), 16 * 16 - 1);
    EXPECT_EQ(CountPixels(&btn, clLime), 0);
    btn.SetEnabled(false);
    EXPECT_EQ(CountPixels(&btn, clRed), 0);
    EXPECT_GT(CountPixels(&btn, clLime), 200);

    // Drawing on the button's own glyph shows at once.
    btn.SetEnabled(true);
    // No SetGlyph follows, so the button itself has to notice the change to its bitmap and draw
    // again.
    btn.Glyph()->Canvas()->SetPixel(8, 8, clBlue);
    EXPECT_EQ(CountPixels(&btn, clBlue), 1);

    btn.SetGlyph(nullptr);
    EXPECT_TRUE(btn.Glyph()->Empty());
    EXPECT_EQ(CountPixels(&btn, clRed), 0);
    EXPECT_EQ(btn.NumGlyphs(), 2) << "emptying the glyph changed NumGlyphs";
}

TEST_F(Buttons, AStripOfSquareImagesSetsNumGlyphs) {
    // The strip's width over its height gives the number, as in 64 / 16 = 4. The value in before
    // is set first, so that a case shows whether the glyph replaced it or left it alone.
    struct Case {
        int w, h, before, after;
    } cases[] = {
        {64, 16, 1, 4}, {32, 16, 1, 2}, {16, 16, 3, 1},
        {80, 16, 3, 1},  // five images are taken as one picture
        {20, 16, 3, 3},  // not a strip of squares: unchanged
    };
    for (const Case& c : cases) {
        TBitmap b;
        b.SetSize(c.w, c.h);
        TBitBtn bit(nullptr);
        TSpeedButton speed(nullptr);
        bit.SetNumGlyphs(c.before);
        speed.SetNumGlyphs(c.before);
        bit.SetGlyph(&b);
        speed.SetGlyph(&b);
        EXPECT_EQ(bit.NumGlyphs(), c.after) << c.w << "x" << c.h;
        EXPECT_EQ(speed.NumGlyphs(), c.after) << c.w << "x" << c.h;
    }
    TSpeedButton s(nullptr);
    // Numbers outside 1 to 4 are moved to the nearest end: 0 becomes 1 and 9 becomes 4.
    s.SetNumGlyphs(0);
    EXPECT_EQ(s.NumGlyphs(), 1);
    s.SetNumGlyphs(9);
    EXPECT_EQ(s.NumGlyphs(), 4);
}

TEST_F(Buttons, SpeedButtonDrawsTheImageOfItsState) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    auto* sb = new TSpeedButton(&form);
    sb->SetParent(&form);
    sb->SetBounds(10, 10, 25, 25);
    TBitmap strip;
    // Each state has its own colour: red for up, lime for disabled, blue for pressed and yellow
    // for held down. Counting colours thus tells which image was drawn.
    MakeStrip(strip, {clRed, clLime, clBlue, clYellow});
    sb->SetGlyph(&strip);
    ASSERT_EQ(sb->NumGlyphs(), 4);
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));

    struct Seen {
        int up, disabled, pressed, held;
    };
    // Takes new pictures at each call, so it shows the button as it is at that moment.
    auto seen = [&] {
        return Seen{CountPixels(sb, clRed), CountPixels(sb, clLime), CountPixels(sb, clBlue), CountPixels(sb, clYellow)};
    };
    Seen up = seen();
    EXPECT_GT(up.up, 200);
    EXPECT_EQ(up.disabled + up.pressed + up.held, 0);

    QWidget* w = sb->Widget();
    // Press and release are sent separately so that a picture can be taken in between.
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    EXPECT_GT(seen().pressed, 200) << "no down image while the mouse holds the button";
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());

    // The group has to come first, because a button without one does not stay down.
    sb->SetGroupIndex(1);
    sb->SetDown(true);
    EXPECT_GT(seen().held, 200);

    // The button is still down here, so this also checks that the disabled image wins over the
    // held one.
    sb->SetEnabled(false);
    EXPECT_GT(seen().disabled, 200);
    EXPECT_EQ(seen().up, 0);

    // One image: the disabled look is made from it.
    TBitmap one;
    MakeStrip(one, {clRed});
    // The button is still disabled. Plain red would mean that the image was drawn unchanged, and
    // lime that the old strip was still in use.
    sb->SetGlyph(&one);
    EXPECT_EQ(sb->NumGlyphs(), 1);
    EXPECT_EQ(seen().up, 0);
    EXPECT_EQ(seen().disabled, 0);
}

TEST_F(Buttons, SpeedButtonGroupsKeepOneDownAndNeverTakeTheFocus) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 50, 100, 21);
    std::vector<TSpeedButton*> b;
    int clicks = 0;
    for (int i = 0; i < 3; ++i) {
        auto* s = new TSpeedButton(&form);
        s->SetParent(&form);
        // The buttons start at 10, 40 and 70 and are 25 wide, so they do not overlap.
        s->SetBounds(10 + 30 * i, 10, 25, 25);
        s->SetGroupIndex(1);
        s->OnClick = [&](TObject*) { ++clicks; };
        b.push_back(s);
    }
    form.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
    // Keyboard focus goes to the active window, so the form has to be active before the edit can
    // take it.
    form.Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    edit->SetFocus();
    ASSERT_TRUE(edit->Focused());
    auto click = [](TSpeedButton* s) { QTest::mouseClick(s->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(12, 12)); };
    auto downs = [&] { return std::vector<bool>{b[0]->Down(), b[1]->Down(), b[2]->Down()}; };

    click(b[0]);
    EXPECT_EQ(downs(), (std::vector<bool>{true, false, false}));
    click(b[1]);
    EXPECT_EQ(downs(), (std::vector<bool>{false, true, false}));
    click(b[1]);  // a group that does not allow all up keeps one down
    EXPECT_EQ(downs(), (std::vector<bool>{false, true, false}));
    // The third click hit a button that was already down: it changed no state but still called
    // OnClick.
    EXPECT_EQ(clicks, 3);
    for (TSpeedButton* s : b) EXPECT_FALSE(s->Widget()->hasFocus()) << "a speed button took the focus";

    // Set on one button and read from another, since the setting belongs to the group.
    b[1]->SetAllowAllUp(true);
    EXPECT_TRUE(b[0]->AllowAllUp()) << "AllowAllUp is the group's";
    click(b[1]);
    EXPECT_EQ(downs(), (std::vector<bool>{false, false, false}));

    b[2]->SetDown(true);
    // Setting Down from code follows the same rule as a click, so this releases the third button.
    b[0]->SetDown(true);
    EXPECT_EQ(downs(), (std::vector<bool>{true, false, false}));

    TSpeedButton loose(nullptr);
    loose.SetDown(true);
    EXPECT_FALSE(loose.Down()) << "a button of no group stayed down";
}

TEST_F(Buttons, BitBtnKindSetsCaptionResultAndDefaultAndStoresOnlyTheKind) {
    TForm form(nullptr);
    // The name serves twice: it is written into the form's text, and the scripts below find the
    // window by it.
    form.SetName("KindForm");
    form.SetBounds(0, 0, 240, 100);
    auto* ok = new TBitBtn(&form);
    ok->SetName("OkBtn");
    ok->SetParent(&form);
    ok->SetKind(bkOK);
    EXPECT_EQ(ok->Caption(), "OK");
    EXPECT_EQ(ok->ModalResult(), mrOk);
    EXPECT_TRUE(ok->Default());
    EXPECT_FALSE(ok->Glyph()->Empty());

    String text = WriteComponentToText(&form);
    EXPECT_NE(text.find("Kind = bkOK"), String::npos) << text;
    // The search starts at the button's own block, because the form may store a Caption of its own
    // ahead of it.
    for (const char* absent : {"Caption", "ModalResult", "Glyph.Data"})
        EXPECT_EQ(text.find(absent, text.find("object OkBtn")), String::npos) << absent << " stored for a bkOK button";

    TForm copy(nullptr);
    ReadComponentFromText(&copy, text);
    auto* back = BindField<TBitBtn>(&copy, "OkBtn");
    EXPECT_EQ(back->Kind(), bkOK);
    EXPECT_EQ(back->Caption(), "OK");
    // Writing the copy gives the same text again, so nothing was lost or added on the way through.
    EXPECT_EQ(WriteComponentToText(&copy), text);

    // Enter on the default button ends the modal form with its result.
    user.When("KindForm").PressKey(VK_RETURN);
    EXPECT_EQ(form.ShowModal(), mrOk);

    // The result no longer fits bkOK, so the kind turns into bkCustom and the result has to be
    // stored itself; mrYes is written as 6.
    ok->SetModalResult(mrYes);
    EXPECT_EQ(ok->Kind(), bkCustom) << "a changed result keeps the kind";
    EXPECT_NE(WriteComponentToText(&form).find("ModalResult = 6"), String::npos);

    // A close button closes its form.
    ok->SetKind(bkClose);
    EXPECT_EQ(ok->ModalResult(), mrNone);
    EXPECT_FALSE(ok->Default());
    user.When("KindForm").Click("OkBtn");
    EXPECT_EQ(form.ShowModal(), mrCancel);
}

// The stock glyph is the style's icon at its designed 16 pixels; the style's
// 32-pixel image waits for a screen that has the pixels, and one device
// pixel per pixel paints exactly what it painted without it.
TEST_F(Buttons, StockGlyphsAreDesignedAt16PixelsAndKeepTheLargerImageForDenserScreens) {
    ASSERT_DOUBLE_EQ(qApp->devicePixelRatio(), 1.0);
    for (TBitBtnKind k : {bkOK, bkCancel, bkHelp, bkClose}) {
        SCOPED_TRACE(int(k));
        TBitBtn b(nullptr);
        b.SetBounds(0, 0, 90, 30);
        b.SetKind(k);
        EXPECT_EQ(b.Glyph()->Width(), 16);
        EXPECT_EQ(b.Glyph()->Height(), 16);
        EXPECT_EQ(qt::HiResImage(*b.Glyph()).size(), QSize(32, 32));
        auto* w = static_cast<qt::BitBtnWidget*>(b.Widget());
        QImage painted = w->grab().toImage();
        qt::GlyphImages sharp = w->face.glyphs2x;
        w->face.glyphs2x = {};
        EXPECT_EQ(w->grab().toImage(), painted);
        w->face.glyphs2x = sharp;
    }
}
