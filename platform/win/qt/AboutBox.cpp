// ShellAboutA: the system's about box, our own modal window: the
// application's first line, the operating system and kernel this runs on,
// the application's own text and OK.
#include <sys/utsname.h>

#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <fstream>
#include <sstream>

#include "vcl/Graphics.h"
#include "vcl/qt/Controls_p.h"
#include "vcl/qt/Graphics_p.h"
#include "win/ShellAPI.h"
#include "win/WinBase.h"
#include "win/qt/AboutBox_p.h"
#include "win/qt/ComputerIcon_p.h"
#include "win/SettingsText_p.h"
#include "win/qt/Handles_p.h"

namespace win {

namespace shellimpl {

// "Notes#Notes 2#beta" gives the title "About Notes" and the first line "Notes 2#beta". "#Hello"
// has nothing before the mark, so the title is plain "About".
AboutApp SplitAboutApp(std::string_view szApp) {
    AboutApp a;
    auto hash = szApp.find('#');
    // Without a "#", hash is npos, and substr(0, npos) takes the whole text, so this needs no case
    // of its own.
    std::string_view before = szApp.substr(0, hash);
    a.firstLine = std::string(hash == std::string_view::npos ? szApp : szApp.substr(hash + 1));
    a.title = before.empty() ? "About" : "About " + std::string(before);
    return a;
}

// Unquotes each value that ForEachAssignment hands over for the key and keeps the latest. An empty
// result can mean either a missing key or an empty value; OsReleaseName treats both alike.
std::string OsReleaseValue(std::string_view text, std::string_view key) {
    std::string found;
    win::ForEachAssignment(text, key, [&](std::string_view line) {
        std::string value;
        if (!line.empty() && (line.front() == '"' || line.front() == '\'')) {
            const char quote = line.front();
            bool closed = false;
            // Reading stops at the closing quote, so text after it is dropped. Between double
            // quotes a\"b becomes a"b, while a\nb keeps its backslash because n is not in the
            // escape set. Between single quotes no backslash is special.
            for (std::size_t i = 1; i < line.size(); ++i) {
                char c = line[i];
                if (c == quote) {
                    closed = true;
                    break;
                }
                // Inside double quotes a backslash keeps $ " \ ` as they are.
                if (quote == '"' && c == '\\' && i + 1 < line.size() &&
                    std::string_view("$\"\\`").find(line[i + 1]) != std::string_view::npos)
                    c = line[++i];
                value += c;
            }
            // This leaves only the callback: a value whose quote never closes is skipped, and an
            // earlier value in found stays.
            if (!closed) return;
        } else {
            value = std::string(line);
        }
        found = value;  // the last assignment wins, as when the file is sourced
    });
    return found;
}

// Each step falls through on an empty string. NAME=Foo with VERSION_ID=12 gives "Foo 12", and an
// empty text gives "Linux".
std::string OsReleaseName(std::string_view text) {
    std::string pretty = OsReleaseValue(text, "PRETTY_NAME");
    if (!pretty.empty()) return pretty;
    std::string name = OsReleaseValue(text, "NAME");
    std::string version = OsReleaseValue(text, "VERSION");
    if (version.empty()) version = OsReleaseValue(text, "VERSION_ID");
    if (name.empty()) name = "Linux";
    return version.empty() ? name : name + " " + version;
}

// The first line is present even when neither file opens, because OsReleaseName never returns an
// empty name. AboutBox relies on this when it reads system[0] unchecked; the kernel line is
// missing if uname fails.
std::vector<std::string> AboutSystemLines() {
    std::string text;
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(file, std::ios::binary);
        if (!in) continue;
        std::ostringstream ss;
        ss << in.rdbuf();
        text = ss.str();
        // The first file that opens ends the search, even if it holds no usable name.
        break;
    }
    std::vector<std::string> lines{OsReleaseName(text)};
    utsname u{};
    if (uname(&u) == 0) lines.push_back(std::string("Kernel ") + u.sysname + " " + u.release + " (" + u.machine + ")");
    return lines;
}

}  // namespace shellimpl

namespace {

// Going through BytesToWide lets text that is not valid UTF-8 through without failing. The length
// is passed on, so a NUL inside the text does not cut it short.
QString Text(std::string_view s) {
    std::u16string w = BytesToWide(s);
    return QString::fromUtf16(w.data(), static_cast<qsizetype>(w.size()));
}

// The computer drawn at 32 and 64 pixels (ComputerIcon_p.h).
QIcon ComputerIcon() {
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(vcl::qt::DecodeImage(qt::kComputerIconPng, sizeof qt::kComputerIconPng)));
    icon.addPixmap(QPixmap::fromImage(vcl::qt::DecodeImage(qt::kComputerIcon64Png, sizeof qt::kComputerIcon64Png)));
    return icon;
}

