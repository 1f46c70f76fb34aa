/*
 * Shows a module as a small form designer: a palette that adds components, a surface of icons, an
 * inspector, a run button and the event log. The list items carry plain pointers to components
 * owned by the module, so each operation that frees components first empties the inspector and
 * then removes or rebuilds the items. Selection changes meet in selectionChanged, which sets the
 * inspector, the description and the button. FFilling is raised while the code itself changes the
 * list, so that the list's signals are not taken for the user's actions. Opening, starting anew
 * and closing first pass mayDiscard.
 */
#include "GalleryWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <unordered_map>

#include "Catalog.h"
#include "PropertyGrid.h"
#include "ZELDlgReg.h"
#include "vcl/DB.h"
#include "vcl/DBTables.h"
#include "vcl/Dialogs.h"

namespace gallery {

namespace {
QString ToQ(const vcl::String& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
vcl::String FromQ(const QString& s) { return s.toUtf8().toStdString(); }

// Reads back the pointer that addItem stored as an integer. The item does not own the component
// and cannot tell whether it still exists, so an item must not outlive it in the list. No item
// gives nullptr.
vcl::TComponent* ComponentOf(const QListWidgetItem* item) {
    return item ? reinterpret_cast<vcl::TComponent*>(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

// One icon per class, shared by every item of that class.
const QIcon& IconOf(const vcl::String& className) {
    // The map keeps its elements in place as it grows, so the references handed out stay good when
    // other classes are added.
    static std::unordered_map<vcl::String, QIcon> icons;
    auto it = icons.find(className);
    if (it == icons.end()) {
        QIcon icon(PaletteImage(className));
        // The 48-pixel drawing of the same image, for screens with two
        // device pixels per pixel.
        vcl::String name = vcl::UpperCase(className) + "@2x.png";
        QPixmap pm;
        if (vcl::HasResource(name)) {
            std::string_view data = vcl::FindResource(name);
            if (pm.loadFromData(reinterpret_cast<const uchar*>(data.data()), static_cast<uint>(data.size()), "PNG")) {
                // With a ratio of 2 the 48 pixels count as 24, so the icon has the same size on
                // the screen and is sharper.
                pm.setDevicePixelRatio(2);
                icon.addPixmap(pm);
            }
        }
        it = icons.emplace(className, icon).first;
    }
    return it->second;
}
}  // namespace

QPixmap PaletteImage(const vcl::String& className) {
    // Looks for a resource such as "TZELTIPTRICKS.png"; if there is none, or it does not decode,
    // the tile below is drawn, so the caller gets a picture either way.
    QPixmap pm;
    vcl::String name = vcl::UpperCase(className) + ".png";
    if (vcl::HasResource(name)) {
        std::string_view data = vcl::FindResource(name);
        if (pm.loadFromData(reinterpret_cast<const uchar*>(data.data()), static_cast<uint>(data.size()), "PNG"))
            return pm;
    }
    // A grey tile with the class's first letter after the prefix.
    QImage img(24, 24, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; the corners outside the rounded tile would show them.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xde, 0xe0, 0xe4));
    p.setPen(QColor(0x80, 0x84, 0x8c));
    // The half pixels put the one-pixel outline on pixel centres, so it stays sharp with
    // antialiasing on.
    p.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 4, 4);
    // "TZELTipTricks" gives T, the fifth letter, and "TDataSource" gives D. "TZEL" alone is too
    // short for the first case and gives Z; an empty name gives a question mark.
    vcl::String letter = className.size() > 4 && vcl::SameText(className.substr(0, 4), "TZEL") ? className.substr(4, 1)
                         : className.size() > 1 && className[0] == 'T'                        ? className.substr(1, 1)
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

void LoadDesignPackages() {
    static bool done = false;
    if (done) return;
    done = true;
    // The classes come first because FindClass further down looks them up by name. A class missing
    // from the catalog or from the registry is passed over without an error.
    RegisterGalleryClasses();
    ZELDlgReg::Register();
    // The platform's data access, so that a login dialog can be wired to a table.
    designintf::RegisterComponents("Data Access", {&vcl::TDataSource::ClassInfo(), &vcl::TTable::ClassInfo()});
    // The host's own: secrets are masked in the inspector.
    for (const char* cls : {"TZELPasswordDlg", "TZELQueryAccess"})
        if (const TCatalogEntry* e = FindEntry(cls))
            if (const vcl::TClassInfo* ci = vcl::FindClass(cls))
                for (const char* prop : e->Secrets)
                    designintf::RegisterPropertyEditor(vcl::BuiltinTypes::String(), ci, prop,
                                                       designintf::EditorClass<designintf::TSecretStringProperty>());
}

// The host's side of the design-time interface.
class GalleryWindow::Designer : public designintf::TDesigner {
public:
    explicit Designer(GalleryWindow* w) : FWindow(w) {}
    vcl::TComponent* Root() const override { return FWindow->FModule; }
    std::vector<vcl::String> HandlerNames() const override { return FWindow->FModule->HandlerNames(); }
    // Called after a change in the inspector. Setting an event replaces the logging wrapper with
    // the bare handler; Hook wraps that one and skips those still wrapped.
    void Modified() override {
        // A handler bound by an editor is logged like the others.
        for (vcl::TComponent* c : FWindow->FInspector->selection()) FWindow->FModule->Hook(c);
        FWindow->setModified(true);
    }

private:
    // A plain pointer back: the window owns the designer, so it is there for as long as the
    // designer is.
    GalleryWindow* FWindow;
};

GalleryWindow::GalleryWindow(TGalleryModule* module, QWidget* parent)
    : QWidget(parent), FModule(module), FDesigner(std::make_unique<Designer>(this)) {
    // Has to run before makePalette, which reads the pages registered here. The designer exists
    // already at this point, since the inspector is given a pointer to it.
    LoadDesignPackages();
    setObjectName("Gallery");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 4, 8, 8);

    // ---- menus ----
    auto* bar = new QMenuBar(this);
    bar->setObjectName("MenuBar");
    outer->setMenuBar(bar);
    QMenu* file = bar->addMenu(tr("&File"));
    auto addAction = [this](QMenu* menu, const char* name, const QString& text, const QKeySequence& keys,
                            std::function<void()> fn) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        a->setShortcut(keys);
        // fn is copied into the connection, because the parameter is gone when the menu item is
        // chosen.
        connect(a, &QAction::triggered, this, [this, fn] { vcl::CallGuarded(FModule, fn); });
        return a;
    };
    addAction(file, "FileNew", tr("&New"), QKeySequence::New, [this] { newModule(); });
    addAction(file, "FileOpen", tr("&Open..."), QKeySequence::Open, [this] {
        if (!mayDiscard()) return;
        vcl::TOpenDialog dlg(nullptr);
        dlg.SetTitle("Open a module");
        dlg.SetFilter("Form files (*.zfm)|*.zfm|All files|*");
        dlg.SetOptions(dlg.Options() + vcl::TOpenOptions{vcl::ofFileMustExist});
        if (dlg.Execute()) {
            // openFile asks mayDiscard as well; the user has answered already, so the flag is
            // cleared to avoid a second question. Cancelling the file dialog leaves it alone.
            FModified = false;
            openFile(dlg.FileName());
        }
    });
    addAction(file, "FileSave", tr("&Save"), QKeySequence::Save, [this] { save(); });
    addAction(file, "FileSaveAs", tr("Save &As..."), QKeySequence::SaveAs, [this] { saveAs(); });
    file->addSeparator();
    addAction(file, "FileQuit", tr("&Quit"), QKeySequence::Quit, [this] { close(); });
    QMenu* edit = bar->addMenu(tr("&Edit"));
    addAction(edit, "EditRename", tr("&Rename"), QKeySequence(Qt::Key_F2), [this] {
        // Opens the item's text for editing; the finished edit arrives through itemChanged and
        // ends in rename.
        if (QListWidgetItem* it = FSurface->currentItem()) FSurface->editItem(it);
    });
    addAction(edit, "EditDelete", tr("&Delete"), QKeySequence::Delete, [this] { deleteSelection(); });
    addAction(edit, "EditSelectAll", tr("Select &All"), QKeySequence::SelectAll, [this] { FSurface->selectAll(); });
    QMenu* comp = bar->addMenu(tr("&Component"));
    addAction(comp, "ComponentRun", tr("&Run"), QKeySequence(Qt::Key_F9), [this] {
        // Goes through the button, so the key obeys the same rule as a click: exactly one
        // component selected, and one that can execute.
        if (FRun->isEnabled()) FRun->click();
    });

