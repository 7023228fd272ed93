// The OS/2 system layer of UNFLAG2 over the DOSCALLS on POSIX, on real
// files in a scratch directory: the open failures and their codes, time
// stamps, which entries a lookup finds, deletion refusals, standard output.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <signal.h>
#include <string>
#include <utility>
#include <vector>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "runners/os2/os2linux.h"
#include "platform/platform.h"
#include "tests/packed_time.h"

namespace {

time_t utc(int y, int mo, int d, int h, int mi, int s)
{
    struct tm tm = {};
    tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d;
    tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = s;
    return timegm(&tm);
}

void set_tz(const char *tz)
{
    setenv("TZ", tz, 1);
    tzset();
}

const time_t t0 = utc(2026, 3, 10, 12, 0, 0);

// A lookup by find_plain_file and what it must give: found with the time
// stamp, or not_found with the time left as it was (1).
struct lookup_case {
    const char *path;
    int result;
    packed_time time;
};

template <size_t n>
void expect_lookups(const lookup_case (&cases)[n])
{
    for (const lookup_case &c : cases) {
        SCOPED_TRACE(c.path);
        packed_time t = 1;
        EXPECT_EQ(find_plain_file(c.path, &t), c.result);
        EXPECT_EQ(t, c.time);
    }
}

// Another process that does one step again and again, without a stop,
// from its start until the test ends, whichever way it ends.
struct other_writer {
    pid_t pid;
    explicit other_writer(const std::function<void()> &step)
    {
        fflush(stdout);
        pid = fork();
        if (pid == 0)
            for (;;)
                step();
    }
    ~other_writer()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// A scratch directory that is the current directory during a test.
struct os2_system_layer : testing::Test {
    std::string root, old_cwd;

    void SetUp() override
    {
        char tmpl[] = "/tmp/unflag-os2-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        old_cwd = cwd;
        ASSERT_EQ(chdir(root.c_str()), 0);
        set_tz("UTC0");
    }

    void TearDown() override
    {
        EXPECT_EQ(chdir(old_cwd.c_str()), 0);
        std::string cmd = "chmod -R u+w '" + root + "' && rm -rf '" + root + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
        unsetenv("TZ");
        tzset();
    }

    // Paths here are POSIX paths below the scratch directory.
    static void file(const std::string &p, const std::string &data = "", time_t when = t0)
    {
        size_t slash = p.rfind('/');
        if (slash != std::string::npos)
            mkdir_p(p.substr(0, slash));
        int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << p;
        ASSERT_EQ(write(fd, data.data(), data.size()), (ssize_t)data.size());
        close(fd);
        struct timespec ts[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), ts, 0), 0);
    }

    static void mkdir_p(const std::string &p)
    {
        std::string cmd = "mkdir -p '" + p + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }

    // As wine keeps the DOS attributes: a text such as "0x2".
    static void dos_attrib(const std::string &p, const char *text)
    {
        ASSERT_EQ(setxattr(p.c_str(), "user.DOSATTRIB", text, strlen(text), 0), 0) << p;
    }

    static bool exists(const std::string &p)
    {
        struct stat st;
        return lstat(p.c_str(), &st) == 0;
    }
};

TEST_F(os2_system_layer, open_failures_give_os2_codes_and_their_meaning)
{
    file("f.txt", "x");
    mkdir_p("dir");
    struct open_case {
        std::string path;
        int code;
        int failure;
    } cases[] = {
        {"none.txt", 110, no_such_file},       // OPEN_ACTION_FAIL_IF_NEW
        {"nodir\\none.txt", 3, no_such_file},
        {"f.txt\\none.txt", 3, no_such_file},  // a file on the way
        {"dir", 5, cannot_open},
        {"dir\\", 5, cannot_open},
        {"f*.txt", 123, no_such_file},
        {"", 123, no_such_file},
        {"a<b", 123, no_such_file},
        {std::string(256, 'n'), 206, cannot_open},
        {std::string(256, 'n') + "\\f.txt", 206, cannot_open},
        {"./" + std::string(253, '/') + "f.txt", 206, cannot_open},   // 260 characters
    };
    for (const open_case &c : cases) {
        SCOPED_TRACE(c.path);
        uintptr_t h = 99;
        EXPECT_EQ(sys_open_read(c.path.c_str(), &h), c.code);
        EXPECT_EQ(h, 99u);
        text_file f;
        EXPECT_EQ(open_text_file(&f, c.path.c_str()), c.failure);
    }
    // 259 characters still name the file.
    std::string longest = "./" + std::string(252, '/') + "f.txt";
    ASSERT_EQ(longest.size(), 259u);
    uintptr_t h;
    ASSERT_EQ(sys_open_read(longest.c_str(), &h), 0);
    EXPECT_EQ(sys_close(h), 0);
}

// DosOpen serves the one mode that the program asks for, an existing file
// opened for reading; any other it refuses, and makes, truncates or opens
// nothing.  The flags are OS/2's: create if new 0x10, replace if exists
// 0x02, write access 1, read and write 2, deny none 0x40.
TEST_F(os2_system_layer, dos_open_refuses_modes_the_program_never_asks_for)
{
    file("f.txt", "x");
    const struct {
        const char *path;
        ULONG flags, mode;
    } cases[] = {
        {"new.txt", 0x10, 0x40}, {"f.txt", 0x02, 0x40}, {"f.txt", 0x12, 0x40},
        {"f.txt", 0x00, 0x40},   {"f.txt", 0x01, 0x41}, {"f.txt", 0x01, 0x42},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << " " << c.flags << " " << c.mode);
        HFILE h = 99;
        EXPECT_EQ(DosOpen(c.path, &h, nullptr, 0, FILE_NORMAL, c.flags, c.mode, nullptr),
                  ERROR_INVALID_PARAMETER);
        EXPECT_EQ(h, 99u);
    }
    EXPECT_FALSE(exists("new.txt"));
    struct stat st;
    ASSERT_EQ(stat("f.txt", &st), 0);
    EXPECT_EQ(st.st_size, 1);

    HFILE h;
    ULONG action = 0;
    ASSERT_EQ(DosOpen("f.txt", &h, &action, 0, FILE_NORMAL,
                      OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr),
              NO_ERROR);
    EXPECT_EQ(action, FILE_EXISTED);
    EXPECT_EQ(DosClose(h), NO_ERROR);
}

