// The program as the start-up runs it, as a C start file runs main; what
// a system's entry calls to get there is in system.h.
#ifndef UNFLAG_START_H
#define UNFLAG_START_H

#include "platform/system.h"

// Returns the exit status.  The sweeper defines it.
tint unflag_main(tint argc, char **argv);

#endif
