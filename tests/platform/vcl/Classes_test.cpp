// The class model: components and their owner tree, notifications,
// persistent assignment, string lists and the run-time library.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <set>

#include "Sample.h"
#include "TestSession.h"

using namespace vcl;

namespace {

// Logs every notification it receives and what the sender looked like then.
struct Note {
    TComponent* receiver;
    TComponent* about;
    TOperation op;
    int ownedLeft;  // components the one named still owned when told
};
// Shared by the whole process and filled by TRecorder::Notification. SetUp empties it, and tests
// clear it again just before the step they look at, so that what is left was caused by that step.
// The pointers are for comparison only: by the time a test reads them, the component they name may
// be deleted.
std::vector<Note> gNotes;
int gDestroyed = 0;

class TRecorder : public TComponent {
    VCL_CLASS(TRecorder)
public:
    explicit TRecorder(TComponent* AOwner) : TComponent(AOwner) {}
    ~TRecorder() override {
        // Runs in the most derived destructor, while this object's overrides and members still
        // work. Once the base destructor has taken over, virtual calls no longer reach TRecorder.
        Destroying();
        ++gDestroyed;
    }
    // Not owned. Notification sets it back to null when the watched component is removed, so it
    // must only point at a component that will tell this one about its end.
    TComponent* Watched = nullptr;
    // A copy of the state flags taken inside SetLevel. The loading flags are gone by the time a
    // read returns, so a test can see them only through this copy.
    TComponentState StateInSetter;
    int Level() const { return FLevel; }
    void SetLevel(int v) {
        FLevel = v;
        StateInSetter = ComponentState();
    }
    int loaded = 0;
    void Loaded() override {
        TComponent::Loaded();
        ++loaded;
    }

protected:
    // The base goes first, then the note is logged. ComponentCount is read from the sender during
    // the call, so the sender must still be usable as a component even for opRemove.
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        gNotes.push_back({this, AComponent, Operation, AComponent->ComponentCount()});
        // The operation is tested too: an opInsert about the same component must not clear the
        // reference.
        if (Operation == opRemove && AComponent == Watched) Watched = nullptr;
    }

private:
    int FLevel = 0;
};

// The description is built on the first call and kept for the rest of the process, so the returned
// reference stays valid and each caller gets the same object.
const TClassInfo& TRecorder::ClassInfo() {
    static const auto info = describe<TRecorder, TComponent>("TRecorder")
        .prop("Level", &TRecorder::Level, &TRecorder::SetLevel).def(0)
        .build();
    return info;
}

struct Components : ::testing::Test {
    void SetUp() override {
        gNotes.clear();
        gDestroyed = 0;
        // The form reader finds classes by name, so "object A: TRecorder" needs this entry. It is
        // made again for each test of this fixture.
        RegisterClass(TRecorder::ClassInfo());
    }
    // The notifications one receiver got, as (about, op).
    static std::vector<std::pair<TComponent*, TOperation>> notesOf(TComponent* receiver) {
        std::vector<std::pair<TComponent*, TOperation>> r;
        // Keeps the order of arrival, so comparing with a Seen list checks the order of the
        // notifications as well as their content.
        for (const Note& n : gNotes)
            if (n.receiver == receiver) r.emplace_back(n.about, n.op);
        return r;
    }
};

using Seen = std::vector<std::pair<TComponent*, TOperation>>;

}  // namespace

TEST_F(Components, NamesAreIdentifiers) {
    TComponent owner(nullptr);
    auto* c = new TComponent(&owner);
    // A digit in front, a space, a hyphen, a non-ASCII letter and a dot are each refused. The
    // component is still unnamed here, so a refused name must leave it unnamed.
    for (const char* bad : {"1abc", "a b", "a-b", "caf\xC3\xA9", " a", "a."}) {
        EXPECT_THROW(c->SetName(bad), EComponentError) << bad;
        EXPECT_EQ(c->Name(), "");
    }
    for (const char* good : {"a", "_", "Button1", "_x_9"}) {
        c->SetName(good);
        EXPECT_EQ(c->Name(), good);
    }
    c->SetName("");  // unnamed again
    // The last name from the loop above must have left the owner's name index together with the
    // component's own field.
    EXPECT_EQ(owner.FindComponent("_x_9"), nullptr);
}