    // ---- palette ----
    outer->addWidget(makePalette());

    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName("Split");
    split->setChildrenCollapsible(false);
    outer->addWidget(split, 1);

    auto* top = new QSplitter(Qt::Horizontal, split);
    top->setObjectName("Design");
    top->setChildrenCollapsible(false);

    // ---- the module's surface ----
    auto* surfaceBox = new QWidget(top);
    auto* surfaceLayout = new QVBoxLayout(surfaceBox);
    surfaceLayout->setContentsMargins(0, 0, 0, 0);
    FSurface = new QListWidget(surfaceBox);
    FSurface->setObjectName("Surface");
    FSurface->setViewMode(QListView::IconMode);
    FSurface->setMovement(QListView::Static);
    FSurface->setResizeMode(QListView::Adjust);
    FSurface->setUniformItemSizes(true);
    FSurface->setGridSize(QSize(136, 58));
    FSurface->setTextElideMode(Qt::ElideMiddle);
    FSurface->setIconSize(QSize(24, 24));
    FSurface->setSpacing(4);
    FSurface->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Typing the platform's edit key or choosing Rename starts an edit; a double click does not.
    FSurface->setEditTriggers(QAbstractItemView::EditKeyPressed);
    FSurface->setLayoutMode(QListView::Batched);
    surfaceLayout->addWidget(FSurface, 1);
    FDescription = new QLabel(surfaceBox);
    FDescription->setObjectName("Description");
    FDescription->setWordWrap(true);
    auto* runRow = new QHBoxLayout;
    runRow->addWidget(FDescription, 1);
    FRun = new QPushButton(tr("Run"), surfaceBox);
    FRun->setObjectName("Run");
    FRun->setToolTip(tr("Calls Execute of the selected component (F9)"));
    runRow->addWidget(FRun, 0, Qt::AlignTop);
    surfaceLayout->addLayout(runRow);
    FStatus = new QLabel(surfaceBox);
    FStatus->setObjectName("Status");
    FStatus->setWordWrap(true);
    FStatus->setStyleSheet("color: #a40000");
    // Takes no room until report has something to show.
    FStatus->hide();
    surfaceLayout->addWidget(FStatus);

