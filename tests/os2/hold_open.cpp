// os2_hold_open FILE MARKER: holds FILE (an OS/2 path) open through the
// DOSCALLS on POSIX, as another process on OS/2 holds a flag or a session
// flag file: by UNFLAG2's own open (for reading, others denied nothing).  Once
// the file is open it creates MARKER (a Linux path), and it closes the file
// and ends when MARKER has been deleted, or after a minute.  Exit status:
// 0, or 125 when FILE cannot be opened or MARKER cannot be made.
#include "platform/system.h"

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 125;
    uintptr_t f;
    if (sys_open_read(argv[1], &f) != 0)
        return 125;
    int m = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (m < 0)
        return 125;
    close(m);
    for (int i = 0; i < 1200 && access(argv[2], F_OK) == 0; i++)
        usleep(50000);
    sys_close(f);
    return 0;
}
