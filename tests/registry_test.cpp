/*
 * Checks the file-backed Registry by its effect on hkcu.reg in a test folder, read as raw bytes or
 * through a second Registry on the same path. A Registry loads the file when it is constructed,
 * collects changes in memory, and takes them to disk on Close, which merges them into what the
 * file holds by then. A writer therefore has to be closed before a reader is opened, or the reader
 * misses the changes. The last test leaves files alone and changes the environment of the process
 * instead.
 */
#include "platform/text/Registry.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

const QString Key = QStringLiteral("SOFTWARE\\ostrel\\Test");

class RegistryFile : public ::testing::Test {
protected:
    TestFolder dir;
    // Initialised from dir, so it has to stay declared after it. The path names a file that does
    // not exist yet; a test starts without one until it calls Lay or closes a Registry that has
    // changes.
    QString path = dir.FilePath("hkcu.reg");
    QByteArray Contents() const { return dir.Read("hkcu.reg"); }
    void Lay(const QByteArray& text) const { dir.Write("hkcu.reg", text); }
};

TEST_F(RegistryFile, EveryTypeRoundTripsWithEscapes) {
    Registry reg(path);
    reg.WriteValue(Key, "text", RegValue::String(QStringLiteral("C:\\a \"b\" ｱﾌﾟﾘ")));
    reg.WriteValue(Key, "expand", RegValue::ExpandString(QStringLiteral("$HOME\\x")));
    reg.WriteValue(Key, "number", RegValue::DWord(10));
    reg.WriteValue(Key, "bytes", RegValue::Binary(QByteArray("\x01\x02\xff", 3)));
    // An empty binary is a value of its own: it is stored as "hex:" with nothing behind it and
    // must read back as present and empty, not as missing.
    reg.WriteValue(Key, "empty", RegValue::Binary({}));
    reg.Close();
    // The exact bytes pin down the format: values in the order they were written, a backslash
    // before each backslash and quote, text as UTF-8, and a number as eight lower-case hex digits,
    // so 10 becomes 0000000a. The literal escapes once more for C++; the file itself holds C:\\a
    // \"b\".
    EXPECT_EQ(Contents(), QByteArray("[SOFTWARE\\ostrel\\Test]\n"
                                     "\"text\"=\"C:\\\\a \\\"b\\\" ") + QStringLiteral("ｱﾌﾟﾘ").toUtf8() + "\"\n"
                                     "\"expand\"=expand:\"$HOME\\\\x\"\n"
                                     "\"number\"=dword:0000000a\n"
                                     "\"bytes\"=hex:01,02,ff\n"
                                     "\"empty\"=hex:\n");
    Registry again(path);
    EXPECT_EQ(again.ReadValue(Key, "text"), RegValue::String(QStringLiteral("C:\\a \"b\" ｱﾌﾟﾘ")));
    EXPECT_EQ(again.ReadValue(Key, "expand"), RegValue::ExpandString(QStringLiteral("$HOME\\x")));
    EXPECT_EQ(again.ReadValue(Key, "number"), RegValue::DWord(10));
    EXPECT_EQ(again.ReadValue(Key, "bytes"), RegValue::Binary(QByteArray("\x01\x02\xff", 3)));
    EXPECT_EQ(again.ReadValue(Key, "empty"), RegValue::Binary({}));
    // The names are not in alphabetical order, so this also shows that loading keeps the order of
    // the file.
    EXPECT_EQ(again.ValueNames(Key), (QStringList{"text", "expand", "number", "bytes", "empty"}));
}

