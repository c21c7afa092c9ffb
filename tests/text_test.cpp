#include "platform/text/Text.h"

#include <gtest/gtest.h>

namespace {

struct CutCase {
    const char* text;
    int maxBytes;
    const char* expected;
};

}  // namespace

TEST(Text, Utf8PrefixNeverSplitsACharacter) {
    const CutCase cases[] = {
        {"abc", 2, "ab"},         {"abc", 3, "abc"},      {"abc", 0, ""},
        {"あい", 4, "あ"},        {"あい", 5, "あ"},      {"あい", 6, "あい"},
        {"aあ", 3, "a"},          {"aあ", 2, "a"},        {"😀x", 3, ""},
        {"😀x", 4, "😀"},         {"ｱｲ", 3, "ｱ"},
    };
    for (const CutCase& c : cases) {
        const QByteArray cut = Utf8Prefix(QString::fromUtf8(c.text), c.maxBytes);
        EXPECT_EQ(cut, QByteArray(c.expected)) << c.text << " / " << c.maxBytes;
    }
    // A comment field of 102 bytes: one ASCII letter and 34 three-byte characters cut to 100 bytes.
    const QByteArray cut = Utf8Prefix(QStringLiteral("a") + QString(34, QChar(0x3042)), 102);
    EXPECT_EQ(cut.size(), 100);
    EXPECT_EQ(QString::fromUtf8(cut), QStringLiteral("a") + QString(33, QChar(0x3042)));
}

TEST(Text, SortKeysAreCp932BytesWithAsciiUpperCased) {
    EXPECT_EQ(Cp932SortKey(QStringLiteral("photo.2")), QByteArray("PHOTO.2"));
    EXPECT_EQ(Cp932SortKey(QStringLiteral("あ")), QByteArray("\x82\xA0"));
    // A trail byte that looks like a lower-case letter stays as it is (ッ is 83 62).
    EXPECT_EQ(Cp932SortKey(QStringLiteral("ッb")), QByteArray("\x83\x62" "B"));
    // Half-width kana are single bytes.
    EXPECT_EQ(Cp932SortKey(QStringLiteral("ｱa")), QByteArray("\xB1" "A"));
    // No code page 932 form: the UTF-8 bytes, a-z upper-cased.
    EXPECT_EQ(Cp932SortKey(QStringLiteral("😀a")), QByteArray("\xF0\x9F\x98\x80" "A"));
}

TEST(Text, SortKeysOrderAsciiWithoutCaseAndJapaneseByCodePage) {
    auto order = [](const char* a, const char* b) {
        return CompareSortKeys(Cp932SortKey(QString::fromUtf8(a)), Cp932SortKey(QString::fromUtf8(b)));
    };
    EXPECT_EQ(order("abc", "ABC"), 0);
    EXPECT_EQ(order("a", "B"), -1);
    EXPECT_EQ(order("B", "a"), 1);
    EXPECT_EQ(order("ab", "abc"), -1);
    EXPECT_EQ(order("a", "_"), -1);      // 'A' 0x41 stands before '_' 0x5F
    EXPECT_EQ(order("z", "あ"), -1);     // every double-byte character after ASCII
    EXPECT_EQ(order("あ", "ア"), -1);    // 82 A0 before 83 41
    EXPECT_EQ(order("ア", "亜"), -1);    // 83 41 before 88 9F
    EXPECT_EQ(order("ｱ", "あ"), 1);      // B1 after 82
    EXPECT_EQ(order("", ""), 0);
}
