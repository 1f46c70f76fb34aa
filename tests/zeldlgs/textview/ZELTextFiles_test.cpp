// Text files decoded for the editor and encoded back byte for byte, what
// may be opened, and the safe replacement of a file on disk.
#include <gtest/gtest.h>

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "TestSession.h"
#include "ZELTextFiles.h"

using namespace ZELTextFiles;
using vcl::String;

namespace {

// Checks that text files survive the trip into the editor's form and back, and that a save
// replaces a file without losing the old one. The decoding tests give raw bytes to Decode, which
// fills a format and a list of break tags, and hand both to Encode, whose output has to equal the
// input. The file tests work in a temporary folder and compare contents, type, permissions and
// folder entries after LoadFile or WriteFileSafely. Failures that could kill the process, or that
// need another user, run in a forked child that reports through its exit status.
String AllBytes() {  // 0 to 255
    String s;
    for (int c = 0; c < 256; ++c) s += static_cast<char>(c);
    return s;
}

// The names are sorted because readdir promises no order and the tests compare whole lists. A
// folder that cannot be opened gives an empty list, which differs from the one-name lists expected
// after a save.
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

// The decoded text holds plain line feeds, so both the format and the tags have to go from Decode
// to Encode; without the tags, mixed line breaks would come back as one kind.
String RoundTrip(const String& bytes, TTextFormat* format = nullptr) {
    TTextFormat f;
    TBreakTags tags;
    String text = Decode(bytes, f, &tags);
    if (format) *format = f;
    return Encode(text, f, tags);
}

// Runs Body in a child process, as the user nobody when this runs as root;
// the child's exit status is the number of failed checks, or its signal.
int InChild(bool asNobody, const std::function<int()>& Body) {
    // The child gets a copy of the memory: Body can read what it captured, but what it changes
    // there, failed gtest checks included, stays unseen by the parent. That is why Body counts its
    // failures and returns the number.
    pid_t pid = fork();
    if (pid == 0) {
        if (asNobody) {
            passwd* pw = getpwnam("nobody");
            // The order matters: once setuid has given up root, the process may no longer change
            // its groups. Status 100 marks a failed change of user, well above the counts that the
            // bodies return.
            if (!pw || setgroups(0, nullptr) != 0 || setgid(pw->pw_gid) != 0 || setuid(pw->pw_uid) != 0) _exit(100);
        }
        // _exit ends the child at once, without exit handlers or a flush of inherited stdio
        // buffers, so the test runner's output and cleanup do not happen twice.
        _exit(Body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A normal end gives the low eight bits of the status; a death by signal 9, for example, gives
    // 209, so the two kinds stay apart as long as Body returns less than 200.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
}

}  // namespace

TEST(TextFiles, EncodingsComeBackByteForByte) {
    struct Case {
        const char* what;
        String bytes;
        String text;  // what the editor holds
        TTextEncoding encoding;
        bool mark;
    };
    // Literals with NUL bytes carry an explicit length, since a plain C string would end at the
    // first NUL. In the UTF-16 LE case the units D83D DE00 form one surrogate pair, U+1F600, which
    // the editor holds as the four bytes F0 9F 98 80.
    const Case cases[] = {
        {"an empty file", "", "", teUTF8, false},
        {"UTF-8", "h\xC3\xA9llo\nw\xC3\xB6rld \xF0\x9F\x98\x80\n", "h\xC3\xA9llo\nw\xC3\xB6rld \xF0\x9F\x98\x80\n", teUTF8, false},
        {"UTF-8 with a stray byte", "caf\xC3\xA9 \xE9t\xC3\xA9\n", "caf\xC3\xA9 \xE9t\xC3\xA9\n", teUTF8, false},
        {"a sequence cut short", "\xC3\xA9\xC3\xA8 ab\xE2\x82", "\xC3\xA9\xC3\xA8 ab\xE2\x82", teUTF8, false},
        {"separators and noncharacters", "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c\xEF\xB7\x90\n", "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c\xEF\xB7\x90\n",
         teUTF8, false},
        {"a byte order mark", "\xEF\xBB\xBFz\xC3\xBC\r\n", "z\xC3\xBC\n", teUTF8, true},
        {"only a byte order mark", "\xEF\xBB\xBF", "", teUTF8, true},
        {"plainly 8-bit", "caf\xE9 \x80 \x93q\x94\r\n", "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D\n", teWindows1252, false},
        {"Windows-1252's unassigned bytes", "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D", teWindows1252, false},
        {"a UTF-8 mark before 8-bit bytes", "\xEF\xBB\xBF\xE9\xE8", "\xC3\xAF\xC2\xBB\xC2\xBF\xC3\xA9\xC3\xA8", teWindows1252, false},
        {"UTF-16 LE", String("\xFF\xFE" "a\0\n\0\xE9\0\x3D\xD8\x00\xDE", 12), "a\n\xC3\xA9\xF0\x9F\x98\x80", teUTF16LE, true},
        {"UTF-16 BE with CR LF", String("\xFE\xFF\0a\0\r\0\n", 8), "a\n", teUTF16BE, true},
        {"UTF-32 LE", String("\xFF\xFE\0\0" "a\0\0\0\n\0\0\0", 12), "a\n", teUTF32LE, true},
        {"UTF-32 BE", String("\0\0\xFE\xFF\0\0\0b", 8), "b", teUTF32BE, true},
        // A mark that the rest does not bear out is only bytes.
        {"a UTF-16 mark with a lone surrogate", String("\xFF\xFE" "a\0\0\xD8", 6), String("\xC3\xBF\xC3\xBE" "a\0\0\xC3\x98", 9),
         teWindows1252, false},
        {"a UTF-16 mark with an odd length", String("\xFF\xFE" "a\0b", 5), String("\xC3\xBF\xC3\xBE" "a\0b", 7), teWindows1252,
         false},
    };
    for (const Case& c : cases) {
        // A fresh format and tag list for each case, so nothing left by the case before can make a
        // check pass.
        TTextFormat f;
        TBreakTags tags;
        EXPECT_EQ(Decode(c.bytes, f, &tags), c.text) << c.what;
        EXPECT_EQ(f.Encoding, c.encoding) << c.what;
        EXPECT_EQ(f.ByteOrderMark, c.mark) << c.what;
        EXPECT_TRUE(CanEncode(c.text, f.Encoding)) << c.what;
        // Encodes the expected text rather than Decode's result, so the two directions are checked
        // independently. The CR LF cases expect a bare line feed in the text and still need CR LF
        // here, which comes from the format.
        EXPECT_EQ(Encode(c.text, f, tags), c.bytes) << c.what;
    }
    // Every byte value, as one file.
    EXPECT_EQ(RoundTrip(AllBytes()), AllBytes());
}

TEST(TextFiles, EveryLineKeepsItsOwnLineBreak) {
    TTextFormat f;
    TBreakTags tags;
    String text = Decode("a\r\nb\nc\rd\r\n\r\re", f, &tags);
    EXPECT_EQ(text, "a\nb\nc\nd\n\n\ne");
    EXPECT_EQ(f.LineBreak, lbCRLF) << "new lines take the first line break";
    // One tag per line break: 0 stands for the file's own kind, and any other value is the kind
    // plus one, so that the kind's number cannot be mistaken for 0. The six breaks CRLF, LF, CR,
    // CRLF, CR, CR give 0, LF+1, CR+1, 0, CR+1, CR+1.
    EXPECT_EQ(tags, (TBreakTags{0, 1 + lbLF, 1 + lbCR, 0, 1 + lbCR, 1 + lbCR}));
    EXPECT_EQ(Encode(text, f, tags), "a\r\nb\nc\rd\r\n\r\re");
    // The appended break is the seventh and the list has six tags, so Encode has to cope with a
    // list shorter than the text.
    EXPECT_EQ(Encode(text + "\nnew", f, tags), "a\r\nb\nc\rd\r\n\r\re\r\nnew") << "an untagged break is the first kind";
    Decode("a\nb\r\n", f, &tags);
    EXPECT_EQ(f.LineBreak, lbLF);
    EXPECT_EQ(tags, (TBreakTags{0, 1 + lbCRLF}));
    // The list still holds two tags from the call before, so finding it empty also shows that
    // Decode clears what it is given.
    Decode("x\r\ny\r\n", f, &tags);
    EXPECT_TRUE(tags.empty()) << "one convention needs no tags";
}

TEST(TextFiles, ANewTextEndsItsLastLineAndAFileStaysAsItWas) {
    EXPECT_EQ(Encode("", NewTextFormat), "") << "an empty text stays an empty file";
    EXPECT_EQ(Encode("a", NewTextFormat), "a\n");
    EXPECT_EQ(Encode("hello\nworld\n", NewTextFormat), "hello\nworld\n") << "no second line break";
    // The format comes from decoding no bytes at all, yet it ends the last line as NewTextFormat
    // does. Text decoded from a non-empty file without a final break, as below, keeps its open
    // end.
    TTextFormat f;
    Decode("", f);
    EXPECT_EQ(Encode("typed", f), "typed\n") << "an empty file is a new text";
    EXPECT_EQ(Encode(Decode("no break", f), f), "no break");
    EXPECT_EQ(Encode(Decode("a\n\n", f), f), "a\n\n");
}

TEST(TextFiles, GeneratedOddFilesComeBackByteForByte) {
    // Pieces that files get wrong: every line break, separators,
    // noncharacters, stray and cut-short bytes, marks, NUL, 8-bit letters.
    const String pieces[] = {"a", "z ", "\n", "\r\n", "\r", "\r\r\n", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xEF\xB7\x90",
                             "\xEF\xBF\xBF", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xE9", "\x80", "\xE2\x82", "\xED\xA0\x80",
                             "\xEF\xBB\xBF", "\xFF\xFE", String(1, '\0'), "\t", "\xC0\xAF", "\xF4\x90\x80\x80"};
    // A fixed seed makes the thousand files the same on every run, so the number in a failure
    // message is enough to find the file again.
    std::uint32_t seed = 2024;
    // The unsigned arithmetic wraps at 2^32, which is the generator's modulus.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int n = 0; n < 1000; ++n) {
        String bytes;
        // Joins 0 to 39 pieces. The low eight bits are dropped because they repeat quickly in such
        // a generator: multiplier and increment are odd, so the lowest bit just alternates, and an
        // unshifted remainder by 40 would alternate between even and odd.
        for (int k = static_cast<int>(next() >> 8) % 40; k > 0; --k) bytes += pieces[(next() >> 8) % std::size(pieces)];
        // Files 1, 51, 101 and so on start with the UTF-16 LE mark, which chance alone would
        // seldom put first. Whether the rest is valid UTF-16 is left to chance, so both outcomes
        // of that test can occur.
        if (n % 50 == 1) bytes = String("\xFF\xFE", 2) + bytes;
        ASSERT_EQ(RoundTrip(bytes), bytes) << "file " << n;
    }
}

TEST(TextFiles, Windows1252HoldsOnlyItsOwnCharacters) {
    TTextFormat f;
    Decode("\xE9\r\n", f);
    // The Encode calls below reuse this format and expect it to refuse characters, so going on
    // with another encoding would make their failures misleading.
    ASSERT_EQ(f.Encoding, teWindows1252);
    EXPECT_TRUE(CanEncode("\xE2\x82\xAC \xC3\xBF \xC5\xB8", teWindows1252));  // euro, y diaeresis, Y diaeresis
    // U+0080 is refused because byte 80 already means the euro sign. The unassigned bytes differ:
    // 81 decodes to U+0081 and goes back, as the encodings test shows.
    for (const char* text : {"\xE2\x86\x92", "\xC2\x80", "\xC4\x80", "\xF0\x9F\x98\x80"}) {  // arrow, U+0080, A macron, emoji
        String t = String("x") + text;
        EXPECT_FALSE(CanEncode(t, teWindows1252)) << t;
        EXPECT_TRUE(CanEncode(t, teUTF8));
        EXPECT_THROW(Encode(t, f), vcl::EConvertError) << "never written as '?'";
    }
    EXPECT_FALSE(CanEncode("\xE9", teUTF16LE)) << "a stray byte has no UTF-16 form";
    EXPECT_THROW(Encode("\xE9", TTextFormat{teUTF16LE, lbLF, true, false}), vcl::EConvertError);
}

TEST(TextFiles, OnlyRegularFilesOpenAndNothingWaits) {
    zeltest::TempDir tmp;
    TTextFormat f;
    const std::string fifo = tmp.file("fifo"), sock = tmp.file("sock"), big = tmp.file("big");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The descriptor stays open until the cases have run, so the refusal is tested on a socket
    // that is still bound.
    int s = zeltest::BindSocket(sock);
    ASSERT_GE(s, 0);
    // Larger than any memory there is: sparse, so it costs nothing.
    int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0600);
    // The size is the available memory but at most 2^44 bytes (16 TiB), since ftruncate fails
    // beyond the largest file that the file system allows.
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(std::min<std::uint64_t>(vcl::AvailableMemory(), 1ULL << 44))), 0);
    close(fd);
    struct Case {
        std::string file, why;
    };
    // A plain blocking open of the FIFO would wait for a writer, and a read of /dev/zero has no
    // end, so a loader without these refusals would hang the test instead of failing it.
    const Case cases[] = {{tmp.file("missing.txt"), "No such file"}, {tmp.path(), "folder"}, {fifo, "FIFO"},
                          {"/dev/zero", "device"},                   {"/dev/null", "device"},  {sock, "socket"},
                          {big, "too large"}};
    for (const Case& c : cases) {
        try {
            LoadFile(c.file, f);
            ADD_FAILURE() << c.file << " opened";
        } catch (const vcl::EInOutError& e) {
            EXPECT_NE(e.Message().find(c.file), String::npos) << e.Message();
            EXPECT_NE(e.Message().find(c.why), String::npos) << e.Message();
        }
    }
    close(s);
    EXPECT_THROW(vcl::ReadRegularFile(big, 1024), vcl::EInOutError);
    zeltest::WriteFile(tmp.file("crlf.txt"), "x\r\ny\r\n");
    EXPECT_EQ(LoadFile(tmp.file("crlf.txt"), f), "x\ny\n");
    EXPECT_EQ(f.LineBreak, lbCRLF);
}

