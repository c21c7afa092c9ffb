// Shell icons: an image of the asked size for every kind of file, also off the user-interface thread.
#include "platform/files/ShellIcons.h"
#include "support/TestFolder.h"

#include <QDir>
#include <gtest/gtest.h>
#include <thread>

namespace {

struct IconFixture : ::testing::Test {
    IconFixture() {
        text = folder.Write("notes.txt", "some text\n");
        // The length is needed because the data starts with a zero byte; taken as a C string it
        // would be empty.
        unknown = folder.Write("blob", QByteArray("\x00\x01\x02\xff\xfe", 5));
        QDir().mkpath(folder.FilePath("sub"));
        sub = folder.FilePath("sub");
    }
    TestFolder folder;
    QString text, unknown, sub;
};

TEST_F(IconFixture, EveryKindGivesAnIconOfTheAskedSize) {
    // A path that does not exist still gets an icon of full size, so callers need no check of
    // their own before they draw.
    for (const QString& path : {text, sub, unknown, folder.FilePath("missing.jpg")}) {
        for (int size : {16, 32, 48}) {
            const QImage icon = ShellIconImage(path, size);
            ASSERT_FALSE(icon.isNull()) << qPrintable(path) << " " << size;
            EXPECT_EQ(icon.size(), QSize(size, size));
            EXPECT_TRUE(icon.hasAlphaChannel());
        }
    }
}

TEST_F(IconFixture, TheIconFollowsTheKindOfFile) {
    const QImage textIcon = ShellIconImage(text, 32);
    const QImage folderIcon = ShellIconImage(sub, 32);
    const QImage unknownIcon = ShellIconImage(unknown, 32);
    EXPECT_NE(textIcon, folderIcon);
    EXPECT_NE(textIcon, unknownIcon);
    EXPECT_NE(folderIcon, unknownIcon);
    // Another name and other content but the same kind must give the same pixels. Together with
    // the three differences above, this shows that the kind decides.
    EXPECT_EQ(ShellIconImage(folder.Write("other.txt", "more"), 32), textIcon);
}

TEST_F(IconFixture, SizesOutsideTheBoundGiveANullImage) {
    // The bound belongs to the allowed sizes: MaxShellIconSide itself works, while one more, zero
    // or a negative size gives a null image instead of an error.
    for (int size : {0, -1, MaxShellIconSide + 1}) EXPECT_TRUE(ShellIconImage(text, size).isNull()) << size;
    EXPECT_FALSE(ShellIconImage(text, MaxShellIconSide).isNull());
}

TEST_F(IconFixture, WorksOnAnotherThread) {
    QImage icon;
    std::thread worker([&] { icon = ShellIconImage(text, 32); });
    // The join comes before icon is read; without it both threads could use the image at once.
    worker.join();
    EXPECT_EQ(icon, ShellIconImage(text, 32));
}

}  // namespace
