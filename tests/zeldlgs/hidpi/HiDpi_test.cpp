// The package's pictures on a screen with two device pixels per pixel
// (QT_SCALE_FACTOR=2, set before the application starts): bitmaps, button
// glyphs and icons keep their designed size and draw their 2x drawing, the
// stored data stays the designed pictures, and the about box's default icon
// fills its slot.
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <cstdlib>

#include <fstream>
#include <regex>
#include <sstream>

#include "WindowTest.h"
#include "ZELTDBImageView.h"
#include "ZELTDBMemoView.h"
#include "ZELTPasswordDlg.h"
#include "ZELTTextFileView.h"
#include "ZELTTipTrickDlg.h"
#include "vcl/Buttons.h"
#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include "vcl/qt/Buttons_p.h"
#include "vcl/qt/Graphics_p.h"
#include "win/ShellAPI.h"
#include "win/qt/ComputerIcon_p.h"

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

// The bytes of a `Name.Data = {...}` block of a window description as it is
// in the source tree.
vcl::TBytes FormData(const char* form, const char* property) {
    std::ifstream in(std::string(ZEL_SOURCE_DIR) + "/zeldlgs/resources/" + form);
    std::stringstream text;
    text << in.rdbuf();
    std::smatch m;
    const std::string all = text.str();
    EXPECT_TRUE(std::regex_search(all, m, std::regex(std::string(property) + R"( = \{([0-9A-Fa-f\s]*)\})")))
        << form << " has no " << property;
    std::string hex;
    for (char c : m.str(1))
        if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
    vcl::TBytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(std::uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The widget as the screen shows it, in device pixels.
QImage Painted(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

// The share of pixels that differ between two pictures of one size.
double Differs(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 1;
    long n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 48) ++n;
        }
    return double(n) / (a.width() * a.height());
}

// A picture button painted with its 2x glyph and with the designed glyph
// blown up by the screen: how much of the face the sharp drawing changes.
template <class W>
double SharpFaceDetail(W* w) {
    QImage sharp = Painted(w);
    vcl::qt::GlyphImages keep = w->face.glyphs2x;
    w->face.glyphs2x = {};
    QImage enlarged = Painted(w);
    w->face.glyphs2x = keep;
    return Differs(sharp, enlarged);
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
            EXPECT_EQ(icon.size(), QSize(64, 64));
            // Without a desktop theme's computer: our own, drawn at 64.
            if (!QIcon::hasThemeIcon("computer")) {
                QImage big = QImage::fromData(win::qt::kComputerIcon64Png, sizeof win::qt::kComputerIcon64Png);
                QImage small = QImage::fromData(win::qt::kComputerIconPng, sizeof win::qt::kComputerIconPng);
                EXPECT_LT(Differs(icon.toImage(), big), 0.01) << "the 64-pixel drawing";
                EXPECT_GT(NewDetail(small, big), 0.03) << "not the 32-pixel one enlarged";
            }
        })
        .Click("OK");
    EXPECT_EQ(win::ShellAboutA(nullptr, "Sharp#Sharp 1.0", "", nullptr), win::TRUE);
}

TEST_F(HiDpi, TheViewersCheckMarkIsDrawnAt2xWhileTheirDescriptionsKeepTheirBytes) {
    // The designed glyph is the window descriptions' own, byte for byte.
    const vcl::TBytes designed = Resource("check-glyph.bmp");
    for (const char* form : {"TZELImageViewForm.zfm", "TZELMemoViewForm.zfm"}) {
        SCOPED_TRACE(form);
        EXPECT_EQ(FormData(form, "Glyph.Data"), designed);
        std::string_view embedded = vcl::FindResource(form);
        std::ifstream in(std::string(ZEL_SOURCE_DIR) + "/zeldlgs/resources/" + form, std::ios::binary);
        std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(embedded, source);
    }
    TZELImageViewForm image(nullptr);
    TZELMemoViewForm memo(nullptr);
    for (vcl::TSpeedButton* b : {image.SpeedButton1, memo.SpeedButton1}) {
        ASSERT_TRUE(b);
        vcl::TBitmap* glyph = b->Glyph();
        EXPECT_EQ(QSize(glyph->Width(), glyph->Height()), QSize(16, 16));
        QImage hires = vcl::qt::HiResImage(*glyph);
        ASSERT_EQ(hires.size(), QSize(32, 32));
        EXPECT_GT(NewDetail(vcl::qt::Image(*glyph), hires), 0.05) << "a drawing, not a blow-up";
        auto* w = static_cast<vcl::qt::SpeedButtonWidget*>(b->Widget());
        for (const QPixmap& state : {w->face.glyphs2x.up, w->face.glyphs2x.disabled})
            EXPECT_EQ(state.deviceIndependentSize().toSize(), QSize(16, 16));
        EXPECT_GT(SharpFaceDetail(w), 0.04) << "the button paints the sharp tick";
        // What a form file stores is the designed glyph.
        vcl::TBitmap saved;
        saved.LoadFromBytes(glyph->SaveToBytes());
        EXPECT_EQ(QSize(saved.Width(), saved.Height()), QSize(16, 16));
        EXPECT_TRUE(saved.SameImage(*glyph));
    }
}

