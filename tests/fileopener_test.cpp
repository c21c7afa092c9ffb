// Opening files with their associated program: only documents and folders reach the desktop.
#include "platform/files/FileOpener.h"
#include "support/RecordingUrlOpener.h"
#include "support/TestFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Real files are written into a temporary folder and handed to OpenWithAssociatedProgram, and both
// its result and the URLs that reach the recording opener are checked. The recorder is not passed
// to the function; it only has to exist before the first call. One test expects a local file URL
// per path, the other expects refusals that leave the recorder empty.
constexpr QFile::Permissions ReadWrite = QFile::ReadOwner | QFile::WriteOwner;

// Reads up to 4096 bytes from the start of the running test program, which gives a genuine program
// header without a fixture file. A failed open gives an empty array.
QByteArray OwnExecutable() {
    QFile self(QCoreApplication::applicationFilePath());
    return self.open(QIODevice::ReadOnly) ? self.read(4096) : QByteArray();
}

TEST(FileOpener, OpensDocumentsAndFoldersAsLocalFileUrls) {
    TestFolder folder;
    const QString page = folder.Write("HELP.HTM", "<html><body>help</body></html>");
    const QString text = folder.Write("read me.txt", "text");
    QDir().mkpath(folder.FilePath("sub"));
    RecordingUrlOpener opener;
    for (const QString& path : {page, text, folder.FilePath("sub")}) EXPECT_TRUE(OpenWithAssociatedProgram(path));
    // ASSERT rather than EXPECT, because the lines below index the vector.
    ASSERT_EQ(opener.urls.size(), 3u);
    EXPECT_EQ(opener.urls[0], QUrl::fromLocalFile(page));
    EXPECT_EQ(opener.urls[1].toLocalFile(), text);
    EXPECT_EQ(opener.urls[1].scheme(), QStringLiteral("file"));
}

TEST(FileOpener, RefusesProgramsLaunchersAndMissingFiles) {
    TestFolder folder;
    struct Case {
        const char* name;
        QByteArray bytes;
        QFile::Permissions permissions;
    };
    const Case cases[] = {
        {"run.sh", "#!/bin/sh\necho hi\n", ReadWrite | QFile::ExeOwner},
        {"notes.txt", "plain text but executable", ReadWrite | QFile::ExeOwner},
        {"program", OwnExecutable(), ReadWrite},  // a program without its execute bit
        {"script.sh", "#!/bin/sh\necho hi\n", ReadWrite},
        {"app.desktop", "[Desktop Entry]\nType=Application\nExec=/bin/true\n", ReadWrite},
        {"launcher", "[Desktop Entry]\nType=Application\nExec=/bin/true\n", ReadWrite},
    };
    RecordingUrlOpener opener;
    for (const Case& c : cases) {
        const QString path = folder.Write(c.name, c.bytes);
        // Permissions can be set only once the file exists. They decide the notes.txt case, whose
        // name and content are harmless.
        ASSERT_TRUE(QFile::setPermissions(path, c.permissions));
        EXPECT_FALSE(OpenWithAssociatedProgram(path)) << c.name;
    }
    // The link's name ends in .htm while its target is the run.sh written by the loop, so judging
    // by the link's own name would let a script through.
    ASSERT_TRUE(QFile::link(folder.FilePath("run.sh"), folder.FilePath("link.htm")));
    EXPECT_FALSE(OpenWithAssociatedProgram(folder.FilePath("link.htm")));
    EXPECT_FALSE(OpenWithAssociatedProgram(folder.FilePath("missing.htm")));
    EXPECT_TRUE(opener.urls.empty());
}

}  // namespace
