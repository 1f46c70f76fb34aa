#include "GalleryWindow.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

#include "Catalog.h"
#include "PropertyField.h"

namespace gallery {

namespace {
QString ToQ(const vcl::String& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
}  // namespace

QPixmap PaletteImage(const vcl::String& className) {
    QPixmap pm;
    vcl::String name = vcl::UpperCase(className) + ".png";
    if (vcl::HasResource(name)) {
        std::string_view data = vcl::FindResource(name);
        if (pm.loadFromData(reinterpret_cast<const uchar*>(data.data()), static_cast<uint>(data.size()), "PNG"))
            return pm;
    }
    // A grey tile with the class's first letter after the prefix.
    QImage img(24, 24, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xde, 0xe0, 0xe4));
    p.setPen(QColor(0x80, 0x84, 0x8c));
    p.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 4, 4);
    vcl::String letter = className.size() > 4 && vcl::SameText(className.substr(0, 4), "TZEL") ? className.substr(4, 1)
                         : className.empty()                                                  ? vcl::String("?")
                                                                                              : className.substr(0, 1);
    QFont f = p.font();
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0x28, 0x2c, 0x34));
    p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, ToQ(letter));
    p.end();
    return QPixmap::fromImage(img);
}

GalleryWindow::GalleryWindow(TGalleryModule* module, QWidget* parent) : QWidget(parent), FModule(module) {
    setObjectName("Gallery");
    setWindowTitle(tr("zeldlgs gallery"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);

    auto* heading = new QLabel(tr("<b>zeldlgs</b> &mdash; the package's dialog components. "
                                  "Change a setting, press Run, and watch the events in the log."),
                               this);
    heading->setObjectName("Heading");
    heading->setWordWrap(true);
    outer->addWidget(heading);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName("Split");
    split->setChildrenCollapsible(false);
    outer->addWidget(split, 1);

    auto* scroll = new QScrollArea(split);
    scroll->setObjectName("Components");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 4, 0);
    rows->setSpacing(8);
    std::vector<vcl::TComponent*> runnable = module->Runnable();
    for (vcl::TComponent* c : runnable) rows->addWidget(makeRow(c));
    if (runnable.empty()) {
        auto* none = new QLabel(tr("The form file holds no component with an Execute."), list);
        none->setObjectName("Empty");
        rows->addWidget(none);
    }
    rows->addStretch(1);
    scroll->setWidget(list);

    auto* logBox = new QWidget(split);
    auto* logLayout = new QVBoxLayout(logBox);
    logLayout->setContentsMargins(0, 4, 0, 0);
    auto* logHead = new QHBoxLayout;
    auto* logTitle = new QLabel(tr("<b>Event log</b>"), logBox);
    logHead->addWidget(logTitle);
    logHead->addStretch(1);
    auto* clear = new QPushButton(tr("Clear"), logBox);
    clear->setObjectName("ClearLog");
    logHead->addWidget(clear);
    logLayout->addLayout(logHead);
    FLog = new QPlainTextEdit(logBox);
    FLog->setObjectName("EventLog");
    FLog->setReadOnly(true);
    FLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(9);
    FLog->setFont(mono);
    logLayout->addWidget(FLog, 1);
    connect(clear, &QPushButton::clicked, FLog, &QPlainTextEdit::clear);

    // The components take what they need, the log the rest.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({list->sizeHint().height() + 8, 260});
    resize(720, 720);

    for (const vcl::String& line : FModule->Lines()) append(line);
    FModule->SetLogSink([this](const vcl::String& line) { append(line); });
}

GalleryWindow::~GalleryWindow() { FModule->SetLogSink(nullptr); }

QWidget* GalleryWindow::makeRow(vcl::TComponent* c) {
    const TCatalogEntry* entry = FindEntry(c->ClassName());
    auto* frame = new QFrame;
    frame->setObjectName(ToQ("Row_" + c->Name()));
    frame->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setHorizontalSpacing(10);
    grid->setColumnStretch(1, 1);

    auto* icon = new QLabel(frame);
    icon->setObjectName("PaletteImage");
    icon->setPixmap(PaletteImage(c->ClassName()));
    icon->setFixedSize(24, 24);
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);

    auto* title = new QLabel(frame);
    title->setObjectName("Title");
    title->setText(QString("<b>%1</b>&nbsp;&nbsp;<span style='color:#606670'>%2</span>")
                       .arg(ToQ(c->Name()).toHtmlEscaped(), ToQ(c->ClassName()).toHtmlEscaped()));
    grid->addWidget(title, 0, 1);

    auto* run = new QPushButton(tr("Run"), frame);
    run->setObjectName(ToQ("Run_" + c->Name()));
    run->setToolTip(tr("Calls %1.Execute").arg(ToQ(c->Name())));
    grid->addWidget(run, 0, 2, Qt::AlignTop);

    auto* description = new QLabel(entry ? QString::fromUtf8(entry->Description) : tr("(not in the gallery's catalogue)"), frame);
    description->setObjectName("Description");
    description->setWordWrap(true);
    grid->addWidget(description, 1, 1, 1, 2);

    Row row{c, run, {}};
    if (entry && !entry->Properties.empty()) {
        auto* fields = new QWidget(frame);
        auto* form = new QFormLayout(fields);
        form->setContentsMargins(0, 4, 0, 0);
        form->setLabelAlignment(Qt::AlignLeft);
        for (const char* field : entry->Properties) {
            bool masked = field[0] == '*';
            vcl::String path = masked ? field + 1 : field;
            try {
                auto* f = new PropertyField(c, path, masked, [this](const vcl::String& l) { FModule->Log(l); }, fields);
                form->addRow(ToQ(path), f);
                row.fields.push_back(f);
            } catch (const vcl::Exception& e) {
                FModule->Log("no editor for " + c->Name() + "." + path + ": " + e.Message());
            }
        }
        grid->addWidget(fields, 2, 1, 1, 2);
    }
    FRows.push_back(row);
    connect(run, &QPushButton::clicked, this, [this, c] { vcl::CallGuarded(c, [&] { this->run(c); }); });
    return frame;
}

std::optional<bool> GalleryWindow::run(vcl::TComponent* c) {
    std::optional<bool> r = FModule->Run(c);
    refreshFields();
    return r;
}

void GalleryWindow::refreshFields() {
    for (Row& r : FRows)
        for (PropertyField* f : r.fields) f->refresh();
}

QPushButton* GalleryWindow::runButton(const vcl::TComponent* c) const {
    for (const Row& r : FRows)
        if (r.component == c) return r.run;
    return nullptr;
}

PropertyField* GalleryWindow::field(const vcl::TComponent* c, const vcl::String& path) const {
    for (const Row& r : FRows)
        if (r.component == c)
            for (PropertyField* f : r.fields)
                if (vcl::SameText(f->path(), path)) return f;
    return nullptr;
}

void GalleryWindow::append(const vcl::String& line) {
    FLog->appendPlainText(ToQ(line));
    FLog->verticalScrollBar()->setValue(FLog->verticalScrollBar()->maximum());
}

void GalleryWindow::closeEvent(QCloseEvent* e) {
    e->accept();
    if (OnClosed) OnClosed();
}

}  // namespace gallery