// The label starts without a parent; it gets one, and with it an owner, when its layout becomes
// part of the dialog's.
QLabel* Line(const char* name, const QString& text) {
    auto* l = new QLabel(text);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);  // an application's text is never markup
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

class AboutBox final : public QDialog {
public:
    AboutBox(QWidget* owner, const shellimpl::AboutApp& app, const char* other, const vcl::TIcon* icon)
        : QDialog(owner) {
        setObjectName("ShellAbout");
        setWindowTitle(Text(app.title));
        setWindowModality(Qt::ApplicationModal);
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);

        auto* picture = new QLabel;
        picture->setObjectName("Icon");
        // Heard by what it shows: the program's icon, or the computer.
        picture->setAccessibleName(icon && !icon->Empty() ? "Application icon" : "Computer");
        picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        // The icon fills its 32-pixel slot in device pixels: an icon that has
        // no image that large is scaled up smoothly rather than drawn small.
        // Without one of the program's, the desktop theme's computer, else
        // our own drawing of one.
        const int size = 32;
        QIcon qicon = icon && !icon->Empty() ? vcl::qt::ToQIcon(icon) : QIcon();
        // This also covers a program icon that converts to a null QIcon.
        if (qicon.isNull()) qicon = QIcon::fromTheme("computer", ComputerIcon());
        const qreal dpr = devicePixelRatioF();
        // At a device pixel ratio of 1.5 the slot is 48 x 48 device pixels. A 32 x 16 image is
        // then scaled to 48 x 24, keeping its shape.
        const QSize device(qRound(size * dpr), qRound(size * dpr));
        QPixmap pm = qicon.pixmap(QSize(size, size), dpr);
        if (!pm.isNull() && pm.size() != device) {
            pm = pm.scaled(device, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        // Tells Qt that these are device pixels: 48 of them at ratio 1.5 take up 32 logical
        // pixels. Without it the picture could be laid out too large.
        pm.setDevicePixelRatio(dpr);
        picture->setPixmap(pm);
        picture->setMinimumWidth(size + 8);

        auto* lines = new QVBoxLayout;
        QLabel* first = Line("FirstLine", Text(app.firstLine));
        QFont bold = first->font();
        bold.setBold(true);
        first->setFont(bold);
        lines->addWidget(first);
        std::vector<std::string> system = shellimpl::AboutSystemLines();
        lines->addWidget(Line("OSLine", Text(system[0])));
        if (system.size() > 1) lines->addWidget(Line("KernelLine", Text(system[1])));
        auto* rule = new QFrame;
        rule->setFrameShape(QFrame::HLine);
        rule->setFrameShadow(QFrame::Sunken);
        lines->addSpacing(4);
        lines->addWidget(rule);
        QLabel* rest = Line("OtherStuff", Text(other ? other : ""));
        rest->setWordWrap(true);
        rest->setMinimumWidth(280);
        rest->setVisible(other && *other);
        lines->addWidget(rest);
        lines->addStretch();

        auto* top = new QHBoxLayout;
        top->addWidget(picture);
        top->addLayout(lines, 1);

        auto* ok = new QPushButton("OK");
        ok->setObjectName("OK");
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(ok);

        // Installing the layout on the dialog makes the dialog the parent of the widgets in the
        // layouts added below, so they are destroyed with it.
        auto* v = new QVBoxLayout(this);
        v->addLayout(top);
        v->addSpacing(8);
        v->addLayout(row);
        // The dialog keeps to its layout's size hint, so the user cannot resize it.
        v->setSizeConstraint(QLayout::SetFixedSize);
        // Done after the layouts are joined, when the button is already a child of the dialog and
        // can become its focus widget.
        ok->setFocus(Qt::OtherFocusReason);
        qt::HandleOf(this);
    }
};

}  // namespace

// Blocks until the box is closed and returns TRUE however that happens. hIcon is read as a pointer
// to a vcl::TIcon, so it must be null or point to a live one. A null szApp becomes "", since a
// string_view cannot be built from null; a null szOtherStuff is handled by the box.
INT ShellAboutA(HWND hWnd, LPCSTR szApp, LPCSTR szOtherStuff, HICON hIcon) {
    vcl::qt::EnsureApplication();
    QWidget* owner = hWnd ? qt::WidgetOf(hWnd) : nullptr;
    // hWnd may belong to a control inside a window; the box is owned by the top-level window
    // around it. The desktop does not count as an owner.
    if (owner) owner = owner->window();
    if (owner && owner->windowType() == Qt::Desktop) owner = nullptr;
    AboutBox box(owner, shellimpl::SplitAboutApp(szApp ? szApp : ""), szOtherStuff,
                 reinterpret_cast<const vcl::TIcon*>(hIcon));
    box.exec();
    return TRUE;
}

}  // namespace win
