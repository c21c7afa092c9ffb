#include "platform/files/UserName.h"

#include <cerrno>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {
// Buffer for one password-database record when the system gives no size hint, and the most tried.
constexpr size_t DefaultPasswdBufferSize = 16384;
constexpr size_t MaxPasswdBufferSize = 1 << 20;
}  // namespace

QString CurrentUserName() {
    const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    for (size_t size = hint > 0 ? static_cast<size_t>(hint) : DefaultPasswdBufferSize; size <= MaxPasswdBufferSize;
         size *= 2) {
        std::vector<char> buffer(size);
        passwd record{};
        passwd* found = nullptr;
        const int error = getpwuid_r(geteuid(), &record, buffer.data(), buffer.size(), &found);
        if (error == 0 && found && found->pw_name) return QString::fromLocal8Bit(found->pw_name);
        if (error != ERANGE) break;
    }
    return qEnvironmentVariable("USER");
}
