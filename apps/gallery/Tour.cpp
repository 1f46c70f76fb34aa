#include "Tour.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>

#include "Catalog.h"
#include "PropertyGrid.h"
#include "vcl/TypInfo.h"

namespace gallery {

namespace {

QString ToQ(const vcl::String& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// A picture of a top-level window with its title bar drawn above it: the
// headless platforms have no window manager to draw one, and the title is
// part of what a dialog shows.
QImage Framed(QWidget* window) {
    QImage body = window->grab().toImage();
    // On a scaled screen the picture has more pixels than the window has
    // points: the frame is drawn at the same scale, pixel for pixel.
    const qreal scale = body.devicePixelRatio();
    body.setDevicePixelRatio(1);
    const int bar = qRound(24 * scale);
    QImage out(body.width() + 2, body.height() + bar + 2, QImage::Format_ARGB32);
    out.fill(QColor(0x6b, 0x70, 0x78));
    QPainter p(&out);
    QRect title(1, 1, body.width(), bar);
    QLinearGradient g(title.topLeft(), title.bottomLeft());
    g.setColorAt(0, QColor(0xf4, 0xf5, 0xf7));
    g.setColorAt(1, QColor(0xdc, 0xdf, 0xe4));
    p.fillRect(title, g);
    QFont f = window->font();
    f.setBold(true);
    f.setPixelSize(qRound(12 * scale));
    p.setFont(f);
    p.setPen(QColor(0x28, 0x2c, 0x34));
    p.drawText(title.adjusted(qRound(8 * scale), 0, -qRound(8 * scale), 0), Qt::AlignVCenter | Qt::AlignLeft, window->windowTitle());
    p.drawImage(1, bar + 1, body);
    p.end();
    return out;
}

// Times in milliseconds: long enough for a window to be shown, laid out and
// painted, short enough that the tour stays quick.
constexpr int kPollMs = 25;
constexpr int kSettleMs = 250;
constexpr int kTypedMs = 150;
constexpr int kCloseAfterMs = 1500;
constexpr int kGiveUpMs = 3000;
constexpr int kWatchdogMs = 60000;

// Drives the modal windows of one component's Execute.
class Driver {
public:
    Driver(TGalleryModule& module, vcl::TComponent* c, const QString& dir, TourReport& report)
        : FModule(module), FComponent(c), FEntry(FindEntry(c->ClassName())), FDir(dir), FReport(report) {
        FTimer.setInterval(kPollMs);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { poll(); });
        FTimer.start();
    }
    int windows() const { return FWindows; }
    int shots() const { return FShots; }

private:
    void poll() {
        QWidget* m = QApplication::activeModalWidget();
        if (!m) return;
        if (m != FCurrent) {
            FCurrent = m;
            FSince.restart();
            FStage = 0;
            ++FWindows;
        }
        qint64 t = FSince.elapsed();
        switch (FStage) {
            case 0:
                if (t < kSettleMs || !m->isVisible()) return;
                if (FWindows == 1 && FEntry && FEntry->Answer) typeAnswer(m);
                FStage = 1;
                FSince.restart();
                return;
            case 1:
                if (t < kTypedMs) return;
                shoot(m);
                if (FWindows == 1 && FEntry && FEntry->ClosedByCloseBox)
                    later(m, [](QWidget* w) { w->close(); });
                else
                    later(m, [](QWidget* w) { QTest::keyClick(target(w), Qt::Key_Return); });
                FStage = 2;
                FSince.restart();
                return;
            case 2:
                if (t < kCloseAfterMs) return;
                problem(m, "did not close on Enter; closing it");
                later(m, [](QWidget* w) { w->close(); });
                FStage = 3;
                FSince.restart();
                return;
            default:
                if (t < kGiveUpMs) return;
                problem(m, "would not close");
                if (auto* d = qobject_cast<QDialog*>(m)) d->reject();
                else m->hide();
                FSince.restart();
                return;
        }
    }

    // An action that may open a window of its own runs from the event loop,
    // not from inside this timer's callback: a timer does not fire again
    // while its callback runs, so a nested window would go undriven.
    static void later(QWidget* window, void (*action)(QWidget*)) {
        QPointer<QWidget> w(window);
        QTimer::singleShot(0, [w, action] {
            if (w) action(w);
        });
    }

    // The focused widget of the window, or the window itself.
    static QWidget* target(QWidget* window) {
        QWidget* f = QApplication::focusWidget();
        return f && window->isAncestorOf(f) ? f : window;
    }

    void typeAnswer(QWidget* window) {
        vcl::String answer;
        try {
            answer = vcl::GetStrProp(FComponent, FEntry->Answer);
        } catch (const vcl::Exception& e) {
            problem(window, "has no answer: " + e.Message());
            return;
        }
        auto* edit = qobject_cast<QLineEdit*>(target(window));
        if (!edit)
            for (QLineEdit* e : window->findChildren<QLineEdit*>())
                if (e->isVisible() && e->isEnabled()) {
                    edit = e;
                    break;
                }
        if (!edit) {
            problem(window, "has no edit to type the answer into");
            return;
        }
        edit->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(edit, ToQ(answer));
    }

    void shoot(QWidget* window) {
        QString name = ToQ(FComponent->Name());
        if (FShots > 0) name += QString("-%1").arg(FShots + 1);
        QString path = QDir(FDir).filePath(name + ".png");
        if (Framed(window).save(path, "PNG")) {
            FReport.Screenshots.push_back(path);
            ++FShots;
        } else {
            problem(window, "could not be saved as " + path.toStdString());
        }
    }

    void problem(QWidget* window, const vcl::String& what) {
        vcl::String line = FComponent->Name() + ": window '" + window->windowTitle().toStdString() + "' " + what;
        FReport.Problems.push_back(line);
        FModule.Log("tour: " + line);
    }

    TGalleryModule& FModule;
    vcl::TComponent* FComponent;
    const TCatalogEntry* FEntry;
    QString FDir;
    TourReport& FReport;
    QTimer FTimer;
    QPointer<QWidget> FCurrent;
    QElapsedTimer FSince;
    int FStage = 0;
    int FWindows = 0;
    int FShots = 0;
};

bool HasLine(const TGalleryModule& module, const vcl::String& text) {
    for (const vcl::String& l : module.Lines())
        if (l.find(text) != vcl::String::npos) return true;
    return false;
}

}  // namespace

bool RunTour(GalleryWindow& window, TGalleryModule& module, const QString& dir, TourReport& report) {
    if (!QDir().mkpath(dir)) {
        report.Problems.push_back("cannot create " + dir.toStdString());
        return false;
    }
    // A dialog that neither Enter nor closing ends must not hang the demo.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        std::fputs("gallery: the screenshot tour hung; giving up\n", stderr);
        std::fflush(nullptr);
        std::_Exit(3);
    });
    watchdog.start(kWatchdogMs);

    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) report.Problems.push_back("the gallery window was not shown");
    bool ok = true;
    for (vcl::TComponent* c : module.Runnable()) {
        QPushButton* run = window.runButton(c);
        if (!run) continue;
        Driver driver(module, c, dir, report);
        run->click();
        if (driver.shots() == 0) {
            report.Problems.push_back(c->Name() + ": no window to photograph");
            ok = false;
        }
        if (!HasLine(module, c->Name() + ".Execute returned")) {
            report.Problems.push_back(c->Name() + ": Execute reported no result");
            ok = false;
        }
    }
    // The host as a developer sees it: the first component selected, its
    // first sub-object expanded, a drop-down in the inspector; then two
    // components selected, showing what they share.
    std::vector<vcl::TComponent*> runnable = module.Runnable();
    if (!runnable.empty()) {
        window.select({runnable.front()});
        PropertyGrid& in = *window.inspector();
        QTreeWidget* props = in.properties();
        for (int i = 0; i < props->topLevelItemCount(); ++i)
            if (props->topLevelItem(i)->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator) {
                props->topLevelItem(i)->setExpanded(true);
                break;
            }
        in.edit("Sound");
    }
    QTest::qWait(100);
    QString shot = QDir(dir).filePath("gallery.png");
    if (Framed(&window).save(shot, "PNG")) report.Screenshots.push_back(shot);
    else {
        report.Problems.push_back("could not save " + shot.toStdString());
        ok = false;
    }
    if (runnable.size() >= 2) {
        window.select({runnable[0], runnable[1]});
        QTest::qWait(100);
        QString several = QDir(dir).filePath("gallery-several.png");
        if (Framed(&window).save(several, "PNG")) report.Screenshots.push_back(several);
        else {
            report.Problems.push_back("could not save " + several.toStdString());
            ok = false;
        }
    }
    report.LogFile = QDir(dir).filePath("events.log");
    QFile log(report.LogFile);
    if (log.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        for (const vcl::String& l : module.Lines()) {
            log.write(l.data(), static_cast<qint64>(l.size()));
            log.write("\n");
        }
    } else {
        report.Problems.push_back("could not write " + report.LogFile.toStdString());
        ok = false;
    }
    window.close();
    return ok && report.Problems.empty();
}

}  // namespace gallery
