"""The one check of a run's calls: the program makes only the calls that
its system's list names, opens files for reading only, changes nothing
but by deleting a .BSY or .CSY flag of an address of its session flag
file, and makes each operation's calls in their order.  The calls come
from the runner's trace (UNFLAG_TRACE; its format is in the README)."""

import re

# Each system's calls: the list that the program may make (the README
# names each one beyond the system's plain file, console and exit
# services), and the trace's word for each part that an operation plays.
# On DOS a word of two hex digits is AH alone, of four the whole AX.
SYSTEMS = {
    "dos": dict(
        allowed={"21 3D00", "21 3F", "21 40", "21 3E", "21 4400", "21 4300", "21 5700",
                 "21 2F", "21 1A", "21 4E", "21 41", "21 2524", "21 54", "21 4C",
                 "21 30", "21 47"},
        # read_only: the open's last words (on DOS its AX) when it is for reading.
        open="21 3D", read_only=("21 3D00",), read="21 3F", close="21 3E", write="21 40",
        find="21 4E", delete="21 41", exit="21 4C", device="21 4400",
        before_open=("21 4300",), after_open="21 4400",
        before_find=("21 2F", "21 1A"), after_find=("21 1A",), find_close=None),
    "os2": dict(
        allowed={"DosOpen", "DosRead", "DosWrite", "DosClose", "DosQueryHType",
                 "DosQueryFileInfo", "DosFindFirst", "DosFindClose", "DosDelete",
                 "DosQueryModuleName", "DosExit"},
        open="DosOpen", read_only=("0001", "00000040"), read="DosRead", close="DosClose",
        write="DosWrite", find="DosFindFirst", delete="DosDelete", exit="DosExit",
        device="DosQueryHType", before_open=(), after_open="DosQueryHType",
        before_find=(), after_find=(), find_close="DosFindClose"),
    "windows": dict(
        allowed={"GetFileAttributesA", "CreateFileA", "ReadFile", "CloseHandle", "GetFileTime",
                 "FileTimeToLocalFileTime", "FileTimeToDosDateTime", "FindFirstFileA",
                 "FindNextFileA", "FindClose", "DeleteFileA", "GetLastError", "GetStdHandle",
                 "WriteFile", "GetCommandLineA", "GetModuleFileNameA", "ExitProcess",
                 "GetTimeZoneInformation", "GetFileType", "GetEnvironmentVariableA"},
        open="CreateFileA", read_only=("80000000", "00000003", "3"), read="ReadFile",
        close="CloseHandle", write="WriteFile", find="FindFirstFileA", delete="DeleteFileA",
        exit="ExitProcess", device="GetFileType", before_open=("GetFileAttributesA",),
        after_open=None, before_find=(), after_find=(), find_close="FindClose"),
}

# The words behind a call's name in its trace line, after the name it takes.
TAIL = {"CreateFileA": 3, "DosOpen": 2, "DosFindFirst": 1}


class Call:
    """One line of a trace: its word (the function, or on DOS "21 XXXX")
    and the name that it takes, if any."""

    def __init__(self, line):
        self.line = line
        if line.startswith("21 "):
            self.word, self.name, self.args = line[:7], line[8:], ()
        else:
            self.word, _, rest = line.partition(" ")
            parts = rest.rsplit(" ", TAIL.get(self.word, 0)) if rest else [""]
            self.name, self.args = parts[0], tuple(parts[1:])

    def is_(self, word):
        """Whether this is the call that word names (on DOS by AH or AX)."""
        return self.word.startswith(word) if word.startswith("21 ") else self.word == word


def child_calls(calls):
    """On DOS, of a run that a test program starts as its child (AH=4Bh),
    the child's calls only: those after the EXEC up to the child's exit."""
    start = next((i for i, c in enumerate(calls) if c.is_("21 4B")), None)
    if start is None:
        return calls
    end = next((i for i in range(start + 1, len(calls)) if calls[i].is_("21 4C")), len(calls) - 1)
    return calls[start + 1:end + 1]


