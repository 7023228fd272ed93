// Address text into parse_address; the address, with an outbound text
// from the input, into make_flag_path and a message through format_text.
//
// Input: a mode byte, a size byte, the address text up to the first NUL,
// the outbound text up to the next.  Mode bit 0: the default zone is the
// address's zone; else it lies 1 to 16 (mode bits 4-7, plus 1) above it.
// Mode bit 1 adds 256 to the size byte: the size of the message buffer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/fuzz/address_model.h"
#include "tests/fuzz/check.h"
#include "sweep/messages.h"
#include "sweep/sweep.h"

// A heap copy of exactly n bytes and a NUL, so reading past it is caught.
static char *copy_text(const uint8_t *p, size_t n)
{
    char *s = (char *)malloc(n + 1);
    memcpy(s, p, n);
    s[n] = 0;
    return s;
}

static unsigned hex(tint v)
{
    return (tuint)v;
}

// The path as the C library writes it, in a buffer of its own.
static char *library_path(const fido_address *a, tint defzone, const char *out, int *len)
{
    char *p = nullptr;
    for (int pass = 0; pass < 2; pass++) {
        size_t cap = p ? (size_t)*len + 1 : 0;
        if (a->zone == defzone && a->point == 0)
            *len = snprintf(p, cap, "%s\\%04X%04X", out, hex(a->net), hex(a->node));
        else if (a->zone == defzone)
            *len = snprintf(p, cap, "%s\\%04X%04X.PNT\\%08X", out, hex(a->net),
                            hex(a->node), hex(a->point));
        else if (a->point == 0)
            *len = snprintf(p, cap, "%s.%03X\\%04X%04X", out, hex(a->zone),
                            hex(a->net), hex(a->node));
        else
            *len = snprintf(p, cap, "%s.%03X\\%04X%04X.PNT\\%08X", out, hex(a->zone),
                            hex(a->net), hex(a->node), hex(a->point));
        if (!p)
            p = (char *)malloc((size_t)*len + 1);
    }
    return p;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    unsigned mode = data[0];
    size_t cap = data[1] + (mode & 2 ? 256u : 0u);
    const uint8_t *p = data + 2, *end = data + size;
    const uint8_t *z = (const uint8_t *)memchr(p, 0, (size_t)(end - p));
    char *text = copy_text(p, (size_t)((z ? z : end) - p));
    p = z ? z + 1 : end;
    z = (const uint8_t *)memchr(p, 0, (size_t)(end - p));
    char *out = copy_text(p, (size_t)((z ? z : end) - p));

    // A malformed text still leaves every field filled.
    fido_address a;
    checked_parse(text, &a);
    tint defzone = mode & 1 ? a.zone : (tint)(tuint)((tuint)a.zone + 1 + (mode >> 4));

    char *path = (char *)malloc(flag_path_size);
    tint n = make_flag_path(path, &a, defzone, out);
    int want_len;
    char *want = library_path(&a, defzone, out, &want_len);
    check(n == want_len);
    check(n >= flag_path_size || strcmp(path, want) == 0);

    // A message with every kind of conversion, into a buffer of any size.
    char *msg = (char *)malloc(cap);
    tint m = format_text(msg, cap, MSG_KEPT, want, a.zone, a.net, a.node, a.point);
    int msg_len = snprintf(nullptr, 0, MSG_KEPT, want, a.zone, a.net, a.node, a.point);
    char *want_msg = (char *)malloc((size_t)msg_len + 1);
    snprintf(want_msg, (size_t)msg_len + 1, MSG_KEPT, want, a.zone, a.net, a.node, a.point);
    check(m == msg_len);
    check((size_t)m >= cap || strcmp(msg, want_msg) == 0);

    free(want_msg);
    free(msg);
    free(want);
    free(path);
    free(out);
    free(text);
    return 0;
}
