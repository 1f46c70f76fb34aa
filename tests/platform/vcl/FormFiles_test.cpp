/*
 * These tests read form text into a root component and write it back, expecting the same text
 * character for character. Reading creates the named components beneath the root, sets their
 * properties and resolves references between them, also to components further down or under
 * another root. When the text is faulty the reader raises an error with file, line and column, and
 * the root must then look as it did before the read. RegisterSampleClasses has to run first,
 * because the text names its classes and the reader looks them up.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Sample.h"
#include "TestSession.h"

using namespace vcl;

namespace {

struct FormFiles : ::testing::Test {
    void SetUp() override { RegisterSampleClasses(); }
};

// Used both as input and as the expected output, so its property order, indentation and spelling
// must be exactly what the writer produces. A uses each kind of property. Its Buddy names B, which
// is declared only further down, so the reference cannot be resolved at the line where it stands.
const char* kFull = R"(object Root1: TSampleRoot
  object A: TSample
    Count = 7
    Retries = 255
    Mask = #0
    Active = True
    Color = scBlue
    Colors = [scRed, scBlue]
    Text = 'it''s'#13#10'two'
    Details.Caption = 'cap'
    Details.Size = 12
    Details.Lines.Strings = (
      'one'
      'two')
    Buddy = B
    OnPing = RootPing
  end
  object B: TSample
    Retries = 3
    Mask = '*'
    Text = 'hello'
    Details.Caption = ''
  end
end
)";

}  // namespace

TEST_F(FormFiles, ReadsEveryKindAndWritesTheSameTextBack) {
    TSampleRoot root(nullptr);
    ReadComponentFromText(&root, kFull, "full.zfm");
    auto* a = dynamic_cast<TSample*>(root.FindComponent("a"));
    auto* b = dynamic_cast<TSample*>(root.FindComponent("B"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Count(), 7);
    EXPECT_EQ(a->Retries(), 255);
    EXPECT_EQ(a->FMask, '\0');
    EXPECT_TRUE(a->FActive);
    EXPECT_EQ(a->FColor, scBlue);
    EXPECT_EQ(a->FColors, (TSampleColors{scRed, scBlue}));
    // A doubled quote inside a string stands for one quote, and #13#10 adds the two bytes of a
    // line break between the quoted parts.
    EXPECT_EQ(a->FText, "it's\r\ntwo");
    EXPECT_EQ(a->Details()->Caption(), "cap");
    EXPECT_EQ(a->Details()->Lines()->Count(), 2);
    EXPECT_EQ(a->Buddy(), b);
    ASSERT_TRUE(a->FOnPing.Assigned());
    // Calls the handler through the event, which shows that the name RootPing was bound to this
    // very root: its counter goes from 0 to 1.
    a->FOnPing(a);
    EXPECT_EQ(root.pings, 1);
    EXPECT_EQ(root.loadedCalls, 1);
    EXPECT_EQ(WriteComponentToText(&root), kFull);
}

TEST_F(FormFiles, DefaultsAreOmittedAndNonDefaultsKept) {
    TSampleRoot root(nullptr);
    root.SetName("R");
    auto* s = new TSample(&root);
    s->SetName("S");
    // The test sets nothing but names, yet four lines appear, because those initial values differ
    // from the declared defaults or have none. Count, Color and the others still match theirs and
    // are left out.
    EXPECT_EQ(WriteComponentToText(&root),
              "object R: TSampleRoot\n  object S: TSample\n    Retries = 3\n    Mask = '*'\n"
              "    Text = 'hello'\n    Details.Caption = ''\n  end\nend\n");
}

TEST_F(FormFiles, AnyByteRoundTripsInStrings) {
    TSampleRoot root(nullptr);
    root.SetName("R");
    auto* s = new TSample(&root);
    s->SetName("S");
    String all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    // All 256 byte values, then a two-byte UTF-8 letter and a closing zero byte. A zero inside or
    // at the end must not cut the string short.
    s->FText = all + "\xC3\xA9" + String(1, '\0');
    String text = WriteComponentToText(&root);
    TSampleRoot again(nullptr);
    ReadComponentFromText(&again, text);
    EXPECT_EQ(dynamic_cast<TSample*>(again.FindComponent("S"))->FText, s->FText);
    // Comparing the second text as well shows that the written form is stable and does not change
    // with each save.
    EXPECT_EQ(WriteComponentToText(&again), text);
}

struct BadCase {
    const char* text;
    int line, col;
    // Only a part of the message is compared, so the wording around it can change without breaking
    // the case.
    const char* reasonPart;
};
// Names the case by what it expects, in test listings.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.line << ":" << c.col << " " << c.reasonPart; }

class BadInput : public FormFiles, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadInput, RaisesWithPositionAndLeavesRootAsItWas) {
    const BadCase& c = GetParam();
    TSampleRoot root(nullptr);
    root.SetName("Before");
    // Tag and Name are given values that several of the texts overwrite before their error is met.
    // The checks at the end can then tell a real undo from a root that was not touched.
    root.SetTag(5);
    try {
        ReadComponentFromText(&root, c.text, "bad.zfm");
        // FAIL leaves the test at once, so the checks on the root run only after the expected
        // error.
        FAIL() << "no error for " << c.text;
    } catch (const EFormFileError& e) {
        EXPECT_EQ(e.FileName(), "bad.zfm");
        EXPECT_EQ(e.Line(), c.line) << e.Message();
        EXPECT_EQ(e.Column(), c.col) << e.Message();
        EXPECT_NE(e.Reason().find(c.reasonPart), String::npos) << e.Message();
    }
    EXPECT_EQ(root.ComponentCount(), 0);
    EXPECT_EQ(root.Name(), "Before");
    EXPECT_EQ(root.Tag(), 5);
    // A root left in the loading state would go on behaving as if the read were still under way.
    EXPECT_FALSE(root.ComponentState().Contains(csLoading));
}

// Positions count from 1 and point at the token at fault. The first text ends after its fourth
// line break, so the missing 'end' is reported at 5:1. In "    Text = 'open" the string starts at
// column 12 and the line is used up at 17, where the closing quote was expected. For a set the
// position is that of the opening bracket, 14, even if a later member is wrong.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(
        BadCase{"object R: TSampleRoot\n  Tag = 9\n  object A: TSample\n    Count = 1\n", 5, 1, "'end'"},
        BadCase{"object R: TSampleRoot\n  Tag = 'x'\nend\n", 2, 9, "an integer"},
        BadCase{"object R: TSampleRoot\n  object A: TSample\n    Retries = 256\n  end\nend\n", 3, 15, "from 0 to 255"},
        BadCase{"object R: TSampleRoot\n  object A: TSample\n    Nope = 1\n  end\nend\n", 3, 5, "'Nope' is unknown"},
        BadCase{"object R: TSampleRoot\n  object A: TNoSuch\n  end\nend\n", 2, 13, "'TNoSuch' is unknown"},
        BadCase{"object R: TSample\nend\n", 1, 11, "TSampleRoot"},
        BadCase{"object R: TSampleRoot\n  Tag = 1\n  object A: TSample\n    Text = 'a'#300\n  end\nend\n", 4, 15, "0 to 255"},
        BadCase{"object R: TSampleRoot\n  object A: TSample\n    Text = 'open\n  end\nend\n", 3, 17, "closing quote"},
        BadCase{"object R: TSampleRoot\n  object A: TSample\n    Color = scPink\n  end\nend\n", 3, 13, "one of scRed"},
        BadCase{"object R: TSampleRoot\n  object A: TSample\n    Colors = [scRed, scPink]\n  end\nend\n", 3, 14, "'scPink'"},
        BadCase{"object R: TSampleRoot\n  object A: TSample\n    OnPing = Missing\n  end\nend\n", 3, 14, "'Missing' is unknown"},
        BadCase{"object R: TSampleRoot\n  object A: TSample\n    Buddy = Ghost\n  end\nend\n", 3, 13, "'Ghost' is not found"},
        BadCase{"object R: TSampleRoot\n  object A: TSample\n  end\n  object A: TSample\n  end\nend\n", 4, 3, "already exists"},
        BadCase{"object R: TSampleRoot\n  object A: TSample\n    Count = 99999999999999999999\n  end\nend\n", 3, 13, "64 bits"},
        BadCase{"object R: TSampleRoot\n  object A: TSample\n    Mask = 'ab'\n  end\nend\n", 3, 12, "one character"},
        BadCase{"object R: TSampleRoot\nend\nextra", 3, 1, "end of file"},
        BadCase{"", 1, 1, "'object'"},
        // Sub-objects of created components go with them, not back to old values.
        BadCase{"object R: TSampleRoot\n  object A: TSample\n    Details.Caption = 'x'\n    Details.Lines.Strings = ('a')\n"
                "    Buddy = Nobody\n  end\nend\n", 5, 13, "'Nobody' is not found"},
        BadCase{"object R: TSampleRoot\n  Tag = 1\n  object A: TSample\n    Tag = 2\n    Details.Size = 'big'\n  end\nend\n", 5, 20, "an integer"},
        BadCase{"object R: TSampleRoot\n  object A: TSample\n  end\n  inherited A: TSample\n    Text = 'x'\n  end\nend\n", 4, 3,
                "declared in this file"}));

TEST_F(FormFiles, InheritedComponentsAreChangedAndPutBackOnFailure) {
    TSampleRoot root(nullptr);
    auto* a = new TSample(&root);
    a->SetName("A");
    a->SetCount(1);
    a->Details()->SetCaption("before");
    // "inherited" looks up the A that already exists and changes it, where "object" would create a
    // new one. The count of components therefore stays at 1.
    ReadComponentFromText(&root, "object R: TSampleRoot\n  inherited A: TSample\n    Count = 2\n  end\nend\n");
    EXPECT_EQ(a->Count(), 2);
    EXPECT_EQ(root.ComponentCount(), 1);
    EXPECT_THROW(ReadComponentFromText(&root, "object R: TSampleRoot\n  inherited A: TSample\n    Count = 3\n"
                                              "    Details.Caption = 'after'\n    Color = scNone\n  end\nend\n"),
                 EFormFileError);
    // Back to 2, the value before the failed read, and not to the 1 set at first. Count and the
    // caption of the sub-object had both been changed when the bad colour was reached.
    EXPECT_EQ(a->Count(), 2);
    EXPECT_EQ(a->Details()->Caption(), "before");
    EXPECT_FALSE(a->ComponentState().Contains(csLoading));
}

TEST_F(FormFiles, NestingTooDeepIsAnErrorNotACrash) {
    // One text nests lists and the other objects, since each could exhaust the stack by its own
    // recursion. No bracket or object is ever closed, so the limit has to act on the way down.
    String lists = "object R: TSampleRoot\n  Tag = " + String(100000, '(') + "\nend\n";
    String objects = "object R: TSampleRoot\n";
    for (int i = 0; i < 5000; ++i) objects += "object A" + std::to_string(i) + ": TSample\n";
    for (const String& text : {lists, objects}) {
        TSampleRoot root(nullptr);
        try {
            ReadComponentFromText(&root, text);
            ADD_FAILURE() << "no error";
        } catch (const EFormFileError& e) {
            EXPECT_NE(e.Reason().find("levels of nesting"), String::npos) << e.Message();
        }
        EXPECT_EQ(root.ComponentCount(), 0);
    }
}

TEST_F(FormFiles, ALargeFormReadsWholeWhateverItsTextLooksLikeAhead) {
    // Large enough that the reader looks ahead for the next name: strings
    // that look like object headers, colons, odd spacing, nested objects,
    // and at the end a name that is taken, reported where it stands.
    String text = "object R: TSampleRoot\n";
    const int n = 30000;
    for (int i = 0; i < n; ++i) {
        text += "  object   C" + std::to_string(i) + "  :  TSample\n";
        // The header inside the quotes must not be taken for an object, which the search for Fake3
        // checks below.
        if (i % 3 == 0) text += "    Text = ' object Fake" + std::to_string(i) + ": TSample'\n";
        if (i % 5 == 0) text += "    Text = 'a:b:c'\n";
        // The nested object stands before the Count of the outer one, so the reader has to return
        // to the outer component's properties after the inner 'end'.
        if (i % 7 == 0) text += "    object N" + std::to_string(i) + ": TSample\n      Count = 1\n    end\n";
        text += "    Count = " + std::to_string(i) + "\n  end\n";
    }
    ASSERT_GT(text.size(), std::size_t(2) << 20);
    TSampleRoot root(nullptr);
    ReadComponentFromText(&root, text + "end\n");
    // The nested components are counted too, so the root owns them and not the object they stand
    // in. (n + 6) / 7 rounds up: 4286 of them for 30000, 34286 in all.
    ASSERT_EQ(root.ComponentCount(), n + (n + 6) / 7);
    for (int i = 0; i < n; i += 997) {
        auto* c = dynamic_cast<TSample*>(root.FindComponent("c" + std::to_string(i)));
        ASSERT_NE(c, nullptr) << i;
        EXPECT_EQ(c->Count(), i);
    }
    EXPECT_EQ(root.FindComponent("Fake3"), nullptr);
    const std::int64_t lines = std::count(text.begin(), text.end(), '\n');
    TSampleRoot again(nullptr);
    try {
        ReadComponentFromText(&again, text + "  object C77: TSample\n  end\nend\n");
        ADD_FAILURE() << "no error";
    } catch (const EFormFileError& e) {
        // The text ends with a line break and has no closing 'end', so the added object starts on
        // the line after the last one counted.
        EXPECT_EQ(e.Line(), lines + 1) << e.Message();
        EXPECT_NE(e.Reason().find("C77 already exists"), String::npos) << e.Message();
    }
    EXPECT_EQ(again.ComponentCount(), 0);
}

TEST_F(FormFiles, ReferencesResolveAcrossRoots) {
    TSampleRoot module(nullptr);
    ReadComponentFromText(&module, "object Module1: TSampleRoot\n  object Source: TSample\n  end\nend\n");
    TSampleRoot form(nullptr);
    // Module1 is the name that the first read gave to the other root. The part before the dot
    // picks the root, the part after it one of its components.
    ReadComponentFromText(&form, "object Form1: TSampleRoot\n  object A: TSample\n    Buddy = Module1.Source\n  end\nend\n");
    auto* a = dynamic_cast<TSample*>(form.FindComponent("A"));
    EXPECT_EQ(a->Buddy(), module.FindComponent("Source"));
    EXPECT_NE(WriteComponentToText(&form).find("Buddy = Module1.Source"), String::npos);
    // The reference goes when the module goes.
    delete module.FindComponent("Source");
    // The module itself still exists; the deleted component alone must have told A, which belongs
    // to a different root.
    EXPECT_EQ(a->Buddy(), nullptr);
}

TEST_F(FormFiles, HexIntegersAndStringContinuations) {
    TSampleRoot root(nullptr);
    // $ marks a hexadecimal number and may follow a minus sign, so -$10 is -16. A plus at the end
    // of the line continues the string on the next one, and #65 adds the letter A.
    ReadComponentFromText(&root, "object R: TSampleRoot\n  Tag = $FF\n  object A: TSample\n    Count = -$10\n"
                                 "    Text = 'ab' +\n      'cd'#65\n  end\nend\n");
    EXPECT_EQ(root.Tag(), 255);
    auto* a = dynamic_cast<TSample*>(root.FindComponent("A"));
    EXPECT_EQ(a->Count(), -16);
    EXPECT_EQ(a->FText, "abcdA");
}

TEST_F(FormFiles, FileRoundTrip) {
    zeltest::TempDir dir;
    TSampleRoot root(nullptr);
    ReadComponentFromText(&root, kFull);
    WriteComponentResFile(dir.file("f.zfm"), &root);
    TSampleRoot again(nullptr);
    ReadComponentResFile(dir.file("f.zfm"), &again);
    EXPECT_EQ(WriteComponentToText(&again), kFull);
    // Files that cannot be opened raise EInOutError, not the EFormFileError kept for text that was
    // read and found wrong.
    EXPECT_THROW(ReadComponentResFile(dir.file("missing.zfm"), &again), EInOutError);
    EXPECT_THROW(ReadComponentResFile(dir.path(), &again), EInOutError);
}
