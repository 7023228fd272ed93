// The age test of a flag and its removal.
#include "sweep/messages.h"
#include "sweep/sweep.h"

// Prints a flag's report, the flag named by name and its address after
// it, and gives the result that the report stands for.
static tint report(const char *fmt, const char *name, const fido_address *a, tint result)
{
    print(fmt, name, a->zone, a->net, a->node, a->point);
    return result;
}

tint check_busy_flag(const fido_address *a, tint defzone,
                     session_stamp *session, tint difftime,
                     const char *binkoutbound, const char *ext)
{
    char path[flag_path_size];
    size_t n = (size_t)make_flag_path(path, a, defzone, binkoutbound);
    size_t e = text_length(ext);
    // Never looked up or deleted under a shortened name: it would be the
    // name of another file, or another zone's.
    if (n + e >= sizeof path)
        return report(MSG_PATH_TOO_LONG, ext, a, r_not_deleted);
    for (size_t i = 0; i <= e; i++)
        path[n + i] = ext[i];

    packed_time flag_time;
    int found_as = flag_path_fits(path, text_length(binkoutbound))
                       ? find_plain_file(path, &flag_time) : name_too_long;
    if (found_as == not_found)
        return r_clean;
    // The system cannot name it, and it may well be there.
    if (found_as == name_too_long)
        return report(MSG_PATH_TOO_LONG, ext, a, r_not_deleted);
    if (difftime >= 0) {
        // A time that cannot be read keeps the flag, which may be a live
        // line's; it is not another line's either, so the sysop is told
        // which stamp it was and judges the flag himself.
        if (!session->known) {
            if (!session->reported)
                print(MSG_NO_TIME, session->path);
            session->reported = true;
            return report(MSG_AGE_UNKNOWN, path, a, r_not_deleted);
        }
        if (found_as == found_untimed) {
            print(MSG_NO_TIME, path);
            return r_not_deleted;
        }
        int64_t d = packed_time_difference(session->time, flag_time, session->dst);
        if ((d < 0 ? -d : d) > (int64_t)difftime)
            return report(MSG_KEPT, path, a, r_kept);
    }
    if (remove_file(path) != 0)
        return report(MSG_CANT_DELETE, path, a, r_not_deleted);
    return r_clean;
}
