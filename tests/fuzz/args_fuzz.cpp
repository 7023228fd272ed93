// Bytes as a command line (up to the first NUL, as no start-up hands on
// a NUL), cut by the DOS rules and by the OS/2 and Windows rules.  Each
// cut is compared with a model of its rules: the OS/2 and Windows cut
// makes one argument of every run of text between unquoted separators;
// the DOS cut makes one of every unquoted run and every quoted section
// that is not empty.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tests/fuzz/check.h"
#include "platform/args.h"

static bool is_sep(char c)
{
    return c == ' ' || c == '\t';
}

static bool escaped_quote(const char *t, tint len, tint i)
{
    return t[i] == '\\' && i + 1 < len && t[i + 1] == '"';
}

static tint joined_model(const char *t, tint len, char *w, char **v)
{
    tint i = 0, n = 0, k = 0;
    for (;;) {
        while (i < len && is_sep(t[i]))
            i++;
        if (i == len)
            return n;
        v[n++] = w + k;
        bool quoted = false;
        while (i < len && (quoted || !is_sep(t[i]))) {
            if (escaped_quote(t, len, i)) {
                w[k++] = '"';
                i += 2;
            } else if (t[i] == '"') {
                quoted = !quoted;
                i++;
            } else {
                w[k++] = t[i++];
            }
        }
        w[k++] = 0;
    }
}

static tint dos_model(const char *t, tint len, char *w, char **v)
{
    tint i = 0, n = 0, k = 0;
    for (;;) {
        while (i < len && is_sep(t[i]))
            i++;
        if (i == len)
            return n;
        tint start = k;
        if (t[i] == '"') {              // a quoted section
            for (i++; i < len && t[i] != '"';) {
                if (escaped_quote(t, len, i)) {
                    w[k++] = '"';
                    i += 2;
                } else {
                    w[k++] = t[i++];
                }
            }
            if (i < len)
                i++;
        } else {                        // an unquoted run
            while (i < len && !is_sep(t[i]) && t[i] != '"') {
                if (escaped_quote(t, len, i)) {
                    w[k++] = '"';
                    i += 2;
                } else {
                    w[k++] = t[i++];
                }
            }
        }
        if (k > start) {
            v[n++] = w + start;
            w[k++] = 0;
        }
    }
}

static void check_cut(const uint8_t *data, tint len, const arg_rules *r, bool dos)
{
    // Each buffer exactly as large as the caller is told to make it.
    char *text = (char *)malloc((size_t)len);
    memcpy(text, data, (size_t)len);
    tint room = arg_room(len);
    char *out = (char *)malloc((size_t)len + 1);
    char **vec = (char **)malloc((size_t)room * sizeof *vec);
    tint count = cut_arguments(text, len, r, out, vec, room);
    check(count >= 0 && count <= room);

    bool any_quote = memchr(text, '"', (size_t)len) != nullptr;
    const char *end = out;
    for (tint i = 0; i < count; i++) {
        check(vec[i] >= end && vec[i] < out + len + 1);
        const char *z = (const char *)memchr(vec[i], 0, (size_t)(out + len + 1 - vec[i]));
        check(z != nullptr);
        check(!dos || z > vec[i]);
        check(z > vec[i] || any_quote);
        for (const char *p = vec[i]; p < z; p++)
            check(any_quote || !is_sep(*p));
        end = z + 1;
    }

    char *want = (char *)malloc((size_t)len + 1);
    char **want_vec = (char **)malloc(((size_t)len + 1) * sizeof *want_vec);
    tint n = dos ? dos_model(text, len, want, want_vec) : joined_model(text, len, want, want_vec);
    check(count == n);
    for (tint i = 0; i < count; i++)
        check(strcmp(vec[i], want_vec[i]) == 0);
    free(want_vec);
    free(want);
    free(vec);
    free(out);
    free(text);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const void *z = memchr(data, 0, size);
    size_t n = z ? (size_t)((const uint8_t *)z - data) : size;
    if (n > 0x7FFF - 1)
        return 0;
    check_cut(data, (tint)n, &dos_arg_rules, true);
    check_cut(data, (tint)n, &joined_arg_rules, false);
    return 0;
}
