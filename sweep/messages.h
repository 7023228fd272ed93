// Every text that the sweeper prints.  The start-up's own failure reports,
// which go to standard error before the program runs, live with the
// start-up that writes them (platform/joined_start.cpp, platform/dos/start.cpp).
#ifndef UNFLAG_MESSAGES_H
#define UNFLAG_MESSAGES_H

#include "version.h"

#define MSG_BANNER "%s - kill busy flags after crash. Version " UNFLAG_VERSION ", public domain.\n\n"
#define MSG_BAD_ZONE "Illegal default zone."
// UNFLAG, not the program's own name, on every system: this is the fixed
// text of the program everywhere, and the logs of its callers may rely on it.
#define MSG_CANT_OPEN "UNFLAG can't open %s\n"
#define MSG_BAD_ADDRESS "Address %s has illegal format.\n"
#define MSG_KEPT "Flag %s for %d:%d/%d.%d created by another line!\n"
#define MSG_CANT_DELETE "Can't delete %s for %d:%d/%d.%d!\n"
#define MSG_PATH_TOO_LONG "Path of %s flag for %d:%d/%d.%d too long!\n"
// A time stamp that the system could not give: the file's name, once.
#define MSG_NO_TIME "Can't read the time of %s!\n"
// A flag left because the session flag's time is not known.
#define MSG_AGE_UNKNOWN "Age of %s for %d:%d/%d.%d unknown!\n"

// The usage text: the program's name, the head, the name again, the tail.
// Printed as plain text, so its "%" signs stand as they are.
#define MSG_USAGE_HEAD \
    " <session_flag> <defzone> <binkoutbound> [<difftime>]\n\n" \
    "Parameters:\n\n" \
    "  <session_flag> - flag, defined in Flag_Session variable in T-MAIL.CTL\n" \
    "  <defzone>      - zone of your main address\n" \
    "  <binkoutbound> - path to bink outbound for default zone\n" \
    "  <difftime>     - valid difference in the creation date of session flag\n" \
    "                   and busy flags in seconds (default is 15). If you use\n" \
    "                   switch -NetWare for T-Mail the set it as -1.\n\n" \
    "Usage:\n\n" \
    "  T-MAIL.CTL:\n" \
    "    Flag_Session busy.%taskno%\n\n" \
    "  EVENTS.CTL:\n" \
    "    Start Exec "
#define MSG_USAGE_TAIL " C:\\T-MAIL\\FLAGS\\busy.%taskno% 2 C:\\T-MAIL\\OUTBOUND\n\n"

#endif