TEST_F(Components, NamesAreUniqueAmongSiblingsIgnoringCase) {
    TComponent owner(nullptr), other(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    a->SetName("Button1");
    EXPECT_THROW(b->SetName("BUTTON1"), EComponentError);
    EXPECT_EQ(b->Name(), "");
    a->SetName("BUTTON1");  // a case change of its own name is no clash
    EXPECT_EQ(owner.FindComponent("button1"), a);
    a->SetName("Edit1");
    EXPECT_EQ(owner.FindComponent("Button1"), nullptr);
    // The renaming of a to Edit1 has to take the old entry out of the index; a stale one would
    // make this call raise.
    b->SetName("button1");  // the old name is free again
    EXPECT_EQ(owner.FindComponent("BUTTON1"), b);

    // Another owner has its own names; moving into a clash is refused and
    // leaves the component where it was.
    auto* c = new TComponent(&other);
    c->SetName("Edit1");
    // a in the target owner is already called Edit1. The clash has to be found before c leaves its
    // old owner, otherwise c would end up without any.
    EXPECT_THROW(owner.InsertComponent(c), EComponentError);
    EXPECT_EQ(c->Owner(), &other);
    EXPECT_EQ(other.FindComponent("edit1"), c);
    c->SetName("Memo1");
    owner.InsertComponent(c);
    EXPECT_EQ(c->Owner(), &owner);
    EXPECT_EQ(other.ComponentCount(), 0);
    EXPECT_EQ(owner.FindComponent("memo1"), c);
    EXPECT_EQ(other.FindComponent("memo1"), nullptr);
    // a and b hold positions 0 and 1, so the newcomer is appended at 2. That makes 3 the first
    // index past the end, which the next line expects to raise.
    EXPECT_EQ(c->ComponentIndex(), 2);
    EXPECT_THROW(owner.Components(3), EListError);
}

// Made room for a hundred thousand, the name index lives in memory of its
// own (huge pages); finding, renaming and removing work the same there, and
// across making more room again.
TEST_F(Components, NamesStayFoundInALargeReservedIndex) {
    constexpr int n = 3000;
    TComponent owner(nullptr);
    owner.ReserveComponents(100000);
    std::vector<TComponent*> all;
    for (int i = 0; i < n; ++i) {
        all.push_back(new TComponent(&owner));
        all.back()->SetName("C" + std::to_string(i));
        // At i = 1500 the index already holds 1501 names, so the second reservation has to carry
        // real entries over and not just allocate.
        if (i == n / 2) owner.ReserveComponents(300000);  // moves what is there
    }
    // The components fall into three groups of 1000 by i % 3: 0 is renamed, 1 is deleted and 2 is
    // left alone. This leaves gaps and new entries all over the index.
    for (int i = 0; i < n; i += 3) all[i]->SetName("Renamed" + std::to_string(i));
    for (int i = 1; i < n; i += 3) delete all[i];
    EXPECT_EQ(owner.ComponentCount(), n - n / 3);
    for (int i = 0; i < n; ++i) {
        // Both names are looked up in another case than they were set in. For i = 5, "c5" must
        // find all[5]; for i = 3 it must find nothing, while "RENAMED3" finds the component.
        const String was = "c" + std::to_string(i), renamed = "RENAMED" + std::to_string(i);
        ASSERT_EQ(owner.FindComponent(was), i % 3 == 2 ? all[i] : nullptr) << i;
        if (i % 3 == 0) {
            ASSERT_EQ(owner.FindComponent(renamed), all[i]) << i;
        }
    }
    // all[2] was neither renamed nor deleted, and all[0] now holds Renamed0, so the uniqueness
    // check has to see names that were given after the index grew.
    EXPECT_THROW(all[2]->SetName("Renamed0"), EComponentError);
    owner.DestroyComponents();
    EXPECT_EQ(owner.FindComponent("C2"), nullptr);
}

TEST_F(Components, OwnedComponentsGoWithTheOwner) {
    auto* owner = new TRecorder(nullptr);
    auto* a = new TRecorder(owner);
    // Held by no variable: it belongs to a and can only go when a goes.
    new TRecorder(a);  // owned in turn
    auto* b = new TRecorder(owner);
    b->SetName("B");
    delete b;
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(owner->FindComponent("B"), nullptr);
    delete owner;
    // One for b, deleted by hand, then three for the owner, a and the component a owns. A higher
    // count would mean that b was deleted a second time.
    EXPECT_EQ(gDestroyed, 4);
}

TEST_F(Components, InsertAndRemoveReachTheOwnersComponents) {
    TRecorder owner(nullptr);
    auto* a = new TRecorder(&owner);
    auto* b = new TRecorder(&owner);
    auto* child = new TRecorder(a);  // a tells what it owns in turn
    // The owner hears of a and b but not of child, because an insertion is reported to the
    // component it is made into and to what that one owns, not further up.
    EXPECT_EQ(notesOf(&owner), (Seen{{a, opInsert}, {b, opInsert}}));
    EXPECT_EQ(notesOf(a), (Seen{{b, opInsert}, {child, opInsert}}));
    EXPECT_EQ(notesOf(b), Seen{});  // nothing about itself
    gNotes.clear();
    delete b;
    EXPECT_EQ(notesOf(&owner), (Seen{{b, opRemove}}));
    EXPECT_EQ(notesOf(a), (Seen{{b, opRemove}}));
    // Removal of b starts at its owner, reaches a as a sibling and goes on from a to child, so a
    // component two levels down also gets the chance to drop a pointer to b.
    EXPECT_EQ(notesOf(child), (Seen{{b, opRemove}}));
}

TEST_F(Components, FreeNotificationWorksBothWaysAcrossOwners) {
    // Two unrelated owners, so no notification can travel from b to a through the owner tree. What
    // a hears must come from the FreeNotification request.
    TComponent form(nullptr), module(nullptr);
    auto* a = new TRecorder(&form);
    auto* b = new TRecorder(&module);
    auto* c = new TRecorder(&module);
    b->FreeNotification(a);  // a refers to b, b to c, each asks
    a->Watched = b;
    c->FreeNotification(b);
    b->Watched = c;
    gNotes.clear();
    delete b;
    EXPECT_EQ(a->Watched, nullptr);
    // Exactly one note: the request must not produce a second one while b goes through its
    // destruction.
    EXPECT_EQ(notesOf(a), (Seen{{b, opRemove}}));
    gNotes.clear();
    delete a;  // b is gone and is not told again
    // The form is a plain TComponent and logs nothing, so a note here could only come from a
    // component that a was still linked to.
    EXPECT_EQ(gNotes.size(), 0u);
    // c once asked about b; b is gone, so c's list must not name it.
    delete c;
}

TEST_F(Components, RemovedFreeNotificationLeavesNoDanglingEntry) {
    TComponent form(nullptr), module(nullptr);
    auto* a = new TRecorder(&form);
    auto* b = new TRecorder(&module);
    b->FreeNotification(a);
    b->RemoveFreeNotification(a);  // a no longer refers to b
    gNotes.clear();
    delete b;
    // Once the request is withdrawn, b has no route to a: they have different owners and a is no
    // longer on its list.
    EXPECT_TRUE(notesOf(a).empty());
    delete a;  // must not touch b
    EXPECT_EQ(gDestroyed, 2);
}

TEST_F(Components, InterestedComponentsAreToldBeforeTheOwnedOnesGo) {
    TComponent module(nullptr);
    auto* watcher = new TRecorder(&module);
    auto* form = new TRecorder(nullptr);
    new TRecorder(form);
    new TRecorder(form);
    form->FreeNotification(watcher);
    gNotes.clear();
    delete form;
    ASSERT_EQ(notesOf(watcher).size(), 1u);
    // The first note after the delete must come while both owned components exist. A count of 0
    // would mean they were destroyed before the others were told, too late for a watcher that
    // refers to one of them.
    EXPECT_EQ(gNotes.front().ownedLeft, 2);
}

TEST_F(Components, DesigningReachesOwnedAndLaterComponents) {
    TComponent form(nullptr);
    auto* a = new TComponent(&form);
    // One component is inserted before this call and one after it, because the flag takes two
    // routes: passed down to what is owned now, and taken over from the owner on insertion.
    form.SetDesigning(true);
    auto* b = new TComponent(&form);
    EXPECT_TRUE(a->ComponentState().Contains(csDesigning));
    EXPECT_TRUE(b->ComponentState().Contains(csDesigning));
    form.SetDesigning(false);
    EXPECT_FALSE(a->ComponentState().Contains(csDesigning));
}

TEST_F(Components, LoadingLastsUntilLoaded) {
    TRecorder root(nullptr);
    auto* before = new TRecorder(&root);
    gNotes.clear();
    // Level is given for the root and for A, so that their setters run during the read and record
    // the state. B has no property and its setter is not called, which is why the loop below
    // leaves it out.
    ReadComponentFromText(&root, "object R: TRecorder\n  Level = 2\n  object A: TRecorder\n    Level = 1\n  end\n"
                                 "  object B: TRecorder\n  end\nend\n");
    auto* a = dynamic_cast<TRecorder*>(root.FindComponent("A"));
    ASSERT_TRUE(a);
    // While the file is read, insertions are not passed on to the root's
    // other components (they see the whole set in Loaded); afterwards they are.
    EXPECT_EQ(notesOf(before), Seen{});
    EXPECT_EQ(notesOf(a), Seen{});
    // The root itself is told of A and B as they are inserted; only the passing on to its
    // components waits for the end of the read.
    EXPECT_EQ(notesOf(&root).size(), 2u);
    auto* later = new TRecorder(&root);
    EXPECT_EQ(notesOf(before), (Seen{{later, opInsert}}));
    EXPECT_EQ(notesOf(a), (Seen{{later, opInsert}}));
    for (TRecorder* r : {&root, a}) {
        EXPECT_TRUE(r->StateInSetter.Contains(csLoading));
        EXPECT_TRUE(r->StateInSetter.Contains(csReading));
        EXPECT_FALSE(r->ComponentState().Contains(csLoading));
        EXPECT_FALSE(r->ComponentState().Contains(csReading));
        // Once per component and read: a second call would repeat whatever a component does when
        // its loading is complete.
        EXPECT_EQ(r->loaded, 1);
    }
}

// ---- TPersistent ----

namespace {

// Knows how to copy itself into a string list, not the other way round.
class TPair : public TPersistent {
    VCL_CLASS(TPair)
public:
    String first = "x", second = "y";

protected:
    // Called by the destination's Assign when that does not know the source's class. The
    // destination is filled through its own public method, and other kinds of destination are left
    // to the base class.
    void AssignTo(TPersistent* Dest) const override {
        if (auto* s = dynamic_cast<TStrings*>(Dest)) {
            s->SetFromVector({first, second});
            return;
        }
        TPersistent::AssignTo(Dest);
    }
};

const TClassInfo& TPair::ClassInfo() {
    static const auto info = describe<TPair, TPersistent>("TPair").build();
    return info;
}

}  // namespace

TEST(Persistent, AssignErrorsNameBothClasses) {
    TPair pair;
    TStringList list{"a"};
    TSampleDetails details;
    struct Case {
        TPersistent* dest;
        const TPersistent* source;
        const char* message;
    } cases[] = {
        {&details, &list, "Cannot assign a TStringList to a TSampleDetails"},
        {&list, &details, "Cannot assign a TSampleDetails to a TStringList"},
        {&pair, &list, "Cannot assign a TStringList to a TPair"},
        {&list, nullptr, "Cannot assign a nil to a TStringList"},
        {&details, nullptr, "Cannot assign a nil to a TSampleDetails"},
    };
    for (const Case& c : cases) {
        try {
            c.dest->Assign(c.source);
            // Reached only when Assign returned normally. ADD_FAILURE does not end the test, so
            // the remaining cases still run.
            ADD_FAILURE() << "no error: " << c.message;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    EXPECT_EQ(list.Lines(), std::vector<String>{"a"});  // untouched by the failures
}

TEST(Persistent, AssignFallsBackToTheSourcesAssignTo) {
    TPair pair;
    TStringList list{"old"};
    // TStringList has no knowledge of TPair. Assign therefore turns to TPair::AssignTo, which
    // calls SetFromVector on this same list and replaces the old line.
    list.Assign(&pair);
    EXPECT_EQ(list.Lines(), (std::vector<String>{"x", "y"}));
}

// ---- string lists ----

TEST(Strings, EditingAndIndexing) {
    TStringList l;
    int changes = 0;
    l.OnChange = [&](TObject*) { ++changes; };
    EXPECT_EQ(l.Add("one"), 0);
    EXPECT_EQ(l.Add("Two"), 1);
    l.Insert(0, "zero");
    l.Put(2, "TWO");
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(l[0], "zero");
    EXPECT_EQ(l[2], "TWO");
    EXPECT_EQ(l.IndexOf("two"), 2);  // ASCII case is ignored
    EXPECT_EQ(l.IndexOf("thre"), -1);
    l.Delete(0);
    EXPECT_EQ(l.Lines(), (std::vector<String>{"one", "TWO"}));
    // Two Adds, one Insert, one Put and one Delete make five events. The reads in between must not
    // raise the event.
    EXPECT_EQ(changes, 5);
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(changes, 6);
}

TEST(Strings, BadIndexRaisesListError) {
    TStringList l{"a", "b"};
    EXPECT_THROW(l.Get(-1), EListError);
    EXPECT_THROW(l[2], EListError);
    EXPECT_THROW(l.Put(2, "x"), EListError);
    EXPECT_THROW(l.Delete(2), EListError);
    EXPECT_THROW(l.Delete(-1), EListError);
    EXPECT_THROW(l.Insert(3, "x"), EListError);
    // Insert accepts one position more than the other calls: with two lines, 2 is the place behind
    // the last one, while Get, Put and Delete stop at 1.
    l.Insert(2, "c");  // at the end is fine
    EXPECT_EQ(l.Count(), 3);
    try {
        l.Get(7);
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (7)");
    }
}

TEST(Strings, AssignCopiesAndTellsOnce) {
    TStringList a{"x", "y", "z"}, b{"old"};
    int changes = 0;
    b.OnChange = [&](TObject*) { ++changes; };
    b.Assign(&a);
    EXPECT_EQ(b.Lines(), a.Lines());
    // Three lines are copied but listeners see a single change, so they never meet a half-filled
    // list.
    EXPECT_EQ(changes, 1);
    // The list is source and destination at once. Clearing the destination before reading the
    // source would lose the lines.
    b.Assign(&b);
    EXPECT_EQ(b.Lines(), a.Lines());
}

TEST(Strings, TextSplitsAtEveryKindOfLineBreak) {
    struct Case {
        String text;
        std::vector<String> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\n", {""}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {String("n\0ul\n", 5), {String("n\0ul", 4)}},
    };
    for (const Case& c : cases) {
        TStringList l;
        l.SetText(c.text);
        // CR, LF and the pair CR LF each end one line. In "a\r\r\nb" the first CR is one break and
        // CR LF the next, giving an empty line between; "\n\r" is two breaks. A break at the very
        // end opens no further line.
        EXPECT_EQ(l.Lines(), c.lines) << testing::PrintToString(c.text);
    }
    TStringList l{"a", "", "b"};
    // Each line is written with a line feed after it, the last one too. Reading the text back
    // therefore gives the same three lines, the empty one included.
    EXPECT_EQ(l.Text(), "a\n\nb\n");
    EXPECT_EQ(TStringList().Text(), "");
}

TEST(Strings, FilesRoundTripAndFailuresRaise) {
    zeltest::TempDir dir;
    TStringList l{"first", "caf\xC3\xA9", "", "last"};
    l.SaveToFile(dir.file("a.txt"));
    EXPECT_EQ(zeltest::ReadFile(dir.file("a.txt")), "first\ncaf\xC3\xA9\n\nlast\n");
    TStringList back;
    back.LoadFromFile(dir.file("a.txt"));
    EXPECT_EQ(back.Lines(), l.Lines());

    zeltest::WriteFile(dir.file("dos.txt"), "one\r\ntwo\r\n");
    back.LoadFromFile(dir.file("dos.txt"));
    EXPECT_EQ(back.Lines(), (std::vector<String>{"one", "two"}));

    EXPECT_THROW(back.LoadFromFile(dir.file("missing.txt")), EInOutError);
    EXPECT_THROW(back.LoadFromFile(dir.path()), EInOutError);  // a folder is not a file
    EXPECT_THROW(l.SaveToFile(dir.path()), EInOutError);
    EXPECT_THROW(l.SaveToFile(dir.file("no/such/folder.txt")), EInOutError);
    EXPECT_EQ(back.Lines(), (std::vector<String>{"one", "two"}));  // failures change nothing
}

// ---- run-time library ----

TEST(RunTime, CaseFoldsOnlyAsciiLetters) {
    String all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    String up = UpperCase(all), low = LowerCase(all);
    ASSERT_EQ(up.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Plain char may be signed, and bytes from 0x80 up would then be negative. The comparisons
        // below need values from 1 to 255.
        unsigned char c = static_cast<unsigned char>(all[i]);
        unsigned char u = static_cast<unsigned char>(up[i]), l = static_cast<unsigned char>(low[i]);
        EXPECT_EQ(u, c >= 'a' && c <= 'z' ? c - 32 : c) << int(c);
        EXPECT_EQ(l, c >= 'A' && c <= 'Z' ? c + 32 : c) << int(c);
    }
    EXPECT_EQ(UpperCase(" caf\xC3\xA9 x1 "), " CAF\xC3\xA9 X1 ");
    EXPECT_TRUE(SameText("Button1", "bUTTON1"));
    // The two UTF-8 sequences differ only in bit 5 of the second byte, the same bit that separates
    // ASCII cases, yet they must stay different.
    EXPECT_FALSE(SameText("\xC3\xA9", "\xC3\x89"));
    EXPECT_FALSE(SameText("ab", "abc"));
}

TEST(RunTime, TheCaseBlindHashFoldsExactlyWhatSameTextFolds) {
    // Every byte at every place of a word: a letter hashes as its other
    // case does, any other byte differs from its bit-5 twin ('@' and '`',
    // '[' and '{', 0xC1 and 0xE1).
    const TextHash hash;
    for (std::size_t at = 0; at < 19; ++at)
        for (int c = 1; c < 256; ++c) {
            String word(19, 'k'), twin;
            word[at] = static_cast<char>(c);
            twin = word;
            twin[at] = static_cast<char>(c ^ 0x20);
            // A space has its twin at the zero byte, and that pair is skipped.
            if (twin[at] == 0) continue;
            // Setting bit 5 maps upper case onto lower case, so one range covers both. '@' becomes
            // 0x60, just below 'a', and 0xC1 becomes 0xE1, above 'z', so neither counts as a
            // letter.
            const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
            ASSERT_EQ(SameText(word, twin), letter) << at << ' ' << c;
            EXPECT_EQ(hash(word) == hash(twin), letter) << at << ' ' << c;
        }
    EXPECT_NE(hash("C1"), hash(String("C1\0", 3)));  // a trailing zero byte counts
    EXPECT_EQ(hash("Button1"), hash("bUTTON1"));
}

TEST(RunTime, FormatDirectives) {
    struct Case {
        const char* format;
        // An initializer_list does not own its elements. They live as long as cases because they
        // are written inside its own braces; a Case copied to somewhere longer-lived would point
        // at nothing.
        std::initializer_list<TVarRec> args;
        String expected;
    } cases[] = {
        {"%s and %s", {String("this"), String("that")}, "this and that"},
        {"[%5s][%-5s][%.2s]", {String("ab"), String("ab"), String("abc")}, "[   ab][ab   ][ab]"},
        {"%d|%5d|%-4d|%u", {42LL, -7LL, 3LL, 9LL}, "42|   -7|3   |9"},
        {"%x %X %.3d", {255LL, 255LL, 7LL}, "ff FF 007"},
        {"%.2f %g", {3.14159, 2LL}, "3.14 2"},
        {"100%%", {}, "100%"},
        {"%s", {String("nul\0in", 6)}, String("nul\0in", 6)},
    };
    for (const Case& c : cases) EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
    // Long results are not cut short.
    EXPECT_EQ(Format("%600d", {1LL}).size(), 600u);
    // The explicit length of 5000 guards against a fixed buffer in Format, here for an argument
    // and above for a padded number.
    EXPECT_EQ(Format("%s", {String(5000, 'x')}).size(), 5000u);
    String r = "old";
    FmtStr(r, "Tip %d of %d", {1LL, 3LL});
    EXPECT_EQ(r, "Tip 1 of 3");
}

TEST(RunTime, FormatMismatchesRaiseConvertError) {
    struct Case {
        const char* format;
        std::initializer_list<TVarRec> args;
    } cases[] = {
        {"%d", {String("x")}}, {"%s", {1LL}}, {"%s %s", {String("one")}}, {"%q", {1LL}},
        {"tail %", {1LL}},     {"%9999999999d", {1LL}}, {"%f", {String("1.0")}},
    };
    // The cases are a wrong argument type, too few arguments, an unknown letter, a lone percent
    // sign at the end and a width too large for an integer. The error has to quote the format
    // string, so that the faulty call can be found.
    for (const Case& c : cases) {
        try {
            Format(c.format, c.args);
            ADD_FAILURE() << "no error for " << c.format;
        } catch (const EConvertError& e) {
            EXPECT_NE(e.Message().find(c.format), String::npos);
        }
    }
}

TEST(RunTime, IntegerConversions) {
    EXPECT_EQ(StrToInt("123"), 123);
    EXPECT_EQ(StrToInt("-45"), -45);
    EXPECT_EQ(StrToInt("$1F"), 31);
    EXPECT_EQ(StrToInt("0x10"), 16);
    // The smallest value has no positive counterpart in 64 bits, so reading the digits first and
    // negating afterwards would overflow. The same digits without the sign are refused below.
    EXPECT_EQ(StrToInt("-9223372036854775808"), LLONG_MIN);
    for (const char* bad : {"", "-", "$", "12a", "1 2", "9223372036854775808", "99999999999999999999"})
        EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
    EXPECT_EQ(IntToStr(-17), "-17");
}

TEST(RunTime, RandIntStaysInRangeAndIsUniform) {
    // RandSeed is global. It is put back at the end so that this test does not change the draws of
    // others.
    const std::uint32_t saved = RandSeed;
    RandSeed = 12345;
    // 1 leaves 0 as the only result, and INT_MAX is where a careless multiplication in 32 bits
    // would overflow.
    for (int range : {1, 2, 7, 1000, INT_MAX})
        for (int i = 0; i < 2000; ++i) {
            int r = RandInt(range);
            ASSERT_GE(r, 0);
            ASSERT_LT(r, range);
        }
    EXPECT_EQ(RandInt(0), 0);
    EXPECT_EQ(RandInt(-3), 0);

    // 100,000 draws over 10 lines: each line within 4% of its share.
    int counts[10] = {};
    // The seed was fixed above, so the counts are the same on each run and the 4% limits cannot
    // fail by chance.
    for (int i = 0; i < 100000; ++i) ++counts[RandInt(10)];
    for (int c : counts) {
        EXPECT_GT(c, 9600);
        EXPECT_LT(c, 10400);
    }
    // Every line of a short list comes up.
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) seen.insert(RandInt(3));
    EXPECT_EQ(seen.size(), 3u);
    RandSeed = saved;
}

TEST(RunTime, SameSeedSameDrawsAndRandomizeChangesThem) {
    const std::uint32_t saved = RandSeed;
    auto draws = [] {
        std::vector<int> v;
        for (int i = 0; i < 20; ++i) v.push_back(RandInt(1000000));
        return v;
    };
    RandSeed = 777;
    auto first = draws();
    RandSeed = 777;
    EXPECT_EQ(draws(), first);
    RandSeed = 777;
    Randomize();
    EXPECT_NE(RandSeed, 777u);
    EXPECT_NE(draws(), first);
    RandSeed = saved;
}

TEST(RunTime, FileNames) {
    zeltest::TempDir dir;
    zeltest::WriteFile(dir.file("f.txt"), "x");
    ASSERT_EQ(symlink(dir.file("f.txt").c_str(), dir.file("link").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("gone").c_str(), dir.file("dangling").c_str()), 0);
    EXPECT_TRUE(FileExists(dir.file("f.txt")));
    // A link counts as what it points to: this one leads to a regular file, while the next has a
    // target that was not created.
    EXPECT_TRUE(FileExists(dir.file("link")));
    EXPECT_FALSE(FileExists(dir.file("dangling")));
    EXPECT_FALSE(FileExists(dir.path()));  // a folder is not a file
    EXPECT_FALSE(FileExists(dir.file("missing")));
    EXPECT_FALSE(FileExists(""));
    EXPECT_TRUE(DirectoryExists(dir.path()));
    EXPECT_FALSE(DirectoryExists(dir.file("f.txt")));
    EXPECT_EQ(ExtractFileName("/a/b/c.tar.gz"), "c.tar.gz");
    EXPECT_EQ(ExtractFilePath("/a/b/c.tar.gz"), "/a/b/");
    EXPECT_EQ(ExtractFileExt("/a/b/c.tar.gz"), ".gz");
    // The dot belongs to the folder name, so the search for an extension has to stop at the last
    // slash.
    EXPECT_EQ(ExtractFileExt("/a.d/README"), "");
    EXPECT_EQ(ExtractFilePath("c.txt"), "");
}

TEST(RunTime, ExceptionsCarryTheirClassAndMessage) {
    try {
        // Thrown as the derived class and caught as a reference to the base, which keeps the real
        // class for ClassName. File, line and column are put in front of the reason, joined by
        // colons.
        throw EFormFileError("f.zfm", 3, 7, "expected 'end'");
    } catch (const Exception& e) {
        EXPECT_STREQ(e.ClassName(), "EFormFileError");
        EXPECT_EQ(e.Message(), "f.zfm:3:7: expected 'end'");
        EXPECT_STREQ(e.what(), "f.zfm:3:7: expected 'end'");
    }
    try {
        throw EDatabaseError("no table");
    } catch (const Exception& e) {
        EXPECT_STREQ(e.ClassName(), "EDatabaseError");
    }
}
