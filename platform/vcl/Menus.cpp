/*
 * Builds menus out of Qt actions: an item owns one QAction, an item with sub-items also owns a
 * QMenu, and a main menu lists its top-level actions in a QMenuBar. A change goes from the item's
 * setter into its action, and a change to the top level climbs through the root item to the menu,
 * which refills its bar and that of a menu it is merged into. Clicks come the other way, from the
 * action's triggered signal to Click and OnClick. Items hold plain pointers to parents and
 * children, so an item must leave its parent before it dies. MenuBarFor decides whether a form
 * gets a bar of its own; RegisterMenusClasses has to run first to install that hook.
 */
#include "vcl/Menus.h"

#include <QAction>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSignalBlocker>

#include <algorithm>

#include "vcl/Forms.h"
#include "vcl/qt/Controls_p.h"
#include "vcl/qt/Forms_p.h"
#include "vcl/qt/Menus_p.h"

namespace vcl {

// ---- short cuts ----

namespace {

// One row ties a virtual key to Qt's key code and to its text, so the action's short cut and the
// text conversions agree on the key.
struct KeyName {
    unsigned short vk;
    int qt;
    const char* name;
};

// Keys other than letters, digits and function keys.
constexpr KeyName kKeys[] = {
    {VK_BACK, Qt::Key_Backspace, "BkSp"}, {VK_TAB, Qt::Key_Tab, "Tab"},
    {VK_RETURN, Qt::Key_Return, "Enter"}, {VK_ESCAPE, Qt::Key_Escape, "Esc"},
    {VK_SPACE, Qt::Key_Space, "Space"},   {33, Qt::Key_PageUp, "PgUp"},
    {34, Qt::Key_PageDown, "PgDn"},       {35, Qt::Key_End, "End"},
    {36, Qt::Key_Home, "Home"},           {VK_LEFT, Qt::Key_Left, "Left"},
    {VK_UP, Qt::Key_Up, "Up"},            {VK_RIGHT, Qt::Key_Right, "Right"},
    {VK_DOWN, Qt::Key_Down, "Down"},      {45, Qt::Key_Insert, "Ins"},
    {VK_DELETE, Qt::Key_Delete, "Del"},
};

// Gives Qt's code for a virtual key, or 0 when there is none, which ToQKeySequence turns into an
// empty sequence.
int QtKeyOf(unsigned short vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;  // Qt uses the same codes
    // Both code sets number F1 to F24 without gaps, so the offset carries over: VK_F1 + 4 becomes
    // Key_F1 + 4, which is F5.
    if (vk >= VK_F1 && vk < VK_F1 + 24) return Qt::Key_F1 + (vk - VK_F1);
    for (const KeyName& k : kKeys)
        if (k.vk == vk) return k.qt;
    return 0;
}

// The text is also what TextToShortCut compares against, so two keys with the same name could not
// both be read back. An empty result means the key has no name.
String KeyText(unsigned short vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return String(1, static_cast<char>(vk));
    if (vk >= VK_F1 && vk < VK_F1 + 24) return "F" + std::to_string(vk - VK_F1 + 1);
    for (const KeyName& k : kKeys)
        if (k.vk == vk) return k.name;
    return {};
}

// Unpacks the word with ShortCutToKey and rebuilds it from Qt's codes. A key unknown to QtKeyOf
// gives an empty sequence, even when modifiers are set.
QKeySequence ToQKeySequence(TShortCut sc) {
    unsigned short key;
    TShiftState shift;
    ShortCutToKey(sc, key, shift);
    int k = QtKeyOf(key);
    if (!k) return {};
    int mods = 0;
    if (shift.Contains(ssShift)) mods |= Qt::ShiftModifier;
    if (shift.Contains(ssCtrl)) mods |= Qt::ControlModifier;
    if (shift.Contains(ssAlt)) mods |= Qt::AltModifier;
    return QKeySequence(k | mods);
}

}  // namespace

// Packs key and modifiers into one word: 'S' (0x53) with ssCtrl gives 0x4053. Shift states other
// than Shift, Ctrl and Alt are dropped.
TShortCut ShortCut(unsigned short Key, TShiftState Shift) {
    // A larger code would run into the bits above the low byte, where the modifiers are kept.
    if (Key > 0xFF) return scNone;
    TShortCut sc = Key;
    if (Shift.Contains(ssShift)) sc |= scShift;
    if (Shift.Contains(ssCtrl)) sc |= scCtrl;
    if (Shift.Contains(ssAlt)) sc |= scAlt;
    return sc;
}

// The reverse of ShortCut: 0x4053 gives Key 0x53 and a Shift holding just ssCtrl. Bits that are
// neither key nor one of the three modifiers are ignored.
void ShortCutToKey(TShortCut sc, unsigned short& Key, TShiftState& Shift) {
    Key = sc & 0xFF;
    // Include adds to a set, so whatever the caller's variable held has to be cleared first.
    Shift = TShiftState();
    if (sc & scShift) Shift.Include(ssShift);
    if (sc & scCtrl) Shift.Include(ssCtrl);
    if (sc & scAlt) Shift.Include(ssAlt);
}

// Modifiers come out in the fixed order Shift, Ctrl, Alt, so 0x6053 reads "Shift+Ctrl+S". A key
// without a name gives empty text rather than bare modifiers.
String ShortCutToText(TShortCut sc) {
    String key = KeyText(sc & 0xFF);
    if (key.empty()) return {};
    String r;
    if (sc & scShift) r += "Shift+";
    if (sc & scCtrl) r += "Ctrl+";
    if (sc & scAlt) r += "Alt+";
    return r + key;
}

// Strips modifier prefixes in whatever order they come, then searches for the key whose name is
// the rest. "ctrl+s" leaves "s" with 0x4000 collected, matches 'S' at 0x53 and gives 0x4053.
TShortCut TextToShortCut(const String& Text) {
    TShortCut mods = 0;
    std::string_view rest = Text;
    for (;;) {
        auto take = [&](std::string_view prefix, TShortCut m) {
            // The text must be longer than the prefix, so that something is left to name the key.
            // "Ctrl+" alone is therefore not taken as a modifier, matches no key name and ends as
            // scNone.
            if (rest.size() > prefix.size() && SameText(rest.substr(0, prefix.size()), prefix)) {
                rest.remove_prefix(prefix.size());
                mods |= m;
                return true;
            }
            return false;
        };
        if (!take("Shift+", scShift) && !take("Ctrl+", scCtrl) && !take("Alt+", scAlt)) break;
    }
    // Trying the codes through KeyText keeps reading and writing in step: a key added to the table
    // is understood here as well.
    for (unsigned vk = 1; vk <= 0xFF; ++vk) {
        String name = KeyText(static_cast<unsigned short>(vk));
        if (!name.empty() && SameText(name, rest)) return static_cast<TShortCut>(vk | mods);
    }
    return scNone;
}

// "Save && E&xit" becomes "Save & Exit". A single mark at the very end has nothing to mark and is
// dropped.
String StripHotkey(const String& Text) {
    String r;
    r.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '&') {
            // "&&" is a literal ampersand; a single one marks the next character.
            if (i + 1 < Text.size() && Text[i + 1] == '&') {
                r += '&';
                ++i;
            }
            continue;
        }
        r += Text[i];
    }
    return r;
}

