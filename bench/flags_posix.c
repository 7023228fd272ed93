/* flags_posix [-standin] LIST: looks up and deletes every path of the file
   LIST (one path a line) with the system's own calls, one stat and one
   unlink each, and nothing else.  The yardstick that unflag2 is measured
   against.
   With -standin it makes instead the calls that unflag2's DOSCALLS
   stand-in makes for one DosFindFirst and one DosDelete of a flag: stat
   and getxattr of user.DOSATTRIB (where hidden and system are kept), then
   stat and unlink.  Against this the program's time shows what its own
   code adds to the stand-in's.
   Exit status: 0 when every path was found and deleted, 1 otherwise. */
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

static int plain(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && unlink(path) == 0;
}

static int like_standin(const char *path)
{
    struct stat st;
    char attr[32];
    if (stat(path, &st) != 0)
        return 0;
    (void)getxattr(path, "user.DOSATTRIB", attr, sizeof attr);
    return stat(path, &st) == 0 && unlink(path) == 0;
}

int main(int argc, char **argv)
{
    char path[512];
    int (*one)(const char *) = plain;
    FILE *list;
    int missed = 0;

    if (argc == 3 && strcmp(argv[1], "-standin") == 0) {
        one = like_standin;
        argv++, argc--;
    }
    if (argc != 2 || !(list = fopen(argv[1], "r"))) {
        fprintf(stderr, "usage: flags_posix [-standin] LIST (a readable file of paths)\n");
        return 125;
    }
    while (fgets(path, sizeof path, list)) {
        path[strcspn(path, "\r\n")] = 0;
        if (!one(path))
            missed = 1;
    }
    fclose(list);
    return missed;
}
