#pragma once
// Message boxes and system sounds, behind an interface so that tests can answer them.
#include <QString>

enum class MsgKind { Error, Warning, Information, Confirmation };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };

// Modal results, with the stored values callers compare against.
enum ModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

// Sound codes as the program names them.
enum BeepType : unsigned { BeepDefault = 0, BeepHand = 16, BeepQuestion = 32, BeepExclamation = 48, BeepAsterisk = 64 };

class MessageService {
public:
    virtual ~MessageService() = default;
    // Shows a modal box and returns its modal result.
    virtual int Show(MsgKind kind, const QString& title, const QString& text, MsgButtons buttons) = 0;
    // Requests a system sound and returns at once.
    virtual void Beep(unsigned type) = 0;
};

// The service in use: the real one unless a test installed another.
MessageService& Messages();
// Installs a service (nullptr restores the real one); the caller keeps ownership.
void SetMessageService(MessageService* service);