TEST_F(RegistryFile, NamesMatchWithoutAsciiCaseAndKeepTheirFirstCase) {
    Registry reg(path);
    // Backslashes at either end of a path do not count, so this write and the next, in other case,
    // reach one value. The second replaces the data "1" by "2" but leaves the spelling of key and
    // name as first written.
    reg.WriteValue("\\SOFTWARE\\Mixed\\Key", "ValueName", RegValue::String("1"));
    reg.WriteValue("software\\MIXED\\key\\", "VALUENAME", RegValue::String("2"));
    reg.WriteValue(Key, QStringLiteral("Ä"), RegValue::String("upper"));
    reg.WriteValue(Key, QStringLiteral("ä"), RegValue::String("lower"));  // only ASCII letters fold
    reg.Close();
    Registry again(path);
    EXPECT_EQ(again.ReadValue("Software\\mixed\\KEY", "valuename"), RegValue::String("2"));
    EXPECT_EQ(again.ValueNames("SOFTWARE\\Mixed\\Key"), QStringList{"ValueName"});
    EXPECT_TRUE(Contents().contains("[SOFTWARE\\Mixed\\Key]\n\"ValueName\"=\"2\"\n"));
    EXPECT_EQ(again.ValueNames(Key).size(), 2);
    EXPECT_TRUE(again.KeyExists("\\software"));  // parent of a stored key
    // A key is the parent of another by whole path parts; "Mix" is merely the beginning of the
    // part "Mixed", so it must not be found.
    EXPECT_FALSE(again.KeyExists("SOFTWARE\\Mix"));
}

TEST_F(RegistryFile, CloseMergesIntoWhatOthersWroteMeanwhile) {
    Lay("[A]\n\"x\"=\"1\"\n\"y\"=\"2\"\n");
    // Loaded before the other view saves, so this one still holds y and knows nothing of key B
    // when it closes.
    Registry mine(path);
    {
        Registry other(path);
        other.WriteValue("B", "z", RegValue::String("3"));
        other.DeleteValue("A", "y");
        other.Close();
    }
    mine.WriteValue("A", "w", RegValue::DWord(4));
    mine.DeleteValue("A", "x");
    // Close has to apply just this view's own changes, w added and x removed, to the file as it is
    // now. Writing out the whole loaded view would bring y back and drop B.
    mine.Close();
    Registry result(path);
    // x went through this view and y through the other, which leaves w alone.
    EXPECT_EQ(result.ValueNames("A"), QStringList{"w"});
    EXPECT_EQ(result.ReadValue("B", "z"), RegValue::String("3"));
}

TEST_F(RegistryFile, AFileKeptAsALinkIsSavedWhereTheLinkLeads) {
    dir.Write("dotfiles/hkcu.reg", "[A]\n\"x\"=\"1\"\n");
    ASSERT_TRUE(QFile::link(dir.FilePath("dotfiles/hkcu.reg"), path));
    Registry reg(path);
    reg.WriteValue("A", "y", RegValue::String("2"));
    reg.Close();
    // Putting a new file in place of the path would turn the link into a plain file and leave the
    // file in dotfiles with its old content. Both checks are needed: the link is still there, and
    // its target has the new value.
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    Registry result(dir.FilePath("dotfiles/hkcu.reg"));
    EXPECT_EQ(result.ReadValue("A", "y"), RegValue::String("2"));
}

