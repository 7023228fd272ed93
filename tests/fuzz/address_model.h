// parse_address against a model of the address rule, for the harnesses
// that meet address texts.  The model counts in 64 bits and so sees an
// overflow as a value past 32 bits, not by a division.
#ifndef UNFLAG_FUZZ_ADDRESS_MODEL_H
#define UNFLAG_FUZZ_ADDRESS_MODEL_H

#include <cstring>

#include "tests/fuzz/check.h"
#include "sweep/sweep.h"

static bool model_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static bool model_digit(char c)
{
    return c >= '0' && c <= '9';
}

// One number: its 32-bit value and the position behind it.  Without a
// digit the value is 0 and nothing is read.
static const char *model_number(const char *s, uint32_t *v)
{
    const char *p = s;
    while (model_space(*p))
        p++;
    bool neg = *p == '-';
    if (*p == '+' || *p == '-')
        p++;
    *v = 0;
    if (!model_digit(*p))
        return s;
    uint64_t x = 0;
    while (model_digit(*p)) {
        x = x * 10 + (uint64_t)(*p++ - '0');
        if (x > 0xFFFFFFFFu) {
            *v = 0xFFFFFFFFu;
            return p;
        }
    }
    *v = neg ? (uint32_t)(0x100000000u - x) : (uint32_t)x;
    return p;
}

// The fields in the order zone, net, node, point; 0 or -1.
static int model_address(const char *s, tint f[4])
{
    static const char after[3] = {':', '/', '.'};
    f[1] = f[2] = f[3] = 0;
    for (int i = 0; i < 4; i++) {
        uint32_t v;
        s = model_number(s, &v);
        f[i] = (tint)(tuint)v;
        if (i >= 2 && !*s)
            return 0;
        if (i == 3 || *s++ != after[i])
            return -1;
    }
    return -1;
}

// Parses text, which must stay as it is, and checks result and fields.
static tint checked_parse(const char *text, fido_address *a)
{
    size_t n = strlen(text);
    char *before = (char *)malloc(n + 1);
    memcpy(before, text, n + 1);
    a->zone = a->net = a->node = a->point = 0x5A5A;
    tint r = parse_address(text, a);
    tint f[4];
    int want = model_address(text, f);
    check(memcmp(before, text, n + 1) == 0);
    check(r == 0 || r == -1);
    check(r == want);
    check(r != 0 || (strchr(text, ':') && strchr(text, '/')));
    check(a->zone == f[0] && a->net == f[1] && a->node == f[2] && a->point == f[3]);
    free(before);
    return r;
}

#endif
