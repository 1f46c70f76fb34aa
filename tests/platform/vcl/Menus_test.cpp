// Menus: items read from a form file, what reaches the actions, clicks,
// short cuts and access keys, and merging main menus by group index.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "WindowTest.h"
#include "vcl/Menus.h"
#include "vcl/qt/Forms_p.h"
#include "vcl/qt/Menus_p.h"

using namespace vcl;

namespace {

// The window's menu as the text viewer lays it out.
const char* kViewerMenu = R"(object Viewer: TForm
  Left = 100
  Top = 100
  Width = 378
  Height = 280
  Menu = MainMenu1
  object MainMenu1: TMainMenu
    object File1: TMenuItem
      Caption = '&File'
      GroupIndex = 1
      object New1: TMenuItem
        Caption = '&New'
        OnClick = New1Click
      end
      object N1: TMenuItem
        Caption = '-'
      end
      object Exit1: TMenuItem
        Caption = 'E&xit'
        ShortCut = 16472
      end
    end
    object Edit1: TMenuItem
      Caption = '&Options'
      GroupIndex = 2
      object WordWrap1: TMenuItem
        Caption = '&Word Wrap'
        AutoCheck = True
      end
    end
  end
end
)";

// Shares the viewer form, short ways to look up items and read the bar, and the click log among
// the tests. The handler registered in ViewerForm captures the fixture, so a form it returns must
// not outlive the test.
class Menus : public zeltest::WindowTest {
protected:
    // A form read from kViewerMenu; New1Click logs its sender's name.
    std::unique_ptr<TForm> ViewerForm() {
        auto f = std::make_unique<TForm>(nullptr);
        // The handler is registered before the form text is read, because the text binds OnClick
        // to it by the name New1Click. OnClick passes a plain TObject, so the cast to TComponent
        // is needed to get at Name.
        f->RegisterHandler<void(TObject*)>("New1Click", [this](TObject* s) { clicks.push_back(static_cast<TComponent*>(s)->Name()); });
        ReadComponentFromText(f.get(), kViewerMenu);
        return f;
    }
    static TMenuItem* Item(const TComponent* root, const char* name) { return BindField<TMenuItem>(root, name); }
    // The captions of the actions a form's window shows in its bar.
    static std::vector<String> Bar(const TCustomForm* f) {
        std::vector<String> r;
        // The window lists hidden actions too, and an item switched off with SetVisible(false)
        // keeps its action. The filter leaves just what a user would see, in bar order.
        for (QAction* a : qt::MenuBarActions(f->Widget()))
            if (a->isVisible()) r.push_back(a->text().toStdString());
        return r;
    }
    // A main menu of top-level items (caption, group index), owned by owner.
    static TMainMenu* MenuOf(TComponent* owner, std::vector<std::pair<String, int>> items) {
        // Menu and items both get the same owner, while the tree link is made by Add below. With a
        // null owner nothing but the menu holds the items, and freeing the menu frees them.
        auto* m = new TMainMenu(owner);
        for (auto& [caption, group] : items) {
            auto* i = new TMenuItem(owner);
            i->SetCaption(caption);
            // The pairs carry plain ints so that tests can write bare numbers; a group index is
            // one byte, so only 0 to 255 survive the cast.
            i->SetGroupIndex(static_cast<std::uint8_t>(group));
            m->Items()->Add(i);
        }
        return m;
    }
    std::vector<String> clicks;
};

}  // namespace

