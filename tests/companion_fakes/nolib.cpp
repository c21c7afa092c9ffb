// A loadable library without the entry `lib`.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t other_entry() { return 0; }
