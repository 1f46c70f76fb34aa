// SHBrowseForFolderA: our own modal browse window. A folder tree over the
// shell namespace, each node listed only when it is opened, in slices from
// the event loop, so a folder of 100,000 subfolders never holds the window
// up; the callback hears when the window is ready and every selection
// change, and answers come back through messages to the window's handle.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QShortcut>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "vcl/Forms.h"
#include "vcl/qt/Controls_p.h"
#include "win/ShlObj.h"
#include "win/WinUser.h"
#include "win/qt/BrowseWindow_p.h"
#include "win/qt/Handles_p.h"

namespace win {

namespace {

// How long one slice of listing may take before the event loop runs again.
constexpr qint64 kSliceMs = 8;
// A listing shows what it has read at least this often.
constexpr qint64 kShowEveryMs = 250;
// Visible nodes asked whether they have subfolders in one pass.
constexpr int kProbesPerPass = 64;

// An item list ends with an ID of size zero, which is these two bytes. The code joins and compares
// lists without them and adds them just before a list is passed on.
std::string Terminated(std::string ids) {
    ids.append(2, '\0');
    return ids;
}

// The result points into the string's own storage, so the string must outlive it unchanged. That
// is why callers keep the terminated list in a named variable.
LPCITEMIDLIST AsList(const std::string& terminated) { return reinterpret_cast<LPCITEMIDLIST>(terminated.data()); }

// Copies the size out because IDs follow each other without padding and may start at an odd
// address. The caller must make sure that two bytes can be read at p.
USHORT IdSize(const char* p) {
    USHORT cb;
    std::memcpy(&cb, p, sizeof cb);
    return cb;
}

// Equal bytes are not enough: the prefix must also end where an ID ends. With IDs of 10 and 14
// bytes, at goes 0, 10, 24, and 24 must be the prefix's size. An empty prefix, the desktop,
// matches any list.
bool IdsUnder(const std::string& prefix, const std::string& ids) {
    if (prefix.size() > ids.size() || ids.compare(0, prefix.size(), prefix) != 0) return false;
    std::size_t at = 0;
    while (at < prefix.size()) at += IdSize(ids.data() + at);
    return at == prefix.size();
}

QString FromBytes(const char* s) {
    std::u16string w = BytesToWide(s ? std::string_view(s) : std::string_view());
    return QString::fromUtf16(w.data(), static_cast<qsizetype>(w.size()));
}

// Folds ASCII letters alone, byte by byte, so multi-byte UTF-8 sequences pass through unchanged
// and the sort order does not depend on the locale.
std::string Folded(const std::string& s) {
    std::string f = s;
    for (char& c : f)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return f;
}

// A printer for the image list: the styles have folders, drives and
// computers, but no printer.
QIcon PrinterIcon() {
    QIcon themed = QIcon::fromTheme("printer");
    if (!themed.isNull()) return themed;
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The shapes are laid out on a 16-unit grid. For the 32-pixel image u is 2, so the paper
        // starts at x = 8 and is 16 pixels wide.
        const qreal u = size / 16.0;
        p.setPen(QPen(QColor(0x40, 0x44, 0x4c), u));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4 * u, 1.5 * u, 8 * u, 5 * u));   // paper going in
        p.setBrush(QColor(0x9a, 0xa0, 0xa8));
        p.drawRoundedRect(QRectF(1.5 * u, 6 * u, 13 * u, 6 * u), u, u);  // body
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4 * u, 10 * u, 8 * u, 4.5 * u));  // page coming out
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3c, 0xb0, 0x4a));
        p.drawEllipse(QRectF(12 * u, 7.5 * u, 1.5 * u, 1.5 * u));  // power light
        // The painter has to finish before the pixmap is handed to the icon, since a pixmap must
        // not be copied while it is painted on.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

// ---- the tree ----

struct Node {
    // Not owned. The root's parent is the model's FTop, and FTop itself has none, which is how
    // upward walks end.
    Node* parent = nullptr;
    // The node's position in parent->children. Model indexes are built from it, so each insertion,
    // removal or reordering has to be followed by Renumber before the view asks again.
    int row = 0;
    ShellItem item;  // item.id: the node's own ID (empty for the root)
    // Entries read from a directory are sorted by name; the children of a
    // virtual folder keep the folder's own order (seq), before them.
    bool dirEntry = false;
    // The position in a virtual folder's own order. The starting value puts a child shown ahead of
    // its listing after its numbered siblings until Show gives it the real number.
    std::uint32_t seq = UINT32_MAX;
    // The display name in ASCII lower case, kept so that sorting need not fold names again at each
    // comparison.
    std::string key;
    // Moves one way, from Unlisted through Listing to Listed. StartListing acts on the first state
    // alone and Refresh reads again only in the last; a failed listing also ends as Listed, so it
    // is not retried by the view.
    enum State : std::uint8_t { Unlisted, Listing, Listed } state = Unlisted;
    bool denied = false;       // the "permission denied" row of a folder that cannot be read
    bool refreshAfter = false; // the folder changed while it was being listed
    bool probed = false;       // asked whether it has subfolders
    bool hasFolders = true;    // the answer, until it is listed
    // Held by pointer so that a node keeps its address while the vector grows or is sorted. Model
    // indexes, FListing and the parent links all store raw Node pointers.
    std::vector<std::unique_ptr<Node>> children;
    // Present while the node is being listed: StartListing creates it and Finish drops it.
    std::unique_ptr<ShellEnum> lister;
    std::vector<ShellItem> pending;       // read, not shown yet
    std::unordered_set<std::string> shownEarly;  // children shown before the listing reached them
    // Counts the items read, including those the tree does not show, so seq reflects the place in
    // the folder's full order.
    std::uint32_t nextSeq = 0;
    // The reading of the model's FClock, in milliseconds, when this node's listing last began or
    // showed something.
    qint64 shownAt = 0;
};

// Children of a virtual folder come first, by seq, then directory entries by folded name. "Docs"
// and "docs" share the key "docs", so the names as written decide and "Docs" goes first.
// ShowEarly's binary search and Show's merge both need children kept in this order.
bool Before(const Node& a, const Node& b) {
    if (a.dirEntry != b.dirEntry) return !a.dirEntry;
    if (!a.dirEntry) return a.seq < b.seq;
    if (a.key != b.key) return a.key < b.key;
    return a.item.displayName < b.item.displayName;
}

bool BeforePtr(const std::unique_ptr<Node>& a, const std::unique_ptr<Node>& b) { return Before(*a, *b); }

class BrowseModel final : public QAbstractItemModel {
public:
    BrowseModel(UINT flags, std::string rootIds, QObject* parent)
        : QAbstractItemModel(parent), FFlags(flags), FRootIds(std::move(rootIds)) {
        FClock.start();
        // A zero interval runs Work once per turn of the event loop, so painting and input get
        // their turn between two slices.
        FWork.setInterval(0);
        QObject::connect(&FWork, &QTimer::timeout, this, [this] { vcl::CallGuarded(nullptr, [this] { Work(); }); });
        auto root = std::make_unique<Node>();
        ShellItem item;
        std::string list = Terminated(FRootIds);
        if (!ShellGetItem(AsList(list), item)) {
            // A root that names nothing of ours: the whole namespace.
            FRootIds.clear();
            list = Terminated({});
            ShellGetItem(AsList(list), item);
        }
        // FRootIds already holds the IDs that lead to the root. Leaving the root's own ID in place
        // would make ListOf add it twice.
        item.id.clear();
        root->item = std::move(item);
        // With FTop as its parent the root gets an invalid parent index, which is what the view
        // expects of a top-level row.
        root->parent = &FTop;
        FTop.children.push_back(std::move(root));
        QStyle* style = QApplication::style();
        FIcons[siFolder] = style->standardIcon(QStyle::SP_DirIcon);
        FIcons[siDrive] = style->standardIcon(QStyle::SP_DriveHDIcon);
        FIcons[siPrinter] = PrinterIcon();
        FIcons[siComputer] = style->standardIcon(QStyle::SP_ComputerIcon);
        FIcons[siItem] = style->standardIcon(QStyle::SP_FileIcon);
    }

