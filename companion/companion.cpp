// The companion library: proves its identity to the program and makes unique work-file names.
#include "baselib/LibCommand.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int32_t Accepted = 0;
constexpr int32_t Refused = -1;
constexpr mode_t PrivateFolderMode = 0700;

void* callerModule = nullptr;

// The size test leaves room for the closing null: with a Capacity of 10, nine characters fit and
// ten are refused. A text that does not fit leaves the buffer untouched, never a cut path.
int32_t CopyOut(const std::string& text, const LibTextBuffer& out) {
    if (!out.Text || text.size() >= out.Capacity) return Refused;
    std::memcpy(out.Text, text.c_str(), text.size() + 1);
    return Accepted;
}

int32_t ReportOwnPath(const LibTextBuffer* out) {
    Dl_info info{};
    // dladdr finds the loaded module that contains this function's own address, hence the function
    // takes the address of itself.
    if (!out || !dladdr(reinterpret_cast<void*>(&ReportOwnPath), &info) || !info.dli_fname) return Refused;
    return CopyOut(info.dli_fname, *out);
}

// Creates a new empty file in folder (O_CREAT | O_EXCL through mkstemp) and hands back its path.
int32_t CreateUniqueFile(std::string folder, const LibTextBuffer& out) {
    if (folder.empty()) return Refused;
    if (folder.back() != '/') folder += '/';
    std::string name = folder + "qmb-XXXXXX";
    // mkostemp replaces the six X in name itself, so name holds the real path afterwards.
    // O_CLOEXEC keeps the descriptor from leaking into a process started on another thread before
    // the close.
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return Refused;
    close(fd);
    // A caller that cannot receive the path could never delete the file, so it is removed here.
    if (CopyOut(name, out) != Accepted) {
        unlink(name.c_str());
        return Refused;
    }
    return Accepted;
}

// $XDG_RUNTIME_DIR/quimbo, else /tmp/quimbo-<uid>: made with mode 0700 and used only when it is a real
// folder of this user that nobody else can enter.
bool PrivateFolder(std::string& folder) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    folder = runtime && runtime[0] == '/' ? std::string(runtime) + "/quimbo" : "/tmp/quimbo-" + std::to_string(geteuid());
    // EEXIST is the normal case after the first run; the checks below then decide whether the
    // folder found there may be used.
    if (mkdir(folder.c_str(), PrivateFolderMode) != 0 && errno != EEXIST) return false;
    struct stat st{};
    // lstat does not follow a symbolic link, so a link to a folder fails S_ISDIR. The mode must
    // match exactly: 0750 is refused just as 0755 is.
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 0777) == PrivateFolderMode;
}

int32_t ModuleRequest(int32_t command, void* args) {
    switch (LibRequest(command)) {
    case LibRequest::TakeModuleHandle:
        if (!args) return Refused;
        callerModule = *static_cast<void**>(args);
        return Accepted;
    case LibRequest::ReportOwnPath: return ReportOwnPath(static_cast<const LibTextBuffer*>(args));
    default: return Refused;
    }
}

int32_t FileRequest(int32_t command, void* args) {
    if (!args) return Refused;
    switch (LibRequest(command)) {
    case LibRequest::UniqueFileInDir: {
        const auto* a = static_cast<const UniqueInDirArgs*>(args);
        return a->Folder ? CreateUniqueFile(a->Folder, a->Out) : Refused;
    }
    case LibRequest::UniqueFileName: {
        const auto* a = static_cast<const UniqueNameArgs*>(args);
        std::string folder;
        return PrivateFolder(folder) ? CreateUniqueFile(folder, a->Out) : Refused;
    }
    default: return Refused;
    }
}

}  // namespace

// Group picks the handler and Command the request within it, which fixes the type Args is cast to;
// a mismatched pair would be read as the wrong structure. extern "C" keeps the name unmangled for
// lookup by name. An unknown group falls through to Refused.
extern "C" __attribute__((visibility("default"))) int32_t lib(LibCommand* command) {
    if (!command) return Refused;
    switch (LibGroup(command->Group)) {
    case LibGroup::Module: return ModuleRequest(command->Command, command->Args);
    case LibGroup::Files: return FileRequest(command->Command, command->Args);
    }
    return Refused;
}
