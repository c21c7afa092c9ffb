// Passes the identity check, then answers requests with an unterminated name and failure codes.
#include "baselib/LibCommand.h"

#include <cstring>
#include <dlfcn.h>

namespace {
// Positive and nonzero, so companion_test can tell that MakeUniqueFileInDir returns this number
// just as it came.
constexpr int32_t OddResult = 7;
// The binding answers this refusal with -1 and leaves the caller's name alone, although "junk" was
// written.
constexpr int32_t RefusedName = 1;
}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t lib(LibCommand* command) {
    if (command->Group == int32_t(LibGroup::Module)) {
        if (command->Command == int32_t(LibRequest::ReportOwnPath)) {
            Dl_info info{};
            // The loader's own record of this file is reported, which is what makes the library
            // count as ready.
            dladdr(reinterpret_cast<void*>(&lib), &info);
            std::strcpy(static_cast<LibTextBuffer*>(command->Args)->Text, info.dli_fname);
        }
        return 0;
    }
    if (command->Command == int32_t(LibRequest::UniqueFileInDir)) {
        auto* args = static_cast<UniqueInDirArgs*>(command->Args);
        std::memset(args->Out.Text, 'A', args->Out.Capacity);  // no terminating zero
        return OddResult;
    }
    auto* args = static_cast<UniqueNameArgs*>(command->Args);
    std::strcpy(args->Out.Text, "junk");
    return RefusedName;
}