    // Called around a reordering of a node's children, so the view can keep
    // the selection where it was on the screen.
    std::function<void()> BeforeReorder, AfterReorder;
    // Called after new children were shown.
    std::function<void()> Grown;
    // Called before a child that went from the file system leaves the tree.
    std::function<void(Node*)> BeforeRemove;
    // Whether a child no longer listed stays (the selection and the folders above it).
    std::function<bool(Node*)> Keep;
    // A new name typed for the node being renamed.
    std::function<bool(Node*, const QString&)> Rename;
    // The row being renamed, the only one that can be edited.
    QPersistentModelIndex Renaming;

    // Records that a folder has no subfolders without asking the file system. Once probed is set,
    // NeedsProbe turns the node down, so no later probe sends dataChanged for the row while its
    // name is edited.
    void KnownEmpty(Node* n) {
        if (n->probed && !n->hasFolders) return;
        n->probed = true;
        n->hasFolders = false;
        QModelIndex i = IndexOf(n);
        emit dataChanged(i, i);
    }

    bool ShowHidden() const { return FShowHidden; }
    void SetShowHidden(bool on) { FShowHidden = on; }

    Node* Root() { return FTop.children.front().get(); }
    const std::string& RootIds() const { return FRootIds; }
    // An invalid index carries a null pointer, so the result is null for it. A valid index must
    // come from this model.
    static Node* NodeOf(const QModelIndex& i) { return static_cast<Node*>(i.internalPointer()); }
    // Takes the position from the node's row, so the siblings must be numbered correctly at the
    // time of the call.
    QModelIndex IndexOf(Node* n) const {
        if (!n || n == &FTop) return {};
        return createIndex(n->row, 0, n);
    }

    // The node's item list from the desktop, with its terminator.
    std::string ListOf(const Node* n) const {
        // The walk goes from the node up to the root, while a list runs from the root down, so the
        // IDs are collected first and appended in reverse. For root/A/B the vector holds B, A and
        // the result is FRootIds, A, B and the terminator.
        std::vector<const std::string*> ids;
        for (const Node* p = n; p && p != &FTop; p = p->parent)
            if (!p->item.id.empty()) ids.push_back(&p->item.id);
        std::string list = FRootIds;
        for (auto it = ids.rbegin(); it != ids.rend(); ++it) list += **it;
        return Terminated(std::move(list));
    }

    // Decides from the item and the flags alone and does not touch the file system, so the view's
    // frequent questions stay cheap. When browsing for computers, a computer is a leaf and its
    // contents are out of reach.
    bool CanOpen(const Node& n) const {
        const ShellItem& it = n.item;
        if (!it.folder) return false;
        if ((FFlags & BIF_DONTGOBELOWDOMAIN) && it.network) return false;
        if ((FFlags & BIF_BROWSEFORCOMPUTER) && it.kind == skComputer) return false;
        if (it.kind == skVirtualFolder) {
            switch (it.csidl) {
            case CSIDL_PRINTERS: return (FFlags & BIF_BROWSEFORPRINTER) != 0;
            case CSIDL_CONTROLS:
            case CSIDL_SENDTO:
            case CSIDL_BITBUCKET: return false;  // entries only, never a folder
            default: break;
            }
        }
        return true;
    }

    // What the tree shows of a listing: folders, and printers when browsing for one.
    bool Shown(const ShellItem& it) const {
        return it.folder || ((FFlags & BIF_BROWSEFORPRINTER) && it.kind == skPrinter);
    }

    // Entries that are not folders are asked for in the printers folder alone, and only when
    // browsing for a printer.
    DWORD ListFlags(const Node& n) const {
        DWORD f = SHCONTF_FOLDERS;
        if (FShowHidden) f |= SHCONTF_INCLUDEHIDDEN;
        if ((FFlags & BIF_BROWSEFORPRINTER) && n.item.kind == skVirtualFolder && n.item.csidl == CSIDL_PRINTERS)
            f |= SHCONTF_NONFOLDERS;
        return f;
    }

