/* linux_call: what one Linux call costs a 32-bit program on this machine,
   made as the LX loader makes its rarer calls once the program runs (int
   80h, so that its seccomp filter knows them by their address) and as the
   C library makes it otherwise, and the loader the calls of a flag and of
   a read or write (through the vDSO's entry: sysenter or syscall).
   Prints "int80 NS vdso NS", the nanoseconds of a call of each, the
   median of a few runs of many calls of getppid, which reaches no file. */
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

enum { calls = 100000, runs = 7 };

static long by_int80(void)
{
    long r;
    __asm__ volatile("int $0x80" : "=a"(r) : "a"(SYS_getppid) : "memory");
    return r;
}

static long by_vdso(void)
{
    return syscall(SYS_getppid);
}

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

static int before(const void *a, const void *b)
{
    double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

static double ns_a_call(long (*call)(void))
{
    double ns[runs];
    for (int r = 0; r < runs; r++) {
        double t0 = now();
        for (int i = 0; i < calls; i++)
            call();
        ns[r] = (now() - t0) / calls * 1e9;
    }
    qsort(ns, runs, sizeof *ns, before);
    return ns[runs / 2];
}

int main(void)
{
    printf("int80 %.0f vdso %.0f\n", ns_a_call(by_int80), ns_a_call(by_vdso));
    return 0;
}