TEST_F(Menus, AFormFileBuildsTheMenuTreeAndTheFormShowsItsBar) {
    auto f = ViewerForm();
    auto* menu = BindField<TMainMenu>(f.get(), "MainMenu1");
    TMenuItem* file = Item(f.get(), "File1");
    ASSERT_EQ(menu->Items()->Count(), 2);
    EXPECT_EQ(menu->Items()->Items(0), file);
    // A top-level item has two answers for what is above it: Parent gives the menu's root item,
    // while GetParentComponent gives the menu itself. The second matches the form file, where
    // File1 is nested directly in MainMenu1 and the root item is not mentioned.
    EXPECT_EQ(file->Parent(), menu->Items());
    EXPECT_EQ(file->GetParentComponent(), menu);
    EXPECT_EQ(file->GetParentMenu(), menu);
    ASSERT_EQ(file->Count(), 3);
    EXPECT_EQ(Item(f.get(), "Exit1")->Parent(), file);
    EXPECT_EQ(Item(f.get(), "Edit1")->GroupIndex(), 2);

    // Every item is an action named after it; "&" stays Qt's access-key
    // mark, and "-" makes a separator.
    QAction* a = Item(f.get(), "New1")->Action();
    // The action carries the component's name as its object name, which is what lets
    // FindMenuAction look up WordWrap1 by name further down.
    EXPECT_EQ(a->objectName(), "New1");
    EXPECT_EQ(a->text(), "&New");
    EXPECT_TRUE(Item(f.get(), "N1")->Action()->isSeparator());
    EXPECT_FALSE(a->isSeparator());
    ASSERT_NE(file->SubMenu(), nullptr);
    EXPECT_EQ(file->Action()->menu(), file->SubMenu());
    // The submenu holds the items' own actions, not copies, and in the order of the form file.
    EXPECT_EQ(file->SubMenu()->actions(),
              (QList<QAction*>{a, Item(f.get(), "N1")->Action(), Item(f.get(), "Exit1")->Action()}));
    EXPECT_EQ(Item(f.get(), "New1")->SubMenu(), nullptr);
    // The form file stores the short cut as the number 16472, which is 16384 for Ctrl plus 88, the
    // code of X.
    EXPECT_EQ(Item(f.get(), "Exit1")->Action()->shortcut(), QKeySequence("Ctrl+X"));

    // The bar sits in the form's window above the client area.
    auto* win = static_cast<qt::FormWindow*>(f->Widget());
    EXPECT_EQ(win->menuBar(), menu->MenuBar());
    EXPECT_EQ(menu->MenuBar()->objectName(), "MainMenu1");
    EXPECT_EQ(Bar(f.get()), (std::vector<String>{"&File", "&Options"}));
    EXPECT_EQ(qt::FindMenuAction(f->Widget(), "WordWrap1"), Item(f.get(), "WordWrap1")->Action());
    f->Show();
    // Sizes and positions are settled only once the window is on screen, so the geometry checks
    // wait for that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f->Widget()));
    EXPECT_GT(win->menuHeight(), 0);
    EXPECT_EQ(f->ClientWidget()->y(), win->menuHeight());
    // QRect::bottom is the last row inside the rectangle, hence the + 1: a bar at row 0 that is 20
    // high has its bottom at 19 and a menu height of 20.
    EXPECT_EQ(win->menuBar()->geometry().bottom() + 1, win->menuHeight());
    f->Hide();
}

// A line is a separator without text, and every line shows, also with
// every other item of its menu switched off.
TEST_F(Menus, LinesShowAsPlainSeparatorsAndNeverCollapse) {
    TComponent owner(nullptr);
    auto* file = new TMenuItem(&owner);
    file->SetCaption("&File");
    std::vector<TMenuItem*> items;
    for (const char* caption : {"&New", "-", "&Print...", "-", "E&xit"}) {
        auto* i = new TMenuItem(&owner);
        i->SetCaption(caption);
        file->Add(i);
        items.push_back(i);
    }
    // With all the commands hidden, the two lines stand next to each other and at both ends of the
    // menu. Those are the places where a QMenu drops separators while its separatorsCollapsible
    // setting is on, as it is by default.
    for (TMenuItem* i : items)
        if (!i->IsLine()) i->SetVisible(false);
    QMenu* menu = file->SubMenu();
    ASSERT_NE(menu, nullptr);
    // The menu is popped up at a fixed point because actionGeometry has to be read from a menu
    // that is laid out.
    menu->popup(QPoint(10, 10));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(menu)) << "the menu shows its lines";
    for (TMenuItem* line : {items[1], items[3]}) {
        EXPECT_EQ(line->Caption(), "-");
        EXPECT_TRUE(line->Action()->isSeparator());
        EXPECT_EQ(line->Action()->text(), "") << "a separator shows no text";
        EXPECT_GT(menu->actionGeometry(line->Action()).height(), 0) << "the line shows";
    }
    // Different rectangles show that each line takes up its own place; two heights above zero
    // alone would not tell them apart.
    EXPECT_NE(menu->actionGeometry(items[1]->Action()), menu->actionGeometry(items[3]->Action()));
    menu->close();
}