    void StartListing(Node* n) {
        // A node that is being listed or has been listed is left alone, so the expanded signal,
        // fetchMore and Select can all call this for the same folder.
        if (!n || n->state != Node::Unlisted || !CanOpen(*n)) return;
        // Set before anything that notifies the view, so that a nested fetchMore finds nothing
        // left to start.
        n->state = Node::Listing;
        std::string list = ListOf(n);
        n->lister = std::make_unique<ShellEnum>(AsList(list), ListFlags(*n));
        // A folder that cannot be opened is finished at once. Lack of permission gets a row that
        // says so; other failures leave the folder empty.
        if (FAILED(n->lister->Status())) {
            if (n->lister->Status() == HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)) AddDenied(n);
            Finish(n);
            return;
        }
        // Children that Reach put here before the listing began will turn up in it again. Noting
        // their IDs lets Show recognise them instead of adding a second row.
        for (auto& c : n->children) n->shownEarly.insert(c->item.id);
        n->shownAt = FClock.elapsed();
        FListing.push_back(n);
        if (!FWork.isActive()) FWork.start();
    }

    bool Listing() const { return !FListing.empty(); }

    // Whether the node is worth asking about subfolders before it is opened:
    // a local folder only (a network one might not answer).
    bool NeedsProbe(const Node* n) const {
        // A node with children already shown has its answer, and one that is listed or being
        // listed needs none.
        return n->state == Node::Unlisted && !n->probed && n->children.empty() && n->item.kind == skFileSystem &&
               !n->item.network && CanOpen(*n);
    }

    // Asks the file system directly and waits for the answer, so callers should check NeedsProbe
    // first and limit how many nodes they ask in one go.
    void Probe(Node* n) {
        n->probed = true;
        std::string list = ListOf(n);
        // A folder that cannot be read keeps its expander: opening it says why it is empty.
        n->hasFolders = ShellHasChildren(AsList(list), ListFlags(*n)) ||
                        (!n->item.path.empty() && faccessat(AT_FDCWD, n->item.path.c_str(), R_OK | X_OK, AT_EACCESS) != 0);
        // The view already shows an expander, because hasFolders starts out true. Only the answer
        // "none" changes the row.
        if (!n->hasFolders) {
            QModelIndex i = IndexOf(n);
            emit dataChanged(i, i);  // the view drops the node's expander
        }
    }

    // Walks from the root down the IDs of an absolute list, showing any node
    // on the way that its parent's listing has not reached yet. nullptr when
    // the list is not under the root or names nothing the tree shows.
    Node* Reach(const std::string& ids) {
        if (!IdsUnder(FRootIds, ids)) return nullptr;
        Node* n = Root();
        // The root's own IDs were matched above, so the walk starts behind them. With a 10-byte
        // root and a 34-byte list holding IDs of 14 and 10 bytes, at goes 10, 24, 34 and two
        // levels are passed.
        std::size_t at = FRootIds.size();
        while (at < ids.size()) {
            // The smallest ID is its two size bytes and one byte of content. These checks stop a
            // cut-off or damaged list before substr or the next step runs past its end.
            if (ids.size() - at < 3) return nullptr;
            USHORT cb = IdSize(ids.data() + at);
            if (cb < 3 || cb > ids.size() - at) return nullptr;
            std::string id = ids.substr(at, cb);
            if (!CanOpen(*n)) return nullptr;
            Node* c = FindChild(n, id);
            if (!c) {
                ShellItem item;
                // The list is cut after the current ID, so it names this step of the way and not
                // the final target.
                std::string list = Terminated(ids.substr(0, at + cb));
                if (!ShellGetItem(AsList(list), item) || !Shown(item)) return nullptr;
                // The node must hold just its own ID, since ListOf rebuilds the full list by
                // joining the IDs along the path.
                item.id = id;
                c = ShowEarly(n, std::move(item));
            }
            n = c;
            at += cb;
        }
        return n;
    }

    // Reads a listed folder again and shows what changed: children that went
    // leave, new ones take their sorted place. A folder still being listed
    // is read again once its listing is done.
    void Refresh(Node* n) {
        if (!n) return;
        if (n->state == Node::Listing) {
            n->refreshAfter = true;
            return;
        }
        if (n->state != Node::Listed) return;
        std::string list = ListOf(n);
        // Unlike the first listing, this one is read to its end in one call. A folder that can no
        // longer be read yields no items, so its children leave apart from those that Keep holds.
        ShellEnum e(AsList(list), ListFlags(*n));
        std::vector<ShellItem> items;
        const bool denied = e.Status() == HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
        if (SUCCEEDED(e.Status()))
            while (e.Next(items, 4096)) {
            }
        // Starts as the IDs that should be shown and loses each one found among the children, so
        // what remains is new. With a, b, c shown and b, c, d read, a is removed and d is left to
        // be added.
        std::unordered_set<std::string> now;
        for (const ShellItem& it : items)
            if (Shown(it)) now.insert(it.id);
        // Runs from the last row to the first, so removing a row does not shift those still to be
        // checked.
        for (std::size_t r = n->children.size(); r-- > 0;) {
            Node* c = n->children[r].get();
            // The permission row stays while the folder is still denied. A hidden child that is no
            // longer listed stays when Keep says that the selection is at it or below it.
            bool stays = c->denied ? denied : (now.erase(c->item.id) > 0 || (c->item.hidden && Keep && Keep(c)));
            if (!stays) RemoveChild(n, static_cast<int>(r));
        }
        for (ShellItem& it : items) {
            if (!now.count(it.id)) continue;
            // Erased before the item is moved away, because its ID is needed here. It also means
            // that an ID read twice is added once.
            now.erase(it.id);
            ShowEarly(n, std::move(it));
        }
        if (denied && (n->children.empty() || !n->children.front()->denied)) AddDenied(n);
        // Folders not opened yet that showed no subfolders are asked again
        // (not the one being renamed: its editor would start over).
        for (auto& c : n->children)
            if (c->state == Node::Unlisted && c->probed && !c->hasFolders &&
                !(Renaming.isValid() && NodeOf(Renaming) == c.get())) {
                c->probed = false;
                c->hasFolders = true;
                QModelIndex i = IndexOf(c.get());
                emit dataChanged(i, i);
            }
        // The row's data is reported as changed so that the view asks hasChildren again and drops
        // the expander.
        if (n->children.empty()) {
            QModelIndex i = IndexOf(n);
            emit dataChanged(i, i);
        }
        if (Grown) Grown();
    }

    // Refresh for every listed folder at and below n.
    void RefreshAll(Node* n) {
        // A folder still being listed is only marked for a later refresh. The loop then goes by
        // index and reads the size anew each time, since refreshing can add or remove children.
        Refresh(n);
        for (std::size_t r = 0; r < n->children.size(); ++r)
            if (n->children[r]->state != Node::Unlisted) RefreshAll(n->children[r].get());
    }

    // The listed nodes of a file-system folder (several routes may lead to it).
    void NodesAt(const std::string& path, std::vector<Node*>& out, Node* from = nullptr) {
        Node* n = from ? from : Root();
        // Only a folder of the file system holds nothing but what lies under its path.
        if (n->item.kind == skFileSystem && !n->item.path.empty()) {
            const std::string& p = n->item.path;
            // For the path "/srv/ab", a node at "/srv" is searched further, but one at "/srv/a" is
            // not: its path is a prefix, yet the next character is "b" and not "/".
            if (p == path) {
                if (n->state != Node::Unlisted) out.push_back(n);
            } else if (!(p == "/" || (path.size() > p.size() && path.compare(0, p.size(), p) == 0 && path[p.size()] == '/'))) {
                return;
            }
        }
        for (auto& c : n->children)
            if (!c->children.empty()) NodesAt(path, out, c.get());
    }

    // ---- QAbstractItemModel ----

    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        // An invalid parent stands for FTop, whose single child is the visible root.
        const Node* p = parent.isValid() ? NodeOf(parent) : &FTop;
        if (column != 0 || row < 0 || row >= static_cast<int>(p->children.size())) return {};
        return createIndex(row, 0, p->children[static_cast<std::size_t>(row)].get());
    }
    QModelIndex parent(const QModelIndex& child) const override {
        Node* n = child.isValid() ? NodeOf(child) : nullptr;
        return n ? IndexOf(n->parent) : QModelIndex();
    }
    int rowCount(const QModelIndex& parent) const override {
        if (parent.column() > 0) return 0;
        const Node* p = parent.isValid() ? NodeOf(parent) : &FTop;
        return static_cast<int>(p->children.size());
    }
    int columnCount(const QModelIndex&) const override { return 1; }
    // Answered from what is known, never from the file system: the view asks
    // for every row it lays out.
    bool hasChildren(const QModelIndex& parent) const override {
        if (!parent.isValid()) return true;
        const Node* n = NodeOf(parent);
        if (!n->children.empty()) return true;
        // What is shown counts first. After that, a node that cannot be opened or was listed
        // without result has no children, and an unopened one is taken to have some until a probe
        // says otherwise.
        if (!CanOpen(*n) || n->state == Node::Listed) return false;
        return !n->probed || n->hasFolders;
    }
    bool canFetchMore(const QModelIndex& parent) const override {
        return parent.isValid() && NodeOf(parent)->state == Node::Unlisted && CanOpen(*NodeOf(parent));
    }
    void fetchMore(const QModelIndex& parent) override {
        if (parent.isValid()) StartListing(NodeOf(parent));
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        // The row is neither enabled nor selectable, so the user cannot choose the message as a
        // folder.
        if (NodeOf(index)->denied) return Qt::ItemNeverHasChildren;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (!CanOpen(*NodeOf(index))) f |= Qt::ItemNeverHasChildren;
        // Editing is possible for the one row that NewFolder has put in Renaming.
        if (Renaming.isValid() && Renaming == index) f |= Qt::ItemIsEditable;
        return f;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const Node* n = NodeOf(index);
        const ShellItem& it = n->item;
        if (n->denied) {
            if (role == Qt::DisplayRole) return QStringLiteral("permission denied");
            if (role == Qt::FontRole) {
                QFont f = QApplication::font();
                f.setItalic(true);
                return f;
            }
            return {};
        }
        switch (role) {
        case Qt::DisplayRole: return browse::ShownName(it.displayName);
        // The editor gets the item's own name and not the display form, because what it returns
        // becomes the name on disk.
        case Qt::EditRole: return QString::fromUtf8(it.displayName.data(), static_cast<qsizetype>(it.displayName.size()));
        // An icon number beyond the table gets the plain item icon, which keeps the index inside
        // FIcons.
        case Qt::DecorationRole: return FIcons[it.icon <= siItem ? it.icon : siItem];
        case Qt::ToolTipRole:
            if (it.path.empty()) return {};
            return browse::ShownName(it.path);
        default: return {};
        }
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        // The node's name is not changed here. Rename renames the folder on disk, and a refresh
        // then replaces the old node with one under the new name.
        if (role != Qt::EditRole || !index.isValid() || Renaming != index || !Rename) return false;
        return Rename(NodeOf(index), value.toString());
    }

