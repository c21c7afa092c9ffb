#include "platform/ui/SpinWait.h"

#include <sched.h>

void CpuRelax() { sched_yield(); }