TEST_F(os2_system_layer, reads_the_whole_file_through_backslash_paths)
{
    std::string data, want;
    for (int i = 0; i < 150; i++) {
        std::string line = "AKA 2:100/" + std::to_string(i);
        data += line + "\r\n";
        want += line + "\n";
    }
    ASSERT_GT(data.size(), 3u * 512);
    file("sub/deeper/f.txt", data);
    for (const char *path : {"sub\\deeper\\f.txt", "sub/deeper\\f.txt"}) {
        SCOPED_TRACE(path);
        text_file f;
        ASSERT_EQ(open_text_file(&f, path), 0);
        std::string got;
        char buf[258];
        while (!text_file_at_end(&f) && read_text_line(&f, buf, sizeof buf))
            got += buf;
        EXPECT_EQ(got, want);
        EXPECT_EQ(close_text_file(&f), 0);
        EXPECT_NE(sys_close(f.handle), 0);      // given back already
    }
}

TEST_F(os2_system_layer, time_stamps_are_local_fat_times)
{
    struct stamp_case {
        const char *tz;
        time_t when;
        packed_time want;       // 0: the file has no time
    } cases[] = {
        {"UTC0", utc(2026, 3, 10, 12, 0, 6), pack(2026, 3, 10, 12, 0, 6)},
        {"UTC0", utc(2026, 3, 10, 12, 0, 7), pack(2026, 3, 10, 12, 0, 6)},  // 2-second units
        {"UTC0", utc(2026, 12, 31, 23, 59, 59), pack(2026, 12, 31, 23, 59, 58)},
        {"EST5EDT", utc(2026, 3, 10, 12, 0, 6), pack(2026, 3, 10, 8, 0, 6)},   // EDT
        {"EST5EDT", utc(2026, 1, 10, 12, 0, 6), pack(2026, 1, 10, 7, 0, 6)},   // EST
        {"EST5EDT", utc(2026, 1, 1, 3, 0, 0), pack(2025, 12, 31, 22, 0, 0)},
        {"UTC0", utc(1980, 1, 1, 0, 0, 0), pack(1980, 1, 1, 0, 0, 0)},
        {"UTC0", utc(2107, 12, 31, 23, 59, 58), pack(2107, 12, 31, 23, 59, 58)},
        {"EST5EDT", utc(1980, 1, 1, 3, 0, 0), 0},      // 1979 in local time
        // FAT holds no other years: the file has no time (0).
        {"UTC0", utc(1979, 12, 31, 23, 59, 58), 0},
        {"UTC0", utc(1975, 6, 1, 12, 0, 0), 0},
        {"UTC0", utc(2108, 1, 1, 0, 0, 0), 0},
        {"UTC0", utc(2120, 6, 1, 12, 0, 0), 0},
    };
    for (const stamp_case &c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " " + std::to_string((long long)c.when));
        set_tz(c.tz);
        file("stamp.txt", "AKA 2:100/1\n", c.when);
        text_file f;
        ASSERT_EQ(open_text_file(&f, "stamp.txt"), 0);
        packed_time t = 1;
        EXPECT_EQ(open_file_time(&f, &t) == 0, c.want != 0);
        EXPECT_EQ(t, c.want ? c.want : 1);
        // As OS/2 gives a stamp that the file system keeps none of.
        FILESTATUS3 fs;
        ASSERT_EQ(DosQueryFileInfo((HFILE)f.handle, FIL_STANDARD, &fs, sizeof fs), 0u);
        USHORT words[2];
        memcpy(words, &fs.fdateLastWrite, sizeof words);
        EXPECT_EQ(words[0] == 0 && words[1] == 0, c.want == 0);
        close_text_file(&f);
        t = 1;
        EXPECT_EQ(find_plain_file("stamp.txt", &t), c.want ? found : found_untimed);
        EXPECT_EQ(t, c.want ? c.want : 1);
    }
}

TEST_F(os2_system_layer, lookup_finds_normal_and_read_only_files_only)
{
    file("out/PLAIN.BSY", "", t0 + 2);
    file("out/RO.BSY", "", t0 + 4);
    chmod("out/RO.BSY", 0444);
    file("out/ARC.BSY", "", t0 + 6);
    dos_attrib("out/ARC.BSY", "0x20");
    file("out/HID.BSY");
    dos_attrib("out/HID.BSY", "0x2");
    file("out/SYS.BSY");
    dos_attrib("out/SYS.BSY", "0x4");
    file("out/HIDARC.BSY");
    dos_attrib("out/HIDARC.BSY", "0x22");
    mkdir_p("out/DIR.BSY");
    lookup_case cases[] = {
        {"out\\PLAIN.BSY", found, pack(2026, 3, 10, 12, 0, 2)},
        {"out/PLAIN.BSY", found, pack(2026, 3, 10, 12, 0, 2)},
        {"out\\RO.BSY", found, pack(2026, 3, 10, 12, 0, 4)},
        {"out\\ARC.BSY", found, pack(2026, 3, 10, 12, 0, 6)},
        {"out\\HID.BSY", not_found, 1},
        {"out\\SYS.BSY", not_found, 1},
        {"out\\HIDARC.BSY", not_found, 1},
        {"out\\DIR.BSY", not_found, 1},
        {"out\\NONE.BSY", not_found, 1},
        {"nodir\\PLAIN.BSY", not_found, 1},
        {"out\\PLAIN.BSY\\", not_found, 1},
        {"out", not_found, 1},
    };
    expect_lookups(cases);
    EXPECT_EQ(os2linux_open_searches(), 0);
}

TEST_F(os2_system_layer, wildcards_match_the_last_component_in_either_case)
{
    file("w1/0064.BSY", "", t0 + 2);
    dos_attrib("w1/0064.BSY", "0x2");
    mkdir_p("w1/0065.BSY");
    file("w1/0066.BSY", "", t0 + 4);
    file("w2/lower.bsy", "", t0 + 6);
    file("w3/HID.BSY");
    dos_attrib("w3/HID.BSY", "0x2");
    mkdir_p("w3/DIR.BSY");
    const packed_time w1 = pack(2026, 3, 10, 12, 0, 4), w2 = pack(2026, 3, 10, 12, 0, 6);
    lookup_case cases[] = {
        {"w1\\*.BSY", found, w1},       // past a hidden file and a directory
        {"w1\\006?.BSY", found, w1},
        {"w2\\LOWER.BS?", found, w2},
        {"w2\\L*R.B*", found, w2},
        {"w2\\*", found, w2},
        {"w2\\*lower.bsy*", found, w2},
        {"w2\\?OWER.BSY", found, w2},
        {"w2\\LOWER.B?", not_found, 1},     // ? is one character
        {"w2\\*.CSY", not_found, 1},
        {"w3\\*", not_found, 1},
        {"w*\\0066.BSY", not_found, 1},     // only in the last component
        {"nodir\\*", not_found, 1},
    };
    expect_lookups(cases);
    EXPECT_EQ(os2linux_open_searches(), 0);
}

