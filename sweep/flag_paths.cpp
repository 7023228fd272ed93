// Paths of flags in the BinkleyTerm-style outbound.
#include "sweep/sweep.h"

tint make_flag_path(char *buf, const fido_address *a, tint defzone,
                    const char *out)
{
    if (a->zone == defzone) {
        if (a->point == 0)
            return format_text(buf, flag_path_size, "%s\\%04X%04X",
                               out, a->net, a->node);
        return format_text(buf, flag_path_size, "%s\\%04X%04X.PNT\\%08X",
                           out, a->net, a->node, a->point);
    }
    if (a->point == 0)
        return format_text(buf, flag_path_size, "%s.%03X\\%04X%04X",
                           out, a->zone, a->net, a->node);
    return format_text(buf, flag_path_size, "%s.%03X\\%04X%04X.PNT\\%08X",
                       out, a->zone, a->net, a->node, a->point);
}

bool flag_path_has_names(const fido_address *a, tint defzone)
{
    tint limit = name_extension_limit();
    if (a->zone == defzone || limit <= 0)
        return true;
    tint digits = 0;
    for (tuint z = (tuint)a->zone; z; z >>= 4)
        digits++;
    return (digits < 3 ? 3 : digits) <= limit;     // "%03X": three at least
}