TEST_F(Menus, TheMenuTreeWritesBackNested) {
    // The text must come back character for character, so it is laid out as the writer does it:
    // properties in alphabetical order, events after them, nested objects last. Values at their
    // default are left out, which is why New1 has no Enabled or Visible line while Wrap1, with
    // both switched off, has them.
    const char* text = R"(object Holder: TComponent
  object MainMenu1: TMainMenu
    AutoMerge = True
    object File1: TMenuItem
      Caption = '&File'
      GroupIndex = 1
      object New1: TMenuItem
        Caption = '&New'
        ShortCut = 16462
        OnClick = New1Click
      end
      object N1: TMenuItem
        Caption = '-'
      end
      object Wrap1: TMenuItem
        AutoCheck = True
        Caption = '&Wrap'
        Checked = True
        Enabled = False
        Hint = 'Wraps long lines'
        RadioItem = True
        Visible = False
      end
    end
    object Edit1: TMenuItem
      Caption = '&Options'
      GroupIndex = 2
    end
  end
end
)";
    TComponent holder(nullptr);
    // The handler does nothing when called; it is there so that the name New1Click can be bound on
    // reading and found again on writing.
    holder.RegisterHandler<void(TObject*)>("New1Click", [](TObject*) {});
    ReadComponentFromText(&holder, text);
    EXPECT_EQ(WriteComponentToText(&holder), text);
}

TEST_F(Menus, ItemStateReachesTheAction) {
    TMenuItem item(nullptr);
    // The action is fetched once and used for all the steps below, so the test also holds the item
    // to keeping one QAction while it turns into a separator and back.
    QAction* a = item.Action();
    struct Case {
        const char* what;
        std::function<void()> set;
        std::function<bool()> seen;
    };
    // The steps share one item and run in order, each starting from the state the last one left:
    // "enabled" undoes "disabled", and "command again" turns the separator of the step before back
    // into a command. In the last step VK_F1 + 4 is F5.
    const Case cases[] = {
        {"disabled", [&] { item.SetEnabled(false); }, [&] { return !a->isEnabled(); }},
        {"enabled", [&] { item.SetEnabled(true); }, [&] { return a->isEnabled(); }},
        {"hidden", [&] { item.SetVisible(false); }, [&] { return !a->isVisible(); }},
        {"shown", [&] { item.SetVisible(true); }, [&] { return a->isVisible(); }},
        {"checked", [&] { item.SetChecked(true); }, [&] { return a->isCheckable() && a->isChecked(); }},
        {"unchecked", [&] { item.SetChecked(false); }, [&] { return !a->isChecked(); }},
        {"separator", [&] { item.SetCaption("-"); }, [&] { return a->isSeparator() && item.IsLine(); }},
        {"command again", [&] { item.SetCaption("&Print..."); }, [&] { return !a->isSeparator() && a->text() == "&Print..."; }},
        {"hint", [&] { item.SetHint("Prints the text"); }, [&] { return a->statusTip() == "Prints the text"; }},
        {"short cut", [&] { item.SetShortCut(ShortCut(VK_F1 + 4, {ssShift})); }, [&] { return a->shortcut() == QKeySequence("Shift+F5"); }},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_TRUE(c.seen()) << c.what;
    }
}

