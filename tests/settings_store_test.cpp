/*
 * Checks the settings store ZVIni1 over the registry file, and the conversion of colours to and
 * from text. The fixture points HKCU_FILE at a file in its own folder, so a Registry without a
 * path and a store from CreateRegIni meet in the same file, where a section is a subkey of
 * StoreKey. Tests put values in through one of the two and look at them through the other. The
 * writing side has to be closed first, because changes reach the file on Close.
 */
#include "platform/text/Colors.h"
#include "platform/text/Convert.h"
#include "settings/ZVIni1.h"
#include "support/TestFolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

const QString StoreKey = QStringLiteral("\\SOFTWARE\\ostrel\\QUIMBO");

class SettingsStore : public ::testing::Test {
protected:
    // The body runs after the member initialisers, so saved already holds the old value and path
    // is set when the variable is changed.
    SettingsStore() { qputenv("HKCU_FILE", path.toUtf8()); }
    ~SettingsStore() override { qputenv("HKCU_FILE", saved); }

    // One stored text under option\v, read back through a fresh store.
    std::unique_ptr<ZVIni1> StoreWith(const QString& text) {
        // Closed before the store is created; otherwise the store would load a file without the
        // value and the tests would see defaults.
        Registry reg;
        reg.WriteValue(StoreKey + "\\option", "v", RegValue::String(text));
        reg.Close();
        return ZVIni1::CreateRegIni(StoreKey);
    }

    TestFolder dir;
    // Built from dir, so it must stay below it.
    QString path = dir.FilePath("hkcu.reg");
    QByteArray saved = qgetenv("HKCU_FILE");
};

TEST_F(SettingsStore, IntegerAndBooleanTexts) {
    // A number is optional blanks and a sign before decimal digits or $ with hex digits; 0x works
    // too, but not after a blank. Decimal text must fit 32 signed bits, while hex may use all 32
    // and wraps: $FFFFFFFF gives -1, and $100000000 is too long. Leading zeros do not count
    // towards the length. Anything left over, even a trailing blank, makes the whole text invalid
    // and gives the default.
    const struct {
        const char* text;
        // No valid text in the table means 99, so 99 in this column shows that the default was
        // taken.
        int32_t integer;  // read with the default 99
        // A boolean is read as a number, with anything but 0 being true. Text that is no number,
        // "yes" included, gives the default.
        bool boolean;     // read with the default false
    } cases[] = {
        {"12", 12, true},
        {"-5", -5, true},
        {"+7", 7, true},
        {" 12", 12, true},
        {"\t 3", 3, true},
        {"0x1F", 31, true},
        {"0X1f", 31, true},
        {"$1F", 31, true},
        {"-$10", -16, true},
        {"$FFFFFFFF", -1, true},
        {"0xFFFFFFFF", -1, true},
        {"2147483647", 2147483647, true},
        {"-2147483648", INT32_MIN, true},
        {"0", 0, false},
        {"2", 2, true},
        {"-1", -1, true},
        {"2147483648", 99, false},  // out of range
        {"$100000000", 99, false},
        {"12 ", 99, false},
        {"0x", 99, false},
        {"0x 1", 99, false},
        {"0x-1", 99, false},
        {" 0x1F", 99, false},
        {"", 99, false},
        {"abc", 99, false},
        {"yes", 99, false},
        {"$", 99, false},
        {"-", 99, false},
        {"1 2", 99, false},
        {"０１", 99, false},  // full-width digits are no digits
        {"00000000000000000000000000012", 12, true},
    };
    for (const auto& c : cases) {
        const auto store = StoreWith(QString::fromUtf8(c.text));
        EXPECT_EQ(store->ReadInteger("option", "v", 99), c.integer) << c.text;
        EXPECT_EQ(store->ReadBool("option", "v", false), c.boolean) << c.text;
    }
}

