// The per-system interface over an in-memory file system.
#include "tests/fake/fake_sys.h"

#include <cstdlib>

#include "platform/console.h"
#include "platform/dos/names.h"
#include "platform/dos/open_failure.h"
#include "platform/os2/open_failure.h"
#include "sweep/sweep.h"

namespace fake {

#if UNFLAG_INT_BITS == 16
const char program_name[] = "UNFLAG";
#else
const char program_name[] = "UNFLAG2";
#endif

// One state holds both the behaviour a test sets and the calls recorded for it to check; reset
// replaces it whole.
state st;

// Open handles: index + 1 into this table.
struct open_file {
    // Kept by name, not as a pointer: sys_read and sys_file_time look the file up again on each
    // call and so see its current contents.
    std::string path;
    size_t pos;
};
// Entries stay until reset, even after sys_close, so a handle number is not given out twice within
// a run.
static std::vector<open_file> handles;

void reset(bool device)
{
    st = state();
    handles.clear();
    st.stdout_device = device;
    console_open();
}

file &add(const std::string &path, const std::string &data, packed_time t)
{
    // An existing path gets a fresh record, so flags set on the old one do not carry over; the
    // caller sets new ones through the reference.
    file &f = st.files[path];
    f = file();
    f.data = data;
    f.time = t;
    return f;
}

bool exists(const std::string &path)
{
    return st.files.count(path) != 0;
}

void set_tz(const char *tz)
{
    // tz_set tells an absent TZ, for which env_value gives nullptr, from an empty one.
    st.tz_set = tz != nullptr;
    st.tz = tz ? tz : "";
}

std::string output()
{
    console_flush();
    return st.out;
}

// Handle 1 is handles[0]; 0 or a number past the table gives nullptr. The pointer may dangle after
// the next open, which can move the vector.
static open_file *handle(uintptr_t h)
{
    return h >= 1 && h <= handles.size() ? &handles[h - 1] : nullptr;
}

}

using namespace fake;

int sys_open_read(const char *path, uintptr_t *h)
{
    st.events.push_back(std::string("open ") + path);
    st.opens.push_back(path);
    // A set open_error wins over the file table, and the attempt is already recorded.
    if (st.open_error)
        return st.open_error;
    auto it = st.files.find(path);
    if (it == st.files.end())
        return 2;
    if (it->second.dir)
        return 5;
    handles.push_back({path, 0});
    *h = handles.size();
    return 0;
}

int sys_read(uintptr_t h, char *buf, tint n, tint *got)
{
    st.events.push_back("read");
    st.read_sizes.push_back(n);
    // With 2, two reads succeed and all later ones fail; a negative value turns this off. The
    // count runs across all handles.
    if (st.read_error_after >= 0 && st.reads_ok >= st.read_error_after)
        return 1;
    open_file *o = handle(h);
    if (!o)
        return 6;
    const std::string &d = st.files[o->path].data;
    if (o->pos == d.size() && st.read_error_at_end)
        return 30;                  // read fault
    size_t k = d.size() - o->pos;
    if (k > (size_t)n)
        k = (size_t)n;
    if (!st.read_blocks.empty()) {
        // Block sizes are used in turn, and 0 sets no limit: with {3, 0}, 10 bytes and n = 8, the
        // reads give 3, 7 and then 0 at the end.
        size_t b = st.read_blocks[(size_t)st.reads_ok % st.read_blocks.size()];
        if (b != 0 && b < k)
            k = b;
    }
    d.copy(buf, k, o->pos);
    o->pos += k;
    *got = (tint)k;
    st.reads_ok++;
    return 0;
}

int sys_close(uintptr_t h)
{
    st.events.push_back("close");
    st.closes++;
    return handle(h) ? 0 : 6;
}

int sys_file_time(uintptr_t h, packed_time *t)
{
    st.events.push_back("time");
    open_file *o = handle(h);
    if (!o)
        return 6;
    const file &f = st.files[o->path];
    if (f.time_fails)
        return 1;
    *t = f.time;
    return 0;
}

int find_plain_file(const char *path, packed_time *t)
{
    st.events.push_back(std::string("find ") + path);
    st.lookups.push_back(path);
    auto it = st.files.find(path);
    if (it == st.files.end())
        return not_found;
    const file &f = it->second;
    if (f.name_too_long)
        return name_too_long;
    // Such files look absent, so check_busy_flag returns r_clean without trying to delete them.
    if (f.hidden || f.system || f.dir)
        return not_found;
    // An untimed file still leaves its stamp behind, so that only the
    // result can tell the caller that the time is not to be used.
    *t = f.time;
    return f.untimed ? found_untimed : found;
}

int remove_file(const char *path)
{
    st.events.push_back(std::string("delete ") + path);
    st.deletes.push_back(path);
    auto it = st.files.find(path);
    if (it == st.files.end())
        return 2;
    const file &f = it->second;
    // find_plain_file still reports read-only files, which lets a test reach the failed delete.
    if (f.dir || f.read_only || f.refuse_delete)
        return 5;
    st.files.erase(it);
    return 0;
}

bool flag_path_fits(const char *path, size_t own)
{
    // Only the part behind the first own characters, the caller's outbound path, is tested.
    return !st.names_8_3 || dos_extensions_fit(path + own);
}

// The codes of the system that the fake stands for: OS/2's (and
// Windows') with long_open_codes, DOS's without.
int sys_open_failure(int code)
{
    return st.long_open_codes ? os2_open_failure(code) : dos_open_failure(code);
}

bool sys_stdout_is_device()
{
    return st.stdout_device;
}

void sys_write(int stream, const char *bytes, tint count)
{
    if (stream == stdout_stream) {
        st.out_writes++;
        st.out.append(bytes, (size_t)count);
    } else {
        st.err.append(bytes, (size_t)count);
    }
}

const char *env_value(const char *name)
{
    if (std::string(name) == "TZ" && st.tz_set)
        return st.tz.c_str();
    return nullptr;
}

void sys_exit(tint status)
{
    st.events.push_back("exit");
    st.exit_status = status;
    // sys_exit must not return to its caller: it jumps back to the test, or aborts when no jump is
    // set.
    if (st.exit_jump)
        std::longjmp(*st.exit_jump, 1);
    std::abort();
}

void fail_critical_errors()
{
    st.events.push_back("crit");
    st.crit_calls++;
}

bool system_dst_default()
{
    return st.dst_default;
}
