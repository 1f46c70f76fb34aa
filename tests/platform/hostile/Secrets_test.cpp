// What a typed secret leaves in memory. A wrong password typed into the
// password dialog and an access code typed into the access query are looked
// for in every writable page of this process (freed memory included) once
// Execute returns, as UTF-16 (the widget's text) and as UTF-8 (the
// platform's and the package's strings). The text is made up character by
// character as it is typed and matched, so the test itself holds no copy.
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "WindowTest.h"
#include "ZELTPasswordDlg.h"
#include "vcl/StdCtrls.h"
#include "ZELTQueryAccess.h"

using namespace vcl;

namespace {

constexpr int kLength = 30;

// The secret's i-th character: letters of both cases and digits.
char SecretChar(int i, int salt) {
    static const char kAlphabet[] = "QwErTyUiOpAsDfGhJkLzXcVbNm0123456789qWeRtYuIoP";
    return kAlphabet[(i * 7 + salt * 13 + i * i) % (sizeof kAlphabet - 1)];
}

struct Hits {
    int utf16 = 0;
    int utf8 = 0;
    int strided = 0;  // one UTF-16 character to a record, as in an undo history
};

// Letters of either case are the same: a copy made on the way to the
// edit's character case is found as well as the text as typed.
bool Same(char have, char want, bool anyCase) {
    return anyCase ? std::toupper(static_cast<unsigned char>(have)) == std::toupper(static_cast<unsigned char>(want))
                   : have == want;
}

// Reads every private writable mapping of the process through /proc/self/mem
// (so the sanitizer's poisoned, freed blocks are read too) and counts where
// the secret stands, contiguous or as records of one UTF-16 character each
// at a fixed stride (the stride is found from the second character). The
// sanitizer's shadow memory is left out.
Hits ScanMemory(int salt, bool anyCase = false) {
    Hits hits;
    std::ifstream maps("/proc/self/maps");
    int mem = open("/proc/self/mem", O_RDONLY);
    if (mem < 0) return hits;
    constexpr std::size_t kMaxStride = 48;
    constexpr std::size_t kChunk = 1 << 20, kOverlap = kMaxStride * kLength;
    static char buffer[kChunk + kOverlap];
    auto at = [&](const char* p, int i, std::size_t stride) { return Same(p[stride * i], SecretChar(i, salt), anyCase); };
    auto match = [&](const char* p, const char* end) {
        for (; p < end; ++p) {
            if (!at(p, 0, 1)) continue;
            int i = 1;
            while (i < kLength && p[2 * i - 1] == 0 && at(p, i, 2)) ++i;
            if (i == kLength && p[1] == 0) ++hits.utf16;
            i = 1;
            while (i < kLength && at(p, i, 1)) ++i;
            if (i == kLength) ++hits.utf8;
            if (p[1] != 0) continue;
            for (std::size_t stride = 4; stride <= kMaxStride; stride += 2) {
                i = 1;
                while (i < kLength && at(p, i, stride) && p[stride * i + 1] == 0) ++i;
                if (i == kLength) ++hits.strided;
            }
        }
    };
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream in(line);
        std::string range, perms, offset, dev, inode, path;
        in >> range >> perms >> offset >> dev >> inode;
        std::getline(in >> std::ws, path);
        if (perms.size() < 4 || perms[0] != 'r' || perms[1] != 'w' || perms[3] != 'p') continue;
        if (!path.empty() && path != "[heap]") continue;
        const std::uintptr_t from = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
        const std::uintptr_t to = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
        if (from < 0x10007fff8000ull && to > 0x7fff8000ull) continue;  // shadow memory
        if (to - from > (std::uintptr_t(1) << 32)) continue;
        const char* own = buffer;
        for (std::uintptr_t at = from; at < to; at += kChunk) {
            if (at <= reinterpret_cast<std::uintptr_t>(own) && reinterpret_cast<std::uintptr_t>(own) < at + kChunk)
                continue;  // the scan's own buffer
            const std::size_t want = std::min<std::size_t>(kChunk + kOverlap, to - at);
            ssize_t got = pread(mem, buffer, want, static_cast<off_t>(at));
            if (got <= 0) continue;
            std::memset(buffer + got, 0x7f, kChunk + kOverlap - static_cast<std::size_t>(got));
            match(buffer, buffer + std::min<std::size_t>(static_cast<std::size_t>(got), kChunk));
        }
    }
    close(mem);
    explicit_bzero(buffer, sizeof buffer);
    return hits;
}

