/* flags_posix LIST: looks up and deletes every path of the file
   LIST (one path a line) with the system's own calls, one stat and one
   unlink each, and nothing else.  The baseline that unflag2 is measured
   against.
   Exit status: 0 when every path was found and deleted, 1 otherwise. */
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int plain(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && unlink(path) == 0;
}

int main(int argc, char **argv)
{
    char path[512];
    FILE *list;
    int missed = 0;

    if (argc != 2 || !(list = fopen(argv[1], "r"))) {
        fprintf(stderr, "usage: flags_posix LIST (a readable file of paths)\n");
        return 125;
    }
    while (fgets(path, sizeof path, list)) {
        path[strcspn(path, "\r\n")] = 0;
        if (!plain(path))
            missed = 1;
    }
    fclose(list);
    return missed;
}
