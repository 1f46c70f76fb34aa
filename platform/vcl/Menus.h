#pragma once
// Menus: menu items, main menus and the merging of one main menu into
// another. Every item is one QAction named after the item; an item with
// items of its own opens them as a submenu.

#include <memory>
#include <vector>

#include "vcl/Controls.h"

class QAction;
class QMenu;
class QWidget;

namespace vcl {

class TMenu;
class TMainMenu;

VCL_EXCEPTION(EMenuError, Exception);

// A key with its modifiers in one word: the virtual key in the low byte,
// scShift, scCtrl and scAlt above it.
using TShortCut = std::uint16_t;
constexpr TShortCut scNone = 0;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
TShortCut ShortCut(unsigned short Key, TShiftState Shift);
void ShortCutToKey(TShortCut ShortCut, unsigned short& Key, TShiftState& Shift);
// "Ctrl+S", "Shift+F5", "Del"; empty for scNone or a key without a name.
String ShortCutToText(TShortCut ShortCut);
// The reverse of ShortCutToText; scNone for text it does not understand.
TShortCut TextToShortCut(const String& Text);

// The caption without its access-key marks ("&File" -> "File", "&&" -> "&").
String StripHotkey(const String& Text);

constexpr const char* cLineCaption = "-";

class TMenuItem : public TComponent {
    VCL_CLASS(TMenuItem)
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    // "&" marks the access key; the caption "-" makes the item a separator.
    const String& Caption() const { return FCaption; }
    void SetCaption(const String& v);
    bool IsLine() const { return FCaption == cLineCaption; }
    bool Checked() const { return FChecked; }
    // Checking a radio item unchecks the radio items of its group among
    // its siblings.
    void SetChecked(bool v);
    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool v);
    bool RadioItem() const { return FRadioItem; }
    void SetRadioItem(bool v);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    // Top-level items of a main menu merge by their group index.
    std::uint8_t GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(std::uint8_t v);
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut v);
    const String& Hint() const { return FHint; }
    void SetHint(const String& v);

    // The items of the submenu.
    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItem* Items(int Index) const;
    TMenuItem* operator[](int Index) const { return Items(Index); }
    // Adding an item that has a parent already raises EMenuError.
    void Add(TMenuItem* Item);
    void Insert(int Index, TMenuItem* Item);
    // Takes the item out of the submenu; it is not freed.
    void Delete(int Index);
    void Remove(TMenuItem* Item);
    // Frees every item of the submenu.
    void Clear();
    int IndexOf(const TMenuItem* Item) const;
    // The item whose caption matches without regard to access keys or the
    // case of ASCII letters, or nullptr.
    TMenuItem* Find(const String& ACaption) const;
    TMenuItem* Parent() const { return FParent; }
    int MenuIndex() const;
    void SetMenuIndex(int Value);
    // The menu at the root of this item's tree, or nullptr.
    TMenu* GetParentMenu() const;

    // Toggles an AutoCheck item, then calls OnClick with the item as sender;
    // does nothing while the item is disabled.
    virtual void Click();
    TNotifyEvent OnClick;

    void SetName(const String& NewName) override;
    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* Value) override;
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* Root) const override;

    // The action behind the item, and the submenu while the item has items.
    QAction* Action() const;
    QMenu* SubMenu() const;

private:
    friend class TMenu;
    struct Impl;
    bool IsHintStored() const { return !FHint.empty(); }
    void UpdateCheckable();
    void UncheckRadioSiblings();
    // The submenu's structure changed: rebuild what shows it.
    void ItemsChanged();
    std::unique_ptr<Impl> FImpl;
    TMenuItem* FParent = nullptr;
    TMenu* FMenu = nullptr;  // set on a menu's root item
    std::vector<TMenuItem*> FItems;
    String FCaption;
    String FHint;
    bool FChecked = false;
    bool FAutoCheck = false;
    bool FRadioItem = false;
    bool FEnabled = true;
    bool FVisible = true;
    std::uint8_t FGroupIndex = 0;
    TShortCut FShortCut = scNone;
};

class TMenu : public TComponent {
    VCL_CLASS(TMenu)
public:
    explicit TMenu(TComponent* AOwner);
    ~TMenu() override;

    // The root item: its items are the menu's top-level items.
    TMenuItem* Items() const { return FItems.get(); }
    // The item, anywhere in the menu, whose action is the given one, or nullptr.
    TMenuItem* FindItem(const QAction* action) const;
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* Root) const override;

protected:
    friend class TMenuItem;
    // The top-level items changed (added, removed, regrouped).
    virtual void MenuChanged() {}

private:
    std::unique_ptr<TMenuItem> FItems;
};

// The menu bar of a form. Merging shows another main menu's top-level items
// in this one's bar: a merged item takes the place of this menu's items of
// the same group index; the others go in by group index. The merged items
// stay their owner's and are only shown here while merged.
class TMainMenu : public TMenu {
    VCL_CLASS(TMainMenu)
public:
    explicit TMainMenu(TComponent* AOwner);
    ~TMainMenu() override;

    // A secondary form's AutoMerge menu shows in the main form's menu bar
    // while that form is shown, instead of in its own window.
    bool AutoMerge() const { return FAutoMerge; }
    void SetAutoMerge(bool v);

    // Merges Menu's items into this menu's bar, replacing any menu merged
    // before; nullptr unmerges. A menu merges into one menu at a time:
    // merging it here takes it out of the bar it was merged into.
    void Merge(TMainMenu* Menu);
    // Undoes Merge(Menu); does nothing when Menu is not the merged menu.
    void Unmerge(TMainMenu* Menu);
    TMainMenu* Merged() const { return FMerged; }
    TMainMenu* MergedInto() const { return FMergedInto; }

    // The top-level items the bar shows, in order: own items not replaced
    // by the merged menu and the merged menu's items, by group index.
    std::vector<TMenuItem*> BarItems() const;
    // The bar widget (created on first use); its window owns it once a form shows it.
    QWidget* MenuBar();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void MenuChanged() override;

private:
    friend struct MenuAccess;
    struct Impl;
    void RebuildBar();
    std::unique_ptr<Impl> FImpl;
    TMainMenu* FMerged = nullptr;
    TMainMenu* FMergedInto = nullptr;
    bool FAutoMerge = false;
};

void RegisterMenusClasses();

}  // namespace vcl
