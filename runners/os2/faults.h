// The faults that tests make the DOSCALLS on POSIX show, by variables of
// the environment (faults.cpp).  Nothing here is what OS/2 does; each is a
// failure that a disk or another process can cause there.
#ifndef UNFLAG_RUNNERS_OS2_FAULTS_H
#define UNFLAG_RUNNERS_OS2_FAULTS_H

#include <cstdint>

// OS2LINUX_READ_FAILS_AT=N: whether a read of the file fd fails now, its
// position having reached byte N.
bool fault_read_fails(int fd);

// OS2LINUX_WRITE_PIECE=N and OS2LINUX_WRITE_STOPS_AT=N: how much of a write
// of n bytes gets through (at most N a call; at most N in all, as on a
// full disk).
uint32_t fault_write_room(uint32_t n);

// OS2LINUX_VANISH_AFTER_FIND, as it is at the first find: the file just
// found (rel below the folder dir) goes, as when another process wins the
// race for it.
void fault_after_find(int dir, const char *rel);

#endif