TEST_F(SettingsStore, WritesDecimalTextAndBooleanDigits) {
    auto store = ZVIni1::CreateRegIni(StoreKey);
    store->WriteInteger("option", "n", -5);
    store->WriteBool("option", "t", true);
    store->WriteBool("option", "f", false);
    store->WriteString("sta", "s", "C:\\x");
    store->Close();
    Registry reg;
    // Numbers and booleans are stored as text, not as dwords. The reading side relies on it: a
    // dword in the file is an error there.
    EXPECT_EQ(reg.ReadValue(StoreKey + "\\option", "n"), RegValue::String("-5"));
    EXPECT_EQ(reg.ReadValue(StoreKey + "\\option", "t"), RegValue::String("1"));
    EXPECT_EQ(reg.ReadValue(StoreKey + "\\option", "f"), RegValue::String("0"));
    EXPECT_EQ(reg.ReadValue(StoreKey + "\\sta", "s"), RegValue::String("C:\\x"));
}

TEST_F(SettingsStore, OpeningCreatesTheKeyButReadsCreateNoSection) {
    auto store = ZVIni1::CreateRegIni(StoreKey);
    // Reads of a missing section give the default and must not create the section as a side
    // effect. The key of the store itself is created on opening and saved by Close, although
    // nothing was written.
    EXPECT_EQ(store->ReadInteger("absent", "v", 4), 4);
    EXPECT_TRUE(store->ReadBool("absent", "v", true));
    EXPECT_EQ(store->ReadString("absent", "v", "d"), "d");
    store->Close();
    Registry reg;
    EXPECT_TRUE(reg.KeyExists(StoreKey));
    EXPECT_FALSE(reg.KeyExists(StoreKey + "\\absent"));
}

TEST_F(SettingsStore, ValueOfAnotherTypeIsAnError) {
    Registry reg;
    // Defaults are for values that are missing or do not parse. A dword or binary is a wrong type
    // and throws, even with a default at hand, while an expandable string still counts as text, so
    // "7" reads as 7.
    reg.WriteValue(StoreKey + "\\option", "flag_usefn", RegValue::DWord(1));
    reg.WriteValue(StoreKey + "\\option", "bin", RegValue::Binary("\x01"));
    reg.WriteValue(StoreKey + "\\option", "exp", RegValue::ExpandString("7"));
    reg.Close();
    const auto store = ZVIni1::CreateRegIni(StoreKey);
    EXPECT_EQ(store->ReadInteger("option", "exp", 0), 7);
    try {
        store->ReadBool("option", "flag_usefn", true);
        ADD_FAILURE();
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'flag_usefn' のﾃﾞｰﾀ型が不正です"));
    }
    EXPECT_THROW(store->ReadString("option", "bin", ""), ERegistryException);
}

TEST(Colors, NamesAndNumbers) {
    // Red is the lowest byte, so $000000FF and 255 are both clRed. System colours are 0xFF000000
    // plus an index: clBtnFace has index 15 and gives 0xFF00000F. Names match in any case.
    const struct {
        const char* text;
        TColor color;
    } reads[] = {
        {"clRed", clRed},         {"CLRED", clRed},    {"$000000FF", clRed},     {"255", clRed},
        {"clbtnface", 0xFF00000F}, {"clInfoBk", 0xFF000018}, {"$00123456", 0x123456}, {" 16", 16},
    };
    for (const auto& r : reads) EXPECT_EQ(StringToColor(r.text), r.color) << r.text;
    try {
        StringToColor("red");
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'red' は整数ではありません"));
    }
    // The 0x form, which ReadInteger accepts, is refused for colours; hex needs the $ sign.
    EXPECT_THROW(StringToColor("0xFF"), EConvertError);

    EXPECT_EQ(ColorToString(clBlack), "clBlack");
    EXPECT_EQ(ColorToString(clWhite), "clWhite");
    EXPECT_EQ(ColorToString(clTeal), "clTeal");
    EXPECT_EQ(ColorToString(0xFF000008), "clWindowText");
    // A colour without a name becomes $ and eight upper-case hex digits, a form that StringToColor
    // reads back.
    EXPECT_EQ(ColorToString(0x00ABCDEF), "$00ABCDEF");
    EXPECT_EQ(ColorToString(0xFF000019), "$FF000019");  // past the system colours
}

}  // namespace