TEST_F(HiDpi, StockButtonGlyphsKeepTheir16PixelsAndPaintTheStylesLargerImage) {
    vcl::TForm form(nullptr);
    form.SetName("Kinds");
    const vcl::TBitBtnKind kinds[] = {vcl::bkOK, vcl::bkCancel, vcl::bkHelp, vcl::bkYes, vcl::bkNo, vcl::bkClose};
    int sharp = 0;
    for (vcl::TBitBtnKind k : kinds) {
        SCOPED_TRACE(int(k));
        auto* b = new vcl::TBitBtn(&form);
        b->SetName("B" + std::to_string(int(k)));
        b->SetParent(&form);
        b->SetBounds(0, 0, 90, 30);
        b->SetKind(k);
        vcl::TBitmap* glyph = b->Glyph();
        ASSERT_FALSE(glyph->Empty());
        EXPECT_EQ(glyph->Width(), 16) << "the designed glyph, not the screen's pixels";
        EXPECT_LE(glyph->Height(), 16);
        QImage hires = vcl::qt::HiResImage(*glyph);
        if (hires.isNull()) continue;  // the style has no larger image of this one
        ++sharp;
        EXPECT_EQ(hires.size(), QSize(glyph->Width(), glyph->Height()) * 2);
        EXPECT_GT(NewDetail(vcl::qt::Image(*glyph), hires), 0.03) << "the style's 32-pixel image, not a blow-up";
        EXPECT_GT(SharpFaceDetail(static_cast<vcl::qt::BitBtnWidget*>(b->Widget())), 0.015);
    }
    EXPECT_GE(sharp, 4) << "the style draws most dialog buttons at 32 pixels too";
    // A button of a kind stores its kind only, and reads back the same.
    vcl::String text = vcl::WriteComponentToText(&form);
    EXPECT_EQ(text.find("Glyph.Data"), vcl::String::npos) << text;
    vcl::TForm copy(nullptr);
    vcl::ReadComponentFromText(&copy, text);
    EXPECT_EQ(vcl::WriteComponentToText(&copy), text);
}

TEST_F(HiDpi, IconsDrawTheSizeTheScreenNeeds) {
    // The application's own icon: designed at 32, drawn at 16 and 64 too.
    vcl::TIcon* app = vcl::Application->Icon();
    EXPECT_EQ(QSize(app->Width(), app->Height()), QSize(32, 32));
    QList<QSize> sizes;
    for (const QImage& img : vcl::qt::IconImages(*app)) sizes.push_back(img.size());
    EXPECT_EQ(sizes, (QList<QSize>{{16, 16}, {32, 32}, {64, 64}}));
    QImage designed = vcl::qt::ToImage(app, 1);
    QImage sharp = vcl::qt::ToImage(app, 2);
    EXPECT_EQ(designed.size(), QSize(32, 32));
    EXPECT_EQ(sharp.size(), QSize(64, 64));
    EXPECT_EQ(sharp.deviceIndependentSize().toSize(), QSize(32, 32));
    EXPECT_GT(NewDetail(designed, sharp), 0.03);
    EXPECT_EQ(QGuiApplication::windowIcon().pixmap(QSize(32, 32), 2.0).size(), QSize(64, 64))
        << "windows without an icon of their own show the application's, sharp";

    // The text viewer's window icon, from its description.
    TZELTextViewForm viewer(nullptr);
    vcl::TIcon* icon = viewer.Icon();
    EXPECT_EQ(QSize(icon->Width(), icon->Height()), QSize(32, 32));
    QImage page = vcl::qt::ToImage(icon, 2);
    ASSERT_EQ(page.size(), QSize(64, 64)) << "its 2x drawing pairs with the description's icon";
    // A page of straight lines: its new detail is the words of each line.
    EXPECT_GT(NewDetail(vcl::qt::ToImage(icon, 1), page), 0.015);
    QPixmap shown = viewer.Widget()->windowIcon().pixmap(QSize(32, 32), 2.0);
    EXPECT_LT(Differs(shown.toImage(), page), 0.01) << "the window shows the 64-pixel page";
    // Stored, the icon is the designed one.
    vcl::TIcon saved;
    saved.LoadFromBytes(icon->SaveToBytes());
    EXPECT_EQ(QSize(saved.Width(), saved.Height()), QSize(32, 32));

    // The password form shows the application's icon sharp.
    TPasswordForm pass(nullptr);
    pass.Image1->Picture()->SetIcon(app);
    QPixmap pm = static_cast<QLabel*>(pass.Image1->Widget())->pixmap();
    EXPECT_EQ(pm.size(), QSize(64, 64));
    EXPECT_EQ(pm.deviceIndependentSize().toSize(), QSize(32, 32));
}

TEST_F(HiDpi, TheAboutBoxShowsTheIconsLargerImage) {
    vcl::TIcon* app = vcl::Application->Icon();
    QImage big = vcl::qt::ToImage(app, 2);
    QImage enlarged = vcl::qt::ToImage(app, 1).scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    user.When("ShellAbout")
        .Do([&] {
            QWidget* w = QApplication::activeModalWidget();
            ASSERT_TRUE(w);
            QImage icon = w->findChild<QLabel*>("Icon")->pixmap().toImage();
            EXPECT_EQ(icon.deviceIndependentSize().toSize(), QSize(32, 32));
            EXPECT_LT(Differs(icon, big), 0.01) << "the 64-pixel drawing";
            EXPECT_GT(Differs(icon, enlarged), 0.03) << "not the 32-pixel one enlarged";
        })
        .Click("OK");
    EXPECT_EQ(win::ShellAboutA(nullptr, "Sharp#Sharp 1.0", "", reinterpret_cast<win::HICON>(app)), win::TRUE);
}