TEST_F(Menus, ClicksReachOnClickWithTheItemAsSender) {
    TMenuItem item(nullptr);
    item.SetName("Save1");
    TObject* sender = nullptr;
    int calls = 0;
    item.OnClick = [&](TObject* s) { sender = s; ++calls; };
    item.Action()->trigger();
    EXPECT_EQ(sender, &item);
    EXPECT_EQ(calls, 1);
    // Not while disabled.
    item.SetEnabled(false);
    // Click is called directly rather than through the action, so it is the item's own check for
    // Enabled that is tested and not the one in QAction.
    item.Click();
    EXPECT_EQ(calls, 1);
    item.SetEnabled(true);

    // A plain item's check mark is the program's: the user's click does not toggle it.
    item.SetChecked(true);
    // Qt flips a checkable action by itself when it is triggered, so a mark that is still set
    // afterwards shows that the item has the last word, on both its own state and the action's.
    item.Action()->trigger();
    EXPECT_TRUE(item.Checked());
    EXPECT_TRUE(item.Action()->isChecked());
    // An AutoCheck item toggles before OnClick sees it.
    bool seen = false;
    item.SetAutoCheck(true);
    item.OnClick = [&](TObject*) { seen = item.Checked(); };
    item.Action()->trigger();
    EXPECT_FALSE(item.Checked());
    EXPECT_FALSE(item.Action()->isChecked());
    // The item was checked before, so the first trigger cleared it and this one sets it again. The
    // handler records true only if the toggle comes before the call; the other way round it would
    // record false here.
    item.Action()->trigger();
    EXPECT_TRUE(seen);

    // An exception from OnClick goes to the application, not to Qt.
    item.OnClick = [](TObject*) { throw EInvalidOperation("no printer"); };
    // The exception must not travel up through Qt's signal code, so trigger returns normally and
    // the message is found in the fixture's list instead.
    item.Action()->trigger();
    EXPECT_EQ(exceptions, (std::vector<String>{"no printer"}));
}

TEST_F(Menus, RadioItemsOfOneGroupExcludeEachOther) {
    TMenuItem parent(nullptr);
    std::vector<std::unique_ptr<TMenuItem>> items;
    for (int group : {1, 1, 1, 2}) {
        items.push_back(std::make_unique<TMenuItem>(nullptr));
        items.back()->SetRadioItem(true);
        items.back()->SetGroupIndex(static_cast<std::uint8_t>(group));
        parent.Add(items.back().get());
    }
    // The item of group 2 is checked first, so that the two checks in group 1 that follow would
    // clear it if groups were ignored. Checking item 1 then has to clear item 0, in the item and
    // in its action.
    items[3]->SetChecked(true);
    items[0]->SetChecked(true);
    items[1]->SetChecked(true);
    EXPECT_FALSE(items[0]->Checked());
    EXPECT_TRUE(items[1]->Checked());
    EXPECT_FALSE(items[2]->Checked());
    EXPECT_TRUE(items[3]->Checked()) << "another group";
    EXPECT_FALSE(items[0]->Action()->isChecked());
    // The unique_ptrs own these items, whereas a parent frees the items it holds, so they are
    // taken out of the parent before either goes.
    for (auto& i : items) parent.Remove(i.get());
}

