/*
 * Looks up the effective user with getpwuid_r, which keeps its strings in the caller's buffer; the
 * name is copied into a QString before that buffer goes.
 */
#include "platform/UserName.h"

#include <cerrno>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr size_t StartBufferSize = 1024;
constexpr size_t MaxBufferSize = 1 << 20;  // a passwd entry is far smaller; stop growing there
}  // namespace

QString CurrentUserName() {
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? size_t(suggested) : StartBufferSize);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int rc = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found);
        // From 1024 bytes, ten doublings reach the limit; ERANGE there gives an empty name.
        if (rc == ERANGE && buffer.size() < MaxBufferSize) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return rc == 0 && found ? QString::fromLocal8Bit(found->pw_name) : QString();
    }
}
