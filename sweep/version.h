// The program's version: the banner prints it, and scripts/release names
// the archive and fills in the manual from it.  Digits and one full stop.
#ifndef UNFLAG_VERSION_H
#define UNFLAG_VERSION_H

#define UNFLAG_VERSION "1.0"

#endif
