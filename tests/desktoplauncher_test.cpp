// Desktop launchers: Exec quoting by the desktop-entry rules, and writing the file.
#include "platform/files/DesktopLauncher.h"
#include "support/TestFolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

QString ExecLine(const QString& program) {
    const std::optional<QString> text = DesktopLauncherText(QStringLiteral("quimbo"), program, QStringLiteral("/opt"));
    if (!text) return QStringLiteral("<none>");
    for (const QString& line : text->split(u'\n'))
        if (line.startsWith(QStringLiteral("Exec="))) return line;
    return QString();
}

// Quotes appear only when the path holds a character that needs them; a percent sign is doubled
// without forcing quotes, since a single one begins a field code. A backslash grows to four:
// quoting makes two, and the string escape doubles both. A dollar sign gets one backslash from
// quoting, which becomes two.
TEST(DesktopLauncher, ExecQuotesAndEscapesTheProgramPath) {
    // Quoting escapes " ` $ \ with a backslash; the string escapes then double every backslash.
    const std::vector<std::pair<QString, QString>> cases{
        {"/usr/bin/quimbo", "Exec=/usr/bin/quimbo"},
        {"/home/u/my apps/quimbo", R"(Exec="/home/u/my apps/quimbo")"},
        {R"(/opt/a"b/quimbo)", R"(Exec="/opt/a\\"b/quimbo")"},
        {"/opt/$HOME/quimbo", R"(Exec="/opt/\\$HOME/quimbo")"},
        {"/opt/a`b/quimbo", R"(Exec="/opt/a\\`b/quimbo")"},
        {R"(/opt/a\b/quimbo)", R"(Exec="/opt/a\\\\b/quimbo")"},
        {"/opt/it's/quimbo", R"(Exec="/opt/it's/quimbo")"},
        {"/opt/100%/quimbo", "Exec=/opt/100%%/quimbo"},
        {"/opt/50% off/%f", R"(Exec="/opt/50%% off/%%f")"},
        {"/opt/ｸｲﾝﾎﾞ/画像", "Exec=/opt/ｸｲﾝﾎﾞ/画像"},
    };
    for (const auto& [program, expected] : cases) EXPECT_EQ(ExecLine(program), expected) << qPrintable(program);
}

TEST(DesktopLauncher, TextNamesTheLauncherAndItsFolder) {
    const std::optional<QString> text =
        DesktopLauncherText(QStringLiteral("quimbo"), QStringLiteral("/opt/q/quimbo"), QStringLiteral(R"(/opt/a\b)"));
    ASSERT_TRUE(text);
    // Path takes the string escape alone, so one backslash becomes two and no quotes are added.
    EXPECT_EQ(*text, QStringLiteral("[Desktop Entry]\nType=Application\nName=quimbo\nExec=/opt/q/quimbo\n"
                                    "Path=/opt/a\\\\b\n"));
}

TEST(DesktopLauncher, ControlCharactersAreRefused) {
    // A line break would start a new key or group in the file, as in the first path and in the
    // folder below; tab and carriage return are refused as well.
    const QString bad[] = {QStringLiteral("/opt/a\nExec=rm/quimbo"), QStringLiteral("/opt/a\rb"),
                           QStringLiteral("/opt/a\tb")};
    for (const QString& program : bad) EXPECT_FALSE(DesktopLauncherText(QStringLiteral("q"), program, "/opt"));
    EXPECT_FALSE(DesktopLauncherText(QStringLiteral("q"), QStringLiteral("/opt/q"), QStringLiteral("/opt\n[x]")));
}

TEST(DesktopLauncher, WriteReplacesAnExistingFileAndMarksItExecutable) {
    TestFolder folder;
    const QString file = folder.Write("quimbo.desktop", "old shortcut that is longer than the new one ...........");
    ASSERT_TRUE(WriteDesktopLauncher(file, QStringLiteral("/opt/my q/quimbo"), QStringLiteral("/opt/my q")));
    // The whole file is compared, so leftover old text would show. The space forces quotes in Exec
    // but not in Path.
    EXPECT_EQ(folder.Read("quimbo.desktop"), QByteArray("[Desktop Entry]\nType=Application\nName=quimbo\n"
                                                        "Exec=\"/opt/my q/quimbo\"\nPath=/opt/my q\n"));
    EXPECT_TRUE(QFile::permissions(file) & QFile::ExeOwner);
}

TEST(DesktopLauncher, WriteFailsWithoutTheFolderOrForABadPath) {
    TestFolder folder;
    EXPECT_FALSE(WriteDesktopLauncher(folder.FilePath("missing/quimbo.desktop"), "/opt/quimbo", "/opt"));
    EXPECT_FALSE(WriteDesktopLauncher(folder.FilePath("quimbo.desktop"), "/opt/a\nb", "/opt"));
    // The refused path must not leave an empty file behind.
    EXPECT_FALSE(QFile::exists(folder.FilePath("quimbo.desktop")));
}

}  // namespace
