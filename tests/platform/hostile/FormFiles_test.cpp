// Form files written to hurt: numbers at the edges of their types, sizes no
// window can have, reads that fail after much work or after side effects,
// and more lines than 32 bits count. Each must raise a clear error at the
// right place and leave the root as it was, or read with the values clamped
// where they reach Qt; the sanitizer build reports nothing either way.
#include <QFont>
#include <QWidget>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "WindowTest.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"
#include "vcl/qt/Controls_p.h"
#include "zeldlgs.h"

using namespace vcl;

namespace {

struct HostileForms : zeltest::WindowTest {
    void SetUp() override {
        WindowTest::SetUp();
        ZELRegisterClasses();
    }
};

struct BadCase {
    const char* text;
    std::int64_t line, col;
    const char* reasonPart;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.line << ":" << c.col << " " << c.reasonPart; }

class HostileBadInput : public HostileForms, public ::testing::WithParamInterface<BadCase> {};

// The root is a form with settings of its own: after the failed read it
// writes the same text as before, and owns what it owned.
TEST_P(HostileBadInput, RaisesAtTheValueAndLeavesTheRootAsItWas) {
    const BadCase& c = GetParam();
    TForm root(nullptr);
    root.SetName("Before");
    root.SetCaption("kept");
    root.SetTag(5);
    root.SetBounds(10, 20, 300, 200);
    auto* kept = new TPanel(&root);
    kept->SetName("Kept");
    kept->SetParent(&root);
    const String before = WriteComponentToText(&root);
    try {
        ReadComponentFromText(&root, c.text, "hostile.zfm");
        FAIL() << "no error for " << c.text;
    } catch (const EFormFileError& e) {
        EXPECT_EQ(e.Line(), c.line) << e.Message();
        EXPECT_EQ(e.Column(), c.col) << e.Message();
        EXPECT_NE(e.Reason().find(c.reasonPart), String::npos) << e.Message();
    }
    EXPECT_EQ(WriteComponentToText(&root), before);
    EXPECT_EQ(root.ComponentCount(), 1);
    EXPECT_EQ(root.ControlCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileBadInput,
    ::testing::Values(
        // Decimal numbers mean what they say: 2^32 - 1 is not -1.
        BadCase{"object F: TForm\n  Width = 4294967295\nend\n", 2, 11, "from -2147483648 to 2147483647"},
        BadCase{"object F: TForm\n  Left = 2147483648\nend\n", 2, 10, "from -2147483648 to 2147483647"},
        BadCase{"object F: TForm\n  Top = -2147483649\nend\n", 2, 9, "from -2147483648 to 2147483647"},
        BadCase{"object F: TForm\n  object P: TPanel\n    Width = 3000000000\n  end\nend\n", 3, 13, "Width (Integer)"},
        BadCase{"object F: TForm\n  Font.Size = 2147483648\nend\n", 2, 15, "Size (Integer)"},
        BadCase{"object F: TForm\n  object P: TPanel\n    BorderWidth = -9223372036854775809\n  end\nend\n", 3, 19,
                "64 bits"},
        BadCase{"object F: TForm\n  object D: TZELPasswordDlg\n    FormWidth = 4294967295\n  end\nend\n", 3, 17,
                "FormWidth (Integer)"},
        BadCase{"object F: TForm\n  object D: TZELPasswordDlg\n    NoOfRetries = 256\n  end\nend\n", 3, 19, "from 0 to 255"},
        // Side effects of the read on the root are undone with it.
        BadCase{"object F: TForm\n  ShowHint = False\n  Font.Size = 30\n  Left = 2147483647\n  object X: TNoSuchClass\n"
                "  end\nend\n", 5, 13, "'TNoSuchClass' is unknown"}));

// Values inside their types that no window can have are clamped where they
// reach Qt; the read succeeds and nothing overflows on the way.
TEST_F(HostileForms, ExtremeBoundsAndFontSizesAreClampedNotOverflowed) {
    TForm root(nullptr);
    ReadComponentFromText(&root, R"(object F: TForm
  Left = 2147483647
  Top = -2147483648
  ClientWidth = 2147483647
  ClientHeight = 2147483647
  Font.Height = -2147483648
  object P1: TPanel
    Left = -2147483648
    Top = $80000000
    Width = 2147483647
    Height = 2147483647
    BorderWidth = 2147483647
    BevelWidth = 2147483647
    Align = alTop
    object L1: TLabel
      Align = alLeft
      Width = 2147483647
      Font.Size = -2147483648
    end
  end
  object P2: TPanel
    Align = alTop
    Height = 2147483647
    Font.Size = 2147483647
  end
  object P3: TPanel
    Align = alBottom
    Height = 2147483647
    Font.Height = 2147483647
  end
  object P4: TPanel
    Align = alRight
    Width = 2147483647
    Font.Size = 0
  end
  object P5: TPanel
    Align = alClient
  end
end
)");
    EXPECT_EQ(root.Left(), qt::kMaxCoord);
    EXPECT_EQ(root.Top(), -qt::kMaxCoord);
    for (const char* name : {"P1", "L1", "P2", "P3", "P4", "P5"}) {
        auto* c = dynamic_cast<TControl*>(root.FindComponent(name));
        ASSERT_NE(c, nullptr) << name;
        const QRect g = c->Widget()->geometry();
        for (int v : {g.left(), g.top(), g.width(), g.height(), c->Left(), c->Top(), c->Width(), c->Height()}) {
            EXPECT_GE(v, -qt::kMaxCoord) << name;
            EXPECT_LE(v, qt::kMaxCoord) << name;
        }
        const int px = c->Widget()->font().pixelSize();
        EXPECT_GE(px, 1) << name;
        EXPECT_LE(px, 4096) << name;
    }
    // Still a form that reads back.
    const String text = WriteComponentToText(&root);
    TForm again(nullptr);
    ReadComponentFromText(&again, text);
    EXPECT_EQ(WriteComponentToText(&again), text);
}

TEST_F(HostileForms, AFailedReadPutsBackWhatItChangedOnTheSide) {
    TForm root(nullptr);
    auto* panel = new TPanel(&root);
    panel->SetName("Panel1");
    panel->SetParent(&root);
    ASSERT_TRUE(root.ParentShowHint());
    ASSERT_TRUE(panel->ParentFont());
    EXPECT_THROW(ReadComponentFromText(&root, "object F: TForm\n  ShowHint = False\n  inherited Panel1: TPanel\n"
                                              "    Font.Size = 20\n    OnClick = Missing\n  end\nend\n"),
                 EFormFileError);
    EXPECT_TRUE(root.ParentShowHint());
    EXPECT_FALSE(root.ShowHint());
    EXPECT_TRUE(panel->ParentFont());
    EXPECT_EQ(panel->Font()->Size(), root.Font()->Size());
}

// Many created components, then a bad class at the very end: all of them
// go, each child out of its parent, and the root keeps its own.
TEST_F(HostileForms, AReadThatFailsAtItsEndFreesEverythingItCreated) {
    TForm root(nullptr);
    auto* kept = new TLabel(&root);
    kept->SetName("Kept");
    kept->SetParent(&root);
    String text = "object F: TForm\n  object P: TPanel\n";
    for (int i = 0; i < 3000; ++i) text += "    object L" + std::to_string(i) + ": TLabel\n      Caption = 'x'\n    end\n";
    text += "  end\n  object E: TEdit\n  end\n  object Bad: TNoSuchClass\n  end\nend\n";
    EXPECT_THROW(ReadComponentFromText(&root, text), EFormFileError);
    EXPECT_EQ(root.ComponentCount(), 1);
    EXPECT_EQ(root.ControlCount(), 1);
    EXPECT_EQ(root.FindComponent("Kept"), kept);
    EXPECT_EQ(root.FindComponent("L10"), nullptr);
    // The names are free again.
    ReadComponentFromText(&root, "object F: TForm\n  object L10: TLabel\n  end\nend\n");
    EXPECT_NE(root.FindComponent("L10"), nullptr);
}

// A text of more than 2^31 lines, without 2 GiB of memory: one page-aligned
// block of line breaks mapped again and again, then the form with an error.
TEST(HostileLines, LinesPast32BitsAreCountedIn64) {
    const std::size_t block = 2u << 20;  // 2 MiB of '\n'
    const std::size_t blocks = (std::size_t(1) << 31) / block + 1;
    const char tail[] = "object F: TForm\n  Tag = 'x'\nend\n";
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t total = blocks * block + page;
    int fd = memfd_create("lines", 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(block + page)), 0);
    void* w = mmap(nullptr, block + page, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ASSERT_NE(w, MAP_FAILED);
    std::memset(w, '\n', block);
    std::memset(static_cast<char*>(w) + block, ' ', page);
    std::memcpy(static_cast<char*>(w) + block + page - sizeof tail + 1, tail, sizeof tail - 1);
    munmap(w, block + page);
    char* base = static_cast<char*>(mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    ASSERT_NE(base, MAP_FAILED);
    bool mapped = true;
    for (std::size_t i = 0; i < blocks && mapped; ++i)
        mapped = mmap(base + i * block, block, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0) != MAP_FAILED;
    mapped = mapped && mmap(base + blocks * block, page, PROT_READ, MAP_SHARED | MAP_FIXED, fd,
                            static_cast<off_t>(block)) != MAP_FAILED;
    close(fd);
    ASSERT_TRUE(mapped);
    TForm root(nullptr);
    try {
        ReadComponentFromText(&root, std::string_view(base, total), "long.zfm");
        ADD_FAILURE() << "no error";
    } catch (const EFormFileError& e) {
        const std::int64_t lines = static_cast<std::int64_t>(blocks * block);
        EXPECT_EQ(e.Line(), lines + 2) << e.Message();
        EXPECT_EQ(e.Column(), 9) << e.Message();
        EXPECT_NE(e.Message().find(":" + std::to_string(lines + 2) + ":9:"), String::npos) << e.Message();
    }
    munmap(base, total);
}

}  // namespace
