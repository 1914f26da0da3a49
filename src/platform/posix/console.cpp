// Every program here has its parent's standard streams: nothing to do.
#include "platform/console.h"

void plat_console_attach() {}
void plat_console_release() {}
