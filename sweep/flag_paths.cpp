// Paths of flags in the BinkleyTerm-style outbound.
#include "sweep/sweep.h"

// The extension of a zone's outbound directory, after the default one's name.
#define ZONE_EXT "%03X"

tint make_flag_path(char *buf, const fido_address *a, tint defzone,
                    const char *out)
{
    if (a->zone == defzone) {
        if (a->point == 0)
            return format_text(buf, flag_path_size, "%s\\%04X%04X",
                               out, a->net, a->node);
        // A point's flags lie in a directory named after its node: net 5020, node 5, point 1 gives
        // 139C0005.PNT\00000001.
        return format_text(buf, flag_path_size, "%s\\%04X%04X.PNT\\%08X",
                           out, a->net, a->node, a->point);
    }
    if (a->point == 0)
        return format_text(buf, flag_path_size, "%s." ZONE_EXT "\\%04X%04X",
                           out, a->zone, a->net, a->node);
    return format_text(buf, flag_path_size, "%s." ZONE_EXT "\\%04X%04X.PNT\\%08X",
                       out, a->zone, a->net, a->node, a->point);
}
