// Standard output as the start-up and exit see it.
#ifndef UNFLAG_CONSOLE_H
#define UNFLAG_CONSOLE_H

#include "platform/types.h"

// Checks whether standard output is a device; call before the first print.
void console_open();
// Writes out what the buffer holds.
void console_flush();

#endif
