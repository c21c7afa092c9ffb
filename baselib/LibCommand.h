#pragma once
// The block passed to the companion library's single entry `extern "C" int32_t lib(LibCommand*)`,
// shared by the program's binding and the library: plain C layout with native pointers. Texts are
// UTF-8 and zero-terminated; every output buffer comes with its capacity, which the library never
// exceeds (a name that does not fit is a failure, not a cut name).
#include <cstdint>

extern "C" {

struct LibCommand {
    int32_t Group;
    int32_t Command;
    void* Args;
};

struct LibTextBuffer {
    char* Text;
    uint32_t Capacity;
};

// Group 4, command 127: Folder in, the path of a new empty file in it out.
struct UniqueInDirArgs {
    const char* Folder;
    LibTextBuffer Out;
    uint8_t Flag;
};

// Group 4, command 128: the path of a new empty file in a private per-user folder out.
struct UniqueNameArgs {
    LibTextBuffer Out;
    uint8_t Flag;
};

using LibEntry = int32_t (*)(LibCommand*);
}

enum class LibGroup : int32_t { Module = 0, Files = 4 };

enum class LibRequest : int32_t {
    TakeModuleHandle = 1,  // Module: Args points to the caller's module handle (a void*), which the library keeps
    ReportOwnPath = 2,     // Module: Args points to a LibTextBuffer for the library's own file path
    UniqueFileInDir = 127, // Files: Args points to UniqueInDirArgs
    UniqueFileName = 128,  // Files: Args points to UniqueNameArgs
};

// Room for any path the system can name.
constexpr uint32_t LibPathCapacity = 4096;
