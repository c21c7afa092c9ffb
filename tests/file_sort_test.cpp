// The file-list orders chosen by val_stype and val_shl, and the thumbnail fit.
#include "platform/text/Errors.h"
#include "settings/FileSort.h"
#include "thumbs/FitThumbRect.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An attached object that remembers the name it was attached to.
struct Tag : Object {
    explicit Tag(QString n) : name(std::move(n)) {}
    QString name;
};

void Fill(StringList& list, const std::vector<QString>& names) {
    for (const QString& n : names) list.Add(n, new Tag(n));
}

// The names in list order; every object must still sit beside its own name.
std::vector<QString> NamesOf(const StringList& list) {
    std::vector<QString> names;
    for (int i = 0; i < list.Count(); ++i) {
        // A missing object or one of another type casts to null, so it fails here just like a tag
        // beside the wrong name.
        const auto* tag = dynamic_cast<const Tag*>(list.Objects(i));
        EXPECT_TRUE(tag && tag->name == list.Strings(i)) << list.Strings(i).toStdString();
        names.push_back(list.Strings(i));
    }
    return names;
}

// stype picks the key: 1 base name, 2 base-name length, 3 extension, and the other values tried
// leave the order alone. shl 1 sorts descending; 0 and 2 sort ascending.
struct SettingCase {
    const char* what;
    uint8_t stype;
    uint8_t shl;
    std::vector<QString> input;
    std::vector<QString> expected;
};

const std::vector<QString> Mixed = {"b.jpg", "A.jpg", "a2.bmp"};
// Length order and extension order are opposite here (a, bb, ccc against gif, jpg, png), so a sort
// by the wrong one of them shows.
const std::vector<QString> Lengths = {"bb.jpg", "a.png", "ccc.gif"};

// Names are ordered by their code page 932 bytes with ASCII letters upper-cased. In the byte-count
// case 弌 is two bytes and ties with ab at length 2; ab comes first because 41 is below 98. The
// underscore is 5F, so it follows the upper-cased z, 5A.
const SettingCase SettingCases[] = {
    {"name ascending ignores case", 1, 0, Mixed, {"A.jpg", "a2.bmp", "b.jpg"}},
    {"name descending", 1, 1, Mixed, {"b.jpg", "a2.bmp", "A.jpg"}},
    {"val_shl 2 sorts ascending", 1, 2, Mixed, {"A.jpg", "a2.bmp", "b.jpg"}},
    {"length ascending", 2, 0, Lengths, {"a.png", "bb.jpg", "ccc.gif"}},
    {"length descending", 2, 1, Lengths, {"ccc.gif", "bb.jpg", "a.png"}},
    {"length ignores the extension, ties by name", 2, 0, {"zz.jpeg", "c.j", "abc.j", "a.jpg"},
     {"a.jpg", "c.j", "zz.jpeg", "abc.j"}},
    {"length counts code-page bytes", 2, 0, {"abc.jpg", "弌.jpg", "c.jpg", "ab.jpg"},
     {"c.jpg", "ab.jpg", "弌.jpg", "abc.jpg"}},
    {"extension ascending, none first", 3, 0, {"c.jpg", "b.bmp", "a", "d.gif"}, {"a", "b.bmp", "d.gif", "c.jpg"}},
    {"extension descending", 3, 1, {"c.jpg", "b.bmp", "a", "d.gif"}, {"c.jpg", "d.gif", "b.bmp", "a"}},
    {"extension is the part from the last dot", 3, 0, {"x.tar.gz", "y.gif"}, {"y.gif", "x.tar.gz"}},
    {"val_stype 0 keeps the order", 0, 0, {"c", "a", "b"}, {"c", "a", "b"}},
    {"val_stype 0 descending keeps the order", 0, 1, {"c", "a", "b"}, {"c", "a", "b"}},
    {"val_stype 4 keeps the order", 4, 0, {"c", "a", "b"}, {"c", "a", "b"}},
    {"val_stype 255 keeps the order", 255, 1, {"c", "a", "b"}, {"c", "a", "b"}},
    // Upper-cased single-byte letters, then the signs above them, then CP932 double-byte and
    // half-width kana by their bytes: 亜 88 9F, ｱ B1, 漾 E0 40 (Unicode would put 漾 before ｱ).
    {"code page 932 byte order", 1, 0, {"ｱ.jpg", "漾.jpg", "亜.jpg", "_.jpg", "z.jpg", "a.jpg"},
     {"a.jpg", "z.jpg", "_.jpg", "亜.jpg", "ｱ.jpg", "漾.jpg"}},
    // 漢 8A BF before 弌 98 9F, the other way round in Unicode.
    {"kanji by code page bytes", 1, 0, {"弌.jpg", "漢.jpg"}, {"漢.jpg", "弌.jpg"}},
    {"the folder part does not count", 1, 0, {"z/a.jpg", "a/c.jpg", "m/b.jpg"}, {"z/a.jpg", "m/b.jpg", "a/c.jpg"}},
    {"base name up to the last dot", 1, 0, {"photo.2.jpg", ".hidden", "photo.jpg"},
     {".hidden", "photo.jpg", "photo.2.jpg"}},
    {"an empty list", 1, 0, {}, {}},
    {"one item", 3, 1, {"only.jpg"}, {"only.jpg"}},
};