    // ---- the inspector ----
    FInspector = new PropertyGrid(FDesigner.get(), top);
    FInspector->OnModified = [this] {
        // A rename shows on the surface at once.
        FFilling = true;
        for (int i = 0; i < FSurface->count(); ++i)
            if (vcl::TComponent* c = ComponentOf(FSurface->item(i))) FSurface->item(i)->setText(ToQ(c->Name()));
        // setText raises itemChanged just as an edit by the user does; while the flag is up, the
        // handler returns at once.
        FFilling = false;
    };
    FInspector->OnError = [this](const vcl::String& e) { FModule->Log("inspector: " + e); };
    top->setStretchFactor(0, 3);
    top->setStretchFactor(1, 2);

    // ---- the log ----
    auto* logBox = new QWidget(split);
    auto* logLayout = new QVBoxLayout(logBox);
    logLayout->setContentsMargins(0, 4, 0, 0);
    auto* logHead = new QHBoxLayout;
    logHead->addWidget(new QLabel(tr("<b>Event log</b>"), logBox));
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
    // Keeps about eight lines of the log in view however far the splitter is moved.
    FLog->setMinimumHeight(8 * QFontMetrics(mono).lineSpacing());
    logLayout->addWidget(FLog, 1);
    connect(clear, &QPushButton::clicked, FLog, &QPlainTextEdit::clear);