TEST_F(Menus, ItemsAddInsertDeleteAndFind) {
    TComponent owner(nullptr);
    auto make = [&](const char* caption) {
        auto* i = new TMenuItem(&owner);
        i->SetCaption(caption);
        return i;
    };
    TMenuItem* file = make("&File");
    TMenuItem* open = make("&Open..");
    TMenuItem* save = make("&Save...");
    TMenuItem* exit = make("E&xit");
    file->Add(open);
    file->Add(exit);
    file->Insert(1, save);
    EXPECT_EQ(file->SubMenu()->actions(), (QList<QAction*>{open->Action(), save->Action(), exit->Action()}));
    EXPECT_EQ(file->IndexOf(save), 1);
    EXPECT_EQ(save->MenuIndex(), 1);
    // Find compares captions without regard to case or access-key marks: "exit" finds "E&xit", and
    // a caption given with its mark works as well.
    EXPECT_EQ(file->Find("exit"), exit);
    EXPECT_EQ(file->Find("&Save..."), save);
    EXPECT_EQ(file->Find("Print"), nullptr);
    // A double "&&" stands for one real "&", while single marks are dropped, also one at the very
    // end with no letter after it.
    EXPECT_EQ(StripHotkey("Fish && &Chips&"), "Fish & Chips");

    EXPECT_THROW(file->Add(save), EMenuError) << "an item has one parent";
    EXPECT_THROW(save->Add(file), EMenuError) << "an item cannot hold its parent";
    // The item "x" is made before Insert throws, so it stays with the owner and is counted at the
    // end of the test. The failed calls leave file with its three items.
    EXPECT_THROW(file->Insert(9, make("x")), EMenuError);
    // Valid positions run from 0 to 2 here, so 3 is the first one past the end.
    EXPECT_THROW(file->Items(3), EMenuError);

    exit->SetMenuIndex(0);
    EXPECT_EQ(file->SubMenu()->actions(), (QList<QAction*>{exit->Action(), open->Action(), save->Action()}));

    // Delete takes the item out without freeing it.
    file->Delete(0);
    // The item has lost its parent but still belongs to the owner component.
    EXPECT_EQ(exit->Parent(), nullptr);
    EXPECT_EQ(file->Count(), 2);
    EXPECT_FALSE(file->SubMenu()->actions().contains(exit->Action()));
    // A freed item leaves its parent.
    delete open;
    EXPECT_EQ(file->Count(), 1);
    // Without items an item is a command again.
    file->Remove(save);
    // The submenu exists only while there are items: Add creates it, and taking out the last item
    // removes it from the action too.
    EXPECT_EQ(file->SubMenu(), nullptr);
    EXPECT_EQ(file->Action()->menu(), nullptr);
    // Freeing a parent frees its items.
    file->Add(save);
    // Five items were made under the owner. The freed open, then file and with it save, leave two.
    delete file;
    EXPECT_EQ(owner.FindComponent("save"), nullptr);
    EXPECT_EQ(owner.ComponentCount(), 2);  // exit and the "x" that did not fit
}

TEST_F(Menus, ShortCutsAsWordsAndText) {
    struct Case {
        TShortCut sc;
        const char* text;
    };
    // Each pair is checked in both directions, so the text must be exactly what ShortCutToText
    // writes, with Shift ahead of Ctrl. VK_F1 + 11 is F12.
    const Case cases[] = {
        {ShortCut('S', {ssCtrl}), "Ctrl+S"},
        {ShortCut(VK_DELETE, {}), "Del"},
        {ShortCut(VK_F1 + 11, {ssShift, ssCtrl}), "Shift+Ctrl+F12"},
        {ShortCut('7', {ssAlt}), "Alt+7"},
        {ShortCut(VK_RETURN, {ssCtrl}), "Ctrl+Enter"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortCutToText(c.sc), c.text);
        EXPECT_EQ(TextToShortCut(c.text), c.sc) << c.text;
    }
    // Ctrl adds 16384 to the key code, and S is 83. Form files store these numbers, so they must
    // not change.
    EXPECT_EQ(ShortCut('S', {ssCtrl}), 16467);
    // An unknown key name gives scNone rather than an exception, even when the modifier before it
    // is valid.
    EXPECT_EQ(TextToShortCut("Ctrl+Nothing"), scNone);
    EXPECT_EQ(ShortCutToText(scNone), "");
}

TEST_F(Menus, TheUserReachesItemsByAccessKeyAndShortCut) {
    auto f = ViewerForm();
    int exits = 0;
    // Closing the form here is what ends ShowModal below, so the test finishes only if Ctrl+X
    // reaches this item.
    Item(f.get(), "Exit1")->OnClick = [&](TObject*) { ++exits; f->Close(); };
    bool fileMenuOpened = false;
    // Alt+F opens File, N chooses New; Ctrl+X is Exit's short cut.
    user.When("Viewer")
        .PressKey('F', {ssAlt})
        .Wait(50)
        .Do([&] {
            // The menu is open only for a moment inside the modal loop, so its state is noted in a
            // flag and checked after the form has closed.
            QMenu* m = Item(f.get(), "File1")->SubMenu();
            fileMenuOpened = m && m->isVisible();
            // The letter goes to the popup, since an open menu takes the keys and not the form. If
            // no menu opened, nothing is pressed and the checks after ShowModal fail.
            if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_N);
        })
        .Wait(50)
        .PressKey('X', {ssCtrl});
    f->ShowModal();
    EXPECT_TRUE(fileMenuOpened);
    EXPECT_EQ(clicks, (std::vector<String>{"New1"}));
    EXPECT_EQ(exits, 1);
}

