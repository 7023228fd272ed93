// The faults of faults.h, each switched on by its variable of the
// environment and otherwise never in the way.
#include "runners/os2/faults.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool fault_read_fails(int fd)
{
    const char *at = getenv("OS2LINUX_READ_FAILS_AT");
    struct stat st;
    if (!at || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    off_t pos = lseek(fd, 0, SEEK_CUR);
    return pos >= 0 && pos >= (off_t)atoll(at);
}

uint32_t fault_write_room(uint32_t n)
{
    static unsigned long long total;    // bytes let through so far
    if (const char *piece = getenv("OS2LINUX_WRITE_PIECE")) {
        unsigned long long k = strtoull(piece, nullptr, 10);
        if (k > 0 && k < n)
            n = (uint32_t)k;
    }
    if (const char *stop = getenv("OS2LINUX_WRITE_STOPS_AT")) {
        unsigned long long limit = strtoull(stop, nullptr, 10);
        unsigned long long left = limit > total ? limit - total : 0;
        if (left < n)
            n = (uint32_t)left;
    }
    total += n;
    return n;
}

// Read at the first find only: every lookup of a run would otherwise scan
// the environment for it.
static int vanish_after_find = -1;

void fault_after_find(int dir, const char *rel)
{
    if (vanish_after_find < 0)
        vanish_after_find = getenv("OS2LINUX_VANISH_AFTER_FIND") != nullptr;
    if (vanish_after_find)
        unlinkat(dir, rel, 0);
}