private:
    void AddDenied(Node* n) {
        auto c = std::make_unique<Node>();
        c->parent = n;
        c->denied = true;
        // Marked as listed so that nothing tries to read the message row. As it is no directory
        // entry, Before also places it ahead of the folder's real entries.
        c->state = Node::Listed;
        beginInsertRows(IndexOf(n), 0, 0);
        n->children.insert(n->children.begin(), std::move(c));
        Renumber(n);
        endInsertRows();
    }

    // A node counts as within itself, so RemoveChild also catches a listing of the removed child
    // and not just those below it.
    static bool Within(const Node* n, const Node* top) {
        for (; n; n = n->parent)
            if (n == top) return true;
        return false;
    }

    void RemoveChild(Node* n, int row) {
        Node* c = n->children[static_cast<std::size_t>(row)].get();
        // Called while the child is still in the tree, so the window can move the selection out of
        // it by walking the parent links.
        if (BeforeRemove) BeforeRemove(c);
        row = c->row;  // the callback may have shown a sibling meanwhile
        // FListing holds plain pointers. Listings at or below the child must go before it is
        // destroyed, or Work would read from freed nodes.
        FListing.erase(std::remove_if(FListing.begin(), FListing.end(), [c](Node* l) { return Within(l, c); }),
                       FListing.end());
        beginRemoveRows(IndexOf(n), row, row);
        n->children.erase(n->children.begin() + row);
        Renumber(n, static_cast<std::size_t>(row));
        endRemoveRows();
    }

    Node* FindChild(Node* n, const std::string& id) {
        for (auto& c : n->children)
            if (c->item.id == id) return c.get();
        return nullptr;
    }

    std::unique_ptr<Node> MakeNode(ShellItem item, Node* parent) {
        auto n = std::make_unique<Node>();
        n->parent = parent;
        // The third byte, right after the two-byte size, tells a directory entry from the other
        // file-system items. The size test keeps the access inside the ID.
        n->dirEntry = item.kind == skFileSystem && item.id.size() > 2 && item.id[2] == 'F';
        // Taken before the next line moves the item, and its name with it, into the node.
        n->key = Folded(item.displayName);
        n->item = std::move(item);
        return n;
    }

    void Renumber(Node* n, std::size_t from = 0) {
        // Rows ahead of from are untouched, so after an insertion at row 5 the numbering starts
        // again at 5.
        for (std::size_t i = from; i < n->children.size(); ++i) n->children[i]->row = static_cast<int>(i);
    }

    // Puts one child in its sorted place, for Reach and for Refresh. A child of a virtual folder
    // has no number yet, so it lands after its numbered siblings and moves once Show learns its
    // place.
    Node* ShowEarly(Node* n, ShellItem item) {
        auto c = MakeNode(std::move(item), n);
        auto pos = std::lower_bound(n->children.begin(), n->children.end(), c, BeforePtr);
        int row = static_cast<int>(pos - n->children.begin());
        Node* raw = c.get();
        // A running listing will still come across this item. If none has started, StartListing
        // does the noting, and in a listed folder no listing will follow.
        if (n->state == Node::Listing) n->shownEarly.insert(raw->item.id);
        beginInsertRows(IndexOf(n), row, row);
        n->children.insert(pos, std::move(c));
        Renumber(n, static_cast<std::size_t>(row));
        endInsertRows();
        return raw;
    }

    void Work() {
        QElapsedTimer slice;
        slice.start();
        // Each open listing reads in turn, so a small folder opened while a
        // huge one is being read still fills at once.
        while (!FListing.empty() && slice.elapsed() < kSliceMs) {
            for (std::size_t i = 0; i < FListing.size() && slice.elapsed() < kSliceMs;) {
                Node* n = FListing[i];
                // A true result means that there is more to read, so the turn passes to the next
                // listing. On false, pending may still hold the last items, which is why Show runs
                // before Finish clears it.
                if (n->lister->Next(n->pending, 64)) {
                    ++i;
                    continue;
                }
                // The next listing slides into position i, so i is not advanced on this path.
                FListing.erase(FListing.begin() + static_cast<std::ptrdiff_t>(i));
                Show(n);
                Finish(n);
                // Comes after Finish, because Refresh reads again only when the state is Listed.
                if (n->refreshAfter) {
                    n->refreshAfter = false;
                    Refresh(n);
                }
            }
        }
        qint64 now = FClock.elapsed();
        for (Node* n : FListing) {
            std::size_t shown = n->children.size();
            // The first items appear at once. After that, rows wait until there are 256 of them or
            // as many as are already shown: with 1000 rows up, the next 1000 are added together or
            // when kShowEveryMs has passed. This keeps costly merges few in a huge folder.
            if (!n->pending.empty() &&
                (shown <= n->shownEarly.size() || n->pending.size() >= std::max<std::size_t>(256, shown) ||
                 now - n->shownAt >= kShowEveryMs))
                Show(n);
        }
        // Without this the zero-interval timer would keep the event loop busy for nothing.
        // StartListing starts it again.
        if (FListing.empty()) FWork.stop();
    }

    // Ends a listing, successful or not, and frees what it used. Items still in pending are lost,
    // so Show has to come first.
    void Finish(Node* n) {
        n->state = Node::Listed;
        n->lister.reset();
        n->shownEarly.clear();
        n->pending.clear();
        n->pending.shrink_to_fit();
        if (n->children.empty()) {
            QModelIndex i = IndexOf(n);
            emit dataChanged(i, i);
        }
    }

    // Shows what a listing has read: sorted into the children already shown.
    void Show(Node* n) {
        n->shownAt = FClock.elapsed();
        std::vector<std::unique_ptr<Node>> fresh;
        bool reorder = false;
        for (ShellItem& it : n->pending) {
            // Counted before the filter, so an item that is not shown still takes its number and
            // the others keep their relative order.
            std::uint32_t seq = n->nextSeq++;
            if (!Shown(it)) continue;
            if (!n->shownEarly.empty()) {
                auto early = n->shownEarly.find(it.id);
                if (early != n->shownEarly.end()) {
                    n->shownEarly.erase(early);
                    // The child may have been removed since it was shown early. It is then not
                    // brought back by this listing.
                    Node* c = FindChild(n, it.id);
                    if (c && !c->dirEntry) {
                        c->seq = seq;  // now it has its place in the folder's order
                        reorder = true;
                    }
                    continue;
                }
            }
            auto c = MakeNode(std::move(it), n);
            c->seq = seq;
            fresh.push_back(std::move(c));
        }
        n->pending.clear();
        // With no new rows and no changed place there is nothing to tell the view.
        if (fresh.empty() && !reorder) return;
        std::stable_sort(fresh.begin(), fresh.end(), BeforePtr);
        QModelIndex parent = IndexOf(n);
        auto& kids = n->children;
        // Adding at the end is the cheap way and suffices when the first new child does not belong
        // before the last one shown. With "a" to "m" shown, "n" and "p" are appended, while "c"
        // needs the merge below.
        if (!reorder && (kids.empty() || !Before(*fresh.front(), *kids.back()))) {
            int first = static_cast<int>(kids.size());
            beginInsertRows(parent, first, first + static_cast<int>(fresh.size()) - 1);
            for (auto& c : fresh) kids.push_back(std::move(c));
            Renumber(n, static_cast<std::size_t>(first));
            endInsertRows();
        } else {
            // New rows can fall in many places, so the batch is announced as one layout change and
            // not as a separate insertion for each gap. The window notes the selection's screen
            // position first.
            if (BeforeReorder) BeforeReorder();
            emit layoutAboutToBeChanged({QPersistentModelIndex(parent)}, QAbstractItemModel::VerticalSortHint);
            std::vector<std::unique_ptr<Node>> merged;
            merged.reserve(kids.size() + fresh.size());
            // A merge needs both inputs sorted, and the numbers just given to early children may
            // have broken the order of the old ones.
            if (reorder) std::stable_sort(kids.begin(), kids.end(), BeforePtr);
            std::merge(std::make_move_iterator(kids.begin()), std::make_move_iterator(kids.end()),
                       std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()),
                       std::back_inserter(merged), BeforePtr);
            // Until this line kids holds emptied pointers. The nodes themselves have not moved, so
            // the indexes looked at below still lead to live nodes.
            kids = std::move(merged);
            Renumber(n);
            QModelIndexList from, to;
            // Persistent indexes, such as the selection and the expanded rows, still carry the old
            // row. Comparing it with the node's new row picks out those to move, and they are
            // changed together so that no two clash on the way.
            for (const QModelIndex& i : persistentIndexList()) {
                Node* c = NodeOf(i);
                if (!c || c->parent != n || c->row == i.row()) continue;
                from.push_back(i);
                to.push_back(createIndex(c->row, 0, c));
            }
            changePersistentIndexList(from, to);
            emit layoutChanged({QPersistentModelIndex(parent)}, QAbstractItemModel::VerticalSortHint);
            if (AfterReorder) AfterReorder();
        }
        if (Grown) Grown();
    }

    UINT FFlags;
    bool FShowHidden = false;
    // Kept without the terminator, so that IDs can be appended directly.
    std::string FRootIds;
    Node FTop;  // holds the root; not shown
    // The nodes being listed, in the order they take turns. It owns none of them, so RemoveChild
    // has to take out those it destroys.
    std::vector<Node*> FListing;
    QTimer FWork;
    QElapsedTimer FClock;
    QIcon FIcons[siItem + 1];
};

// ---- the window ----

class BrowseWindow final : public QDialog {
public:
    BrowseWindow(BROWSEINFOA& info, QWidget* owner)
        : QDialog(owner), FInfo(info), FModel(info.ulFlags, ItemIDListBytes(info.pidlRoot), nullptr) {
        setObjectName("BrowseForFolder");
        const UINT flags = info.ulFlags;
        setWindowTitle(flags & BIF_BROWSEFORPRINTER    ? "Browse for Printer"
                       : flags & BIF_BROWSEFORCOMPUTER ? "Browse for Computer"
                                                       : "Browse for Folder");
        setWindowModality(Qt::ApplicationModal);
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);

