// flags_unflag2 LIST: looks up and deletes every path of the file LIST (one
// path a line) with the OS/2 system's own calls, DosFindFirst (attribute 0,
// FIL_STANDARD), DosFindClose and DosDelete, and nothing else.  Linked with
// the same DOSCALLS as unflag2, it is the baseline of what the program
// adds to the system's cost of a flag.
// Exit status: 0 when every path was found and deleted, 1 otherwise.
#include <cstdio>
#include <cstring>

#include "bench/os2_flag.h"

int main(int argc, char **argv)
{
    FILE *list;
    if (argc != 2 || !(list = fopen(argv[1], "r"))) {
        fprintf(stderr, "usage: flags_unflag2 LIST (a readable file of paths)\n");
        return 125;
    }
    char path[512];
    bool missed = false;
    while (fgets(path, sizeof path, list)) {
        path[strcspn(path, "\r\n")] = 0;
        if (!find_and_delete(path))
            missed = true;
    }
    fclose(list);
    return missed;
}
