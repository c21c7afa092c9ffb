// The build_folder benchmark as a user runs it: its exit code tells whether the cache was written.
#include "support/PictureFixtures.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

struct Result {
    int exitCode;
    QString errors;
};

// Runs build_folder on folder; with fileSizeLimit, no file it writes can grow past that many bytes,
// as on a full disk.
Result BuildFolder(const TestFolder& home, const QString& folder, rlim_t fileSizeLimit = RLIM_INFINITY) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HKCU_FILE", home.FilePath("hkcu.reg"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setChildProcessModifier([fileSizeLimit] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{fileSizeLimit, fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    p.start(QStringLiteral(QUIMBO_BIN_DIR "/build_folder"), {folder});
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

TEST(BuildFolder, ExitsWithAnErrorWhenTheCacheCannotBeWritten) {
    TestFolder home, pics;
    home.Write("hkcu.reg", "[SOFTWARE\\ostrel\\QUIMBO\\option]\n\"flag_usfir\"=\"0\"\n\"val_fir\"=\"" +
                               home.FilePath("DATA.QMB").toUtf8() + "\"\n");
    pics.Write("a.bmp", EncodeWithQt(RampImage(40, 30), "BMP"));
    ASSERT_EQ(BuildFolder(home, pics.Path()).exitCode, 0);
    const QString index = "build_folder/build_folder.000";
    const QByteArray written = pics.Read(index);
    ASSERT_FALSE(written.isEmpty());

    const Result full = BuildFolder(home, pics.Path(), rlim_t(written.size() - 1));
    EXPECT_NE(full.exitCode, 0);
    EXPECT_TRUE(full.errors.contains("build_folder.000")) << qPrintable(full.errors);
    EXPECT_EQ(pics.Read(index), written);
}

}  // namespace