TEST_F(os2_system_layer, file_found_can_be_deleted_at_once)
{
    file("out/006400C8.BSY");
    packed_time t;
    for (int i = 0; i < 40; i++)        // more lookups than search handles
        ASSERT_EQ(find_plain_file("out\\006400C8.BSY", &t), found);
    EXPECT_EQ(os2linux_open_searches(), 0);
    EXPECT_EQ(remove_file("out\\006400C8.BSY"), 0);
    EXPECT_FALSE(exists("out/006400C8.BSY"));
}

// The handle of ours on a file just found, that it may be locked for its
// deletion without opening it again, is not the program's: every DOSCALL
// that takes a handle answers it as none, and it is given back with the
// deletion.
TEST_F(os2_system_layer, the_file_a_lookup_found_is_no_handle_of_the_program)
{
    file("out/F.BSY", "flag");
    auto handles_on = [](const std::string &p) {
        std::vector<int> fds;
        char want[PATH_MAX];
        if (!realpath(p.c_str(), want))
            return fds;
        for (int fd = 3; fd < 1024; fd++) {
            char link[64], target[PATH_MAX];
            snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
            ssize_t n = readlink(link, target, sizeof target - 1);
            if (n > 0 && std::string(target, (size_t)n) == want)
                fds.push_back(fd);
        }
        return fds;
    };
    packed_time t;
    ASSERT_EQ(find_plain_file("out\\F.BSY", &t), found);
    std::vector<int> held = handles_on("out/F.BSY");
    ASSERT_EQ(held.size(), 1u);
    HFILE h = (HFILE)held[0];
    char buf[8];
    ULONG got = 99, type = 99, attr = 99;
    FILESTATUS3 fs;
    EXPECT_EQ(DosRead(h, buf, sizeof buf, &got), (ULONG)ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosWrite(h, "x", 1, &got), (ULONG)ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosQueryHType(h, &type, &attr), (ULONG)ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosQueryFileInfo(h, FIL_STANDARD, &fs, sizeof fs), (ULONG)ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosClose(h), (ULONG)ERROR_INVALID_HANDLE);
    EXPECT_EQ(got, 99u);
    EXPECT_EQ(handles_on("out/F.BSY").size(), 1u);
    EXPECT_EQ(remove_file("out\\F.BSY"), 0);
    EXPECT_FALSE(exists("out/F.BSY"));
    EXPECT_TRUE(handles_on("out/F.BSY").empty());
    // Given back by the next lookup too, when no deletion comes.
    file("out/G.BSY", "flag");
    ASSERT_EQ(find_plain_file("out\\G.BSY", &t), found);
    EXPECT_EQ(handles_on("out/G.BSY").size(), 1u);
    EXPECT_EQ(find_plain_file("out\\NONE.BSY", &t), not_found);
    EXPECT_TRUE(handles_on("out/G.BSY").empty());
}

TEST_F(os2_system_layer, delete_removes_exactly_the_named_file)
{
    file("out/PLAIN.BSY");
    file("out/HID.BSY");
    dos_attrib("out/HID.BSY", "0x2");
    file("out/RO.BSY");
    chmod("out/RO.BSY", 0444);      // refused also when we run as root
    mkdir_p("out/DIR.BSY");
    file("out/WILD.BSY");
    struct delete_case {
        const char *path;
        int code;
        const char *left;       // what must (still) exist afterwards, or gone
        bool stays;
    } cases[] = {
        {"out\\PLAIN.BSY", 0, "out/PLAIN.BSY", false},
        {"out\\HID.BSY", 0, "out/HID.BSY", false},
        {"out\\RO.BSY", 5, "out/RO.BSY", true},
        {"out\\DIR.BSY", 5, "out/DIR.BSY", true},
        {"out\\W*.BSY", 123, "out/WILD.BSY", true},
        {"out\\WIL?.BSY", 123, "out/WILD.BSY", true},
        {"out\\NONE.BSY", 2, "out/NONE.BSY", false},
        {"nodir\\NONE.BSY", 3, "nodir", false},
        {"out\\PLAIN.BSY", 2, "out/PLAIN.BSY", false},  // gone by now
    };
    for (const delete_case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(remove_file(c.path), c.code);
        EXPECT_EQ(exists(c.left), c.stays);
    }
    EXPECT_NE(remove_file("out\\RO.BSY"), 0);
}