    // Fits the screen, whatever its size and scale factor.
    QSize want(1040, 760);
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        QSize avail = s->availableGeometry().size();
        // An available area of 1280 x 720 allows 1152 x 648, so the window becomes 1040 x 648:
        // each side is limited for itself.
        want = want.boundedTo(QSize(avail.width() * 9 / 10, avail.height() * 9 / 10));
    }
    resize(want);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    // Three fifths for the design area and two for the log; a height of 648 gives 388 and 259.
    split->setSizes({want.height() * 3 / 5, want.height() * 2 / 5});
    top->setSizes({want.width() * 3 / 5, want.width() * 2 / 5});

    connect(FSurface, &QListWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
    // Signals for changes other than the text come here too, so the text is compared with the
    // component's name before a rename is tried.
    connect(FSurface, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (FFilling) return;
        vcl::TComponent* c = ComponentOf(item);
        if (c && FromQ(item->text()) != c->Name()) rename(c, FromQ(item->text()));
    });
    connect(FRun, &QPushButton::clicked, this, [this] {
        // Asked for at the time of the click, as the selection may have changed since the button
        // was made.
        std::vector<vcl::TComponent*> sel = selection();
        if (sel.size() == 1) vcl::CallGuarded(sel[0], [&] { this->run(sel[0]); });
    });

    // Comes after the connections, because selecting the first row is what fills the inspector and
    // the description.
    fillSurface();
    // The lines logged before the window existed are copied first and the sink is set afterwards,
    // so each appears once.
    for (const vcl::String& line : FModule->Lines()) append(line);
    FModule->SetLogSink([this](const vcl::String& line) { append(line); });
    updateTitle();
}

GalleryWindow::~GalleryWindow() {
    // The sink holds a pointer to this window, while the module lives on and may log again.
    FModule->SetLogSink(nullptr);
    // The members, FDesigner among them, are destroyed before QWidget deletes the child widgets.
    // The inspector therefore lets go of its components while its designer still exists.
    FInspector->setSelection({});
}

QWidget* GalleryWindow::makePalette() {
    FPalette = new QTabWidget(this);
    FPalette->setObjectName("Palette");
    FPalette->setDocumentMode(true);
    for (const designintf::TPalettePage& page : designintf::PalettePages()) {
        auto* tab = new QWidget(FPalette);
        auto* row = new QHBoxLayout(tab);
        row->setContentsMargins(4, 4, 4, 4);
        row->setSpacing(2);
        for (const vcl::TClassInfo* cls : page.Classes) {
            auto* b = new QToolButton(tab);
            // paletteButton finds the button by this name, so the two have to build it the same
            // way.
            b->setObjectName(ToQ("Palette_" + cls->Name));
            b->setIcon(IconOf(cls->Name));
            b->setIconSize(QSize(24, 24));
            b->setAutoRaise(true);
            const TCatalogEntry* e = FindEntry(cls->Name);
            b->setToolTip(ToQ(cls->Name) + (e ? "\n" + QString::fromUtf8(e->Description) : QString()));
            // cls is captured as a pointer, so the class description has to stay in place for as
            // long as the button does.
            connect(b, &QToolButton::clicked, this, [this, cls] {
                vcl::CallGuarded(FModule, [&] { addComponent(*cls); });
            });
            row->addWidget(b);
        }
        if (page.Classes.empty()) {
            auto* none = new QLabel(tr("(no components on this page)"), tab);
            none->setEnabled(false);
            row->addWidget(none);
        }
        row->addStretch(1);
        FPalette->addTab(tab, ToQ(page.Name));
    }
    // Fixed to what the tabs need, so that extra height goes to the splitter.
    FPalette->setFixedHeight(FPalette->sizeHint().height());
    return FPalette;
}