TEST_F(Menus, MergingByGroupIndex) {
    // The window's own menu: File (1) and Options (2).
    struct Case {
        std::vector<std::pair<String, int>> merged;
        std::vector<String> bar;
    };
    // Merged items replace the host's items of the same group, all of them together, and the other
    // groups are sorted in by number. With Late 5, Early 0 and Mid 2, Early goes before File (1),
    // Mid takes the place of Options (2) and Late comes last, whatever order they were added in.
    const Case cases[] = {
        {{{"Mine", 1}}, {"Mine", "&Options"}},
        {{{"Mine", 2}}, {"&File", "Mine"}},
        {{{"Mine", 3}}, {"&File", "&Options", "Mine"}},
        {{{"Mine", 0}}, {"Mine", "&File", "&Options"}},
        {{{"A", 1}, {"B", 1}}, {"A", "B", "&Options"}},
        {{{"Late", 5}, {"Early", 0}, {"Mid", 2}}, {"Early", "&File", "Mid", "Late"}},
        {{}, {"&File", "&Options"}},
    };
    for (const Case& c : cases) {
        // Each case gets a new form and a new merged menu, so no case depends on how well the one
        // before was unmerged.
        auto f = ViewerForm();
        auto* host = BindField<TMainMenu>(f.get(), "MainMenu1");
        TComponent app(nullptr);
        TMainMenu* mine = MenuOf(&app, c.merged);
        host->Merge(mine);
        EXPECT_EQ(Bar(f.get()), c.bar) << c.bar.size();
        EXPECT_EQ(host->Merged(), mine);
        EXPECT_EQ(mine->MergedInto(), host);
        // Unmerging gives the bar back as designed.
        host->Unmerge(mine);
        EXPECT_EQ(Bar(f.get()), (std::vector<String>{"&File", "&Options"}));
        EXPECT_EQ(mine->MergedInto(), nullptr);
    }
}

TEST_F(Menus, AMergedBarFollowsChangesOfEitherMenu) {
    auto f = ViewerForm();
    auto* host = BindField<TMainMenu>(f.get(), "MainMenu1");
    TComponent app(nullptr);
    TMainMenu* mine = MenuOf(&app, {{"Tools", 3}});
    host->Merge(mine);
    auto* help = new TMenuItem(&app);
    help->SetCaption("Help");
    help->SetGroupIndex(9);
    // The item is added after the merge, and the host's bar must pick it up without another call
    // to Merge.
    mine->Items()->Add(help);
    EXPECT_EQ(Bar(f.get()), (std::vector<String>{"&File", "&Options", "Tools", "Help"}));
    // Tools moves from group 3 to group 1, so it now replaces File instead of following Options.
    mine->Items()->Items(0)->SetGroupIndex(1);
    EXPECT_EQ(Bar(f.get()), (std::vector<String>{"Tools", "&Options", "Help"}));
    Item(f.get(), "Edit1")->SetVisible(false);
    EXPECT_EQ(Bar(f.get()), (std::vector<String>{"Tools", "Help"}));
    // Merging the same menu elsewhere takes it out of this bar.
    TMainMenu other(nullptr);
    // A menu is merged into one host at a time. The first bar gets File back, as Tools no longer
    // covers group 1, but Options stays hidden because it was switched off above.
    other.Merge(mine);
    EXPECT_EQ(host->Merged(), nullptr);
    EXPECT_EQ(Bar(f.get()), (std::vector<String>{"&File"}));
    EXPECT_THROW(other.Merge(&other), EMenuError);
}

