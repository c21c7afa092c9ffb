/*
 * Starts a sibling program, shows a small notice while it runs and collects the number it sends
 * back. Showing the window schedules FormActivate, which calls RunSibling and then closes the
 * window. The answer comes in through channel_, is posted to the window's own queue and reaches
 * WMCallResult, which stores it in CallResult if the request id matches. The rest of the code lays
 * out the call record as bytes at fixed offsets.
 */
#include "windows/msgdl1.h"

#include "baselib/MsgProcs.h"
#include "platform/text/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/FormStyle.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WindowChannel.h"
#include "settings/ProgramGlobals.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTimer>
#include <cstring>

namespace {

constexpr int ClientWidth = 155;
constexpr int ClientHeight = 66;
constexpr int StopGraceMs = 3000;  // how long a stopped sibling may take to end before it is killed

// Field offsets of the record.
constexpr int SystemNameAt = 0;
constexpr int CallerWindowAt = 29;
constexpr int Param1At = 33;
constexpr int Param2At = 37;
constexpr int Param3At = 41;
constexpr int RequestCodeAt = 45;
constexpr int RequestIdAt = 49;
constexpr int ImagePathAt = 73;

// Writes the low byte first whatever the machine's byte order: 0x01020304 becomes 04 03 02 01.
// Going byte by byte also suits offsets such as 29 that are not multiples of four.
void PutInt32(CallAppRecordBytes& bytes, int at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

// Stores a length byte followed by the text, cut to capacity bytes. The capacity must not exceed
// 255, the most that the length byte can hold.
void PutShortString(CallAppRecordBytes& bytes, int at, const QByteArray& text, int capacity) {
    const int length = std::min<int>(int(text.size()), capacity);
    bytes[at] = uint8_t(length);
    std::memcpy(bytes.data() + at + 1, text.constData(), size_t(length));
}

}  // namespace

void CallAppRecord::SetImagePath(const QString& path) { ImagePath = Utf8Prefix(path, ImagePathCapacity); }

CallAppRecordBytes CallAppRecord::ToBytes() const {
    // Starts as all zeros, so the bytes after a short text and those from 53 to 72, which no field
    // fills, have a fixed value.
    CallAppRecordBytes bytes{};
    PutShortString(bytes, SystemNameAt, SystemName, SystemNameCapacity);
    PutInt32(bytes, CallerWindowAt, CallerWindow);
    // The cast keeps the bit pattern of a negative number: -1 is written as four FF bytes.
    PutInt32(bytes, Param1At, uint32_t(Param1));
    PutInt32(bytes, Param2At, uint32_t(Param2));
    PutInt32(bytes, Param3At, uint32_t(Param3));
    PutInt32(bytes, RequestCodeAt, uint32_t(RequestCode));
    PutInt32(bytes, RequestIdAt, uint32_t(RequestId));
    PutShortString(bytes, ImagePathAt, ImagePath, ImagePathCapacity);
    return bytes;
}

bool IsStartableProgram(const QString& path) {
    const QFileInfo info(path);
    // An absolute path avoids any dependence on the current directory; isFile excludes
    // directories, which can also count as executable.
    return info.isAbsolute() && info.exists() && info.isFile() && info.isExecutable();
}

Tmsgdlf_f1::Tmsgdlf_f1(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint),
      Label1(Named(new QLabel(QStringLiteral("現在"), this), "Label1", {16, 8, 130, 13})),
      lab_callapp(Named(new QLabel(this), "lab_callapp", {32, 24, 115, 13})),
      Label3(Named(new QLabel(QStringLiteral("を呼び出しています。"), this), "Label3", {16, 40, 135, 13})) {
    setObjectName(QStringLiteral("msgdlf_f1"));
    setFixedSize(ClientWidth, ClientHeight);
    setFont(FormFont(QStringLiteral("ＭＳ Ｐゴシック"), -12));
    CallRecord = CallAppRecord();
    // Stays 0 if no matching answer arrives.
    CallResult = 0;
    handle_ = RegisterWindow([this](unsigned msg, intptr_t wParam, intptr_t lParam) -> intptr_t {
        if (msg == WM_CALLRESULT) WMCallResult(wParam, lParam);
        return 0;
    });
    // Posting instead of handling the message here lets the channel's callback return at once; the
    // answer is processed later from the queue.
    channel_ = std::make_unique<WindowChannel>(handle_, [this](unsigned msg, intptr_t wParam, intptr_t lParam) {
        PostMessage(handle_, msg, wParam, lParam);
        return intptr_t{0};
    });
}

Tmsgdlf_f1::~Tmsgdlf_f1() {
    // The channel goes first, because its callback posts to handle_.
    channel_.reset();
    UnregisterWindow(handle_);
}

void Tmsgdlf_f1::WMCallResult(intptr_t wParam, intptr_t lParam) {
    // An answer to another request is dropped: with RequestId 7, a message carrying 6 changes
    // nothing.
    if (wParam == CallRecord.RequestId) CallResult = int32_t(lParam);
}

void Tmsgdlf_f1::showEvent(QShowEvent* event) {
    CentreOnScreen(*this);
    QDialog::showEvent(event);
    // Showing the window again must not start the program a second time.
    if (started_) return;
    started_ = true;
    // Once the modal showing runs its own loop.
    QTimer::singleShot(0, this, &Tmsgdlf_f1::FormActivate);
}

// The modal showing always ends with 1; the caller reads CallResult. A start that fails is shown here,
// the window still closes.
void Tmsgdlf_f1::FormActivate() {
    try {
        RunSibling();
    } catch (...) {
        TApplication::ShowException(std::current_exception());
    }
    done(mrOk);
}

void Tmsgdlf_f1::RunSibling() {
    if (!IsStartableProgram(BeltraPath)) RaiseProcessFailed();
    QProcess sibling;
    sibling.setProgram(BeltraPath);
    sibling.setArguments(CommandTail);
    sibling.setProcessChannelMode(QProcess::ForwardedChannels);
    sibling.setInputChannelMode(QProcess::ForwardedInputChannel);
    // The loop keeps the notice painted and messages flowing during the wait. It ends when the
    // sibling finishes or the time limit fires, whichever is first.
    QEventLoop wait;
    connect(&sibling, &QProcess::finished, &wait, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &wait, &QEventLoop::quit);
    sibling.start();
    if (!sibling.waitForStarted()) RaiseProcessFailed();
    // Started only now, so the time the sibling took to start does not count.
    limit.start(WaitLimitMs);
    wait.exec();
    // Still running means the limit ran out. The sibling is asked to end, then killed, with up to
    // 3 seconds of waiting after each step.
    if (sibling.state() != QProcess::NotRunning) {
        sibling.terminate();
        if (!sibling.waitForFinished(StopGraceMs)) {
            sibling.kill();
            sibling.waitForFinished(StopGraceMs);
        }
    }
    // An answer sent just before the end may still wait in the channel or the queue.
    channel_->Drain();
    // Must follow Drain, whose messages are only posted to the queue; this call delivers them
    // before the caller reads CallResult.
    ProcessMessages();
}