QToolButton* GalleryWindow::paletteButton(const vcl::String& className) const {
    // Searches the tabs as well, not just direct children, and gives nullptr for a class that is
    // not on the palette.
    return FPalette->findChild<QToolButton*>(ToQ("Palette_" + className));
}

QListWidgetItem* GalleryWindow::addItem(vcl::TComponent* c) {
    auto* item = new QListWidgetItem(IconOf(c->ClassName()), ToQ(c->Name()));
    // Data, flags and size are set before the item joins the list, so they raise no itemChanged.
    // List items are not editable by default, and renaming in place needs that flag.
    item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(c)));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setSizeHint(QSize(130, 52));
    item->setToolTip(ToQ(c->Name() + ": " + c->ClassName()));
    FSurface->addItem(item);
    return item;
}

void GalleryWindow::fillSurface() {
    FFilling = true;
    // The inspector lets go first: callers may have freed the components it was showing or be
    // about to show new ones.
    FInspector->setSelection({});
    FSurface->clear();
    for (int i = 0; i < FModule->ComponentCount(); ++i) addItem(FModule->Components(i));
    FFilling = false;
    // Selecting a row raises the signal that leads to selectionChanged; an empty list raises none,
    // so it is called directly.
    if (FSurface->count() > 0) FSurface->setCurrentRow(0);
    else selectionChanged();
}

std::vector<vcl::TComponent*> GalleryWindow::selection() const {
    std::vector<vcl::TComponent*> out;
    // The result follows the order of the items on the surface, not the order in which they were
    // clicked.
    for (int i = 0; i < FSurface->count(); ++i)
        if (FSurface->item(i)->isSelected()) out.push_back(ComponentOf(FSurface->item(i)));
    return out;
}

// Changes the selection with the signals held back, so the inspector is filled once at the end and
// not for each item. Components without an item are passed over, and an empty list clears the
// selection.
void GalleryWindow::select(const std::vector<vcl::TComponent*>& components) {
    FFilling = true;
    FSurface->clearSelection();
    QListWidgetItem* current = nullptr;
    for (int i = 0; i < FSurface->count(); ++i) {
        QListWidgetItem* it = FSurface->item(i);
        for (vcl::TComponent* c : components)
            if (ComponentOf(it) == c) {
                it->setSelected(true);
                if (!current) current = it;
            }
    }
    // Moves the current item, the one Rename acts on. The flag neither clears nor selects, so
    // several selected items stay selected.
    if (current) FSurface->setCurrentItem(current, QItemSelectionModel::Current);
    FFilling = false;
    selectionChanged();
}

void GalleryWindow::selectionChanged() {
    if (FFilling) return;
    std::vector<vcl::TComponent*> sel = selection();
    FInspector->setSelection(sel);
    // With none or several selected there is no single component to run.
    FRun->setEnabled(sel.size() == 1 && CanExecute(sel[0]));
    if (sel.size() == 1) {
        const TCatalogEntry* e = FindEntry(sel[0]->ClassName());
        // Names and descriptions are escaped because the label reads HTML. The three values go in
        // with one call of arg, so a "%2" inside a name is not filled in again.
        FDescription->setText(QString("<b>%1</b>: %2<br>%3")
                                  .arg(ToQ(sel[0]->Name()).toHtmlEscaped(), ToQ(sel[0]->ClassName()).toHtmlEscaped(),
                                       e ? QString::fromUtf8(e->Description).toHtmlEscaped() : QString()));
    } else if (sel.empty()) {
        FDescription->setText(tr("Pick a component from the palette, or select one on the surface."));
    } else {
        FDescription->setText(tr("%1 components selected: the inspector shows what they share.").arg(sel.size()));
    }
}

