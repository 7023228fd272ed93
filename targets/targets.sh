# The table of targets (targets.txt) for sh: sourced, not run, by
# scripts/run, scripts/demo and the runners' preamble.  $root is the
# project's folder.

# target_table: whether the table can be read.
target_table() {
    [ -f "$root/targets/targets.txt" ] && [ -r "$root/targets/targets.txt" ]
}

# target_row KEY: sets target_system, target_program, target_builds (split
# by blanks), target_bits, target_runner and target_calls from the row of
# KEY; status 1 when the table has none, 2 when it cannot be read.
target_row() {
    target_table || return 2
    while read -r _key target_system target_program target_builds target_bits \
            target_runner target_calls; do
        case $_key in
        ''|'#'*) continue ;;
        esac
        if [ "$_key" = "$1" ]; then
            target_builds=$(printf '%s\n' "$target_builds" | tr , ' ')
            return 0
        fi
    done <"$root/targets/targets.txt"
    return 1
}

# target_keys BETWEEN LAST: the keys in the table's order, joined by
# BETWEEN, the last two by LAST.
target_keys() {
    awk -v between="$1" -v last="$2" '
        $1 != "" && $1 !~ /^#/ { key[n++] = $1 }
        END {
            for (i = 0; i < n; i++)
                printf "%s%s", (i == 0 ? "" : i == n - 1 ? last : between), key[i]
            print ""
        }' "$root/targets/targets.txt"
}