TEST_F(RegistryFile, ConcurrentSaversLoseNoValue) {
    // 6 writers of 15 rounds make 90 distinct names, such as t3r14, so a lost save shows up as a
    // lower count.
    constexpr int Writers = 6, Rounds = 15;
    std::vector<std::thread> threads;
    for (int t = 0; t < Writers; ++t)
        threads.emplace_back([&, t] {
            for (int r = 0; r < Rounds; ++r) {
                // A view is opened anew for each round, so loads and saves of the threads overlap.
                // Reading the file again and replacing it must be one step in Close towards other
                // savers; otherwise the later of two would overwrite the value of the earlier.
                Registry reg(path);
                reg.WriteValue(Key, QStringLiteral("t%1r%2").arg(t).arg(r), RegValue::DWord(uint32_t(r)));
                reg.Close();
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(Registry(path).ValueNames(Key).size(), Writers * Rounds);
}

TEST_F(RegistryFile, ViewClosedWithoutChangesOrNeverClosedWritesNothing) {
    {
        // Leaves its scope without Close. The destructor must drop the pending changes, so not
        // even an empty file may appear.
        Registry reg(path);
        reg.CreateKey("\\SOFTWARE\\ostrel\\QUIMBO");
        reg.WriteValue(Key, "lost", RegValue::String("1"));
    }
    EXPECT_FALSE(QFile::exists(path));
    Registry reg(path);
    EXPECT_FALSE(reg.KeyExists(Key));
    // A key without values is a change too: Close writes its header line and nothing more.
    reg.CreateKey("\\SOFTWARE\\ostrel\\QUIMBO");
    reg.Close();
    EXPECT_EQ(Contents(), QByteArray("[SOFTWARE\\ostrel\\QUIMBO]\n"));
    EXPECT_TRUE(Registry(path).KeyExists("software\\ostrel\\quimbo"));
}

TEST_F(RegistryFile, FileThatDoesNotParseIsNamedWithItsLineAndKept) {
    const struct {
        QByteArray text;
        int line;
    } cases[] = {
        {"\"a\"=\"1\"\n", 1},                   // value before any key
        {"[K\n", 1},                            // unclosed key
        {"[\\]\n", 1},                          // empty key
        {"[K]\n\"a\"=\"1\n", 2},                // unterminated text
        {"[K]\n\"a\"=\"x\\y\"\n", 2},           // unknown escape
        {"[K]\n\"a\"=\"1\" x\n", 2},            // text after the value
        {"[K]\n\n\"a\"=dword:123456789\n", 3},  // nine digits
        {"[K]\n\"a\"=dword:\n", 2},
        {"[K]\n\"a\"=dword:zz\n", 2},
        {"[K]\n\"a\"=hex:1,02\n", 2},
        {"[K]\n\"a\"=hex:01,\n", 2},
        {"[K]\n\"a\"=hex:0102\n", 2},
        {"[K]\n\"a\"=multi:\"1\"\n", 2},
        {"[K]\n\"\xff\"=\"1\"\n", 2},  // not UTF-8
        {"[K]\na=\"1\"\n", 2},
    };
    for (const auto& c : cases) {
        Lay(c.text);
        // A try block instead of EXPECT_THROW, because the message is checked as well. The
        // constructor already parses the file, so nothing has to be read for the error to come.
        try {
            Registry reg(path);
            ADD_FAILURE() << "parsed: " << c.text.constData();
        } catch (const ERegistryException& e) {
            EXPECT_TRUE(e.Message().contains(path)) << qPrintable(e.Message());
            EXPECT_TRUE(e.Message().contains(QStringLiteral(" %1 行目").arg(c.line))) << qPrintable(e.Message());
        }
        // A file that failed to load must stay as it was, byte for byte, so that the user can
        // still repair it.
        EXPECT_EQ(Contents(), c.text);
    }
}

TEST_F(RegistryFile, SaveOverAFileDamagedMeanwhileFailsAndKeepsIt) {
    Registry reg(path);
    reg.WriteValue(Key, "a", RegValue::String("1"));
    // The view was opened while there was no file. Now Close meets one it cannot parse, so it has
    // nothing to merge into; it must throw and not replace the file with its own values.
    Lay("[K]\ngarbage\n");
    EXPECT_THROW(reg.Close(), ERegistryException);
    EXPECT_EQ(Contents(), QByteArray("[K]\ngarbage\n"));
}

TEST_F(RegistryFile, AcceptsBlankLinesCrLfAndAByteOrderMark) {
    // The three bytes before the bracket are the UTF-8 byte order mark. Blanks around the value
    // line are skipped, and ffffffff is the largest dword, which would not fit a signed 32-bit
    // number.
    Lay("\xEF\xBB\xBF[K]\r\n\r\n  \"a\"=dword:ffffffff  \r\n");
    EXPECT_EQ(Registry(path).ReadValue("k", "A"), RegValue::DWord(0xFFFFFFFF));
}

TEST_F(RegistryFile, RefusesWhatALineCannotHold) {
    Registry reg(path);
    // A value takes one line of the file, so a line break in its text or name would split it into
    // lines that no longer parse. The refusal comes at the write, where the caller can still tell
    // which value is wrong.
    EXPECT_THROW(reg.WriteValue(Key, "a", RegValue::String("two\nlines")), ERegistryException);
    EXPECT_THROW(reg.WriteValue(Key, "a\rb", RegValue::String("x")), ERegistryException);
    try {
        // Without its separators this path has no name left, so there is no key to create. The
        // message shows the path as it was given.
        reg.WriteValue("\\", "a", RegValue::String("x"));
        ADD_FAILURE();
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("ｷｰ \\ の作成に失敗しました"));
    }
    // Refused writes leave no pending change behind, so this Close has nothing to save and creates
    // no file.
    reg.Close();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(RegistryFile, OversizedFileIsNotRead) {
    // The content is one good key and blanks, so the size of a little over 17 MiB has to cause the
    // error.
    Lay(QByteArray("[K]\n") + QByteArray(17 * 1024 * 1024, ' '));
    EXPECT_THROW(Registry reg(path), ERegistryException);
}

TEST_F(RegistryFile, SaveThatWouldOutgrowTheReadLimitFailsAndKeepsTheFile) {
    Lay("[K]\n\"a\"=\"1\"\n");
    Registry reg(path);
    // The write itself is accepted; the size counts when Close puts the file together. Saved, such
    // a file would be refused at the next load and all settings in it would be out of reach.
    reg.WriteValue(Key, "big", RegValue::String(QString(17 * 1024 * 1024, u'x')));
    EXPECT_THROW(reg.Close(), ERegistryException);
    EXPECT_EQ(Contents(), QByteArray("[K]\n\"a\"=\"1\"\n"));
}

// Lookups that scan every key or value make such a file take hours; the test's time limit catches that.
TEST_F(RegistryFile, FileOfManyKeysAndValuesLoadsAndSaves) {
    constexpr int Count = 30000;
    QByteArray text;
    // Two shapes of large file: 30000 keys with one value each here, then one key with 30000
    // values below.
    for (int i = 0; i < Count; ++i) text += "[K\\" + QByteArray::number(i) + "]\n\"v\"=\"" + QByteArray::number(i) + "\"\n";
    text += "[Many]\n";
    for (int i = 0; i < Count; ++i) text += "\"v" + QByteArray::number(i) + "\"=dword:00000001\n";
    Lay(text);
    Registry reg(path);
    // Spelled in other case than in the file, so the fast lookup has to fold case too.
    reg.DeleteValue("many", "V0");
    reg.WriteValue("K\\new", "v", RegValue::String("x"));
    reg.Close();
    Registry again(path);
    EXPECT_EQ(again.ReadValue("k\\29999", "V"), RegValue::String("29999"));
    EXPECT_EQ(again.ValueNames("Many").size(), Count - 1);
    EXPECT_EQ(again.ReadValue("Many", "v1"), RegValue::DWord(1));
    EXPECT_FALSE(again.ReadValue("Many", "v0"));
    // K has no line of its own in the file; it exists as the parent of K\0 and the others.
    EXPECT_TRUE(again.KeyExists("k"));
}

TEST_F(RegistryFile, SavingCreatesTheMissingFolder) {
    // Neither config nor deeper exists, so Close has to create both levels before it can write.
    const QString nested = dir.FilePath("config/deeper/hkcu.reg");
    Registry reg(nested);
    reg.WriteValue(Key, "a", RegValue::String("1"));
    reg.Close();
    EXPECT_EQ(Registry(nested).ReadValue(Key, "a"), RegValue::String("1"));
}

TEST(RegistryFilePath, FollowsTheEnvironment) {
    // Taken before the first change, as the variables belong to the whole process. The checks
    // below are EXPECT and not ASSERT, since ASSERT would return early and skip the lines that put
    // the values back.
    const QByteArray saved[] = {qgetenv("HKCU_FILE"), qgetenv("XDG_CONFIG_HOME"), qgetenv("HOME")};
    qputenv("HKCU_FILE", "/x/file.reg");
    EXPECT_EQ(RegistryFilePath(), "/x/file.reg");
    // HKCU_FILE names the file itself and wins over the other two. Taking away the stronger
    // variable at each step lets the next one decide: XDG_CONFIG_HOME gives the folder, and
    // without it .config under HOME does.
    qunsetenv("HKCU_FILE");
    qputenv("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(RegistryFilePath(), "/cfg/hkcu.reg");
    qunsetenv("XDG_CONFIG_HOME");
    qputenv("HOME", "/home/u");
    EXPECT_EQ(RegistryFilePath(), "/home/u/.config/hkcu.reg");
    qputenv("HKCU_FILE", saved[0]);
    qputenv("XDG_CONFIG_HOME", saved[1]);
    qputenv("HOME", saved[2]);
}

}  // namespace
