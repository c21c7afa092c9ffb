/*
 * Loads copies of the real companion library and of the fakes through cdll1, then checks
 * readiness, results and the caller's name string. A library is laid under one fixed file name in
 * a temporary folder before the object is built on it, so the identity check runs against that
 * copy. An object that is not ready raises on each request, while a ready one reports failure
 * through its return value. The last test runs the program-wide open, request and close functions
 * in that order.
 */
#include "baselib/ccdll1.h"
#include "platform/text/Errors.h"
#include "support/TestFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString FakePath(const char* name) {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/companion_fakes/") + name;
}

// A copy of a library laid as QUIMBO1D.DLL in the test folder.
QString LayLibrary(const TestFolder& dir, const QString& source) {
    const QString target = dir.FilePath("QUIMBO1D.DLL");
    // QFile::copy does not overwrite, and one test lays several libraries in the same folder, so
    // the previous copy has to go first.
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(source, target)) << qPrintable(source);
    return target;
}

const QString RealLibrary = QStringLiteral(QUIMBO_BIN_DIR "/QUIMBO1D.DLL");

void ExpectNotReady(cdll1& lib) {
    EXPECT_FALSE(lib.CompanionLibReady());
    QString name = "kept";
    // A try block is used because the message is compared as well as the type; ADD_FAILURE is
    // reached only when nothing was thrown.
    try {
        lib.MakeUniqueFileName(name, 1);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "DLL not found");
    }
    EXPECT_THROW(lib.MakeUniqueFileInDir("/tmp", name, 1), Exception);
    EXPECT_EQ(name, "kept");
}

TEST(CompanionLib, RealLibraryAnswersEveryRequest) {
    TestFolder dir;
    cdll1 lib(LayLibrary(dir, RealLibrary));
    ASSERT_TRUE(lib.CompanionLibReady());

    const QString work = dir.FilePath("wrk/");
    QDir().mkpath(work);
    QSet<QString> names;
    for (int i = 0; i < 3; ++i) {
        QString name;
        EXPECT_EQ(lib.MakeUniqueFileInDir(work, name, 1), 0);
        EXPECT_TRUE(name.startsWith(work)) << qPrintable(name);
        EXPECT_TRUE(QFileInfo(name).isFile());
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 3);
    EXPECT_EQ(QDir(work).entryList(QDir::Files).size(), 3);

    QString missing = "kept";
    // A missing folder gives a negative result and empties the name, unlike a failing
    // MakeUniqueFileName, which keeps it.
    EXPECT_LT(lib.MakeUniqueFileInDir(dir.FilePath("none"), missing, 1), 0);
    EXPECT_EQ(missing, "");

    QString callFile;
    ASSERT_EQ(lib.MakeUniqueFileName(callFile, 1), 0);
    EXPECT_TRUE(QFileInfo(callFile).isFile());
    struct stat st{};
    // The folder holding the call file must be open to its owner alone, and that owner must be the
    // effective user.
    ASSERT_EQ(stat(QFile::encodeName(QFileInfo(callFile).path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
    QFile::remove(callFile);
}

TEST(CompanionLib, CallFileNeedsAFolderOnlyTheUserCanEnter) {
    TestFolder dir, runtime;
    cdll1 lib(LayLibrary(dir, RealLibrary));
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.Path().toUtf8());
    const QByteArray shared = QFile::encodeName(runtime.FilePath("quimbo"));
    ASSERT_EQ(mkdir(shared.constData(), 0700), 0);
    // chmod ignores the umask, so the mode is exactly 0755 and group and others can enter the
    // folder.
    ASSERT_EQ(chmod(shared.constData(), 0755), 0);
    QString name = "kept";
    EXPECT_EQ(lib.MakeUniqueFileName(name, 1), -1);
    EXPECT_EQ(name, "kept");
    ASSERT_EQ(rmdir(shared.constData()), 0);
    // A link in place of the folder is refused too; the real folder had to be removed to free the
    // name.
    ASSERT_EQ(symlink("/tmp", shared.constData()), 0);
    EXPECT_EQ(lib.MakeUniqueFileName(name, 1), -1);
    qputenv("XDG_RUNTIME_DIR", saved);
}

TEST(CompanionLib, RelativeFormOfTheSamePathPassesTheIdentityCheck) {
    TestFolder dir;
    LayLibrary(dir, RealLibrary);
    QDir().mkpath(dir.FilePath("sub"));
    const QString saved = QDir::currentPath();
    QDir::setCurrent(dir.FilePath("sub"));
    cdll1 lib("../QUIMBO1D.DLL");
    // The working folder matters only while the constructor loads the library; readiness must
    // still be true after it is set back.
    QDir::setCurrent(saved);
    EXPECT_TRUE(lib.CompanionLibReady());
}

TEST(CompanionLib, LibraryThatCannotProveItselfStaysUnready) {
    TestFolder dir;
    const QString cases[] = {
        dir.Write("text.dll", "this is not a library\n"),
        FakePath("companion_nolib.so"),
        FakePath("companion_otherpath.so"),
    };
    for (const QString& source : cases) {
        SCOPED_TRACE(qPrintable(source));
        cdll1 lib(LayLibrary(dir, source));
        ExpectNotReady(lib);
    }
    cdll1 absent(dir.FilePath("absent.so"));
    ExpectNotReady(absent);
}

TEST(CompanionLib, HostileAnswersAreBoundedAndFailuresKeepTheName) {
    TestFolder dir;
    cdll1 lib(LayLibrary(dir, FakePath("companion_hostile.so")));
    ASSERT_TRUE(lib.CompanionLibReady());
    QString name;
    EXPECT_EQ(lib.MakeUniqueFileInDir(dir.Path(), name, 1), 7);  // handed back unchanged
    EXPECT_EQ(name, QString(int(LibPathCapacity), u'A'));         // never read past the buffer
    name = "previous";
    // The fake returns 1 and writes junk, but the caller sees -1 and its old name.
    EXPECT_EQ(lib.MakeUniqueFileName(name, 1), -1);
    EXPECT_EQ(name, "previous");
}

TEST(CompanionLib, ProgramBindingRaisesAfterClose) {
    TestFolder dir;
    CompanionLibOpen(LayLibrary(dir, RealLibrary));
    QString name;
    EXPECT_EQ(MakeUniqueFileInDir(dir.Path(), name, 1), 0);
    CompanionLibClose();
    CompanionLibClose();  // closing twice, or a never-loaded library, does nothing
    EXPECT_THROW(MakeUniqueFileInDir(dir.Path(), name, 1), Exception);
    EXPECT_THROW(MakeUniqueFileName(name, 1), Exception);
}

}  // namespace
