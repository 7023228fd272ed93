// Every text that the program prints.
#ifndef UNFLAG_MESSAGES_H
#define UNFLAG_MESSAGES_H

#include "version.h"

#define MSG_BANNER "%s - kill busy flags after crash. Version " UNFLAG_VERSION ", public domain.\n\n"
#define MSG_BAD_ZONE "Illegal default zone."
#define MSG_CANT_OPEN "UNFLAG can't open %s\n"
#define MSG_BAD_ADDRESS "Address %s has illegal format.\n"
#define MSG_KEPT "Flag %s for %d:%d/%d.%d created by another line!\n"
#define MSG_CANT_DELETE "Can't delete %s for %d:%d/%d.%d!\n"
#define MSG_PATH_TOO_LONG "Path of %s flag for %d:%d/%d.%d too long!\n"

#endif
