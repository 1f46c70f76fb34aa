// What the window manager shows as a window's title is exactly its
// caption: an empty one stays empty, "[*]" stays in it.
#include "WindowManager.h"
#include "win/Windows.h"
#include "win/qt/Handles_p.h"

using namespace vcl;
using namespace zeltest::wm;

namespace {

// The text of a string property, as xprop quotes it ("" when empty).
QString Text(QWidget* w, const char* atom) {
    QString p = Property(IdOf(w), atom).trimmed();
    int eq = static_cast<int>(p.indexOf(" ="));
    if (eq < 0) return "(not set)";
    QString v = p.mid(eq + 2).trimmed();  // xprop shows an empty text as nothing
    return v.startsWith('"') && v.endsWith('"') ? v.mid(1, v.size() - 2) : v;
}

class Titles : public zeltest::WindowTest {};

}  // namespace

TEST_F(Titles, TheTitleIsExactlyTheCaption) {
    for (const char* caption : {"", "Draft [*]", "[*][*]", "Report"}) {
        SCOPED_TRACE(std::string("caption '") + caption + "'");
        TForm f(nullptr);
        f.SetName("Titled");
        f.SetCaption(caption);
        f.SetBounds(50, 50, 300, 200);
        user.When("Titled").Do([&] {
            QWidget* w = f.Widget();
            EXPECT_TRUE(WaitUntil([&] { return Managed(w); }));
            vcl::testing::Pump(50);
            EXPECT_EQ(Text(w, "_NET_WM_NAME").toStdString(), caption);
            EXPECT_EQ(Text(w, "WM_NAME").toStdString(), caption);
            EXPECT_EQ(f.Caption(), caption);
            char buf[64] = "?";
            win::GetWindowTextA(win::qt::HandleOf(w), buf, sizeof buf);
            EXPECT_STREQ(buf, caption);
            // A new caption while the window is shown, empty included.
            f.SetCaption("");
            vcl::testing::Pump(50);
            EXPECT_EQ(Text(w, "_NET_WM_NAME").toStdString(), "");
            f.SetModalResult(mrOk);
        });
        f.ShowModal();
        user.Finish();
    }
}