def problems(system, lines, deletable, printed, child=False):
    """What is wrong with the calls of a run (a list of texts, empty when
    nothing is): lines are the trace's lines, deletable the names of the
    flags that the program may delete, printed whether the run wrote to
    standard output (a start-up failure writes to standard error only, and
    the trace does not tell the two apart), child whether a test program
    started the program (DOS only)."""
    s = SYSTEMS[system]
    calls = [Call(line) for line in lines]
    if child:
        calls = child_calls(calls)
    out = []

    def follows(i, words, name=None):
        """Whether the calls right before call i are words, in order (each
        of the same name, when name is given)."""
        got = calls[max(0, i - len(words)):i]
        return len(got) == len(words) and all(
            c.is_(w) and (name is None or c.name == name) for c, w in zip(got, words))

    search = None       # the last search: [its name, whether closed]
    for i, c in enumerate(calls):
        where = "call %d, %r: " % (i + 1, c.line)
        if not any(c.is_(w) for w in s["allowed"]):
            out.append(where + "not a call of the program")
        elif c.is_(s["open"]):
            if ((c.word,) + c.args)[-len(s["read_only"]):] != s["read_only"]:
                out.append(where + "opens for more than reading")
            if not follows(i, s["before_open"], c.name):
                out.append(where + "an open without %s of its name first" % s["before_open"])
            rest = calls[i + 1:]
            until = next((j for j, p in enumerate(rest) if p.is_(s["open"])), len(rest))
            if s["after_open"] and any(p.is_(s["read"]) for p in rest[:until]) and \
                    not rest[0].is_(s["after_open"]):
                out.append(where + "a file read without %s right after its open" % s["after_open"])
        elif c.is_(s["find"]):
            if not follows(i, s["before_find"]):
                out.append(where + "a search without %s right before it" % (s["before_find"],))
            if s["after_find"] and not (i + 1 < len(calls) and calls[i + 1].is_(s["after_find"][0])):
                out.append(where + "a search without %s right after it" % s["after_find"][0])
            search = [c.name, False]
        elif s["find_close"] and (c.is_(s["find_close"]) or c.is_("FindNextFileA")):
            if not search or search[1]:
                out.append(where + "no search is open")
            else:
                search[1] = c.is_(s["find_close"])
        elif c.is_(s["delete"]):
            if c.name not in deletable:
                out.append(where + "deletes what is no flag of an address of the session flag file")
            if not search or search[0] != c.name:
                out.append(where + "deletes what the last search did not look for")
            elif s["find_close"] and not search[1]:
                out.append(where + "deletes what a search still open found")
    reads = [i for i, c in enumerate(calls) if c.is_(s["read"])]
    if reads and not any(c.is_(s["close"]) for c in calls[reads[-1]:]):
        out.append("the file read is never closed")
    writes = [i for i, c in enumerate(calls) if c.is_(s["write"])]
    if printed and writes and not any(c.is_(s["device"]) for c in calls[:writes[0]]):
        out.append("standard output is written before its %s" % s["device"])
    if not calls or not calls[-1].is_(s["exit"]):
        out.append("the run does not end with %s" % s["exit"])
    return out


# The number conversion of the zone, and the number rule of an address.
def _number(text, i, spaces, width):
    """(value or None when there is no digit, position behind it)."""
    j = i
    while j < len(text) and text[j] in spaces:
        j += 1
    neg = j < len(text) and text[j] == "-"
    if j < len(text) and text[j] in "+-":
        j += 1
    k, v = j, 0
    while k < len(text) and text[k] in "0123456789":
        v = v * 10 + int(text[k])
        k += 1
        if v > 0xFFFFFFFF and width == "address":
            return 0xFFFFFFFF, k
    if k == j:
        return None, i
    return (-v if neg else v) & 0xFFFFFFFF, k


def _signed(v, bits):
    v &= (1 << bits) - 1
    return v - (1 << bits) if v >> (bits - 1) else v


def zone_of(text, bits):
    v, _ = _number(text, 0, " \t\n\v\f\r", "zone")
    return _signed(v or 0, bits)


def address(text, bits):
    """(zone, net, node, point) of an address text, or None when it is
    malformed."""
    fields, i = [], 0
    for sep in (":", "/", ".", ""):
        v, i = _number(text, i, " \t\n\v\f\r", "address")
        fields.append(_signed(v or 0, bits))
        if i == len(text):
            return tuple(fields + [0] * (4 - len(fields))) if len(fields) >= 3 else None
        if not sep or text[i] != sep:
            return None
        i += 1
    return None


def aka_addresses(data, bits):
    """The addresses of the AKA lines of a session flag file as the program
    reads it: carriage returns dropped, the first Ctrl-Z ends it, pieces of
    at most 257 characters, blanks space, line feed, tab and carriage return."""
    text = data.decode("latin-1").replace("\r", "").split("\x1a", 1)[0]
    out = []
    for line in text.splitlines(keepends=True):
        for k in range(0, len(line), 257):
            words = line[k:k + 257].split("\0", 1)[0].strip(" \n\t\r")
            first = re.split(r"[ \n\t\r]", words, maxsplit=1)
            if len(first) == 2 and first[0].translate(str.maketrans(
                    "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ")) == "AKA":
                a = address(first[1].strip(" \n\t\r"), bits)
                if a:
                    out.append(a)
    return out


def flag_names(argv, session, bits):
    """Every name of a .BSY or .CSY flag that a run with the arguments argv
    (behind the program's name) may delete, session the bytes of its
    session flag file."""
    if len(argv) not in (3, 4) or session is None:
        return set()
    zone, out = zone_of(argv[1], bits), argv[2]
    if out.endswith("\\"):
        out = out[:-1]
    mask = (1 << bits) - 1
    names = set()
    for z, net, node, point in aka_addresses(session, bits):
        path = out if z == zone else "%s.%03X" % (out, z & mask)
        path += "\\%04X%04X" % (net & mask, node & mask)
        if point:
            path += ".PNT\\%08X" % (point & mask)
        names |= {path + ".BSY", path + ".CSY"}
    return names


def arguments(text, system):
    """The arguments into which the program cuts its argument text."""
    seps = " \t\r" if system == "dos" else " \t"
    out, cur, have, quoted, i = [], "", False, False, 0
    while i < len(text):
        c = text[i]
        if c == "\\" and text[i + 1:i + 2] == '"':
            cur, have, i = cur + '"', True, i + 2
            continue
        if c == '"':
            if system == "dos" and cur:
                out.append(cur)
                cur, have = "", False
            quoted, have = not quoted, have or system != "dos"
        elif c in seps and not quoted:
            if have:
                out.append(cur)
            cur, have = "", False
        else:
            cur, have = cur + c, True
        i += 1
    if have:
        out.append(cur)
    return out


def behind_name(line):
    """A Windows command line without the program's name."""
    s = line.lstrip(" \t")
    if s.startswith('"'):
        end = s.find('"', 1)
        return "" if end < 0 else s[end + 1:]
    m = re.search(r"[ \t]", s)
    return s[m.start():] if m else ""
