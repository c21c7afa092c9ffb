/*
 * Checks the call to the sibling program from the inside out: first the bytes of the record, then
 * how the call window filters answers, then the datagram channel that carries them, and last whole
 * runs with a real child process. In a run the window's handle goes into the record, the record
 * into a file, and the file's path onto the command line. The answer returns as a datagram to that
 * handle and is accepted only with the matching request number. BeltraPath and the environment are
 * shared by the process, so each run sets them before starting the child.
 */
#include "windows/msgdl1.h"

#include "platform/ui/WindowChannel.h"
#include "settings/ProgramGlobals.h"
#include "support/MessageLoop.h"
#include "support/RecordingMessages.h"
#include "support/TestFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QString FakeSibling() { return QCoreApplication::applicationDirPath() + QStringLiteral("/fake_sibling"); }

// Reads the number with the lowest byte first. The bytes are widened before shifting, so that a
// top byte of 0x80 or more does not end up in a sign bit.
uint32_t Int32At(const CallAppRecordBytes& b, int at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

TEST(CallRecord, BytesStandWhereTheRecordPutsThem) {
    CallAppRecord r;
    r.CallerWindow = 0x01020304;
    r.RequestCode = 7;
    r.RequestId = 0x10007;
    r.SetImagePath(QStringLiteral("/pics/a.jpg"));
    // Written out by hand: every byte not named is zero.
    CallAppRecordBytes expected{};
    auto put = [&](int at, const QByteArray& bytes) { std::copy(bytes.begin(), bytes.end(), expected.begin() + at); };
    // The length, 15, comes before the text. The literals are kept apart because the D is a
    // hexadecimal digit and would otherwise become part of the escape. The numbers below pass an
    // explicit length, as their zero bytes would end the text early.
    put(0, QByteArray("\x0f") + "Dorima_C_System");
    put(29, QByteArray("\x04\x03\x02\x01", 4));
    put(33, QByteArray("\x01\0\0\0", 4));
    put(37, QByteArray("\x06\0\0\0", 4));
    put(41, QByteArray("\x01\0\0\0", 4));
    put(45, QByteArray("\x07\0\0\0", 4));
    put(49, QByteArray("\x07\0\x01\0", 4));
    put(73, QByteArray("\x0b") + "/pics/a.jpg");
    const CallAppRecordBytes b = r.ToBytes();
    ASSERT_EQ(b.size(), 1353u);
    for (size_t i = 0; i < b.size(); ++i) EXPECT_EQ(b[i], expected[i]) << "byte " << i;
    EXPECT_EQ(Int32At(b, 49), 65543u);
}

TEST(CallRecord, LongPathsAreCutAtACharacterBoundary) {
    CallAppRecord r;
    // One length byte can count to 255, so 300 letters are cut. The last one kept is at 73 + 255 =
    // 328 and byte 329 is zero again.
    r.SetImagePath(QString(300, u'a'));
    CallAppRecordBytes b = r.ToBytes();
    EXPECT_EQ(b[73], 255);
    EXPECT_EQ(b[73 + 255], 'a');
    EXPECT_EQ(b[329], 0);
    r.SetImagePath(QString(100, u'あ'));  // three bytes each: 85 of them fit
    b = r.ToBytes();
    EXPECT_EQ(b[73], 255);
    EXPECT_EQ(QString::fromUtf8(reinterpret_cast<const char*>(b.data() + 74), 255), QString(85, u'あ'));
    r.SetImagePath(QString(100, u'あ') + "x");
    EXPECT_EQ(r.ToBytes()[73], 255);
    // Here 84 * 3 = 252 bytes leave room for x, y and z, which gives 255 once more.
    r.SetImagePath(QString(84, u'あ') + "xyzw");  // 252 + 4: the last byte does not fit
    EXPECT_EQ(r.ToBytes()[73], 255);
}

TEST(CallWindow, OnlyAnswersToThisRequestCount) {
    Tmsgdlf_f1 call;
    call.CallRecord.RequestId = 0x10007;
    EXPECT_EQ(call.CallResult, 0);
    // A different request number: the answer is ignored and the result stays 0.
    call.WMCallResult(0, 1);
    EXPECT_EQ(call.CallResult, 0);
    call.WMCallResult(0x10007, 2);
    // A second matching answer replaces the first, so 2 becomes 1.
    call.WMCallResult(0x10007, 1);
    EXPECT_EQ(call.CallResult, 1);
    EXPECT_EQ(call.lab_callapp->text(), "");
    EXPECT_EQ(call.size(), QSize(155, 66));
}

TEST(CallWindow, EachCallHasItsOwnAddress) {
    Tmsgdlf_f1 first, second;
    EXPECT_NE(first.Handle(), second.Handle());
    EXPECT_LE(first.Handle(), intptr_t(UINT32_MAX));  // it travels in 32 bits
    EXPECT_TRUE(QFile::exists(WindowChannelPath(first.Handle())));
    // Kept outside the block, because the handle can no longer be asked once its window is gone.
    QString path;
    {
        Tmsgdlf_f1 gone;
        path = WindowChannelPath(gone.Handle());
        EXPECT_TRUE(QFile::exists(path));
    }
    EXPECT_FALSE(QFile::exists(path));
}

TEST(WindowChannelPeers, OnlyTheSameUserMayAnswer) {
    EXPECT_TRUE(PeerAllowed(geteuid()));
    EXPECT_FALSE(PeerAllowed(geteuid() + 1));
    // Root is refused as well, unless the test itself runs as root.
    EXPECT_FALSE(PeerAllowed(0) && geteuid() != 0);
    struct stat st{};
    ASSERT_EQ(stat(QFile::encodeName(WindowChannelFolder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(WindowChannelPeers, DatagramsOfAnotherShapeAreDropped) {
    std::vector<std::tuple<unsigned, intptr_t, intptr_t>> got;
    const WindowHandle handle = RegisterWindow([](unsigned, intptr_t, intptr_t) { return intptr_t{0}; });
    WindowChannel channel(handle, [&](unsigned msg, intptr_t w, intptr_t l) {
        got.emplace_back(msg, w, l);
        return intptr_t{0};
    });
    const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(WindowChannelPath(handle));
    // No terminator is copied; the zeroed structure supplies it.
    memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const char junk[7] = "abcdef";
    // The malformed datagram goes first, so if it were let through it would be the first entry in
    // got. Both are queued before Drain() reads them.
    sendto(fd, junk, sizeof(junk), 0, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    close(fd);
    ASSERT_TRUE(SendWindowDatagram(handle, WM_CALLRESULT, 0x10007, 2));
    channel.Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], std::make_tuple(WM_CALLRESULT, intptr_t(0x10007), intptr_t(2)));
    UnregisterWindow(handle);
}

// The window runs the fake sibling on a real record file and ends when it has ended.
class SiblingRun : public ::testing::Test {
protected:
    // The window is created first, since the record needs its handle, and the record file is
    // written before exec() starts the child that reads it. exec() returns 1 whatever the answer
    // was; only CallResult tells the outcomes apart.
    int32_t Run(const char* mode, int limitMs = Tmsgdlf_f1::DefaultWaitLimitMs) {
        qputenv("FAKE_SIBLING_MODE", mode);
        qputenv("FAKE_SIBLING_LOG", log.toUtf8());
        BeltraPath = FakeSibling();
        Tmsgdlf_f1 call;
        call.WaitLimitMs = limitMs;
        call.CallRecord.CallerWindow = uint32_t(call.Handle());
        call.CallRecord.RequestId = 0x10007;
        WriteRecordFile(record, call.CallRecord.ToBytes());
        call.CommandTail = {"/a", record};
        EXPECT_EQ(call.exec(), 1);
        return call.CallResult;
    }

    TestFolder dir;
    QString record = dir.FilePath("call.rec");
    QString log = dir.FilePath("log");
    RecordingMessages messages;
};

TEST_F(SiblingRun, TheAnswerIsKeptAndNoAnswerLeavesZero) {
    const struct {
        const char* mode;
        int32_t result;
    } cases[] = {{"1", 1}, {"2", 2}, {"none", 0}, {"stale", 0}, {"twice", 1}};
    // Each run has a new window, so the 2 of the second case cannot show up as the result of the
    // third.
    for (const auto& c : cases) EXPECT_EQ(Run(c.mode), c.result) << c.mode;
    EXPECT_TRUE(messages.boxes.empty());
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readLine().startsWith("/a " + record.toUtf8() + ' '));
}

TEST_F(SiblingRun, ASiblingThatNeverEndsIsStoppedAfterTheLimit) {
    // A limit of 300 ms instead of the default keeps the test short. The child is stopped, the
    // window closes as usual and the result is that of no answer.
    EXPECT_EQ(Run("hang", 300), 0);
}

TEST_F(SiblingRun, AProgramThatCannotBeStartedIsReportedAndTheWindowStillCloses) {
    // A relative name, a missing file and a folder: three different reasons for refusing to start.
    for (const QString& path : {QStringLiteral("fake_sibling"), dir.FilePath("missing"), dir.Path()}) {
        // Emptied in each round, so the count of one below belongs to this path alone.
        messages.boxes.clear();
        Tmsgdlf_f1 call;
        BeltraPath = path;
        EXPECT_EQ(call.exec(), 1);
        EXPECT_EQ(call.CallResult, 0);
        ASSERT_EQ(messages.boxes.size(), 1u) << path.toStdString();
        EXPECT_EQ(messages.boxes[0].text, "プロセスの実行に失敗しました");
    }
    // An existing file is not enough either: plain text is not accepted as a program.
    EXPECT_FALSE(IsStartableProgram(dir.Write("plain", "not a program")));
}

}  // namespace