TEST(FileSort, SortBySettingOrdersAndKeepsObjects) {
    for (const SettingCase& c : SettingCases) {
        SCOPED_TRACE(c.what);
        StringList list(true);
        Fill(list, c.input);
        SortBySetting(list, c.stype, c.shl);
        EXPECT_EQ(NamesOf(list), c.expected);
    }
}

TEST(FileSort, EntryPointsChooseTheirComparison) {
    StringList list(true);
    Fill(list, Lengths);
    // The second argument is the direction, where 1 means descending; each sort starts from the
    // order the previous one left.
    SortFileList(list, 0, 1);
    EXPECT_EQ(NamesOf(list), (std::vector<QString>{"a.png", "bb.jpg", "ccc.gif"}));
    SortFileList(list, 0, 7);  // any kind but 1 sorts by name
    EXPECT_EQ(NamesOf(list), (std::vector<QString>{"a.png", "bb.jpg", "ccc.gif"}));
    SortFileList(list, 1, 0);
    EXPECT_EQ(NamesOf(list), (std::vector<QString>{"ccc.gif", "bb.jpg", "a.png"}));
    // Ascending extensions run gif, jpg, png, which puts the names in reverse; the descending call
    // after it turns both round.
    SortFileListByExt(list, 0);
    EXPECT_EQ(NamesOf(list), (std::vector<QString>{"ccc.gif", "bb.jpg", "a.png"}));
    SortFileListByExt(list, 1);
    EXPECT_EQ(NamesOf(list), (std::vector<QString>{"a.png", "bb.jpg", "ccc.gif"}));
}

TEST(FileSort, ComparisonResults) {
    // Case is ignored and the extension left out, so the keys are equal. The results are exactly
    // -1, 0 or 1, and the descending flag swaps the sign.
    EXPECT_EQ(CompareBaseName("abc.jpg", "ABC.png", false), 0);
    EXPECT_EQ(CompareBaseName("b.jpg", "a.jpg", false), 1);
    EXPECT_EQ(CompareBaseName("b.jpg", "a.jpg", true), -1);
    EXPECT_EQ(CompareBaseName("a.jpg", "ab.jpg", false), -1);  // a key that begins the other comes first
    // The trail byte 61 of ヂ (83 61) is no letter: it must not be upper-cased into ア (83 41).
    EXPECT_EQ(CompareBaseName("ヂ.jpg", "ア.jpg", false), 1);
    EXPECT_EQ(CompareExtension("x.JPG", "y.jpg", false), 0);
    // A missing extension counts as the smallest key.
    EXPECT_EQ(CompareExtension("x", "y.a", false), -1);
    // bmp is below jpg, so the ascending result -1 turns into 1 when descending.
    EXPECT_EQ(CompareExtension("x.bmp", "y.jpg", true), 1);
    EXPECT_EQ(CompareBaseNameLength("bb.jpg", "a.png", false), 1);
    EXPECT_EQ(CompareBaseNameLength("bb.jpg", "a.png", true), -1);
    // Equal lengths fall back to the names, which match once case is ignored.
    EXPECT_EQ(CompareBaseNameLength("ab.jpg", "AB.gif", false), 0);
}

struct FitCase {
    int32_t srcWidth, srcHeight, boxWidth, boxHeight;
    // Left, top, right and bottom inside the box, with right and bottom as the edge after the last
    // pixel: 128 wide from 0 gives 128.
    Rect expected;
};

TEST(FitThumbRect, KeepsAspectCentresAcrossAlignsTop) {
    // The tighter side sets the scale. 300x400 in 128x128 is limited by height: 300 * 128 / 400 =
    // 96 wide, placed from 15 to 111, where exact centring would begin at 16. 333x100 is limited
    // by width: 128 * 100 / 333 = 38.4, cut to 38. Top stays 0 in both.
    const FitCase cases[] = {
        {400, 300, 128, 128, {0, 0, 128, 96}},
        {300, 400, 128, 128, {15, 0, 111, 128}},
        {64, 32, 128, 128, {0, 0, 128, 64}},    // small pictures are enlarged
        {333, 100, 128, 128, {0, 0, 128, 38}},  // sizes are truncated
        {400, 300, 160, 120, {0, 0, 160, 120}},
        {300, 400, 128, 100, {26, 0, 101, 100}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcWidth << "x" << c.srcHeight << " in " << c.boxWidth << "x" << c.boxHeight);
        const Rect r = FitThumbRect(c.srcWidth, c.srcHeight, c.boxWidth, c.boxHeight);
        EXPECT_EQ(r.Left, c.expected.Left);
        EXPECT_EQ(r.Top, c.expected.Top);
        EXPECT_EQ(r.Right, c.expected.Right);
        EXPECT_EQ(r.Bottom, c.expected.Bottom);
    }
}

TEST(FitThumbRect, ZeroSidesRaise) {
    // Each of the four sides is zero in turn; any one of them must raise instead of giving an
    // empty rectangle.
    EXPECT_THROW(FitThumbRect(0, 300, 128, 128), EInvalidGraphic);
    EXPECT_THROW(FitThumbRect(400, 0, 128, 128), EInvalidGraphic);
    EXPECT_THROW(FitThumbRect(400, 300, 0, 128), EInvalidGraphic);
    EXPECT_THROW(FitThumbRect(400, 300, 128, 0), EInvalidGraphic);
}

}  // namespace
