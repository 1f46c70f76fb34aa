// The package's pictures on a screen with two device pixels per pixel
// (QT_SCALE_FACTOR=2, set before the application starts): bitmaps keep
// their designed size and draw their 2x drawing, and the about box's
// default icon fills its slot.
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <cstdlib>

#include "WindowTest.h"
#include "ZELTPasswordDlg.h"
#include "ZELTTipTrickDlg.h"
#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include "vcl/qt/Graphics_p.h"
#include "win/ShellAPI.h"

// Checks that pictures with a second drawing at twice the size look sharp at scale 2 and still
// count as their designed size. The scale is set before main runs, and the fixture then registers
// the resources that the tests load by name into bitmaps. ToImage renders a bitmap for a given
// scale, and NewDetail measures whether the larger image holds more than enlarged pixels. The
// later tests look at what the windows really show, through the pixmaps of their labels.
void ZELRegisterResources();

namespace {

// The comma expression runs setenv while the program's globals are initialised and then yields
// true. Qt reads the variable when the application object is created, so setting it in SetUp would
// be too late.
const bool kScaled = (setenv("QT_SCALE_FACTOR", "2", 1), true);

vcl::TBytes Resource(const char* name) {
    std::string_view d = vcl::FindResource(name);
    return vcl::TBytes(d.begin(), d.end());
}

// The share of pixels where the 2x image differs from the designed image
// blown up pixel by pixel: what the sharp drawing adds.
double NewDetail(const QImage& designed, const QImage& hires) {
    // The fast transformation repeats pixels without blending: at twice the size each one becomes
    // a 2x2 block. A hires image that is a mere blow-up therefore scores 0.
    QImage up = designed.convertToFormat(QImage::Format_ARGB32).scaled(hires.size(), Qt::IgnoreAspectRatio,
                                                                        Qt::FastTransformation);
    QImage hi = hires.convertToFormat(QImage::Format_ARGB32);
    long differ = 0;
    for (int y = 0; y < hi.height(); ++y)
        for (int x = 0; x < hi.width(); ++x) {
            QColor a = up.pixelColor(x, y), b = hi.pixelColor(x, y);
            // Two fully transparent pixels look the same whatever colour they store. They are not
            // counted as different but stay in the total.
            if (a.alpha() == 0 && b.alpha() == 0) continue;
            // The four channel differences are added up and must exceed 48: 12 in each channel
            // makes 48 and is ignored, 13 in each makes 52 and counts.
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) +
                    std::abs(a.alpha() - b.alpha()) > 48)
                ++differ;
        }
    return double(differ) / (hi.width() * hi.height());
}

class HiDpi : public zeltest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(kScaled);
        // A failed assertion here skips the test body, since sizes measured at another scale would
        // mean nothing.
        ASSERT_DOUBLE_EQ(qApp->devicePixelRatio(), 2.0) << "the session runs at scale 2";
        ZELRegisterResources();
    }
};

}  // namespace

TEST_F(HiDpi, ThePackagesPicturesKeepTheirSizeAndDrawTheir2xImage) {
    struct Case {
        const char* resource;
        QSize designed;
    };
    const Case cases[] = {
        {"tip-bulb.bmp", {40, 43}},
        {"padlock.bmp", {20, 20}},
        {"TZELPASSWORDDLG.png", {24, 24}},
        {"TZELFOLDERBROWSER.png", {24, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resource);
        vcl::TBitmap b;
        b.LoadFromBytes(Resource(c.resource));
        EXPECT_EQ(QSize(b.Width(), b.Height()), c.designed);
        QImage designed = vcl::qt::ToImage(&b, 1);
        EXPECT_EQ(designed.size(), c.designed) << "a 1x screen draws the designed pixels";
        QImage sharp = vcl::qt::ToImage(&b, 2);
        EXPECT_EQ(sharp.size(), c.designed * 2);
        EXPECT_DOUBLE_EQ(sharp.devicePixelRatio(), 2.0);
        EXPECT_EQ(sharp.deviceIndependentSize().toSize(), c.designed) << "it draws at the designed size";
        // For a 24x24 picture the sharp image has 48 * 48 = 2304 pixels, so at least 70 of them
        // must differ to pass 0.03.
        EXPECT_GT(NewDetail(designed, sharp), 0.03) << "the 2x image is a drawing, not a blow-up";
        // What is stored stays the designed picture.
        vcl::TBitmap saved;
        saved.LoadFromBytes(b.SaveToBytes());
        EXPECT_TRUE(saved.SameImage(b));
    }
}

TEST_F(HiDpi, ACopyKeepsThe2xImageAndAChangeDropsIt) {
    vcl::TBitmap b;
    b.LoadFromBytes(Resource("tip-bulb.bmp"));
    vcl::TBitmap copy;
    copy.Assign(&b);
    EXPECT_EQ(vcl::qt::ToImage(&copy, 2).size(), QSize(80, 86));
    // Drawing on the bitmap: the 2x drawing no longer shows its pixels.
    b.Canvas()->Brush()->SetColor(vcl::clRed);
    // The filled square covers pixel (2, 2), which is read back below. The change must also make
    // ToImage fall back to 40x43, even when asked for scale 2.
    b.Canvas()->FillRect(vcl::Rect(0, 0, 5, 5));
    QImage after = vcl::qt::ToImage(&b, 2);
    EXPECT_EQ(after.size(), QSize(40, 43));
    EXPECT_EQ(after.pixelColor(2, 2), QColor(Qt::red));
    EXPECT_EQ(vcl::qt::ToImage(&copy, 2).size(), QSize(80, 86)) << "the copy is its own";
    // A picture nobody drew at 2x has none.
    vcl::TBitmap plain;
    plain.SetSize(40, 43);
    EXPECT_EQ(vcl::qt::ToImage(&plain, 2).size(), QSize(40, 43));
}

TEST_F(HiDpi, TheWindowsShowTheSharpPictures) {
    struct Shown {
        const char* what;
        vcl::TImage* image;
        QSize designed;
    };
    TTipDialog tip(nullptr);
    TPasswordForm pass(nullptr);
    const Shown cases[] = {
        {"the light bulb", tip.Image1, {40, 43}},
        {"the padlock", pass.Image2, {20, 20}},
    };
    for (const Shown& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.image);
        // The cast is unchecked and relies on the image control being backed by a QLabel.
        QPixmap pm = static_cast<QLabel*>(c.image->Widget())->pixmap();
        EXPECT_EQ(pm.size(), c.designed * 2);
        EXPECT_EQ(pm.deviceIndependentSize().toSize(), c.designed);
    }
}

TEST_F(HiDpi, TheAboutBoxsDefaultIconFillsItsSlot) {
    user.When("ShellAbout")
        .Do([&] {
            QWidget* w = QApplication::activeModalWidget();
            ASSERT_TRUE(w);
            QPixmap icon = w->findChild<QLabel*>("Icon")->pixmap();
            EXPECT_EQ(icon.deviceIndependentSize().toSize(), QSize(32, 32));
            // 64 device pixels at scale 2 fill the 32x32 slot exactly; a 32 pixel icon would be
            // blurred or cover a quarter of it.
            EXPECT_EQ(icon.size(), QSize(64, 64));
        })
        .Click("OK");
    // The call blocks until the queued click on OK. The null last argument asks for the default
    // icon.
    EXPECT_EQ(win::ShellAboutA(nullptr, "Sharp#Sharp 1.0", "", nullptr), win::TRUE);
}