vcl::TComponent* GalleryWindow::addComponent(const vcl::TClassInfo& cls) {
    // If the class cannot be made, the exception leaves before the surface is touched. The item is
    // added before select, which finds components through their items.
    vcl::TComponent* c = FModule->AddComponent(cls);
    addItem(c);
    FModule->Log("added " + DescribeSender(c));
    select({c});
    setModified(true);
    return c;
}

void GalleryWindow::deleteSelection() {
    std::vector<vcl::TComponent*> sel = selection();
    if (sel.empty()) return;
    // The order matters: first the inspector lets go, then the items with their pointers are
    // removed, and last the components are freed. sel is a copy, so it survives the removal of the
    // items.
    FInspector->setSelection({});
    FFilling = true;
    // Backwards, because taking an item moves the later ones up: going forwards with rows 1 and 2
    // selected, taking row 1 would put the other one there and the loop would step over it.
    for (int i = FSurface->count() - 1; i >= 0; --i)
        if (FSurface->item(i)->isSelected()) delete FSurface->takeItem(i);
    FFilling = false;
    for (vcl::TComponent* c : sel) {
        // Logged before the delete, as the description is read from the component.
        FModule->Log("deleted " + DescribeSender(c));
        delete c;
    }
    setModified(true);
    // Called directly, since the signals from the removal were held back.
    selectionChanged();
}

bool GalleryWindow::rename(vcl::TComponent* c, const vcl::String& name) {
    vcl::String old = c->Name();
    try {
        c->SetName(name);
    } catch (const vcl::Exception& e) {
        report("cannot rename " + old + ": " + e.Message());
    }
    FFilling = true;
    // Runs after a refusal too, and then puts the old name back in place of what the user typed.
    for (int i = 0; i < FSurface->count(); ++i)
        if (ComponentOf(FSurface->item(i)) == c) FSurface->item(i)->setText(ToQ(c->Name()));
    FFilling = false;
    // An unchanged name is a success only if it is what was asked for. A refused name differs from
    // old and gives false; renaming to the same name gives true and does not mark the module as
    // modified.
    if (c->Name() == old) return name == old;
    FModule->Log("renamed " + old + " to " + c->Name());
    FStatus->hide();
    FInspector->refresh();
    setModified(true);
    return true;
}

bool GalleryWindow::newModule() {
    if (!mayDiscard()) return false;
    FInspector->setSelection({});
    FModule->Clear();
    FModule->SetName("Module1");
    // Without a file name, the next Save asks for one instead of writing over the earlier file.
    setFileName({});
    fillSurface();
    setModified(false);
    FModule->Log("new module");
    return true;
}

bool GalleryWindow::openFile(const vcl::String& path) {
    if (!mayDiscard()) return false;
    vcl::String text;
    try {
        // Read before anything is cleared, so an unreadable file leaves the module and the surface
        // as they were.
        text = vcl::ReadWholeFile(path);
    } catch (const vcl::Exception& e) {
        report(e.Message());
        return false;
    }
    // What the module holds now comes back if the file is refused.
    vcl::String before = FModule->Text();
    // Kept apart from the text because reading the new file may rename the module before it fails.
    vcl::String beforeName = FModule->Name();
    FInspector->setSelection({});
    FModule->Clear();
    try {
        FModule->Load(text, path);
    } catch (const vcl::Exception& e) {
        FModule->Clear();
        FModule->SetName(beforeName);
        try {
            // If this fails as well, the module stays empty; the message shown below is that of
            // the file the user chose.
            FModule->Load(before, FFileName);
        } catch (const vcl::Exception&) {
        }
        // Needed even when everything came back: the components are new objects, and the old items
        // point to freed ones.
        fillSurface();
        report(e.Message());
        return false;
    }
    setFileName(path);
    fillSurface();
    setModified(false);
    FModule->Log("opened " + path + ": " + vcl::IntToStr(FModule->ComponentCount()) + " components");
    return true;
}