// ---- TMenuItem ----

struct TMenuItem::Impl {
    std::unique_ptr<QAction> action;
    std::unique_ptr<QMenu> menu;  // kept once made; attached while the item has items
};

// The description is built once, on the first call. The defaults given here repeat the field
// initialisers of a new item and have to change together with them.
const TClassInfo& TMenuItem::ClassInfo() {
    static const auto info = describe<TMenuItem, TComponent>("TMenuItem")
        .prop("AutoCheck", &TMenuItem::AutoCheck, &TMenuItem::SetAutoCheck).def(false)
        .prop("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption)
        .prop("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked).def(false)
        .prop("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled).def(true)
        .prop("GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex).def(0)
        .prop("Hint", &TMenuItem::Hint, &TMenuItem::SetHint).stored(&TMenuItem::IsHintStored)
        .prop("RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem).def(false)
        .prop("ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut).def(0)
        .prop("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible).def(true)
        .event("OnClick", &TMenuItem::OnClick)
        .build();
    return info;
}

// The application object is ensured before the action is made, since the action belongs to Qt.
TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), FImpl(std::make_unique<Impl>()) {
    qt::EnsureApplication();
    FImpl->action = std::make_unique<QAction>();
    QAction* a = FImpl->action.get();
    // The action is both sender and context of the connection, so the captured item pointer is
    // gone from Qt as soon as the item destroys its action.
    QObject::connect(a, &QAction::triggered, a, [this] {
        CallGuarded(this, [this] {
            // Qt has toggled a checkable action already; the item decides
            // what its check mark shows.
            {
                // For an unchecked AutoCheck item Qt has already set the mark; it goes back to
                // unchecked here, and Click then checks it through SetChecked. Without this step a
                // checked item without AutoCheck would lose its mark when clicked. Signals are
                // blocked because this is a correction, not a change.
                QSignalBlocker block(FImpl->action.get());
                FImpl->action->setChecked(FChecked);
            }
            Click();
        });
    });
}

TMenuItem::~TMenuItem() {
    Destroying();
    // Leaves the parent while the action still exists, because Delete takes that action out of the
    // parent's submenu. The same call made by each sub-item shrinks FItems, which is what ends the
    // loop below.
    if (FParent) FParent->Remove(this);
    // The items of the submenu go with it, each taking itself out.
    while (!FItems.empty()) delete FItems.back();
    // The action leaves every bar and menu that shows it as it goes.
    FImpl->action.reset();
    FImpl->menu.reset();
}

QAction* TMenuItem::Action() const { return FImpl->action.get(); }

// The QMenu outlives the last item, so the item count decides here and not the pointer.
QMenu* TMenuItem::SubMenu() const { return FItems.empty() ? nullptr : FImpl->menu.get(); }

// The action carries the item's name as its object name, which is what FindMenuAction searches
// for.
void TMenuItem::SetName(const String& NewName) {
    TComponent::SetName(NewName);
    FImpl->action->setObjectName(qt::ToQ(NewName));
}

void TMenuItem::SetCaption(const String& v) {
    FCaption = v;
    QAction* a = FImpl->action.get();
    // A line is drawn as a separator and has no text of its own (a
    // separator's text would show at its side).
    a->setSeparator(IsLine());
    a->setText(IsLine() ? QString() : qt::ToQ(v));
    if (FImpl->menu) FImpl->menu->setTitle(qt::ToQ(v));
}

// Brings the action's check state in line with the three flags. A plain item is checkable just
// while it is checked; AutoCheck and radio items stay checkable. The order matters, as an action
// must be checkable to show a check.
void TMenuItem::UpdateCheckable() {
    QAction* a = FImpl->action.get();
    QSignalBlocker block(a);
    a->setCheckable(FChecked || FAutoCheck || FRadioItem);
    a->setChecked(FChecked);
}

void TMenuItem::SetChecked(bool v) {
    // An unchanged value stops here, so checking a radio item again does not go through its
    // siblings.
    if (FChecked == v) return;
    FChecked = v;
    UpdateCheckable();
    if (v && FRadioItem) UncheckRadioSiblings();
}

// A group is the radio items with the same group index under one parent. The nested
// SetChecked(false) does not come back here, since just checking an item clears its siblings.
void TMenuItem::UncheckRadioSiblings() {
    if (!FParent) return;
    for (TMenuItem* s : FParent->FItems)
        if (s != this && s->FRadioItem && s->FGroupIndex == FGroupIndex && s->FChecked) s->SetChecked(false);
}

void TMenuItem::SetAutoCheck(bool v) {
    FAutoCheck = v;
    UpdateCheckable();
}

void TMenuItem::SetRadioItem(bool v) {
    FRadioItem = v;
    UpdateCheckable();
    // An item that is checked when it becomes a radio item wins over the one checked in its group
    // so far.
    if (v && FChecked) UncheckRadioSiblings();
}

void TMenuItem::SetEnabled(bool v) {
    FEnabled = v;
    FImpl->action->setEnabled(v);
}

void TMenuItem::SetVisible(bool v) {
    FVisible = v;
    FImpl->action->setVisible(v);
}

// A checked radio item that moves to another group takes over the check there as well.
void TMenuItem::SetGroupIndex(std::uint8_t v) {
    if (FGroupIndex == v) return;
    FGroupIndex = v;
    if (FRadioItem && FChecked) UncheckRadioSiblings();
    // Top-level items merge by group index.
    if (FParent && FParent->FMenu) FParent->FMenu->MenuChanged();
}

// The item keeps the value even if Qt has no key for it; the action then has no short cut.
void TMenuItem::SetShortCut(TShortCut v) {
    FShortCut = v;
    FImpl->action->setShortcut(ToQKeySequence(v));
}

void TMenuItem::SetHint(const String& v) {
    FHint = v;
    FImpl->action->setStatusTip(qt::ToQ(v));
    // Without a hint the tool tip shows the caption, freed of its access marks, while the status
    // tip stays empty.
    FImpl->action->setToolTip(qt::ToQ(v.empty() ? StripHotkey(FCaption) : v));
}

TMenuItem* TMenuItem::Items(int Index) const {
    if (Index < 0 || Index >= Count()) throw EMenuError("Menu index out of range");
    return FItems[static_cast<std::size_t>(Index)];
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

// Tests everything before the first change, so a refused insertion leaves both items as they were.
// Index may equal Count(), which appends.
void TMenuItem::Insert(int Index, TMenuItem* Item) {
    if (!Item) throw EMenuError("Cannot insert a nil menu item");
    if (Item->FParent) throw EMenuError("Menu inserted twice");
    if (Item->FMenu) throw EMenuError("A menu's root item cannot be inserted");
    // Walks from this item up to the root: putting an item into itself or into one of its own
    // descendants would close a ring, and GetParentMenu would climb it without end.
    for (const TMenuItem* p = this; p; p = p->FParent)
        if (p == Item) throw EMenuError("A menu item cannot contain itself");
    if (Index < 0 || Index > Count()) throw EMenuError("Menu index out of range");
    FItems.insert(FItems.begin() + Index, Item);
    Item->FParent = this;
    if (!FMenu) {
        // A menu's root item shows its items in a bar, every other item in its submenu.
        if (!FImpl->menu) {
            FImpl->menu = std::make_unique<QMenu>();
            FImpl->menu->setTitle(qt::ToQ(FCaption));
            // Every line the menu holds shows, also next to another line or
            // at either end: the items decide what is visible.
            FImpl->menu->setSeparatorsCollapsible(false);
        }
        QMenu* m = FImpl->menu.get();
        // The list already holds the new item, so its successor is at Index + 1. Inserting at 1
        // among three items puts the action before FItems[2], the former second item; with no
        // successor, nullptr appends.
        QAction* before = Index + 1 < Count() ? FItems[static_cast<std::size_t>(Index) + 1]->Action() : nullptr;
        m->insertAction(before, Item->Action());
        // The first item turns this one from a command into a submenu; Delete undoes it with the
        // last.
        if (FItems.size() == 1) FImpl->action->setMenu(m);
    }
    // A checked radio item brings its check along, and the ones already here give way.
    if (Item->FRadioItem && Item->FChecked) Item->UncheckRadioSiblings();
    ItemsChanged();
}

// Items() checks the range and throws before anything is erased. The item keeps its action and its
// own sub-items and can be inserted elsewhere.
void TMenuItem::Delete(int Index) {
    TMenuItem* item = Items(Index);
    FItems.erase(FItems.begin() + Index);
    item->FParent = nullptr;
    if (!FMenu && FImpl->menu) {
        FImpl->menu->removeAction(item->Action());
        // Without items the item is a command again.
        if (FItems.empty()) FImpl->action->setMenu(static_cast<QMenu*>(nullptr));
    }
    ItemsChanged();
}

void TMenuItem::Remove(TMenuItem* Item) {
    int i = IndexOf(Item);
    if (i < 0) throw EMenuError("Menu item not found");
    Delete(i);
}

void TMenuItem::Clear() {
    while (!FItems.empty()) delete FItems.back();
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

// Looks at the direct items only and gives the first match. Separators are passed over, so
// searching for "-" finds nothing.
TMenuItem* TMenuItem::Find(const String& ACaption) const {
    String wanted = StripHotkey(ACaption);
    for (TMenuItem* i : FItems)
        if (!i->IsLine() && SameText(StripHotkey(i->FCaption), wanted)) return i;
    return nullptr;
}

int TMenuItem::MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }

// Value is the position after the move. With A, B, C, moving A to 2 first leaves B, C and then
// inserts at 2, giving B, C, A. An item without a parent is left alone.
void TMenuItem::SetMenuIndex(int Value) {
    // The parent is remembered because Delete clears FParent, and Insert in turn demands that it
    // is clear.
    TMenuItem* p = FParent;
    if (!p) return;
    int cur = p->IndexOf(this);
    // The item itself is counted, so the upper bound is at least 0 and the last position is the
    // highest one allowed.
    Value = std::clamp(Value, 0, p->Count() - 1);
    if (Value == cur) return;
    p->Delete(cur);
    p->Insert(Value, this);
}

// Only a root item carries FMenu, so a tree that hangs in no menu gives nullptr.
TMenu* TMenuItem::GetParentMenu() const {
    const TMenuItem* i = this;
    while (i->FParent) i = i->FParent;
    return i->FMenu;
}

void TMenuItem::Click() {
    if (!FEnabled) return;
    // An AutoCheck radio item can be checked by a click but not unchecked, while other AutoCheck
    // items toggle. This comes before OnClick, so the handler sees the new state.
    if (FAutoCheck) SetChecked(FRadioItem ? true : !FChecked);
    if (OnClick) OnClick(this);
}

// Acts on a root item alone. Further down, Insert and Delete have already changed the QMenu, and
// the bar lists just the top level.
void TMenuItem::ItemsChanged() {
    if (FMenu) FMenu->MenuChanged();
}

// The root item is an inner detail: for a top-level item the menu itself stands in as the parent,
// matching SetParentComponent, which takes a menu and adds to its root.
TComponent* TMenuItem::GetParentComponent() const {
    if (FParent && FParent->FMenu) return FParent->FMenu;
    return FParent;
}

// The item leaves its old parent first, as Insert refuses one that still has a parent. A null
// value leaves it without a parent.
void TMenuItem::SetParentComponent(TComponent* Value) {
    if (FParent) FParent->Remove(this);
    if (!Value) return;
    if (auto* m = dynamic_cast<TMenu*>(Value)) m->Items()->Add(this);
    else if (auto* i = dynamic_cast<TMenuItem*>(Value)) i->Add(this);
    else throw EMenuError("A menu item belongs in a menu or a menu item, not in a " + Value->ClassName());
}

// Reports direct items owned by Root. Deeper ones are reached by asking each item in turn.
void TMenuItem::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* Root) const {
    for (TMenuItem* i : FItems)
        if (i->Owner() == Root) proc(i);
}

// ---- TMenu ----

const TClassInfo& TMenu::ClassInfo() {
    static const auto info = describe<TMenu, TComponent>("TMenu").build();
    return info;
}

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(std::make_unique<TMenuItem>(nullptr)) {
    // Marks the item as a root: Insert then makes no QMenu for it and refuses to put it inside
    // another item.
    FItems->FMenu = this;
}

TMenu::~TMenu() {
    // Clearing the items still reports changes to the menu. The derived part is gone by now, so
    // those calls end in TMenu's empty MenuChanged and touch no bar.
    Destroying();
    // Freeing a menu frees its items, as the owner tree would.
    FItems->Clear();
}

// Searches depth first, an item before its sub-items. The root's own action is not compared.
TMenuItem* TMenu::FindItem(const QAction* action) const {
    std::function<TMenuItem*(const TMenuItem*)> walk = [&](const TMenuItem* p) -> TMenuItem* {
        for (TMenuItem* i : p->FItems) {
            if (i->Action() == action) return i;
            if (TMenuItem* f = walk(i)) return f;
        }
        return nullptr;
    };
    return walk(FItems.get());
}

void TMenu::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* Root) const {
    FItems->GetChildren(proc, Root);
}

// ---- TMainMenu ----

namespace {

// Shows an AutoMerge menu in the main form's bar while its own form is shown.
class AutoMergeFilter : public QObject {
public:
    explicit AutoMergeFilter(TMainMenu* menu) : FMenu(menu) {}
    // The event is just observed; the base class's answer lets it go on to the window.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show || e->type() == QEvent::Hide) {
            bool shown = e->type() == QEvent::Show;
            CallGuarded(FMenu, [&] { Apply(shown); });
        }
        return QObject::eventFilter(o, e);
    }
    // FMerged remembers that the merge was made here, so hiding the window does not undo one made
    // directly through Merge. MergedInto is asked again because the menu may have been taken out
    // of the bar in the meantime.
    void Apply(bool shown) {
        if (!shown) {
            if (FMerged && FMenu->MergedInto()) FMenu->MergedInto()->Unmerge(FMenu);
            FMerged = false;
            return;
        }
        TCustomForm* main = Application->MainForm();
        // Merging needs a main form with a menu of its own, and a menu cannot merge into itself.
        if (main && main->Menu() && main->Menu() != FMenu) {
            main->Menu()->Merge(FMenu);
            FMerged = true;
        }
    }

private:
    TMainMenu* FMenu;
    bool FMerged = false;
};

// The form whose window shows the bar, unless that form is going away.
TCustomForm* FormShowing(QWidget* bar) {
    if (!bar || !bar->parentWidget()) return nullptr;
    TControl* c = qt::ControlOf(bar->parentWidget());
    auto* f = dynamic_cast<TCustomForm*>(c);
    // The bar may sit in a control inside the form, in which case that control's form is meant.
    if (!f && c) f = c->GetParentForm();
    if (!f || f->ComponentState().Contains(csDestroying)) return nullptr;
    return f;
}

// The form that owns and shows the menu, if any.
TCustomForm* OwnerForm(const TMainMenu* m) {
    // Owning the menu is not enough: a form can own several and show one of them, so its current
    // menu must be this one.
    auto* f = dynamic_cast<TCustomForm*>(m->Owner());
    return f && f->Menu() == m ? f : nullptr;
}

}  // namespace

struct TMainMenu::Impl {
    // Once a form shows the bar, its window may delete it. The guarded pointer then turns null and
    // MenuBar makes a new one.
    QPointer<QMenuBar> bar;
    std::unique_ptr<AutoMergeFilter> autoMerge;
    QPointer<QWidget> autoMergeWindow;  // the secondary form's window it watches
};

// The hook below is a free function; this friend gives it the way to the menu's private state.
struct MenuAccess {
    static TMainMenu::Impl* impl(TMainMenu* m) { return m->FImpl.get(); }
};

const TClassInfo& TMainMenu::ClassInfo() {
    static const auto info = describe<TMainMenu, TMenu>("TMainMenu")
        .prop("AutoMerge", &TMainMenu::AutoMerge, &TMainMenu::SetAutoMerge).def(false)
        .build();
    return info;
}

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner), FImpl(std::make_unique<Impl>()) {}

TMainMenu::~TMainMenu() {
    Destroying();
    // The filter is about to be freed with FImpl, so the window must stop calling it first.
    if (FImpl->autoMergeWindow) FImpl->autoMergeWindow->removeEventFilter(FImpl->autoMerge.get());
    // The host shows our items no longer; it stays as it was otherwise.
    if (FMergedInto) FMergedInto->Unmerge(this);
    // What was merged here stays its owner's, free to merge elsewhere.
    if (FMerged) {
        // The links are cut by hand, since going through Merge(nullptr) would refill a bar that is
        // being taken down.
        FMerged->FMergedInto = nullptr;
        static_cast<TComponent*>(FMerged)->RemoveFreeNotification(this);
        FMerged = nullptr;
    }
    if (QMenuBar* bar = FImpl->bar) {
        // A form still showing the bar lets go of it before it goes.
        if (TCustomForm* f = FormShowing(bar); f && f->Menu() == this) f->SetMenu(nullptr);
        // The actions belong to the items, so the bar gives them up before it is deleted.
        for (QAction* a : bar->actions()) bar->removeAction(a);
        delete bar;
    }
}

void TMainMenu::SetAutoMerge(bool v) {
    if (FAutoMerge == v) return;
    FAutoMerge = v;
    if (!v && FImpl->autoMerge) {
        // Stops watching first and then lets Apply(false) undo a merge that the filter made.
        if (FImpl->autoMergeWindow) FImpl->autoMergeWindow->removeEventFilter(FImpl->autoMerge.get());
        FImpl->autoMergeWindow = nullptr;
        FImpl->autoMerge->Apply(false);
    }
    // The menu may now belong in another bar, so the form that shows it has to hear of the change.
    if (TCustomForm* f = OwnerForm(this)) f->MenuChanged();
}

// Keeps both ends of the link in step: FMerged here and FMergedInto there are set and cleared
// together. Merging the menu that is already merged, or null when there is none, returns without
// refilling the bar.
void TMainMenu::Merge(TMainMenu* Menu) {
    if (Menu == this) throw EMenuError("A menu cannot be merged into itself");
    if (Menu == FMerged) return;
    if (FMerged) {
        FMerged->FMergedInto = nullptr;
        static_cast<TComponent*>(FMerged)->RemoveFreeNotification(this);
        FMerged = nullptr;
    }
    if (Menu) {
        // The former host clears its own link and refills its bar before this menu takes over, so
        // the items do not show in two bars.
        if (Menu->FMergedInto) Menu->FMergedInto->Unmerge(Menu);
        FMerged = Menu;
        Menu->FMergedInto = this;
        // Asks to be told when the merged menu is freed, so that Notification can drop the
        // pointer.
        static_cast<TComponent*>(Menu)->FreeNotification(this);
    }
    RebuildBar();
}

void TMainMenu::Unmerge(TMainMenu* Menu) {
    if (Menu && Menu == FMerged) Merge(nullptr);
}

// With own items File (0), Edit (1), Help (9) and merged items Edit2 (1), Window (5), Edit is
// replaced and File, Help remain. Edit2 goes before Help, the first item above group 1, and Window
// also goes before Help. The bar reads File, Edit2, Window, Help. Merged items of one group keep
// their order, since each goes behind its equals.
std::vector<TMenuItem*> TMainMenu::BarItems() const {
    std::vector<TMenuItem*> bar;
    const TMenuItem* own = Items();
    const TMenuItem* merged = FMerged ? FMerged->Items() : nullptr;
    auto replaced = [&](std::uint8_t g) {
        if (!merged) return false;
        for (int i = 0; i < merged->Count(); ++i)
            if (merged->Items(i)->GroupIndex() == g) return true;
        return false;
    };
    for (int i = 0; i < own->Count(); ++i)
        if (!replaced(own->Items(i)->GroupIndex())) bar.push_back(own->Items(i));
    if (merged) {
        // Each merged item goes before the first item of a higher group.
        for (int i = 0; i < merged->Count(); ++i) {
            TMenuItem* m = merged->Items(i);
            auto at = std::find_if(bar.begin(), bar.end(),
                                   [&](const TMenuItem* b) { return b->GroupIndex() > m->GroupIndex(); });
            bar.insert(at, m);
        }
    }
    return bar;
}

QWidget* TMainMenu::MenuBar() {
    if (!FImpl->bar) {
        FImpl->bar = new QMenuBar;
        FImpl->bar->setObjectName(qt::ToQ(Name()));
        // Keeps the bar inside the window instead of handing it to a desktop-wide menu.
        FImpl->bar->setNativeMenuBar(false);
        RebuildBar();
    }
    return FImpl->bar;
}

// Does nothing until MenuBar has made the bar, so menus can be built and merged before they are
// shown.
void TMainMenu::RebuildBar() {
    if (QMenuBar* bar = FImpl->bar) {
        // actions() returns a list of its own, so removing from the bar does not disturb the loop.
        for (QAction* a : bar->actions()) bar->removeAction(a);
        for (TMenuItem* i : BarItems()) bar->addAction(i->Action());
        // The bar's height may have changed: the form lays itself out again.
        if (TCustomForm* f = FormShowing(bar)) f->MenuChanged();
    }
}

// A change here also alters the bar this menu is merged into.
void TMainMenu::MenuChanged() {
    RebuildBar();
    if (FMergedInto) FMergedInto->RebuildBar();
}

void TMainMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TMenu::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // Just the addresses are compared, as the component is on its way out. The link is cleared
    // before the refill, so BarItems does not read the dying menu.
    if (AComponent == static_cast<TComponent*>(FMerged)) {
        FMerged = nullptr;
        RebuildBar();
    }
    if (AComponent == static_cast<TComponent*>(FMergedInto)) FMergedInto = nullptr;
}

namespace {

// The form's hook: the widget that shows a main menu above the client area.
QWidget* MenuBarFor(TMainMenu* menu) {
    // Returning nullptr tells the form that it has no bar of its own to show.
    TCustomForm* f = OwnerForm(menu);
    // An AutoMerge menu of a secondary form shows in the main form's bar.
    if (menu->AutoMerge() && f && Application->MainForm() && Application->MainForm() != f) {
        auto* impl = MenuAccess::impl(menu);
        if (!impl->autoMerge) impl->autoMerge = std::make_unique<AutoMergeFilter>(menu);
        // The form's widget can be a different one from last time, so the filter moves over to the
        // present one.
        if (impl->autoMergeWindow != f->Widget()) {
            if (impl->autoMergeWindow) impl->autoMergeWindow->removeEventFilter(impl->autoMerge.get());
            impl->autoMergeWindow = f->Widget();
            f->Widget()->installEventFilter(impl->autoMerge.get());
        }
        // The window may be visible already, with no show event to come, so its present state is
        // applied at once.
        impl->autoMerge->Apply(f->Widget()->isVisible());
        return nullptr;
    }
    return menu->MenuBar();
}

}  // namespace

namespace qt {

QList<QAction*> MenuBarActions(const QWidget* window) {
    if (!window) return {};
    // The search also finds bars inside child windows, such as a dialog's. Comparing top-level
    // windows skips those.
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        if (bar->window() == window->window()) return bar->actions();
    return {};
}

// Searches depth first by object name, starting from the bar, and so includes merged items shown
// there. An action is compared before its submenu is entered.
QAction* FindMenuAction(const QWidget* window, const QString& name) {
    std::function<QAction*(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) -> QAction* {
        for (QAction* a : actions) {
            if (a->objectName() == name) return a;
            if (QMenu* m = a->menu()) {
                if (QAction* f = walk(m->actions())) return f;
            }
        }
        return nullptr;
    };
    return walk(MenuBarActions(window));
}

}  // namespace qt

void RegisterMenusClasses() {
    RegisterClass(TMenuItem::ClassInfo());
    RegisterClass(TMainMenu::ClassInfo());
    qt::MenuBarOf = &MenuBarFor;
}

}  // namespace vcl