// OS/2 deletes no file that a handle has open, whatever sharing the open
// allowed (UNFLAG2 and the holder let others read and write): a handle of
// another process, one that a child inherited, or the caller's own.  Once
// the last handle is closed the file goes.
TEST_F(os2_system_layer, an_open_file_is_not_deleted)
{
    // A child that holds a handle until it reads a byte from go: its own
    // handle on path, or with path null the one it inherited.
    struct holder {
        pid_t pid;
        int go;
    };
    auto hold = [](const char *path) {
        int ready[2], go[2];
        EXPECT_EQ(pipe(ready), 0);
        EXPECT_EQ(pipe(go), 0);
        fflush(stdout);
        pid_t pid = fork();
        if (pid == 0) {
            uintptr_t h;
            char c = !path || sys_open_read(path, &h) == 0 ? 'y' : 'n';
            if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 1)
                _exit(1);
            _exit(0);           // its handles close with it
        }
        char c = 0;
        EXPECT_EQ(read(ready[0], &c, 1), 1);
        EXPECT_EQ(c, 'y');
        close(ready[0]), close(ready[1]), close(go[0]);
        return holder{pid, go[1]};
    };
    auto let_go = [](holder h) {
        EXPECT_EQ(write(h.go, "x", 1), 1);
        close(h.go);
        int status = 0;
        EXPECT_EQ(waitpid(h.pid, &status, 0), h.pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    };

    file("out/OTHER.BSY");
    holder other = hold("out\\OTHER.BSY");
    EXPECT_EQ(remove_file("out\\OTHER.BSY"), (int)ERROR_SHARING_VIOLATION);
    EXPECT_EQ(remove_file("OUT\\other.bsy"), (int)ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(exists("out/OTHER.BSY"));
    let_go(other);
    EXPECT_EQ(remove_file("out\\OTHER.BSY"), 0);
    EXPECT_FALSE(exists("out/OTHER.BSY"));

    file("out/CHILD.BSY");
    uintptr_t h;
    ASSERT_EQ(sys_open_read("out\\CHILD.BSY", &h), 0);
    holder child = hold(nullptr);
    EXPECT_EQ(sys_close(h), 0);
    EXPECT_EQ(remove_file("out\\CHILD.BSY"), (int)ERROR_SHARING_VIOLATION);
    let_go(child);
    EXPECT_EQ(remove_file("out\\CHILD.BSY"), 0);

    file("out/OWN.BSY");
    text_file f;
    ASSERT_EQ(open_text_file(&f, "out\\OWN.BSY"), 0);
    EXPECT_EQ(remove_file("out\\OWN.BSY"), (int)ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(exists("out/OWN.BSY"));
    ASSERT_EQ(close_text_file(&f), 0);
    EXPECT_EQ(remove_file("out\\OWN.BSY"), 0);
    EXPECT_FALSE(exists("out/OWN.BSY"));
}

// Whether /proc/locks lists a lock that process pid waits for.
bool waits_for_a_lock(pid_t pid)
{
    std::ifstream locks("/proc/locks");
    std::string line, word = " " + std::to_string(pid) + " ";
    while (std::getline(locks, line))
        if (line.find("->") != std::string::npos && line.find(word) != std::string::npos)
            return true;
    return false;
}

// An open that comes while a deletion holds the file answers as one that
// came after it: there is no such file.
TEST_F(os2_system_layer, an_open_amid_a_deletion_finds_no_file)
{
    file("RACE.BSY");
    int fd = open("RACE.BSY", O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);   // as DosDelete holds it
    fflush(stdout);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fd);
        uintptr_t h;
        _exit(sys_open_read("RACE.BSY", &h) == (int)ERROR_OPEN_FAILED ? 0 : 1);
    }
    for (int i = 0; i < 1000 && !waits_for_a_lock(pid); i++)
        usleep(10000);
    EXPECT_TRUE(waits_for_a_lock(pid)) << "the open did not wait for the deletion";
    EXPECT_EQ(unlink("RACE.BSY"), 0);
    close(fd);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the open found the file";
}

// What lies at p: "none", "dir", "fifo", "link to <target>" or the
// contents of a file.
std::string what_is(const std::string &p)
{
    struct stat st;
    if (lstat(p.c_str(), &st) != 0)
        return "none";
    if (S_ISDIR(st.st_mode))
        return "dir";
    if (S_ISFIFO(st.st_mode))
        return "fifo";
    if (S_ISLNK(st.st_mode)) {
        char target[PATH_MAX];
        ssize_t n = readlink(p.c_str(), target, sizeof target);
        return "link to " + std::string(target, n > 0 ? (size_t)n : 0);
    }
    std::ifstream f(p);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Another writer between the program's lookup of a flag and its deletion
// (find_plain_file, then remove_file of the same name): the deletion
// answers for the name as it is when it is made, whatever the lookup
// found.  Each case starts from C/OUT/F.BSY ("flag") and, next to the
// folder C, outside/OUT/F.BSY ("outside"); the current directory is C.
struct race_case {
    const char *what;
    std::function<void(const std::string &)> between;     // given the scratch folder
    int code;
    std::vector<std::pair<std::string, std::string>> left;  // below the scratch folder
};

void move(const std::string &from, const std::string &to)
{
    ASSERT_EQ(rename(from.c_str(), to.c_str()), 0) << from;
}

void link_to(const std::string &target, const std::string &at)
{
    ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0) << at;
}

// Runs the cases with drive C: the folder C, or with own_drive false the
// Linux root.
void run_races(const std::string &w, const std::vector<race_case> &cases, bool own_drive)
{
    for (const race_case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(chdir(w.c_str()), 0);
        std::string cmd = "rm -rf C C.old outside";
        ASSERT_EQ(system(cmd.c_str()), 0);
        os2_system_layer::file("C/OUT/F.BSY", "flag");
        os2_system_layer::file("outside/OUT/F.BSY", "outside");
        if (own_drive)
            setenv("OS2LINUX_DRIVE_C", (w + "/C").c_str(), 1);
        ASSERT_EQ(chdir("C"), 0);
        packed_time t;
        ASSERT_EQ(find_plain_file("OUT\\F.BSY", &t), found);
        c.between(w);
        EXPECT_EQ(remove_file("OUT\\F.BSY"), c.code);
        for (const auto &[p, want] : c.left)
            EXPECT_EQ(what_is(w + "/" + p), want) << p;
    }
    unsetenv("OS2LINUX_DRIVE_C");
    ASSERT_EQ(chdir(w.c_str()), 0);
}

// The cases of both drives: what lies in the name's place when the
// deletion comes.
std::vector<race_case> name_races()
{
    return {
        {"nothing", [](const std::string &) {}, 0, {{"C/OUT/F.BSY", "none"}}},
        {"the folder moved, another in its place",
         [](const std::string &w) {
             move(w + "/C/OUT", w + "/outside/MOVED");
             os2_system_layer::file(w + "/C/OUT/F.BSY", "new");
         }, 0, {{"C/OUT/F.BSY", "none"}, {"outside/MOVED/F.BSY", "flag"}}},
        {"the file renamed", [](const std::string &w) {
             move(w + "/C/OUT/F.BSY", w + "/C/OUT/G.BSY");
         }, 2, {{"C/OUT/F.BSY", "none"}, {"C/OUT/G.BSY", "flag"}}},
        {"the file deleted", [](const std::string &w) {
             ASSERT_EQ(unlink((w + "/C/OUT/F.BSY").c_str()), 0);
         }, 2, {{"C/OUT/F.BSY", "none"}}},
        {"another file in its place", [](const std::string &w) {
             os2_system_layer::file(w + "/C/OUT/NEW", "new");
             move(w + "/C/OUT/NEW", w + "/C/OUT/F.BSY");
         }, 0, {{"C/OUT/F.BSY", "none"}}},
        {"the file made read-only", [](const std::string &w) {
             ASSERT_EQ(chmod((w + "/C/OUT/F.BSY").c_str(), 0444), 0);
         }, 5, {{"C/OUT/F.BSY", "flag"}}},
        {"the file made hidden", [](const std::string &w) {
             os2_system_layer::dos_attrib(w + "/C/OUT/F.BSY", "0x2");
         }, 0, {{"C/OUT/F.BSY", "none"}}},
        {"a folder in its place", [](const std::string &w) {
             ASSERT_EQ(unlink((w + "/C/OUT/F.BSY").c_str()), 0);
             os2_system_layer::mkdir_p(w + "/C/OUT/F.BSY");
         }, 5, {{"C/OUT/F.BSY", "dir"}}},
        {"a FIFO in its place", [](const std::string &w) {
             ASSERT_EQ(unlink((w + "/C/OUT/F.BSY").c_str()), 0);
             ASSERT_EQ(mkfifo((w + "/C/OUT/F.BSY").c_str(), 0644), 0);
         }, 5, {{"C/OUT/F.BSY", "fifo"}}},
        // A link is its own name: deleting it deletes the link.
        {"a link to the file in its place",
         [](const std::string &w) {
             move(w + "/C/OUT/F.BSY", w + "/C/OUT/G.BSY");
             link_to("G.BSY", w + "/C/OUT/F.BSY");
         }, 0, {{"C/OUT/F.BSY", "none"}, {"C/OUT/G.BSY", "flag"}}},
    };
}