// Types the secret into the named line edit of the window in front.
void TypeSecret(const char* editName, int salt) {
    QWidget* window = QApplication::activeModalWidget();
    ASSERT_NE(window, nullptr);
    auto* edit = window->findChild<QLineEdit*>(QString::fromLatin1(editName));
    ASSERT_NE(edit, nullptr);
    edit->setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < kLength; ++i) QTest::keyClick(edit, SecretChar(i, salt));
    ASSERT_EQ(edit->text().size(), kLength);
}

struct Secrets : zeltest::WindowTest {};

TEST_F(Secrets, AWrongPasswordLeavesNoCopyBehind) {
    const int salt = 1;
    Hits whileTyped, afterExecute, afterFree;
    {
        TZELPasswordDlg dlg(nullptr);
        dlg.Setpassw("right one");
        dlg.SetNoOfRetries(1);
        user.When("PasswordForm")
            .Do([&] {
                TypeSecret("PASS", salt);
                whileTyped = ScanMemory(salt);
            })
            .Click("BitBtn1");
        dlg.Execute();
        user.Finish();
        afterExecute = ScanMemory(salt);
        EXPECT_EQ(dlg.Password(), "RIGHT ONE");  // the settings stay
    }
    afterFree = ScanMemory(salt);
    // The scan sees the text while the widget holds it.
    EXPECT_GE(whileTyped.utf16, 1);
    EXPECT_EQ(afterExecute.utf16, 0);
    EXPECT_EQ(afterExecute.utf8, 0);
    EXPECT_EQ(afterFree.utf16, 0);
    EXPECT_EQ(afterFree.utf8, 0);
}

TEST_F(Secrets, AWrongAccessCodeLeavesNoCopyBehind) {
    const int salt = 2;
    Hits whileTyped, afterExecute;
    TZELQueryAccess query(nullptr);
    query.SetAccessCode("1234");
    bool wrong = false;
    query.SetOnWrongCode([&](TObject*) { wrong = true; });
    user.When("InputQuery")
        .Do([&] {
            TypeSecret("Edit", salt);
            whileTyped = ScanMemory(salt);
        })
        .Click("OK");
    EXPECT_FALSE(query.Execute());
    user.Finish();
    afterExecute = ScanMemory(salt);
    EXPECT_TRUE(wrong);
    EXPECT_GE(whileTyped.utf16, 1);
    EXPECT_EQ(afterExecute.utf16, 0);
    EXPECT_EQ(afterExecute.utf8, 0);
}

// A masked edit on a form, typed into and then cleared, then freed: with
// its text kept in one case (the conversion makes copies on the way), and
// with an undo history longer than the longest text the edit can hold (the
// secret typed after a long paste and its removal).
TEST_F(Secrets, AMaskedEditLeavesNoCopyWhenClearedOrFreed) {
    struct Case {
        const char* name;
        TEditCharCase charCase;
        bool longHistory;
    };
    const Case cases[] = {{"upper case", ecUpperCase, false},
                          {"lower case", ecLowerCase, false},
                          {"a history past the longest text", ecNormal, true}};
    int salt = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++salt;
        Hits whileTyped, afterClear, afterFree;
        {
            TForm form(nullptr);
            auto* edit = new TEdit(&form);
            edit->SetParent(&form);
            edit->SetPasswordChar('*');
            edit->SetCharCase(c.charCase);
            form.Show();
            auto* le = static_cast<QLineEdit*>(edit->Widget());
            if (c.longHistory)
                for (int round = 0; round < 3; ++round) {
                    le->insert(QString(32767, QChar(u'x')));
                    le->selectAll();
                    le->del();
                }
            le->setFocus(Qt::OtherFocusReason);
            for (int i = 0; i < kLength; ++i) QTest::keyClick(le, SecretChar(i, salt));
            ASSERT_EQ(le->text().size(), kLength);
            whileTyped = ScanMemory(salt, true);
            edit->SetText("");
            afterClear = ScanMemory(salt, true);
        }
        afterFree = ScanMemory(salt, true);
        EXPECT_GE(whileTyped.utf16, 1);
        if (c.longHistory) {
            EXPECT_GE(whileTyped.strided, 1) << "the scan sees the history";
        }
        for (const Hits& h : {afterClear, afterFree}) {
            EXPECT_EQ(h.utf16, 0);
            EXPECT_EQ(h.utf8, 0);
            EXPECT_EQ(h.strided, 0);
        }
    }
}

}  // namespace