// ---- replacing files ----

TEST(TextFiles, SavingReplacesTheFileAndKeepsItsPermissions) {
    zeltest::TempDir tmp;
    const std::string file = tmp.file("notes.txt");
    // The old text is longer than the new one, so writing over it without cutting the file would
    // leave a visible tail.
    zeltest::WriteFile(file, "old content, longer than the new one\n");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    WriteFileSafely(file, "new\n");
    EXPECT_EQ(LastSaveWay(), swReplaced);
    EXPECT_EQ(zeltest::ReadFile(file), "new\n");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask 07777 takes in the set-id and sticky bits besides the nine permission bits, so a
    // stray extra bit fails too.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(DirEntries(tmp.path()), std::vector<std::string>{"notes.txt"}) << "no temporary file stays";

    // A new file gets the permissions of any new file.
    mode_t mask = umask(022);
    WriteFileSafely(tmp.file("fresh.txt"), "");
    // The mask belongs to the whole process, so it is put back before an assertion can leave the
    // test. With 022 in force, 0666 becomes 0644.
    umask(mask);
    ASSERT_EQ(stat(tmp.file("fresh.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(st.st_size, 0);
}

TEST(TextFiles, SavingGoesThroughLinksAndOnlyToRegularFiles) {
    zeltest::TempDir tmp;
    const std::string real = tmp.file("real.txt"), link = tmp.file("link.txt");
    zeltest::WriteFile(real, "before\n");
    // The target is relative and so counts from the link's own folder, not from the working
    // directory; a save that resolved it otherwise would miss real.txt.
    ASSERT_EQ(symlink("real.txt", link.c_str()), 0);
    WriteFileSafely(link, "after\n");
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_EQ(zeltest::ReadFile(real), "after\n");

    // A dangling link: its target is created, the link stays.
    ASSERT_EQ(mkdir(tmp.file("sub").c_str(), 0700), 0);
    const std::string dangling = tmp.file("dangling");
    ASSERT_EQ(symlink("sub/target.txt", dangling.c_str()), 0);
    WriteFileSafely(dangling, "made\n");
    ASSERT_EQ(lstat(dangling.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(zeltest::ReadFile(tmp.file("sub/target.txt")), "made\n");

    // What is not a regular file is refused and left as it was.
    const std::string loop1 = tmp.file("loop1"), loop2 = tmp.file("loop2"), fifo = tmp.file("fifo");
    ASSERT_EQ(symlink("loop2", loop1.c_str()), 0);
    ASSERT_EQ(symlink("loop1", loop2.c_str()), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A device node of our own where we may make one; else the system's, which we cannot replace anyway.
    std::string device = "/dev/null";
    if (geteuid() == 0 && mknod(tmp.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) device = tmp.file("null");
    const std::string sock = tmp.file("sock");
    int s = zeltest::BindSocket(sock);
    ASSERT_GE(s, 0);
    struct Case {
        std::string file, why;
        mode_t type;
    };
    const Case cases[] = {{loop1, "loops", S_IFLNK},  {fifo, "FIFO", S_IFIFO},       {device, "device", S_IFCHR},
                          {sock, "socket", S_IFSOCK}, {tmp.path(), "folder", S_IFDIR}};
    // Taken after the last special file has been made, so a name that appears later can come only
    // from a refused save.
    const auto before = DirEntries(tmp.path());
    for (const Case& c : cases) {
        try {
            WriteFileSafely(c.file, "x");
            ADD_FAILURE() << c.file << " written";
        } catch (const vcl::EInOutError& e) {
            EXPECT_NE(e.Message().find(c.file), String::npos) << e.Message();
            EXPECT_NE(e.Message().find(c.why), String::npos) << e.Message();
        }
        // lstat looks at the name itself; stat would follow the looping links and fail.
        ASSERT_EQ(lstat(c.file.c_str(), &st), 0) << c.file;
        EXPECT_EQ(st.st_mode & S_IFMT, c.type) << c.file << " is what it was";
    }
    close(s);
    EXPECT_EQ(DirEntries(tmp.path()), before) << "nothing made beside them";
    EXPECT_THROW(WriteFileSafely(tmp.file("no/such/folder.txt"), "x"), vcl::EInOutError);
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
        // The limit object lives inside the try block, so it is destroyed before the handler runs
        // and before the file is compared.
        zeltest::FileSizeLimit full(64);
        WriteFileSafely(file, String(4096, 'x'));
    } catch (const vcl::EInOutError& e) {
        raised = true;
        EXPECT_NE(e.Message().find(file), String::npos) << e.Message();
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(zeltest::ReadFile(file), old);
    EXPECT_EQ(DirEntries(tmp.path()), std::vector<std::string>{"keep.txt"});

    // The same with the signal at its default, which would end the program.
    int failed = InChild(false, [&] {
        signal(SIGXFSZ, SIG_DFL);
        // Both the soft and the hard limit drop to 64 bytes, and an unprivileged process cannot
        // raise a hard limit again. In the child that does no harm, as the limit ends with it.
        rlimit lim{64, 64};
        setrlimit(RLIMIT_FSIZE, &lim);
        try {
            WriteFileSafely(file, String(4096, 'y'));
            return 1;
        } catch (const vcl::EInOutError&) {
            return 0;
        }
    });
    EXPECT_EQ(failed, 0) << "the write fails as an error (200 + signal: the program was killed)";
    EXPECT_EQ(zeltest::ReadFile(file), old);
    EXPECT_EQ(DirEntries(tmp.path()), std::vector<std::string>{"keep.txt"}) << "no temporary file stays";
}

TEST(TextFiles, AFolderTakingNoNewFileIsWrittenInPlace) {
    // As an unprivileged user: root may write in any folder.
    const bool root = geteuid() == 0;
    zeltest::TempDir tmp;
    const std::string dir = tmp.file("locked"), file = dir + "/notes.txt";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    zeltest::WriteFile(file, "old bytes of the file\n");
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    if (root) {
        passwd* pw = getpwnam("nobody");
        ASSERT_NE(pw, nullptr);
        ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
        // Nobody owns the file and can write it, while the folder still belongs to root with mode
        // 0755, so nobody cannot make a temporary file there. The outer folder was opened to 0755
        // so that nobody can reach the path.
        ASSERT_EQ(chown(file.c_str(), pw->pw_uid, pw->pw_gid), 0);
    } else {
        // Done after the file was written, because a folder without write permission would have
        // refused it too.
        ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    }
    int failed = InChild(root, [&] {
        // The weights tell failures apart in one number: 10 for an exception from the first save,
        // 20 for a second save that wrongly succeeds, 1 for each failed comparison.
        int bad = 0;
        try {
            WriteFileSafely(file, "new\n");
            bad += LastSaveWay() != swInPlace;
            bad += zeltest::ReadFile(file) != "new\n";
        } catch (const vcl::Exception&) {
            bad += 10;
        }
        // A write in place that fails puts the old bytes back.
        signal(SIGXFSZ, SIG_DFL);
        // Eight bytes leave room to put back the four bytes of "new\n" but not to write 100, so
        // the save fails while the recovery can still succeed.
        rlimit lim{8, 8};
        setrlimit(RLIMIT_FSIZE, &lim);
        try {
            WriteFileSafely(file, String(100, 'z'));
            bad += 20;
        } catch (const vcl::EInOutError& e) {
            bad += e.Message().find("put back") == String::npos;
        }
        bad += zeltest::ReadFile(file) != "new\n";
        return bad;
    });
    // Gives the folder its write permission back, without which an ordinary user could not delete
    // the file in it when the temporary folder is cleared away.
    chmod(dir.c_str(), 0755);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(zeltest::ReadFile(file), "new\n");
    EXPECT_EQ(DirEntries(dir), std::vector<std::string>{"notes.txt"});
}