// On a drive of its own, nothing outside the drive is reached, however the
// way to the name has turned there.
TEST_F(os2_system_layer, a_deletion_answers_for_the_name_as_it_is_then)
{
    std::vector<race_case> cases = name_races();
    const std::string outside = root + "/outside/OUT/F.BSY";
    const std::pair<std::string, std::string> untouched{"outside/OUT/F.BSY", "outside"};
    for (race_case &c : cases)
        c.left.push_back(untouched);
    std::vector<race_case> off_the_drive = {
        {"the folder swapped for a link out of the drive",
         [](const std::string &w) {
             move(w + "/C/OUT", w + "/outside/MOVED");
             link_to(w + "/outside/OUT", w + "/C/OUT");
         }, 3, {{"outside/MOVED/F.BSY", "flag"}, untouched}},
        {"the folder swapped for a relative link out of the drive",
         [](const std::string &w) {
             move(w + "/C/OUT", w + "/outside/MOVED");
             link_to("../outside/OUT", w + "/C/OUT");
         }, 3, {{"outside/MOVED/F.BSY", "flag"}, untouched}},
        {"the folder moved out, a link to it in its place",
         [](const std::string &w) {
             move(w + "/C/OUT", w + "/outside/MOVED");
             link_to(w + "/outside/MOVED", w + "/C/OUT");
         }, 3, {{"outside/MOVED/F.BSY", "flag"}, untouched}},
        // The current directory goes with the folder, off the drive: a
        // relative name starts at C:'s root, the folder C as it is now.
        {"the drive's folder moved, another in its place",
         [](const std::string &w) {
             move(w + "/C", w + "/C.old");
             os2_system_layer::file(w + "/C/OUT/F.BSY", "new");
         }, 0, {{"C/OUT/F.BSY", "none"}, {"C.old/OUT/F.BSY", "flag"}, untouched}},
        {"a link out of the drive in its place",
         [](const std::string &w) {
             ASSERT_EQ(unlink((w + "/C/OUT/F.BSY").c_str()), 0);
             link_to(w + "/outside/OUT/F.BSY", w + "/C/OUT/F.BSY");
         }, 2, {{"C/OUT/F.BSY", "link to " + outside}, untouched}},
    };
    cases.insert(cases.end(), off_the_drive.begin(), off_the_drive.end());
    run_races(root, cases, true);
}

// On the drive "/" a link leads where it leads on Linux: the name is
// deleted where it leads when the deletion comes.
TEST_F(os2_system_layer, a_deletion_on_the_drive_root_answers_for_the_name_as_it_is_then)
{
    std::vector<race_case> cases = name_races();
    std::vector<race_case> links = {
        {"the folder moved, a link to it in its place",
         [](const std::string &w) {
             move(w + "/C/OUT", w + "/outside/MOVED");
             link_to(w + "/outside/MOVED", w + "/C/OUT");
         }, 0, {{"outside/MOVED/F.BSY", "none"}, {"outside/OUT/F.BSY", "outside"}}},
        {"the folder swapped for a link to another",
         [](const std::string &w) {
             move(w + "/C/OUT", w + "/outside/MOVED");
             link_to(w + "/outside/OUT", w + "/C/OUT");
         }, 0, {{"outside/MOVED/F.BSY", "flag"}, {"outside/OUT/F.BSY", "none"}}},
    };
    cases.insert(cases.end(), links.begin(), links.end());
    run_races(root, cases, false);
}

// A file open through DosOpen is not deleted, also when it comes to the
// name between the lookup and the deletion: opened there by another
// process, or put there by a rename while a handle of ours has it open.
TEST_F(os2_system_layer, a_deletion_after_a_lookup_spares_an_open_file)
{
    auto held_by_a_child = [](const char *path, int *go) {
        int ready[2], wait[2];
        EXPECT_EQ(pipe(ready), 0);
        EXPECT_EQ(pipe(wait), 0);
        fflush(stdout);
        pid_t pid = fork();
        if (pid == 0) {
            uintptr_t h;
            char c = sys_open_read(path, &h) == 0 ? 'y' : 'n';
            if (write(ready[1], &c, 1) != 1 || read(wait[0], &c, 1) != 1)
                _exit(1);
            _exit(0);
        }
        char c = 0;
        EXPECT_EQ(read(ready[0], &c, 1), 1);
        EXPECT_EQ(c, 'y');
        close(ready[0]), close(ready[1]), close(wait[0]);
        *go = wait[1];
        return pid;
    };
    packed_time t;
    file("out/F.BSY", "flag");
    ASSERT_EQ(find_plain_file("out\\F.BSY", &t), found);
    int go;
    pid_t pid = held_by_a_child("out\\F.BSY", &go);
    EXPECT_EQ(remove_file("out\\F.BSY"), (int)ERROR_SHARING_VIOLATION);
    EXPECT_EQ(what_is("out/F.BSY"), "flag");
    EXPECT_EQ(write(go, "x", 1), 1);
    close(go);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(remove_file("out\\F.BSY"), 0);

    file("out/F.BSY", "flag");
    file("out/NEW", "new");
    uintptr_t h;
    ASSERT_EQ(sys_open_read("out\\NEW", &h), 0);
    ASSERT_EQ(find_plain_file("out\\F.BSY", &t), found);
    ASSERT_EQ(rename("out/NEW", "out/F.BSY"), 0);
    EXPECT_EQ(remove_file("out\\F.BSY"), (int)ERROR_SHARING_VIOLATION);
    EXPECT_EQ(what_is("out/F.BSY"), "new");
    EXPECT_EQ(sys_close(h), 0);
    EXPECT_EQ(remove_file("out\\F.BSY"), 0);
    EXPECT_EQ(what_is("out/F.BSY"), "none");
}