        auto* v = new QVBoxLayout(this);
        FTitle = new QLabel;
        FTitle->setObjectName("Title");
        FTitle->setTextFormat(Qt::PlainText);
        FTitle->setWordWrap(true);
        FTitle->setText(FromBytes(info.lpszTitle));
        FTitle->setVisible(info.lpszTitle && *info.lpszTitle);
        v->addWidget(FTitle);
        if (flags & BIF_STATUSTEXT) {
            FStatus = new QLabel;
            FStatus->setObjectName("StatusText");
            FStatus->setTextFormat(Qt::PlainText);
            // Whatever it is told to show, the line never widens the window.
            // Hidden while empty, so that a screen reader meets no blank
            // label, with its room kept, so that nothing moves when it shows.
            QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            policy.setRetainSizeWhenHidden(true);
            FStatus->setSizePolicy(policy);
            FStatus->setMinimumHeight(FStatus->fontMetrics().height());
            FStatus->setVisible(false);
            v->addWidget(FStatus);
        }
        const bool folders = !(flags & (BIF_BROWSEFORCOMPUTER | BIF_BROWSEFORPRINTER));

        // The location entry: shown on Ctrl+L or when "/" or "~" is typed in the tree.
        FLocationRow = new QWidget;
        auto* loc = new QHBoxLayout(FLocationRow);
        loc->setContentsMargins(0, 0, 0, 0);
        auto* locLabel = new QLabel("&Location:");
        FLocation = new QLineEdit;
        FLocation->setObjectName("Location");
        locLabel->setBuddy(FLocation);
        loc->addWidget(locLabel);
        loc->addWidget(FLocation, 1);
        FLocationRow->setVisible(false);
        v->addWidget(FLocationRow);
        FMessage = new QLabel;
        FMessage->setObjectName("Message");
        FMessage->setTextFormat(Qt::PlainText);
        FMessage->setWordWrap(true);
        FMessage->setVisible(false);
        v->addWidget(FMessage);

        auto* middle = new QHBoxLayout;
        v->addLayout(middle, 1);
        FPlaces = new QListWidget;
        FPlaces->setObjectName("Places");
        FPlaces->setAccessibleName("Places");
        FPlaces->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        if (folders) {
            for (browse::Place& p : browse::Places()) {
                // Only places the tree can show.
                if (ShellParsePathUnder(AsList(FRootList), p.path).empty()) continue;
                auto* item = new QListWidgetItem(p.icon, p.label, FPlaces);
                item->setData(Qt::UserRole, QByteArray::fromStdString(p.path));
                item->setToolTip(browse::ShownName(p.path));
            }
        }
        FPlaces->setVisible(FPlaces->count() > 0);
        FPlaces->setFixedWidth(std::clamp(FPlaces->sizeHintForColumn(0) + 2 * FPlaces->frameWidth() + 12, 96, 180));
        middle->addWidget(FPlaces);

        FTree = new QTreeView;
        FTree->setObjectName("FolderTree");
        FTree->setHeaderHidden(true);
        FTree->setUniformRowHeights(true);
        FTree->setAnimated(false);
        FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        FTree->setSelectionMode(QAbstractItemView::SingleSelection);
        FTree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        FTree->setModel(&FModel);
        FTree->setAccessibleName(folders ? "Folders" : flags & BIF_BROWSEFORPRINTER ? "Printers" : "Computers");
        middle->addWidget(FTree, 1);

        auto* row = new QHBoxLayout;
        FNewFolder = new QPushButton("New Folder");
        FNewFolder->setObjectName("NewFolder");
        FNewFolder->setAutoDefault(false);
        // A click leaves the focus where the work is: in the new folder's name.
        FNewFolder->setFocusPolicy(Qt::TabFocus);
        FNewFolder->setVisible(folders);
        FShowHidden = new QCheckBox("Show hidden folders");
        FShowHidden->setObjectName("ShowHidden");
        FShowHidden->setVisible(folders);
        row->addWidget(FNewFolder);
        row->addWidget(FShowHidden);
        row->addStretch();
        FOk = new QPushButton("OK");
        FOk->setObjectName("OK");
        FOk->setDefault(true);
        FCancel = new QPushButton("Cancel");
        FCancel->setObjectName("Cancel");
        row->addWidget(FOk);
        row->addWidget(FCancel);
        v->addLayout(row);

        connect(FOk, &QPushButton::clicked, this, [this] { vcl::CallGuarded(nullptr, [this] { Choose(); }); });
        connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& current) { vcl::CallGuarded(nullptr, [&] { SelectionChanged(current); }); });
        connect(FTree, &QTreeView::expanded, this, [this](const QModelIndex& i) {
            vcl::CallGuarded(nullptr, [&] {
                Node* n = BrowseModel::NodeOf(i);
                Watch(n);
                // A folder read before and closed since may have changed meanwhile.
                if (n->state == Node::Listed) FModel.Refresh(n);
                FModel.StartListing(n);
                QueueProbe();
            });
        });
        connect(FTree->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { QueueProbe(); });
        FModel.BeforeReorder = [this] { RememberSelection(); };
        FModel.AfterReorder = [this] { RestoreSelection(); };
        FModel.Grown = [this] { QueueProbe(); };
        FModel.BeforeRemove = [this](Node* gone) { LeaveRemoved(gone); };
        FModel.Keep = [this](Node* n) { return OnSelectionPath(n); };
        FModel.Rename = [this](Node* n, const QString& name) { return RenameFolder(n, name); };

        connect(FNewFolder, &QPushButton::clicked, this, [this] { vcl::CallGuarded(nullptr, [this] { NewFolder(); }); });
        connect(FShowHidden, &QCheckBox::toggled, this, [this](bool on) {
            vcl::CallGuarded(nullptr, [&] {
                FModel.SetShowHidden(on);
                FModel.RefreshAll(FModel.Root());
            });
        });
        connect(FPlaces, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { vcl::CallGuarded(nullptr, [&] { GoToPlace(i); }); });
        connect(FPlaces, &QListWidget::itemActivated, this, [this](QListWidgetItem* i) { vcl::CallGuarded(nullptr, [&] { GoToPlace(i); }); });
        connect(FTree, &QTreeView::collapsed, this, [this](const QModelIndex& i) { vcl::CallGuarded(nullptr, [&] { Collapsed(i); }); });
        connect(&FWatch, &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) {
            FChanged.insert(path.toUtf8().toStdString());
            if (!FChangedTimer.isActive()) FChangedTimer.start();
        });
        FChangedTimer.setSingleShot(true);
        FChangedTimer.setInterval(50);
        connect(&FChangedTimer, &QTimer::timeout, this, [this] { vcl::CallGuarded(nullptr, [this] { FolderChanged(); }); });
        connect(FLocation, &QLineEdit::textEdited, this, [this](const QString& t) { vcl::CallGuarded(nullptr, [&] { Complete(t); }); });
        FLocation->installEventFilter(this);
        FTree->installEventFilter(this);
        if (folders) {
            auto* showLocation = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
            connect(showLocation, &QShortcut::activated, this, [this] { OpenLocation({}); });
            auto* hidden = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
            connect(hidden, &QShortcut::activated, FShowHidden, &QCheckBox::toggle);
        }

        FHandle = qt::HandleOf(this);
        qt::SetWindowProc(FHandle, [this](HWND h, UINT msg, WPARAM wp, LPARAM lp) { return Proc(h, msg, wp, lp); });

        // The root is open and selected from the first frame; the callback
        // hears of the selection once it has been told the window is ready.
        QModelIndex root = FModel.IndexOf(FModel.Root());
        FTree->expand(root);
        FModel.StartListing(FModel.Root());
        FTree->setCurrentIndex(root);

        // The size and place are settled before the window is shown, so
        // nothing moves it once the callback has placed it.
        FTree->setFocus();
        QSize size = sizeHint().expandedTo(QSize(FPlaces->isVisible() ? 520 : 360, 420));
        resize(size);
        QWidget* over = owner && owner->isVisible() ? owner->window() : nullptr;
        QRect area = over ? over->frameGeometry()
                          : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                              : QRect(0, 0, 800, 600));
        move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    }

    ~BrowseWindow() override {
        qt::SetWindowProc(FHandle, nullptr);
        // The tree lets go of the model before the model goes; the callback
        // hears nothing of it.
        FReady = false;
        FTree->setModel(nullptr);
    }

    HWND Handle() const { return FHandle; }
    // The chosen item's IDs (no terminator), set by OK.
    const std::string& Chosen() const { return FChosen; }
    const ShellItem& ChosenItem() const { return FChosenItem; }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // F5 from wherever the focus is: every open folder is read again.
        if (e->key() == Qt::Key_F5 && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            vcl::CallGuarded(nullptr, [this] { ReloadAll(); });
            return;
        }
        // Enter and Escape in a folder's name editor end the editing, not the window.
        QWidget* focus = QApplication::focusWidget();
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) && focus &&
            FTree->viewport()->isAncestorOf(focus))
            return;
        QDialog::keyPressEvent(e);
    }

    void showEvent(QShowEvent* e) override {
        QDialog::showEvent(e);
        // A window that is hidden and shown again must not report BFFM_INITIALIZED a second time.
        if (FInitStarted) return;
        FInitStarted = true;
        QTimer::singleShot(0, this, [this] { AwaitExposed(0); });
    }

