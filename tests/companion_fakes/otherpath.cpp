// Accepts the handle but reports a file other than the one it was loaded from.
#include "baselib/LibCommand.h"

#include <cstring>

extern "C" __attribute__((visibility("default"))) int32_t lib(LibCommand* command) {
    if (command->Group != int32_t(LibGroup::Module)) return 0;
    if (command->Command == int32_t(LibRequest::ReportOwnPath)) {
        auto* out = static_cast<LibTextBuffer*>(command->Args);
        std::strcpy(out->Text, "/usr/lib/QUIMBO1D.DLL");
    }
    return 0;
}
