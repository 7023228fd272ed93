// The run driver: arguments, the order of the work, the exit status.
#include "platform/start.h"
#include "sweep/messages.h"
#include "sweep/sweep.h"

// The program's name in its banner and usage: its file's name, which each
// program's build gives.
#define name_text(n) #n
#define name_of(n) name_text(n)
static const char program_name[] = name_of(UNFLAG_PROGRAM_NAME);

void print_usage()
{
    print("%s", program_name);
    print_text(MSG_USAGE_HEAD);
    print_text(program_name);
    print_text(MSG_USAGE_TAIL);
}

// Leading blanks, a sign, decimal digits; 32-bit wrapping, then the low
// bits of the program's int.  Anything that is not a number gives 0.  Not
// the address reader of session_lines.cpp, which saturates: the arguments
// are read as the C run time's atoi reads them, the addresses as its scanf
// does, and a long number means something else to each.
tint convert_number(const char *s)
{
    while (is_space(*s))
        s++;
    bool neg = false;
    if (*s == '+' || *s == '-')
        neg = *s++ == '-';
    uint32_t v = 0;
    while (is_digit(*s))
        v = v * 10u + (uint32_t)(*s++ - '0');
    if (neg)
        v = 0u - v;
    return (tint)(tuint)v;
}

// The graver of two results: the exit status is the gravest met.
static tint graver(tint result, tint r)
{
    return r > result ? r : result;
}

tint unflag_main(tint argc, char **argv)
{
    print(MSG_BANNER, program_name);
    // Settled once, before any stamp is read.
    int rule = tz_dst_rule(env_value("TZ"));
    bool dst = rule < 0 ? system_dst_default() : rule == 1;

    if (argc < 4 || argc > 5) {
        print_usage();
        return r_usage;
    }
    tint defzone = convert_number(argv[2]);
    if (defzone == 0) {
        print_text(MSG_BAD_ZONE);
        return r_bad_zone;
    }
    fail_critical_errors();

    text_file session_flag;
    int e = open_text_file(&session_flag, argv[1]);
    if (e != 0) {
        if (e == cannot_open)
            print(MSG_CANT_OPEN, argv[1]);
        return r_cannot_open;
    }
    char *binkoutbound = argv[3];
    size_t n = text_length(binkoutbound);
    if (n > 0 && binkoutbound[n - 1] == '\\')
        binkoutbound[n - 1] = 0;
    tint difftime = argc == 5 ? convert_number(argv[4]) : 15;

    // Taken once: every flag is measured against this one stamp.  When the
    // system cannot give it, no flag is judged by an unknown time.
    session_stamp session = {argv[1], 0, false, false, dst};
    session.known = open_file_time(&session_flag, &session.time) == 0;

    tint result = r_clean;
    char line[258];
    while (!text_file_at_end(&session_flag)) {
        if (!read_text_line(&session_flag, line, sizeof line))
            break;
        char *first, *rest;
        split_words(line, &first, &rest);
        if (!is_aka(first))
            continue;
        fido_address a;
        if (parse_address(rest, &a) != 0) {
            print(MSG_BAD_ADDRESS, rest);
            result = graver(result, r_bad_address);
            continue;
        }
        tint bsy = check_busy_flag(&a, defzone, &session, difftime, binkoutbound, ".BSY");
        tint csy = check_busy_flag(&a, defzone, &session, difftime, binkoutbound, ".CSY");
        result = graver(graver(result, bsy), csy);
    }
    close_text_file(&session_flag);
    return result;
}
