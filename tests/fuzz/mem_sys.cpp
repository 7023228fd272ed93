// The per-system interface over one in-memory file.  Everything but the
// file is a constant answer: no flags to find or delete, no output kept.
#include "tests/fuzz/mem_sys.h"

#include <cstring>

#include "tests/fuzz/check.h"
#include "platform/sys.h"

// Serves a harness one byte buffer as a file that is opened once, read in blocks of chosen sizes
// and closed once. mem_file loads the buffer and resets the shared static state, which
// sys_open_read, sys_read and sys_close then advance and mem_closed reports on. A read or close
// out of that order aborts the run through check.
const char program_name[] = "UNFLAG";

enum { mem_handle = 0x5E55 };

static const unsigned char *data, *sizes;
static size_t data_size, data_pos, nsizes, next_size;
static bool fail_at_end, opened, closed;

void mem_file(const unsigned char *d, size_t size, const unsigned char *s,
              size_t ns, bool fail)
{
    // Both arrays are borrowed, not copied, so they must outlive the last sys_read.
    data = d;
    data_size = size;
    data_pos = 0;
    sizes = s;
    nsizes = ns;
    next_size = 0;
    fail_at_end = fail;
    opened = closed = false;
}

bool mem_closed()
{
    return opened && closed;
}

int sys_open_read(const char *, uintptr_t *h)
{
    // A second open fails until mem_file is called again; an empty file still needs a non-null
    // data pointer.
    if (!data || opened)
        return 2;
    opened = true;
    *h = mem_handle;
    return 0;
}

int sys_read(uintptr_t h, char *buf, tint n, tint *got)
{
    check(h == mem_handle && opened && !closed);
    check(n > 0 && n <= text_block);
    if (data_pos == data_size) {
        if (fail_at_end)
            return 30;          // read fault
        *got = 0;
        return 0;
    }
    size_t k = (size_t)n;
    if (nsizes > 0) {
        // Sizes {0, 3} with n = 10 give blocks of 10, 3, 10, 3 while the data lasts. k stays above
        // 0 here, so a count of 0 means only the end.
        size_t s = sizes[next_size++ % nsizes];
        if (s != 0 && s < k)
            k = s;
    }
    if (k > data_size - data_pos)
        k = data_size - data_pos;
    memcpy(buf, data + data_pos, k);
    memset(buf + k, 0xEE, (size_t)n - k);   // what a reader must not take
    data_pos += k;
    *got = (tint)k;
    return 0;
}

int sys_close(uintptr_t h)
{
    check(h == mem_handle && opened && !closed);
    closed = true;
    return 0;
}

int sys_file_time(uintptr_t h, packed_time *t)
{
    check(h == mem_handle);
    *t = 0;
    return 0;
}

int find_plain_file(const char *, packed_time *)
{
    return not_found;
}

int remove_file(const char *)
{
    return 2;
}

tint name_extension_limit()
{
    return UNFLAG_INT_BITS == 16 ? 3 : 0;
}

bool sys_long_open_codes()
{
    return UNFLAG_INT_BITS == 32;
}

bool sys_stdout_is_device()
{
    return false;
}

void sys_write(int, const char *, tint)
{
}

const char *env_value(const char *)
{
    return nullptr;
}

void sys_exit(tint)
{
    // Aborts, so control does not return to the caller.
    check_failed("sys_exit is never reached from a harness", __FILE__, __LINE__);
}

void fail_critical_errors()
{
}

bool system_dst_default()
{
    return true;
}
