// The name that the banner and the usage text show.
#include "platform/platform.h"

const char program_name[] = "UNFLAG2";
