#include "platform/Resources.h"

#include <QtGlobal>

// The resource data lives in a static library, whose registering object a linker would otherwise drop.
static void InitResources() { Q_INIT_RESOURCE(quimbo); }

void RegisterProgramResources() {
    [[maybe_unused]] static const bool registered = (InitResources(), true);
}