private:
    // The callback, guarded: what it raises goes to the application.
    void Call(UINT msg, LPARAM lParam) {
        // Without a callback this does nothing, so the callers need not test for one.
        if (!FInfo.lpfn) return;
        BFFCALLBACK fn = FInfo.lpfn;
        LPARAM data = FInfo.lParam;
        HWND h = FHandle;
        vcl::CallGuarded(nullptr, [&] { fn(h, msg, lParam, data); });
    }

    void AwaitExposed(int tries) {
        // The window was closed before it ever appeared, so the callback is not told that it is
        // ready.
        if (!isVisible()) return;
        // Asked again at the next turn of the event loop, so the callback
        // hears first, before anything else acts on the exposed window.
        if ((!windowHandle() || !windowHandle()->isExposed()) && tries < 2000) {
            // The first 200 tries come at each turn of the event loop, the remaining 1800 at least
            // 5 ms apart, about nine seconds in all. After that the window counts as ready even if
            // it was never reported as exposed.
            QTimer::singleShot(tries < 200 ? 0 : 5, this, [this, tries] { AwaitExposed(tries + 1); });
            return;
        }
        // Set before the call, so that a selection the callback makes while handling
        // BFFM_INITIALIZED is reported to it and noted in FSelectionReported.
        FReady = true;
        FSelectionReported = false;
        Call(BFFM_INITIALIZED, 0);
        // The first selection is a change too: report it unless the callback
        // made one of its own.
        if (isVisible() && !FSelectionReported) SelectionChanged(FTree->currentIndex());
        // The first selection is shown in the middle of the view.
        if (isVisible()) {
            FTree->scrollTo(FTree->currentIndex(), QAbstractItemView::PositionAtCenter);
            QPointer<QTreeView> tree = FTree;
            QPersistentModelIndex keep(FTree->currentIndex());
            QTimer::singleShot(0, this, [tree, keep] {
                // Scrolls again once the pending layout is done, unless the selection has moved on
                // or the tree is gone.
                if (tree && keep.isValid() && tree->currentIndex() == keep)
                    tree->scrollTo(keep, QAbstractItemView::PositionAtCenter);
            });
        }
        QueueProbe();
    }

    void SelectionChanged(const QModelIndex& current) {
        Node* n = current.isValid() ? BrowseModel::NodeOf(current) : nullptr;
        if (!n) return;
        // The button gets its own state before the callback runs, so a BFFM_ENABLEOK sent in
        // answer to the selection has the last word.
        FOk->setEnabled(OwnChoice(n->item));
        if (!FReady) return;
        FSelectionReported = true;
        // The callback gets a pointer into this local string, so the list is valid only until the
        // callback returns.
        std::string list = FModel.ListOf(n);
        Call(BFFM_SELCHANGED, reinterpret_cast<LPARAM>(list.data()));
    }

    // What OK accepts before the callback says otherwise.
    bool OwnChoice(const ShellItem& it) const {
        const UINT f = FInfo.ulFlags;
        // Either of these flags decides alone, and the file-system flags below are then not looked
        // at. With both set, a computer or a printer will do.
        if (f & (BIF_BROWSEFORCOMPUTER | BIF_BROWSEFORPRINTER))
            return ((f & BIF_BROWSEFORCOMPUTER) && it.kind == skComputer) ||
                   ((f & BIF_BROWSEFORPRINTER) && it.kind == skPrinter);
        if ((f & BIF_RETURNONLYFSDIRS) && !(it.fileSystem && it.folder)) return false;
        if ((f & BIF_RETURNFSANCESTORS) && !FileSystemAncestor(it)) return false;
        return true;
    }

    static bool FileSystemAncestor(const ShellItem& it) {
        // An item of the file system passes if it is a folder; a file does not. The tests below
        // cover items outside the file system that can have file-system folders beneath them.
        if (it.fileSystem) return it.folder;
        if (it.kind == skDesktop || it.kind == skComputer) return true;
        if (it.kind != skVirtualFolder) return false;
        switch (it.csidl) {
        case CSIDL_DRIVES: case CSIDL_NETWORK: case CSIDL_NETHOOD: case CSIDL_FAVORITES: case CSIDL_RECENT: return true;
        default: return false;
        }
    }

    void Choose() {
        Node* n = BrowseModel::NodeOf(FTree->currentIndex());
        // The button's state is the one gate, whether OwnChoice or the callback set it last.
        if (!n || !FOk->isEnabled()) return;
        std::string list = FModel.ListOf(n);
        // Takes off the two terminator bytes that ListOf added, as Chosen promises plain IDs.
        list.resize(list.size() - 2);
        FChosen = std::move(list);
        // A copy, so the result does not depend on the node staying in the tree.
        FChosenItem = n->item;
        accept();
    }

    LRESULT Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
        switch (msg) {
        case BFFM_SETSTATUSTEXTA:
            if (FStatus) {
                FStatus->setText(FromBytes(reinterpret_cast<const char*>(lp)));
                FStatus->setVisible(!FStatus->text().isEmpty());
            }
            return 0;
        case BFFM_ENABLEOK:
            FOk->setEnabled(lp != 0);
            return 0;
        case BFFM_SETSELECTIONA: return Select(wp != 0, lp) ? TRUE : FALSE;
        default: return DefWindowProcA(h, msg, wp, lp);
        }
    }

    // Selects the item named by a path or an item list and opens the folders above it. Returns
    // false for null, for a path or list that leads nowhere under the root, and for an item that
    // the tree does not show; the current row then stays as it was.
    bool Select(bool byPath, LPARAM lp) {
        if (!lp) return false;
        LPCITEMIDLIST root = AsList(FRootList);
        std::string ids;
        if (byPath) {
            ids = ShellParsePathUnder(root, reinterpret_cast<const char*>(lp));
            if (ids.empty()) return false;
        } else {
            auto pidl = reinterpret_cast<LPCITEMIDLIST>(lp);
            ids = ItemIDListBytes(pidl);
            if (!IdsUnder(FModel.RootIds(), ids)) {
                // Another route to a folder the tree holds: go by its path.
                char path[MAX_PATH];
                if (!SHGetPathFromIDListA(pidl, path)) return false;
                ids = ShellParsePathUnder(root, path);
                if (ids.empty()) return false;
            }
        }
        Node* n = FModel.Reach(ids);
        if (!n) return false;
        std::vector<Node*> up;
        // FTop has no parent, so the walk stops after the root and does not include the hidden
        // top.
        for (Node* a = n->parent; a && a->parent; a = a->parent) up.push_back(a);
        // Opened from the outermost folder inwards, so each row is already part of the open tree
        // when its own turn comes.
        for (auto it = up.rbegin(); it != up.rend(); ++it) {
            FTree->expand(FModel.IndexOf(*it));
            FModel.StartListing(*it);
        }
        QModelIndex i = FModel.IndexOf(n);
        FTree->setCurrentIndex(i);
        FTree->scrollTo(i);
        QPointer<QTreeView> tree = FTree;
        QPersistentModelIndex keep(i);
        // The rows just opened may not be laid out yet, so the scroll is repeated at the next
        // turn. The guarded pointer and the persistent index cover a tree or a row that is gone by
        // then.
        QTimer::singleShot(0, this, [tree, keep] {
            if (tree && keep.isValid() && tree->currentIndex() == keep) tree->scrollTo(keep);
        });
        return true;
    }

    // ---- what users of the common desktops' folder choosers reach for ----

    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(o, e);
        auto* k = static_cast<QKeyEvent*>(e);
        const bool plain = !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        // The tree would otherwise take the character for its search by typing. Here it opens the
        // location entry with that character in it, for folder browsing only.
        if (o == FTree && plain && FLocation && !(FInfo.ulFlags & (BIF_BROWSEFORCOMPUTER | BIF_BROWSEFORPRINTER)) &&
            (k->text() == "/" || k->text() == "~")) {
            OpenLocation(k->text());
            return true;
        }
        if (o == FLocation) {
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                vcl::CallGuarded(nullptr, [this] { GoToLocation(); });
                return true;  // the location's Enter is not OK
            }
            // Shift+Tab is let through, so the focus can still be moved back out of the entry.
            if (k->key() == Qt::Key_Tab && plain && !(k->modifiers() & Qt::ShiftModifier)) {
                vcl::CallGuarded(nullptr, [this] { AcceptCompletion(); });
                return true;
            }
        }
        return QDialog::eventFilter(o, e);
    }

    // The message under the entry, read also as the entry's description.
    void Say(const QString& text) {
        FMessage->setText(text);
        FMessage->setVisible(!text.isEmpty());
        FLocation->setAccessibleDescription(text);
    }

    // Empty when nothing is selected or the selected item is outside the file system.
    std::string SelectedPath() const {
        Node* n = FTree->currentIndex().isValid() ? BrowseModel::NodeOf(FTree->currentIndex()) : nullptr;
        return n && n->item.fileSystem ? n->item.path : std::string();
    }

    void OpenLocation(const QString& typed) {
        FLocationRow->setVisible(true);
        FLocation->setFocus(Qt::ShortcutFocusReason);
        if (!typed.isEmpty()) {
            FLocation->setText(typed);
            FLocation->setCursorPosition(static_cast<int>(typed.size()));
        } else {
            std::string path = SelectedPath();
            // A path that is not valid UTF-8 is left out, because the text could not be turned
            // back into the same bytes. "/usr" is shown as "/usr/", while "/" gets no second
            // slash.
            if (!path.empty() && browse::ValidUtf8(path))
                FLocation->setText(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())) + (path == "/" ? "" : "/"));
            FLocation->selectAll();
        }
    }

    // Typed text grows with the common part of the names it can still become,
    // selected, so typing on replaces it.
    void Complete(const QString& text) {
        // Completes only when typing has extended the last text. After "/us" was completed to
        // "/usr" with "r" selected, Backspace removes the "r" and leaves "/us"; that is no longer
        // than FLastTyped, so the "r" does not come straight back.
        const bool grew = text.size() > FLastTyped.size() && text.startsWith(FLastTyped);
        FLastTyped = text;
        Say({});
        if (!grew || FLocation->cursorPosition() != text.size()) return;
        QString more = browse::CompletionOf(text, SelectedPath(), FModel.ShowHidden());
        if (more.isEmpty()) return;
        // Setting text from code does not emit textEdited, so this does not call Complete again,
        // and FLastTyped keeps what the user typed without the suggestion.
        FLocation->setText(text + more);
        FLocation->setSelection(static_cast<int>(text.size()), static_cast<int>(more.size()));
    }

    // Tab takes the completion, and a folder's slash so the next name can follow.
    void AcceptCompletion() {
        FLocation->deselect();
        FLocation->end(false);
        QString text = FLocation->text();
        std::string path = browse::ExpandLocation(text, SelectedPath());
        struct stat st;
        // stat follows symbolic links, so a link to a folder gets its slash too.
        if (!text.isEmpty() && !text.endsWith('/') && !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            text += '/';
        FLocation->setText(text);
        // Recorded with the slash, so the next character typed counts as growth and brings a new
        // completion.
        FLastTyped = text;
    }

    void GoToLocation() {
        const QString text = FLocation->text();
        FLastTyped = text;
        const std::string path = browse::ExpandLocation(text, SelectedPath());
        if (path.empty()) {
            Say("Type the path of a folder.");
            return;
        }
        const QString shown = browse::ShownName(path);
        struct stat st;
        if (stat(path.c_str(), &st) != 0) {
            // The display text was made before stat ran, so errno still holds stat's own error
            // when it is tested.
            Say(errno == EACCES ? QString("Permission denied: %1").arg(shown) : QString("No such folder: %1").arg(shown));
            return;
        }
        if (!S_ISDIR(st.st_mode)) {
            Say(QString("Not a folder: %1").arg(shown));
            return;
        }
        if (!Select(true, reinterpret_cast<LPARAM>(path.c_str()))) {
            Say(QString("Not shown in this window: %1").arg(shown));
            return;
        }
        Say({});
        FTree->setFocus(Qt::OtherFocusReason);
    }

    void GoToPlace(QListWidgetItem* item) {
        if (!item) return;
        // The path must stay in this variable during the call below, because Select gets a bare
        // pointer to its bytes.
        const std::string path = item->data(Qt::UserRole).toByteArray().toStdString();
        if (Select(true, reinterpret_cast<LPARAM>(path.c_str()))) Say({});
        else Say(QString("Not shown in this window: %1").arg(browse::ShownName(path)));
    }

    void NewFolder() {
        Node* n = FTree->currentIndex().isValid() ? BrowseModel::NodeOf(FTree->currentIndex()) : nullptr;
        if (!n || !n->item.fileSystem || !n->item.folder || n->item.path.empty()) {
            Say(QString("New folders can only be made in a folder of the file system, not in %1.")
                    .arg(n ? browse::ShownName(n->item.displayName) : QString("nothing")));
            return;
        }
        const std::string& dir = n->item.path;
        // Making an entry needs write and search permission on the folder. AT_EACCESS checks with
        // the effective user, the one that mkdir will act as.
        if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
            Say(QString("Cannot make a folder in %1: %2").arg(browse::ShownName(dir), QString::fromLocal8Bit(std::strerror(errno))));
            return;
        }
        std::string made;
        // Tries "New Folder", then "New Folder 2" up to "New Folder 9999". mkdir itself finds out
        // whether a name is taken, so nothing can slip in between a check and the creation; an
        // error other than EEXIST ends the search.
        for (int i = 1; i < 10000 && made.empty(); ++i) {
            std::string path = (dir == "/" ? std::string() : dir) + "/New Folder" + (i > 1 ? " " + std::to_string(i) : std::string());
            if (mkdir(path.c_str(), 0777) == 0) made = path;
            else if (errno != EEXIST) {
                Say(QString("Cannot make a folder in %1: %2").arg(browse::ShownName(dir), QString::fromLocal8Bit(std::strerror(errno))));
                return;
            }
        }
        if (made.empty() || !Select(true, reinterpret_cast<LPARAM>(made.c_str()))) {
            Say(QString("The new folder %1 cannot be shown here.").arg(browse::ShownName(made)));
            return;
        }
        Say({});
        // A new folder is empty: known now, so no later answer resets its editor.
        FModel.KnownEmpty(BrowseModel::NodeOf(FTree->currentIndex()));
        // Must be set before edit, since flags() calls the row editable only while Renaming points
        // to it.
        FModel.Renaming = QPersistentModelIndex(FTree->currentIndex());
        FTree->edit(FTree->currentIndex());
        // The proposed name is selected, so typing replaces it.
        for (auto* editor : FTree->viewport()->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
            editor->selectAll();
    }

    // Called through setData when the name editor commits. Checks the name, renames on disk and
    // leaves the tree to a later refresh; false means that nothing was renamed.
    bool RenameFolder(Node* n, const QString& name) {
        // Cleared first, so the row stops being editable whatever the outcome.
        FModel.Renaming = QPersistentModelIndex();
        const std::string to = name.toUtf8().toStdString();
        // Accepting the proposed name is no error, so no message is shown.
        if (to == n->item.displayName) return false;
        if (to.empty() || to == "." || to == ".." || to.find('/') != std::string::npos) {
            Say(QString("A folder name cannot be empty, \".\", \"..\" or hold a \"/\"."));
            return false;
        }
        const std::string from = n->item.path;
        // From "/a/b" this takes "/a". From "/b" it takes an empty string, and the new path still
        // comes out as "/" and the name.
        const std::string dir = from.substr(0, from.rfind('/'));
        const std::string path = (dir.empty() ? std::string() : dir) + "/" + to;
        struct stat st;
        // rename could replace an existing empty folder without complaint, so the name is checked
        // first. lstat also notices a symbolic link whose target does not exist.
        if (lstat(path.c_str(), &st) == 0) {
            Say(QString("Cannot rename %1: %2 already exists.").arg(browse::ShownName(from), browse::ShownName(path)));
            return false;
        }
        if (std::rename(from.c_str(), path.c_str()) != 0) {
            Say(QString("Cannot rename %1: %2").arg(browse::ShownName(from), QString::fromLocal8Bit(std::strerror(errno))));
            return false;
        }
        Say({});
        // The tree follows once the editor has let go of the row.
        QTimer::singleShot(0, this, [this, dir, path] {
            vcl::CallGuarded(nullptr, [&] {
                std::vector<Node*> at;
                FModel.NodesAt(dir.empty() ? "/" : dir, at);
                for (Node* d : at) FModel.Refresh(d);
                Select(true, reinterpret_cast<LPARAM>(path.c_str()));
            });
        });
        return true;
    }

    // The selection never stays inside a folder that went away or was closed.
    void LeaveRemoved(Node* gone) {
        QModelIndex cur = FTree->currentIndex();
        // Matches when the selected node is the removed one or lies below it. The selection then
        // moves to the removed node's parent, which stays.
        for (Node* n = cur.isValid() ? BrowseModel::NodeOf(cur) : nullptr; n; n = n->parent)
            if (n == gone) {
                FTree->setCurrentIndex(FModel.IndexOf(gone->parent));
                return;
            }
    }
    // Serves as the model's Keep, so that a hidden folder which is selected, or lies above the
    // selection, does not vanish when hidden folders are switched off.
    bool OnSelectionPath(Node* n) const {
        QModelIndex cur = FTree->currentIndex();
        for (Node* c = cur.isValid() ? BrowseModel::NodeOf(cur) : nullptr; c; c = c->parent)
            if (c == n) return true;
        return false;
    }
    void Collapsed(const QModelIndex& i) {
        Node* folder = BrowseModel::NodeOf(i);
        if (folder && folder->item.fileSystem && !folder->item.path.empty())
            FWatch.removePath(QString::fromUtf8(folder->item.path.data(), static_cast<qsizetype>(folder->item.path.size())));
        QModelIndex cur = FTree->currentIndex();
        // Starts at the parent of the selected node: when the closed folder itself is selected,
        // nothing has to change.
        for (Node* n = cur.isValid() ? BrowseModel::NodeOf(cur)->parent : nullptr; n; n = n->parent)
            if (n == folder) {
                FTree->setCurrentIndex(i);
                return;
            }
    }

    void Watch(Node* n) {
        if (!n || !n->item.fileSystem || n->item.path.empty()) return;
        const QString path = QString::fromUtf8(n->item.path.data(), static_cast<qsizetype>(n->item.path.size()));
        // A folder the user cannot read cannot be watched either.
        if (faccessat(AT_FDCWD, n->item.path.c_str(), R_OK | X_OK, AT_EACCESS) == 0 && !FWatch.directories().contains(path))
            FWatch.addPath(path);
    }

    void FolderChanged() {
        std::set<std::string> changed;
        // The set is emptied before the work starts, so changes reported during the refresh are
        // gathered for the next round.
        changed.swap(FChanged);
        for (const std::string& path : changed) {
            std::vector<Node*> at;
            FModel.NodesAt(path, at);
            if (at.empty()) FWatch.removePath(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
            for (Node* n : at)
                if (FTree->isExpanded(FModel.IndexOf(n))) FModel.Refresh(n);
        }
    }

    // F5: every open folder is read again.
    void ReloadAll() {
        FModel.RefreshAll(FModel.Root());
        QueueProbe();
    }

    // While an open folder fills, the selection stays where it is on the screen.
    void RememberSelection() {
        QModelIndex cur = FTree->currentIndex();
        FKeepTop.reset();
        if (!cur.isValid()) return;
        QRect r = FTree->visualRect(cur);
        // Kept only when the selected row can be seen. If the user has scrolled away from it, the
        // view is not moved to follow it.
        if (r.isValid() && r.intersects(FTree->viewport()->rect())) FKeepTop = r.top();
    }
    void RestoreSelection() {
        if (!FKeepTop) return;
        QModelIndex cur = FTree->currentIndex();
        QRect r = FTree->visualRect(cur);
        if (r.isValid() && r.top() != *FKeepTop) {
            QScrollBar* bar = FTree->verticalScrollBar();
            // If the row was at 100 and is now at 160, the bar moves on by 60 and the row is back
            // at 100.
            bar->setValue(bar->value() + r.top() - *FKeepTop);
        }
        FKeepTop.reset();
    }

    // Visible folders that were never opened learn whether they have
    // subfolders, so only those that do keep an expander.
    void QueueProbe() {
        // Scrolling and new rows can ask many times in one turn of the event loop; they share a
        // single pass.
        if (FProbeQueued) return;
        FProbeQueued = true;
        QTimer::singleShot(0, this, [this] { vcl::CallGuarded(nullptr, [this] { ProbeVisible(); }); });
    }
    void ProbeVisible() {
        // Cleared at the start, so that a request made during the pass queues another one.
        FProbeQueued = false;
        if (!isVisible()) return;
        const int bottom = FTree->viewport()->height();
        int asked = 0;
        // Goes down from the topmost visible row and stops below the viewport. Rows that need no
        // probe do not count towards the limit.
        for (QModelIndex i = FTree->indexAt(QPoint(1, 1)); i.isValid() && asked < kProbesPerPass;
             i = FTree->indexBelow(i)) {
            if (FTree->visualRect(i).top() > bottom) break;
            Node* n = BrowseModel::NodeOf(i);
            if (!FModel.NeedsProbe(n)) continue;
            FModel.Probe(n);
            ++asked;
        }
    }

    // A reference to the caller's structure, which has to outlive the window. SHBrowseForFolderA
    // ensures that by running the window within its own call.
    BROWSEINFOA& FInfo;
    BrowseModel FModel;
    // Initialised from FModel, so it must be declared after it. Select and the places list pass it
    // on as the terminated root list.
    std::string FRootList = Terminated(FModel.RootIds());
    QLabel* FTitle = nullptr;
    QLabel* FStatus = nullptr;
    QWidget* FLocationRow = nullptr;
    QLineEdit* FLocation = nullptr;
    // The text as the user last left it, without a suggested completion; Complete compares against
    // it.
    QString FLastTyped;
    QLabel* FMessage = nullptr;
    QListWidget* FPlaces = nullptr;
    QPushButton* FNewFolder = nullptr;
    QCheckBox* FShowHidden = nullptr;
    QFileSystemWatcher FWatch;
    std::set<std::string> FChanged;
    QTimer FChangedTimer;
    QTreeView* FTree = nullptr;
    QPushButton* FOk = nullptr;
    QPushButton* FCancel = nullptr;
    HWND FHandle = nullptr;
    bool FInitStarted = false;
    // True from the moment the window is announced until it is destroyed; selection changes reach
    // the callback only in between.
    bool FReady = false;
    bool FSelectionReported = false;
    bool FProbeQueued = false;
    // The selected row's top edge in the viewport, held between the two reorder hooks; empty when
    // the row was out of sight.
    std::optional<int> FKeepTop;
    std::string FChosen;
    ShellItem FChosenItem;
};

}  // namespace

