/*
 * Carries window messages between processes as fixed-size datagrams over Unix sockets, one socket
 * file per window handle. Sender and receiver derive the same path from the handle, so they need
 * no other meeting point. SendWindowDatagram opens a short-lived socket for each message; a
 * WindowChannel keeps its bound socket open and lets a notifier call Drain, which filters what
 * arrived and passes the rest to the handler.
 */
#include "platform/ui/WindowChannel.h"

#include "platform/text/Errors.h"

#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr mode_t PrivateFolderMode = 0700;

// msg as 32 bits, then wParam and lParam as 64 bits each, in the machine's byte order.
struct Datagram {
    // Packed, the fields take 4 + 8 + 8 = 20 bytes with no padding; Drain compares the received
    // length with this size.
    uint32_t msg;
    int64_t wParam;
    int64_t lParam;
} __attribute__((packed));

// Fails on an empty name, which is how a missing folder reaches both callers, and on one that
// would leave no room for the terminating zero in sun_path.
bool MakeAddress(const QString& path, sockaddr_un& address) {
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || size_t(name.size()) >= sizeof(address.sun_path)) return false;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return true;
}

}  // namespace

QString WindowChannelFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray folder = runtime.startsWith('/') ? runtime + "/quimbo-windows"
                                                       : "/tmp/quimbo-windows-" + QByteArray::number(geteuid());
    if (mkdir(folder.constData(), PrivateFolderMode) != 0 && errno != EEXIST) return QString();
    struct stat st{};
    // lstat does not follow a symbolic link, so a link under this name fails the folder test even
    // if its target would pass. An existing folder has to meet the same owner and mode tests as a
    // new one.
    if (lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
        (st.st_mode & 0777) != PrivateFolderMode)
        return QString();
    return QFile::decodeName(folder);
}

QString WindowChannelPath(WindowHandle handle) {
    const QString folder = WindowChannelFolder();
    return folder.isEmpty() ? QString() : folder + u'/' + QString::number(handle);
}

bool PeerAllowed(uid_t peerUid) { return peerUid == geteuid(); }

bool SendWindowDatagram(WindowHandle handle, unsigned msg, intptr_t wParam, intptr_t lParam) {
    sockaddr_un address{};
    if (!MakeAddress(WindowChannelPath(handle), address)) return false;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const Datagram d{msg, wParam, lParam};
    // True means the kernel accepted the whole datagram, not that the window's handler has run.
    const bool sent = sendto(fd, &d, sizeof(d), 0, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) ==
                      ssize_t(sizeof(d));
    close(fd);
    return sent;
}

WindowChannel::WindowChannel(WindowHandle handle, MessageHandler handler, QObject* parent)
    : QObject(parent), path_(WindowChannelPath(handle)), handler_(std::move(handler)) {
    sockaddr_un address{};
    if (!MakeAddress(path_, address)) throw Exception(QStringLiteral("no private folder for the window's address"));
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    // A stale address of an ended process with a reused handle is replaced.
    unlink(address.sun_path);
    // SO_PASSCRED is set before bind makes the socket reachable, so no datagram can be queued
    // without credentials having been requested.
    if (fd_ < 0 || setsockopt(fd_, SOL_SOCKET, SO_PASSCRED, &on, sizeof(on)) != 0 ||
        bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        const QString reason = SystemErrorText(errno);
        // The destructor does not run when a constructor throws, so the descriptor is closed here,
        // after errno has been read.
        if (fd_ >= 0) close(fd_);
        throw Exception(QStringLiteral("the window's address cannot be made: ") + reason);
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &WindowChannel::Drain);
}

WindowChannel::~WindowChannel() {
    // The notifier goes first so that it never watches a closed descriptor.
    notifier_.reset();
    close(fd_);
    QFile::remove(path_);
}

// The kernel attaches the sender's real credentials to each datagram (SO_PASSCRED); a sender cannot
// claim another user's.
void WindowChannel::Drain() {
    // Reads until recvmsg fails, normally because the queue is empty; an interrupted call is
    // simply retried.
    for (;;) {
        Datagram d{};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        iovec part{&d, sizeof(d)};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        const ssize_t n = recvmsg(fd_, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bool haveCredentials = false;
        ucred credentials{};
        for (cmsghdr* h = CMSG_FIRSTHDR(&message); h; h = CMSG_NXTHDR(&message, h)) {
            if (h->cmsg_level != SOL_SOCKET) continue;
            if (h->cmsg_type == SCM_CREDENTIALS && h->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
                std::memcpy(&credentials, CMSG_DATA(h), sizeof(credentials));
                haveCredentials = true;
            } else if (h->cmsg_type == SCM_RIGHTS) {  // descriptors are never taken
                // The header's share is subtracted first: two descriptors leave 8 bytes of data,
                // and 8 / 4 gives 2.
                const size_t count = (h->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                for (size_t i = 0; i < count; ++i) {
                    int passed = -1;
                    std::memcpy(&passed, CMSG_DATA(h) + i * sizeof(int), sizeof(int));
                    close(passed);
                }
            }
        }
        // A longer datagram also fills d exactly, so only MSG_TRUNC reveals it. This test follows
        // the loop above so that descriptors attached to a rejected datagram are closed too.
        if (n != ssize_t(sizeof(d)) || (message.msg_flags & MSG_TRUNC) || !haveCredentials || !PeerAllowed(credentials.uid))
            continue;
        if (handler_) handler_(d.msg, intptr_t(d.wParam), intptr_t(d.lParam));
    }
}
