// Text files decoded for the editor and encoded back byte for byte, and the
// safe replacement of a file on disk.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSession.h"
#include "ZELTextFiles.h"

using namespace ZELTextFiles;
using vcl::String;

namespace {

String AllBytes() {  // 0 to 255
    String s;
    for (int c = 0; c < 256; ++c) s += static_cast<char>(c);
    return s;
}

std::vector<std::string> DirEntries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(TextFiles, FilesComeBackByteForByte) {
    struct Case {
        const char* what;
        String bytes;
        String text;  // what the editor holds
        TTextFormat format;
    };
    const Case cases[] = {
        {"an empty file", "", "", {teUTF8, lbLF, llBreakUnlessEmpty, false}},
        {"one line break", "\n", "", {teUTF8, lbLF, llBreak, false}},
        {"UTF-8 with LF", "h\xC3\xA9llo\nw\xC3\xB6rld \xF0\x9F\x98\x80\n", "h\xC3\xA9llo\nw\xC3\xB6rld \xF0\x9F\x98\x80",
         {teUTF8, lbLF, llBreak, false}},
        {"no final line break", "one\ntwo", "one\ntwo", {teUTF8, lbLF, llOpen, false}},
        {"one line without a break", "alone", "alone", {teUTF8, lbLF, llOpen, false}},
        {"CR LF", "a\r\nb\r\n", "a\nb", {teUTF8, lbCRLF, llBreak, false}},
        {"CR LF without a final break", "a\r\n\r\nb", "a\n\nb", {teUTF8, lbCRLF, llOpen, false}},
        {"CR alone", "a\rb\r", "a\nb", {teUTF8, lbCR, llBreak, false}},
        {"blank lines at the end", "a\n\n\n", "a\n\n", {teUTF8, lbLF, llBreak, false}},
        {"a byte order mark", "\xEF\xBB\xBFz\xC3\xBC\r\n", "z\xC3\xBC", {teUTF8, lbCRLF, llBreak, true}},
        {"only a byte order mark", "\xEF\xBB\xBF", "", {teUTF8, lbLF, llBreakUnlessEmpty, true}},
        {"Windows-1252", "caf\xE9 \x80 \x93q\x94\r\n", "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D",
         {teWindows1252, lbCRLF, llBreak, false}},
        {"Windows-1252's unassigned bytes", "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D",
         {teWindows1252, lbLF, llOpen, false}},
        {"a byte order mark before bytes that are not UTF-8", "\xEF\xBB\xBF\xE9", "\xC3\xAF\xC2\xBB\xC2\xBF\xC3\xA9",
         {teWindows1252, lbLF, llOpen, false}},
        {"an overlong form", "\xC0\xAF", "\xC3\x80\xC2\xAF", {teWindows1252, lbLF, llOpen, false}},
        {"an encoded surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC", {teWindows1252, lbLF, llOpen, false}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC",
         {teWindows1252, lbLF, llOpen, false}},
        {"a sequence cut short", "ab\xE2\x82", "ab\xC3\xA2\xE2\x80\x9A", {teWindows1252, lbLF, llOpen, false}},
    };
    for (const Case& c : cases) {
        TTextFormat f;
        EXPECT_EQ(Decode(c.bytes, f), c.text) << c.what;
        EXPECT_EQ(f, c.format) << c.what;
        EXPECT_TRUE(CanEncode(c.text, f.Encoding)) << c.what;
        EXPECT_EQ(Encode(c.text, f), c.bytes) << c.what;
    }

    // Every byte value, as a Windows-1252 file (without CR: it would be a
    // second line-break convention beside the LF).
    String all = AllBytes();
    all.erase(all.find('\r'), 1);
    TTextFormat f;
    String text = Decode(all, f);
    EXPECT_EQ(f.Encoding, teWindows1252);
    EXPECT_EQ(Encode(text, f), all);
}

TEST(TextFiles, MixedLineBreaksTakeTheFirstConvention) {
    TTextFormat f;
    String text = Decode("a\r\nb\nc\rd\n", f);
    EXPECT_EQ(text, "a\nb\nc\nd");
    EXPECT_EQ(f.LineBreak, lbCRLF);
    EXPECT_EQ(Encode(text, f), "a\r\nb\r\nc\r\nd\r\n");
    Decode("a\nb\r\n", f);
    EXPECT_EQ(f.LineBreak, lbLF) << "an LF before the first CR decides";
}

TEST(TextFiles, ANewTextIsUtf8WithLfAndEndsItsLastLine) {
    EXPECT_EQ(Encode("", NewTextFormat), "") << "an empty text stays an empty file";
    EXPECT_EQ(Encode("a", NewTextFormat), "a\n");
    EXPECT_EQ(Encode("a\nb\xC3\xA9", NewTextFormat), "a\nb\xC3\xA9\n");
    // An empty file opened and then typed into is a new text too.
    TTextFormat f;
    Decode("", f);
    EXPECT_EQ(Encode("typed", f), "typed\n");
}

TEST(TextFiles, Windows1252HoldsOnlyItsOwnCharacters) {
    TTextFormat f{teWindows1252, lbCRLF, llBreak, false};
    EXPECT_TRUE(CanEncode("\xE2\x82\xAC \xC3\xBF \xC5\xB8", teWindows1252));  // euro, y diaeresis, Y diaeresis
    for (const char* text : {"\xE2\x86\x92", "\xC2\x80", "\xC4\x80", "\xF0\x9F\x98\x80"}) {  // arrow, U+0080, A macron, emoji
        String t = String("x") + text;
        EXPECT_FALSE(CanEncode(t, teWindows1252)) << t;
        EXPECT_TRUE(CanEncode(t, teUTF8));
        EXPECT_THROW(Encode(t, f), vcl::EConvertError) << "never written as '?'";
    }
    // Bytes that are not UTF-8 are Windows-1252 characters already.
    EXPECT_TRUE(CanEncode("\xE9", teWindows1252));
    EXPECT_EQ(Encode("\xE9\n", f), "\xE9\r\n\r\n");
    EXPECT_EQ(Encode("\x80", NewTextFormat), "\xE2\x82\xAC\n");
}

TEST(TextFiles, LoadFileReportsWhatCannotBeRead) {
    zeltest::TempDir tmp;
    TTextFormat f;
    EXPECT_THROW(LoadFile(tmp.file("missing.txt"), f), vcl::EInOutError);
    EXPECT_THROW(LoadFile(tmp.path(), f), vcl::EInOutError) << "a folder";
    zeltest::WriteFile(tmp.file("crlf.txt"), "x\r\ny\r\n");
    EXPECT_EQ(LoadFile(tmp.file("crlf.txt"), f), "x\ny");
    EXPECT_EQ(f.LineBreak, lbCRLF);
}

// ---- replacing files ----

TEST(TextFiles, SavingReplacesTheFileAndKeepsItsPermissions) {
    zeltest::TempDir tmp;
    const std::string file = tmp.file("notes.txt");
    zeltest::WriteFile(file, "old content, longer than the new one\n");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    WriteFileSafely(file, "new\n");
    EXPECT_EQ(zeltest::ReadFile(file), "new\n");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(DirEntries(tmp.path()), std::vector<std::string>{"notes.txt"}) << "no temporary file stays";

    // A new file gets the permissions of any new file.
    mode_t mask = umask(022);
    WriteFileSafely(tmp.file("fresh.txt"), "");
    umask(mask);
    ASSERT_EQ(stat(tmp.file("fresh.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(st.st_size, 0);
}

TEST(TextFiles, SavingThroughALinkReplacesTheFileItNames) {
    zeltest::TempDir tmp;
    const std::string real = tmp.file("real.txt"), link = tmp.file("link.txt");
    zeltest::WriteFile(real, "before\n");
    ASSERT_EQ(symlink("real.txt", link.c_str()), 0);
    WriteFileSafely(link, "after\n");
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_EQ(zeltest::ReadFile(real), "after\n");
}

TEST(TextFiles, AFailedSaveLeavesTheOldFileAsItWas) {
    zeltest::TempDir tmp;
    const std::string file = tmp.file("keep.txt");
    const String old = "precious old content\n";
    zeltest::WriteFile(file, old);

    // A write that runs out of room half-way (the file size limit stands in
    // for a full disk).
    bool raised = false;
    try {
        zeltest::FileSizeLimit full(64);
        WriteFileSafely(file, String(4096, 'x'));
    } catch (const vcl::EInOutError& e) {
        raised = true;
        EXPECT_NE(e.Message().find(file), String::npos) << e.Message();
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(zeltest::ReadFile(file), old);
    EXPECT_EQ(DirEntries(tmp.path()), std::vector<std::string>{"keep.txt"});

    EXPECT_THROW(WriteFileSafely(tmp.path(), "x"), vcl::EInOutError) << "a folder";
    EXPECT_THROW(WriteFileSafely(tmp.file("no/such/folder.txt"), "x"), vcl::EInOutError);
}
