#pragma once
// A window's address for other processes of the same user: a Unix datagram socket named by the
// window's handle in a private folder. A message is the triple (msg, wParam, lParam); datagrams from
// another user, without credentials or of another size are dropped.
#include "platform/ui/WindowMessages.h"

#include <QObject>
#include <QString>
#include <memory>
#include <sys/types.h>

class QSocketNotifier;

// $XDG_RUNTIME_DIR/quimbo-windows, else /tmp/quimbo-windows-<uid>: made with mode 0700 and used only
// when it is a real folder of this user that nobody else can enter; empty when there is no such folder.
QString WindowChannelFolder();
QString WindowChannelPath(WindowHandle handle);

// True when a sender with these credentials may reach this process's windows: the same user only.
bool PeerAllowed(uid_t peerUid);

// Sends the triple to the window's address; false when it could not be sent.
bool SendWindowDatagram(WindowHandle handle, unsigned msg, intptr_t wParam, intptr_t lParam);

class WindowChannel : public QObject {
    Q_OBJECT
public:
    // Opens the window's address; the handler gets each accepted message on the user-interface thread.
    // Raises Exception when the address cannot be made.
    WindowChannel(WindowHandle handle, MessageHandler handler, QObject* parent = nullptr);
    ~WindowChannel() override;

    // Hands every datagram waiting now to the handler.
    void Drain();

private:
    QString path_;
    int fd_ = -1;
    MessageHandler handler_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
