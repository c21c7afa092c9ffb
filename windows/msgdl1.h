#pragma once
// The sibling application's call: the parameter record it reads, and the small window "現在 ... を
// 呼び出しています。" that starts it, waits for its end while serving events and keeps its answer.
#include "baselib/Utils1.h"
#include "platform/ui/WindowMessages.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class QLabel;
class QProcess;
class WindowChannel;

// The parameter file's one record: 1353 bytes, packed, little-endian.
struct CallAppRecord {
    static constexpr int SystemNameCapacity = 28;
    static constexpr int ImagePathCapacity = 255;  // bytes of UTF-8, cut at a character boundary

    QByteArray SystemName = "Dorima_C_System";
    uint32_t CallerWindow = 0;
    int32_t Param1 = 1;
    int32_t Param2 = 6;
    int32_t Param3 = 1;
    int32_t RequestCode = 0;
    int32_t RequestId = 0;
    QByteArray ImagePath;  // UTF-8

    void SetImagePath(const QString& path);
    CallAppRecordBytes ToBytes() const;
};

// The answers the calling command reads from CallResult.
enum class CallResultCode : int32_t { None = 0, Refresh = 1, Done = 2 };

class Tmsgdlf_f1 : public QDialog {
    Q_OBJECT
public:
    // A sibling that never ends must not hold the catalogue for ever; it is stopped after this.
    static constexpr int DefaultWaitLimitMs = 60 * 60 * 1000;

    // FormCreate: the record template, no result yet, and the window's own address for the answer.
    explicit Tmsgdlf_f1(QWidget* owner = nullptr);
    ~Tmsgdlf_f1() override;

    QLabel* Label1;
    QLabel* lab_callapp;
    QLabel* Label3;

    CallAppRecord CallRecord;
    // The arguments after the program: the switch "/a" and the parameter file's full name.
    QStringList CommandTail;
    int32_t CallResult = 0;
    int WaitLimitMs = DefaultWaitLimitMs;

    // The handle the sibling answers to; new for every call, so an answer to an earlier call never
    // reaches this one.
    WindowHandle Handle() const { return handle_; }
    // WM_CALLRESULT: an answer to this call's request becomes the result.
    void WMCallResult(intptr_t wParam, intptr_t lParam);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // FormActivate: runs the sibling and closes the window when it has ended.
    void FormActivate();
    void RunSibling();

    WindowHandle handle_ = 0;
    std::unique_ptr<WindowChannel> channel_;
    bool started_ = false;
};

// True when path may be started as the sibling: absolute, and an existing regular executable file.
bool IsStartableProgram(const QString& path);
