/*
 * Gives the processor's busy-wait hint on x86 and 64-bit ARM, nothing elsewhere.
 */
#include "platform/ui/SpinWait.h"

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}