TEST_F(Menus, MergedItemsSurviveTheWindowAndMergeIntoTheNext) {
    // The application's menu is owned outside the loop, so it outlives both forms and is merged
    // into each in turn.
    TComponent app(nullptr);
    TMainMenu* appMenu = MenuOf(&app, {{"&Tools", 3}});
    TMenuItem* tools = appMenu->Items()->Items(0);
    auto* calc = new TMenuItem(&app);
    calc->SetName("Calc1");
    calc->SetCaption("&Calculator");
    tools->Add(calc);
    int calcs = 0;
    // The sender must be the original item, although the click comes through another menu's bar.
    calc->OnClick = [&](TObject* s) { EXPECT_EQ(s, calc); ++calcs; };

    for (int round = 0; round < 2; ++round) {
        auto f = ViewerForm();
        BindField<TMainMenu>(f.get(), "MainMenu1")->Merge(appMenu);
        EXPECT_EQ(Bar(f.get()), (std::vector<String>{"&File", "&Options", "&Tools"})) << round;
        // Alt+T opens the merged Tools menu, C chooses the calculator.
        user.When("Viewer")
            .PressKey('T', {ssAlt})
            .Wait(50)
            .Do([&] {
                if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_C);
            })
            .Wait(20)
            .CloseBox();
        f->ShowModal();
        EXPECT_EQ(calcs, round + 1);
        // The form is freed with the menu still merged and without a call to Unmerge, so the host
        // has to release the merged items as it goes.
        f.reset();
        // The window went; the application's items are whole and free again.
        EXPECT_EQ(appMenu->MergedInto(), nullptr);
        ASSERT_EQ(appMenu->Items()->Count(), 1);
        EXPECT_EQ(tools->Items(0), calc);
        EXPECT_EQ(calc->Action()->text(), "&Calculator");
        EXPECT_EQ(tools->Action()->menu(), tools->SubMenu());
    }
}

TEST_F(Menus, FreeingAMergedMenuLeavesTheHostBar) {
    auto f = ViewerForm();
    auto* host = BindField<TMainMenu>(f.get(), "MainMenu1");
    auto* mine = MenuOf(nullptr, {{"Mine", 1}});
    host->Merge(mine);
    EXPECT_EQ(Bar(f.get()), (std::vector<String>{"Mine", "&Options"}));
    // The action's address is kept only to search the bar for it; after the delete it is compared
    // and not followed.
    QAction* gone = mine->Items()->Items(0)->Action();
    delete mine;  // and its items with it
    EXPECT_EQ(host->Merged(), nullptr);
    EXPECT_FALSE(qt::MenuBarActions(f->Widget()).contains(gone));
    EXPECT_EQ(Bar(f.get()), (std::vector<String>{"&File", "&Options"}));
    // And the form lets go of a menu that is freed.
    delete host;
    EXPECT_EQ(f->Menu(), nullptr);
    EXPECT_EQ(static_cast<qt::FormWindow*>(f->Widget())->menuBar(), nullptr);
}

TEST_F(Menus, AnAutoMergeMenuShowsInTheMainFormWhileItsFormIsShown) {
    auto main = ViewerForm();
    // The merge goes to the application's main form, so this has to be set before the child is
    // shown.
    Application->SetMainForm(main.get());
    TForm child(nullptr);
    child.SetName("Child");
    TMainMenu* childMenu = MenuOf(&child, {{"&Window", 4}});
    childMenu->SetAutoMerge(true);
    child.SetMenu(childMenu);
    EXPECT_EQ(static_cast<qt::FormWindow*>(child.Widget())->menuBar(), nullptr) << "no bar of its own";
    // Assigning the menu is not enough to merge it; that waits until the child is shown.
    EXPECT_EQ(Bar(main.get()), (std::vector<String>{"&File", "&Options"}));
    child.Show();
    EXPECT_EQ(Bar(main.get()), (std::vector<String>{"&File", "&Options", "&Window"}));
    child.Hide();
    EXPECT_EQ(Bar(main.get()), (std::vector<String>{"&File", "&Options"}));
    // Application lives on after this test while the form does not, so the pointer is cleared
    // before the form is freed.
    Application->SetMainForm(nullptr);
}