// A relative name starts in the process's current directory as it is at
// each call: when another writer renames that folder, the next call finds
// it under its new name, not a folder made under the old one.
TEST_F(os2_system_layer, a_relative_name_starts_where_the_current_directory_is_now)
{
    file("A/OUT/F.BSY", "flag");
    ASSERT_EQ(chdir("A"), 0);
    packed_time t;
    ASSERT_EQ(find_plain_file("OUT\\F.BSY", &t), found);
    ASSERT_EQ(rename((root + "/A").c_str(), (root + "/B").c_str()), 0);
    file(root + "/A/OUT/F.BSY", "new");
    EXPECT_EQ(remove_file("OUT\\F.BSY"), 0);
    EXPECT_EQ(what_is(root + "/B/OUT/F.BSY"), "none");
    EXPECT_EQ(what_is(root + "/A/OUT/F.BSY"), "new");
    ASSERT_EQ(chdir(root.c_str()), 0);
}

// Another process swaps the folder of the flags, again and again, for a
// link that points out of the drive, while flags are looked up and
// deleted: within a call as well as between calls, nothing outside the
// drive is deleted, nor a file that a handle has open.
TEST_F(os2_system_layer, a_folder_swapped_for_a_link_all_the_while)
{
    file("C/OUT/HELD.BSY", "held");
    file("outside/OUT/HELD.BSY", "outside");
    for (int i = 0; i < 10; i++)
        file("outside/OUT/F" + std::to_string(i) + ".BSY", "outside");
    setenv("OS2LINUX_DRIVE_C", (root + "/C").c_str(), 1);
    ASSERT_EQ(chdir("C"), 0);
    int real = open("OUT", O_RDONLY | O_DIRECTORY);     // wherever it is moved
    ASSERT_GE(real, 0);
    uintptr_t held;
    ASSERT_EQ(sys_open_read("OUT\\HELD.BSY", &held), 0);
    std::string out = root + "/C/OUT", aside = root + "/C/OUT.real";
    std::string away = root + "/outside/OUT";
    other_writer swapper([&] {
        if (rename(out.c_str(), aside.c_str()) == 0) {
            (void)!symlink(away.c_str(), out.c_str());
            unlink(out.c_str());
            (void)!rename(aside.c_str(), out.c_str());
        }
    });
    ASSERT_GE(swapper.pid, 0);
    int deleted = 0;
    for (int i = 0; i < 3000; i++) {
        std::string name = "F" + std::to_string(i % 10) + ".BSY";
        int fd = openat(real, name.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        close(fd);
        std::string os2 = "OUT\\" + name;
        packed_time t;
        if (find_plain_file(os2.c_str(), &t) == found)
            deleted += remove_file(os2.c_str()) == 0;
        EXPECT_NE(remove_file("OUT\\HELD.BSY"), 0);
        if (find_plain_file("OUT\\HELD.BSY", &t) == found) {
            EXPECT_NE(remove_file("OUT\\HELD.BSY"), 0);
        }
    }
    EXPECT_GT(deleted, 0) << "the swaps left the flags no moment on the drive";
    EXPECT_EQ(sys_close(held), 0);
    EXPECT_EQ(what_is(root + "/outside/OUT/HELD.BSY"), "outside");
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(what_is(root + "/outside/OUT/F" + std::to_string(i) + ".BSY"), "outside");
    struct stat st;
    EXPECT_EQ(fstatat(real, "HELD.BSY", &st, 0), 0) << "the file held open was deleted";
    close(real);
    unsetenv("OS2LINUX_DRIVE_C");
    ASSERT_EQ(chdir(root.c_str()), 0);
}

// Linux stops a walk that is held below a folder when it meets ".." (here
// a link's) while any other writer renames anything anywhere, lest the
// walk leave the folder.  Such a rename, far from the drive, changes no
// answer: the flag behind a link "../REAL" at the drive's root is found
// and deleted each time, while another process renames a file of its own
// outside the drive again and again.
TEST_F(os2_system_layer, renames_elsewhere_change_no_answer_through_a_link)
{
    mkdir_p("C/REAL");
    link_to("../REAL", root + "/C/LINK");      // ".." at the drive's root is the root
    file("elsewhere/A");
    std::string a = root + "/elsewhere/A", b = root + "/elsewhere/B";
    setenv("OS2LINUX_DRIVE_C", (root + "/C").c_str(), 1);
    ASSERT_EQ(chdir("C"), 0);
    other_writer renamer([&] {
        (void)!rename(a.c_str(), b.c_str());
        (void)!rename(b.c_str(), a.c_str());
    });
    ASSERT_GE(renamer.pid, 0);
    std::string flag = root + "/C/REAL/F.BSY";
    int not_found_once = 0, not_deleted = 0;
    for (int i = 0; i < 2000; i++) {
        int fd = open(flag.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        close(fd);
        packed_time t;
        not_found_once += find_plain_file("LINK\\F.BSY", &t) != found;
        not_deleted += remove_file("LINK\\F.BSY") != 0;
    }
    EXPECT_EQ(not_found_once, 0);
    EXPECT_EQ(not_deleted, 0);
    EXPECT_EQ(what_is(root + "/C/REAL/F.BSY"), "none");
    unsetenv("OS2LINUX_DRIVE_C");
    ASSERT_EQ(chdir(root.c_str()), 0);
}

// OS/2 measures a name by its full path: drive, current directory (for a
// relative name) and name, "." and ".." resolved, at most 259 characters.
// Drive C: is the scratch folder here, the current directory a folder of
// 200 characters in it, so that a relative name fits in 55 characters.
TEST_F(os2_system_layer, names_are_measured_by_their_full_path)
{
    const std::string dir = std::string(100, 'A') + "/" + std::string(99, 'B');
    const std::string fits = "F\\" + std::string(53, 'N'), over = fits + "O";
    file(dir + "/F/" + std::string(53, 'N'));
    file(dir + "/F/" + std::string(53, 'N') + "O");
    std::string abs = "\\" + dir;
    for (char &c : abs)
        if (c == '/')
            c = '\\';
    setenv("OS2LINUX_DRIVE_C", root.c_str(), 1);
    setenv("OS2LINUX_DRIVE_D", (root + "/" + dir).c_str(), 1);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    struct length_case {
        std::string path;
        bool fits;
    } cases[] = {
        {fits, true},
        {over, false},
        {"C:" + fits, true},            // the current directory of C:
        {"C:" + over, false},
        {abs + "\\" + fits, true},      // from the root
        {abs + "\\" + over, false},
        {"c:" + abs + "\\" + over, false},
        {"F\\..\\" + fits, true},       // resolved before it is measured
        {".\\" + over, false},
        {"F\\\\" + over.substr(2), false},
        {"..\\" + std::string(99, 'B') + "\\" + fits, true},
        {"..\\" + std::string(99, 'B') + "\\" + over, false},
        {"D:" + over, true},            // D:'s current directory is its root
        {"D:\\" + over, true},
    };
    for (const length_case &c : cases) {
        SCOPED_TRACE(c.path);
        uintptr_t h = 99;
        int rc = sys_open_read(c.path.c_str(), &h);
        EXPECT_EQ(rc, c.fits ? 0 : (int)ERROR_FILENAME_EXCED_RANGE);
        if (rc == 0) {
            EXPECT_EQ(sys_close(h), 0);
        }
        FILEFINDBUF3 buf;
        HDIR dir_handle = HDIR_CREATE;
        ULONG count = 1;
        rc = (int)DosFindFirst(c.path.c_str(), &dir_handle, FILE_NORMAL, &buf, sizeof buf,
                               &count, FIL_STANDARD);
        EXPECT_EQ(rc, c.fits ? 0 : (int)ERROR_FILENAME_EXCED_RANGE);
        if (rc == 0) {
            EXPECT_EQ(DosFindClose(dir_handle), 0u);
        } else {
            EXPECT_EQ(remove_file(c.path.c_str()), (int)ERROR_FILENAME_EXCED_RANGE);
        }
    }
    // A search pattern is measured as it stands.
    packed_time t;
    EXPECT_EQ(find_plain_file((fits.substr(0, 54) + "?").c_str(), &t), found);
    EXPECT_EQ(find_plain_file((over.substr(0, 55) + "?").c_str(), &t), name_too_long);
    EXPECT_TRUE(exists("F/" + std::string(53, 'N') + "O"));
    EXPECT_EQ(remove_file(fits.c_str()), 0);
    EXPECT_FALSE(exists("F/" + std::string(53, 'N')));
    EXPECT_EQ(chdir(root.c_str()), 0);
    unsetenv("OS2LINUX_DRIVE_C");
    unsetenv("OS2LINUX_DRIVE_D");
}

// As on FAT and HPFS, a name is found in any case of its letters, by every
// call: the open, the lookup and the deletion.
TEST_F(os2_system_layer, names_are_found_in_any_case)
{
    file("Line1/busy.1", "AKA 2:100/1\n");
    file("out/00640001.bsy", "", t0 + 2);
    file("out/006400c8.Csy", "", t0 + 4);
    file("out.001/00FA0001.BSY", "", t0 + 6);
    lookup_case cases[] = {
        {"out\\00640001.BSY", found, pack(2026, 3, 10, 12, 0, 2)},
        {"OUT\\00640001.bsy", found, pack(2026, 3, 10, 12, 0, 2)},
        {"Out\\006400C8.CSY", found, pack(2026, 3, 10, 12, 0, 4)},
        {"OUT.001\\00fa0001.bsy", found, pack(2026, 3, 10, 12, 0, 6)},
        {"OUT\\00640002.BSY", not_found, 1},
        {"OUT\\00640001.BSYX", not_found, 1},
        {"OUT\\0064001.BSY", not_found, 1},
        {"OUT.002\\00FA0001.BSY", not_found, 1},
    };
    expect_lookups(cases);
    text_file f;
    ASSERT_EQ(open_text_file(&f, "LINE1\\BUSY.1"), 0);
    char buf[258];
    ASSERT_TRUE(read_text_line(&f, buf, sizeof buf));
    EXPECT_STREQ(buf, "AKA 2:100/1\n");
    close_text_file(&f);
    EXPECT_EQ(remove_file("OUT\\00640001.BSY"), 0);
    EXPECT_FALSE(exists("out/00640001.bsy"));
    EXPECT_EQ(remove_file("OUT\\00640001.BSY"), 2);
    EXPECT_TRUE(exists("out/006400c8.Csy"));
}

// OS2LINUX_READ_FAILS_AT makes DosRead fail from a byte of the file on.
TEST_F(os2_system_layer, reads_fail_where_the_doscalls_are_told_to)
{
    file("f.txt", std::string(700, 'x') + "\n");
    setenv("OS2LINUX_READ_FAILS_AT", "512", 1);
    text_file f;
    ASSERT_EQ(open_text_file(&f, "f.txt"), 0);
    char buf[258];
    EXPECT_TRUE(read_text_line(&f, buf, sizeof buf));
    EXPECT_EQ(std::string(buf), std::string(257, 'x'));
    EXPECT_FALSE(read_text_line(&f, buf, sizeof buf)) << "the piece across byte 512";
    EXPECT_FALSE(text_file_at_end(&f));
    close_text_file(&f);
    unsetenv("OS2LINUX_READ_FAILS_AT");
}

// A write to a standard output that is closed fails, and the write ends
// there: it does not try again and again.
TEST_F(os2_system_layer, a_write_to_a_closed_standard_output_ends)
{
    fflush(stdout);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(1);
        alarm(10);
        std::string text(5000, 'x');
        sys_write(stdout_stream, text.data(), (tint)text.size());
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the write did not end: signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(os2_system_layer, standard_output_is_a_device_only_when_it_is_one)
{
    fflush(stdout);
    int saved = dup(1);
    ASSERT_GE(saved, 0);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    struct stdout_case {
        const char *what;
        int fd;
        bool device;
    } cases[] = {
        {"/dev/null", open("/dev/null", O_WRONLY), true},
        {"a file", open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), false},
        {"a pipe", pipe_fds[1], false},
    };
    bool got[3];
    for (int i = 0; i < 3; i++) {
        dup2(cases[i].fd, 1);
        got[i] = sys_stdout_is_device();
        if (i == 1)
            sys_write(stdout_stream, "A\r\nB\0C", 6);
    }
    dup2(saved, 1);
    close(saved);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(got[i], cases[i].device) << cases[i].what;
        close(cases[i].fd);
    }
    close(pipe_fds[0]);
    char buf[16];
    int fd = open("out.txt", O_RDONLY);
    EXPECT_EQ(read(fd, buf, sizeof buf), 6);
    EXPECT_EQ(std::string(buf, 6), std::string("A\r\nB\0C", 6));
    close(fd);
}

// The OS/2 form of a POSIX path on a drive whose folder is root.
std::string on_drive(char drive, const std::string &root, const std::string &p)
{
    std::string os2 = std::string(1, drive) + ":" + p.substr(root == "/" ? 0 : root.size());
    for (char &c : os2)
        if (c == '/')
            c = '\\';
    return os2;
}

TEST(os2_module, name_is_the_full_os2_path_and_needs_room_for_its_nul)
{
    char exe[PATH_MAX];
    ASSERT_NE(realpath("/proc/self/exe", exe), nullptr);
    os2linux_set_module("/proc/self/exe");
    std::string want = on_drive('C', "/", exe);
    char buf[CCHMAXPATH * 16];
    EXPECT_EQ(DosQueryModuleName(os2linux_module, (ULONG)want.size() + 1, buf), 0u);
    EXPECT_EQ(std::string(buf), want);
    EXPECT_EQ(DosQueryModuleName(os2linux_module, (ULONG)want.size(), buf),
              (ULONG)ERROR_BAD_LENGTH);
    EXPECT_EQ(DosQueryModuleName(os2linux_module + 1, sizeof buf, buf),
              (ULONG)ERROR_INVALID_HANDLE);
    // On the drive whose folder holds it most closely.
    std::string dir = exe;
    dir.resize(dir.rfind('/'));
    setenv("OS2LINUX_DRIVE_D", dir.c_str(), 1);
    EXPECT_EQ(DosQueryModuleName(os2linux_module, sizeof buf, buf), 0u);
    EXPECT_EQ(std::string(buf), on_drive('D', dir, exe));
    unsetenv("OS2LINUX_DRIVE_D");
}

// Drive C: is the Linux root unless OS2LINUX_DRIVE_C says otherwise, another
// drive only what OS2LINUX_DRIVE_<letter> names; C: is the current drive,
// whose current directory is the process's.
TEST_F(os2_system_layer, paths_with_drive_letters)
{
    file("T-MAIL/FLAGS/busy.1", "AKA 2:100/1\n");
    file("T-MAIL/OUTBOUND/00640001.BSY");
    std::string c_path = on_drive('C', "/", root + "/T-MAIL/FLAGS/busy.1");
    struct drive_case {
        const char *c_root, *d_root;    // relative to the scratch folder
        std::string path;
        int code;
    } cases[] = {
        {nullptr, nullptr, c_path, 0},
        {nullptr, nullptr, "c" + c_path.substr(1), 0},
        {nullptr, nullptr, c_path.substr(2), 0},              // the current drive's root
        {nullptr, nullptr, "C:T-MAIL\\FLAGS\\busy.1", 0},    // its current directory
        {nullptr, nullptr, "C:T-MAIL\\FLAGS\\none.1", 110},
        {nullptr, nullptr, "D:\\FLAGS\\busy.1", 15},         // no drive D:
        {nullptr, nullptr, "D:FLAGS\\busy.1", 15},
        {nullptr, "T-MAIL", "D:\\FLAGS\\busy.1", 0},
        {nullptr, "T-MAIL/", "d:\\flags\\BUSY.1", 0},
        {nullptr, "T-MAIL", "D:FLAGS\\busy.1", 0},            // its current directory is its root
        {"", nullptr, "C:\\T-MAIL\\FLAGS\\busy.1", 0},
        {"", nullptr, "\\T-MAIL\\FLAGS\\busy.1", 0},
        {"", nullptr, c_path, 3},
        {"", nullptr, "T-MAIL\\FLAGS\\busy.1", 0},           // still the process's directory
    };
    for (const drive_case &c : cases) {
        SCOPED_TRACE(c.path);
        for (auto [name, dir] : {std::pair{"OS2LINUX_DRIVE_C", c.c_root},
                                 std::pair{"OS2LINUX_DRIVE_D", c.d_root}}) {
            if (dir) {
                setenv(name, (root + "/" + dir).c_str(), 1);
            } else {
                unsetenv(name);
            }
        }
        uintptr_t h = 99;
        EXPECT_EQ(sys_open_read(c.path.c_str(), &h), c.code);
        if (c.code == 0) {
            EXPECT_EQ(sys_close(h), 0);
        }
    }
    unsetenv("OS2LINUX_DRIVE_C");
    unsetenv("OS2LINUX_DRIVE_D");
    // A missing drive is a failure to look into, not a missing file.
    text_file f;
    EXPECT_EQ(open_text_file(&f, "Q:\\busy.1"), cannot_open);
    // Flags are found and deleted by such paths too.
    std::string flag = on_drive('C', "/", root + "/T-MAIL/OUTBOUND/00640001.BSY");
    packed_time t;
    EXPECT_EQ(find_plain_file(flag.c_str(), &t), found);
    EXPECT_EQ(remove_file(flag.c_str()), 0);
    EXPECT_FALSE(exists("T-MAIL/OUTBOUND/00640001.BSY"));
}

// NUL is the device wherever it is named; it opens as a device that reads
// empty, and is neither found nor deleted as a file.
TEST_F(os2_system_layer, the_nul_device)
{
    file("NUL.BSY");
    for (const char *path : {"NUL", "nul", "\\DEV\\NUL", "C:\\DEV\\NUL", "C:NUL", "sub\\NUL"}) {
        SCOPED_TRACE(path);
        uintptr_t h;
        ASSERT_EQ(sys_open_read(path, &h), 0);
        ULONG type = 9, attr;
        EXPECT_EQ(DosQueryHType((HFILE)h, &type, &attr), 0u);
        EXPECT_EQ(type & 0xFF, (ULONG)HANDTYPE_DEVICE);
        char buf[4];
        tint got = 1;
        EXPECT_EQ(sys_read(h, buf, sizeof buf, &got), 0);
        EXPECT_EQ(got, 0);
        EXPECT_EQ(sys_close(h), 0);
        packed_time t;
        EXPECT_EQ(find_plain_file(path, &t), not_found);
        EXPECT_EQ(remove_file(path), (int)ERROR_ACCESS_DENIED);
    }
    EXPECT_TRUE(exists("/dev/null"));
    EXPECT_TRUE(exists("NUL.BSY"));
}

} // namespace