bool GalleryWindow::saveFile(const vcl::String& path) {
    try {
        vcl::WriteComponentResFile(path, FModule);
    } catch (const vcl::Exception& e) {
        report(e.Message());
        return false;
    }
    // Name and flag change only after the file was written; after a failure the title still shows
    // the star and the old name.
    setFileName(path);
    setModified(false);
    FModule->Log("saved " + path);
    return true;
}

// False also means that the user cancelled the file dialog, which mayDiscard relies on to keep the
// changes.
bool GalleryWindow::save() { return FFileName.empty() ? saveAs() : saveFile(FFileName); }

bool GalleryWindow::saveAs() {
    vcl::TSaveDialog dlg(nullptr);
    dlg.SetTitle("Save the module as");
    dlg.SetFilter("Form files (*.zfm)|*.zfm|All files|*");
    dlg.SetDefaultExt("zfm");
    dlg.SetOptions(dlg.Options() + vcl::TOpenOptions{vcl::ofOverwritePrompt});
    dlg.SetFileName(FFileName.empty() ? FModule->Name() + ".zfm" : FFileName);
    // A cancelled dialog ends here and nothing is written.
    return dlg.Execute() && saveFile(dlg.FileName());
}

void GalleryWindow::setFileName(const vcl::String& path) {
    FFileName = path;
    updateTitle();
}

void GalleryWindow::setModified(bool on) {
    FModified = on;
    updateTitle();
}

void GalleryWindow::updateTitle() {
    // Shows the part after the last slash: "/tmp/a.zfm" gives "a.zfm". With no slash, rfind gives
    // npos, and adding 1 wraps to 0, so the whole name is shown.
    vcl::String name = FFileName.empty() ? FModule->Name() : FFileName.substr(FFileName.rfind('/') + 1);
    setWindowTitle(tr("zeldlgs gallery") + " - " + ToQ(name) + (FModified ? "*" : ""));
}

bool GalleryWindow::mayDiscard() {
    if (!FModified) return true;
    vcl::TModalResult r = vcl::MessageDlg("Save the changes to " + FModule->Name() + "?", vcl::mtConfirmation,
                                          vcl::mbYesNoCancel);
    // Yes counts as consent only if the save succeeds, so a failed or cancelled save stops the
    // action that asked. No goes ahead without saving; other answers stop it.
    if (r == vcl::mrYes) return save();
    return r == vcl::mrNo;
}

void GalleryWindow::report(const vcl::String& what) {
    FStatus->setText(ToQ(what));
    // The message stays until a rename succeeds, and the log keeps a copy.
    FStatus->show();
    FModule->Log(what);
}

std::optional<bool> GalleryWindow::run(vcl::TComponent* c) {
    std::optional<bool> r = FModule->Run(c);
    // Execute may have changed properties of the component, and the inspector would go on showing
    // the old values.
    FInspector->refresh();
    return r;
}

QPushButton* GalleryWindow::runButton(const vcl::TComponent* c) {
    // select compares the pointer with those in the items and does not change the component, which
    // makes the cast acceptable. The button returned then acts on c, and is disabled if c cannot
    // execute.
    select({const_cast<vcl::TComponent*>(c)});
    return FRun;
}

void GalleryWindow::append(const vcl::String& line) {
    FLog->appendPlainText(ToQ(line));
    // The newest line, from its start (a long line would scroll the log sideways).
    FLog->verticalScrollBar()->setValue(FLog->verticalScrollBar()->maximum());
    FLog->horizontalScrollBar()->setValue(0);
}

void GalleryWindow::closeEvent(QCloseEvent* e) {
    if (!mayDiscard()) {
        // Ignoring the event keeps the window open; OnClosed is not called then.
        e->ignore();
        return;
    }
    e->accept();
    if (OnClosed) OnClosed();
}

}  // namespace gallery
