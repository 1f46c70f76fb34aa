// The stored-password check of the login dialog: hashes of every method the
// system knows, plain text byte for byte, and what must never match.
#include <gtest/gtest.h>

#include "ZELTDBPasswordDlg.h"

using namespace ZELTDBPasswordDlg;
using vcl::String;

namespace {

// Hashes of "Tr0ub4dor&3", made with libxcrypt's crypt_gensalt and crypt.
const char* const kHashes[] = {
    "$y$j9T$kBFbHln9hQkznZ7t7XSfR/$MYs/aW/nbZDhkaPttQ4Z8R.HK6ZwPfz0/V.1JA5sUe7",
    "$2b$05$kwrwKOotHynDzKAvOlgVuelcuNo7uGFcIb7057DnJWvyPH5i8i46C",
    "$6$u75FQuFW5K.ovt/y$9prTMTuRuE9nhCHcaKAEBFy2vH3KRrSMIo62Q7XFkOCrmLTn1H3Banb8/v0bun1Ony1cldlK8E.u9KLk3F2Qf.",
    "$5$eO3UA3UUfhLV0R9Y$J0i6FFeO9BSfApVKCo/v/DzQX6a5pg6Piz9jh2wfMc2",
    "$1$BBjpHGLm$ivHX93XsjxvqvRFqryNal.",
};

}  // namespace

TEST(PasswordHash, EveryKnownMethodChecksTheTypedPasswordExactly) {
    for (const char* h : kHashes) {
        EXPECT_TRUE(IsPasswordHash(h)) << h;
        EXPECT_TRUE(PasswordMatches(h, "Tr0ub4dor&3")) << h;
        for (const char* wrong : {"tr0ub4dor&3", "Tr0ub4dor&3 ", " Tr0ub4dor&3", "Tr0ub4dor&", "", h})
            EXPECT_FALSE(PasswordMatches(h, wrong)) << h << " took '" << wrong << "'";
    }
}

TEST(PasswordHash, PlainStoredTextMatchesByteForByteOnly) {
    struct Case {
        String stored, typed;
        bool match;
    };
    const Case cases[] = {
        {"Secret", "Secret", true},
        {"Secret", "SECRET", false},
        {"Secret", "Secret ", false},
        {"Secret", "Secre", false},
        {"", "", true},
        {String("a\0b", 3), String("a\0b", 3), true},
        {String("a\0b", 3), "a", false},
        // Older crypt forms without a leading '$' look like plain passwords
        // and are taken as such.
        {"abJnggxhB/yWI", "abJnggxhB/yWI", true},
        // A '$' text of no method libxcrypt knows is plain text too.
        {"$notamethod$x", "$notamethod$x", true},
        {"$", "$", true},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(IsPasswordHash(c.stored)) << c.stored;
        EXPECT_EQ(PasswordMatches(c.stored, c.typed), c.match) << "'" << c.stored << "' vs '" << c.typed << "'";
    }
}

TEST(PasswordHash, HashPasswordMakesFreshYescryptHashes) {
    const String a = HashPassword("Welcome-2"), b = HashPassword("Welcome-2");
    EXPECT_EQ(a.rfind("$y$", 0), 0u) << a;
    EXPECT_NE(a, b) << "each hash has a fresh salt";
    EXPECT_TRUE(PasswordMatches(a, "Welcome-2"));
    EXPECT_TRUE(PasswordMatches(b, "Welcome-2"));
    EXPECT_FALSE(PasswordMatches(a, "welcome-2"));
    // The dummy hash of unknown users costs what these do: same method and cost.
    EXPECT_EQ(String(DummyHash).substr(0, 7), a.substr(0, 7));
    EXPECT_TRUE(IsPasswordHash(DummyHash));
    EXPECT_FALSE(PasswordMatches(DummyHash, ""));

    EXPECT_THROW(HashPassword(String("a\0b", 3)), vcl::EConvertError);
    EXPECT_THROW(HashPassword(String(600, 'x')), vcl::EConvertError);
    EXPECT_TRUE(PasswordMatches(HashPassword(""), ""));
}

TEST(PasswordHash, TextsCryptCannotTakeWholeMatchNoHash) {
    const String h = HashPassword("a");
    // A NUL would end the text that crypt sees: "a\0b" must not pass for "a".
    EXPECT_FALSE(PasswordMatches(h, String("a\0b", 3)));
    EXPECT_FALSE(PasswordMatches(h, String(600, 'a')));
    // A setting without a hash is no stored password that anything matches.
    EXPECT_FALSE(PasswordMatches("$6$", "$6$"));
    EXPECT_FALSE(PasswordMatches("$y$j9T$kBFbHln9hQkznZ7t7XSfR/", "$y$j9T$kBFbHln9hQkznZ7t7XSfR/"));
}
