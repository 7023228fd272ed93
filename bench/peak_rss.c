/* peak_rss PROG [ARG...]: runs PROG with its arguments and then writes its
   peak resident set size in KB ("peak_rss: 1234") on standard error; exits
   with PROG's status (125 when it cannot be started).
   Linked statically, so that it is small when it forks: a child's peak
   counts the pages it had before its exec, and a child of a python process
   would start with the whole interpreter.
   PROG runs with its addresses not randomized: where its libraries lie
   decides how many of their pages each fault maps in around it, which
   otherwise moves the figure by some 150 KB from one run to the next. */
#include <stdio.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    struct rusage usage;
    int status;
    pid_t pid;

    if (argc < 2) {
        fprintf(stderr, "usage: peak_rss PROG [ARG...]\n");
        return 125;
    }
    pid = fork();
    if (pid < 0)
        return 125;
    if (pid == 0) {
        personality(ADDR_NO_RANDOMIZE);
        execv(argv[1], argv + 1);
        _exit(125);
    }
    if (wait4(pid, &status, 0, &usage) != pid)
        return 125;
    fprintf(stderr, "peak_rss: %ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}
