// The DOS program's name in its banner and usage text.
#include "platform/platform.h"

const char program_name[] = "UNFLAG";