// Runs the window modally and returns the chosen item's list, or null when lpbi is null or the
// window was cancelled. After a cancel, pszDisplayName and iImage are left as they were.
LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA lpbi) {
    if (!lpbi) return nullptr;
    vcl::qt::EnsureApplication();
    QWidget* owner = lpbi->hwndOwner ? qt::WidgetOf(lpbi->hwndOwner) : nullptr;
    if (owner) owner = owner->window();
    // The desktop cannot own the dialog, so it is treated like no owner.
    if (owner && owner->windowType() == Qt::Desktop) owner = nullptr;
    BrowseWindow window(*lpbi, owner);
    if (window.exec() != QDialog::Accepted) return nullptr;
    const ShellItem& chosen = window.ChosenItem();
    if (lpbi->pszDisplayName) {
        // The caller's buffer must hold MAX_PATH bytes. A longer name is cut to MAX_PATH - 1
        // bytes, which leaves room for the closing zero.
        std::size_t n = std::min<std::size_t>(chosen.displayName.size(), MAX_PATH - 1);
        std::memcpy(lpbi->pszDisplayName, chosen.displayName.data(), n);
        lpbi->pszDisplayName[n] = '\0';
    }
    lpbi->iImage = chosen.icon;
    return ItemIDListFromBytes(window.Chosen());
}

}  // namespace win
