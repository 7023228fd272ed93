"""The one check of a run's calls, read as a whole: the program makes only
the calls that its system's list names, each open with the very flags and
modes that it must use, and changes nothing but by deleting a .BSY or .CSY
flag of an address of its session flag file, once for each search that
found it; every handle that it opens is closed in time; and the steps of a
run come in their place, for each system and each way a run ends.  The
calls come from the runner's trace (UNFLAG_TRACE; its format is in the
README).  Where a system writes its output late (the banner at the exit
when standard output is a file), the order is that of the calls.

What each system's calls are, and the part that each plays, is in the
system's own file, the column calls of its rows in targets/targets.txt
(system_file() reads it).  What a trace does not show is not checked: the
handle that an open gives and a close takes, and whether a search found
anything, are followed where the trace has them (every runner writes them
today)."""

import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "targets"))
import targets  # noqa: E402  (the table of targets)

_systems = {}


def _split(line):
    word, _, rest = line.partition(" ")
    return word, rest


# What a system's file need not say, when its system does as most do: a
# trace line is the function's name and what stands behind it (split), a
# call is the one listed by that very name (matches), a close's handle
# stands alone (taken), a trace is kept as it is (kept_line); the
# variables of the program's own environment are the runner's (hand_over);
# no program holds a file open beside it (holder); a test's program that
# the runner starts in its place does not start the program itself.
DEFAULTS = dict(
    split=_split, matches=lambda word, listed: word == listed, taken=lambda rest: rest,
    kept_line=lambda line: line, hand_over=lambda env, variables: env.update(variables),
    holder=lambda path, run, build: None, HELPERS_START_THE_PROGRAM=False, TAIL={})


def system_file(name):
    """The file of what the tests know of the system name (a module): its
    CALLS, the part that each call plays; OPEN_FIELDS, what an open must
    be given; TAIL, the words behind a call's name; ARGUMENTS, how its
    program cuts its arguments; split, matches and taken, how a trace line
    reads; kept_line, how UNFLAG_KEEP_TRACES keeps one; and what harness.py
    asks of its runner: drives, hand_over, holder and
    HELPERS_START_THE_PROGRAM.  What it does not say is DEFAULTS."""
    if name not in _systems:
        path = next(t.calls for t in targets.targets() if t.system == name)
        module = targets.own_file("system_" + name, ROOT / path)
        for key, value in DEFAULTS.items():
            if not hasattr(module, key):
                setattr(module, key, value)
        _systems[name] = module
    return _systems[name]


def width(name):
    """The width of int in the programs of the system name."""
    (bits,) = {t.bits for t in targets.targets() if t.system == name}
    return bits


class Call:
    """One line of a trace: its word (the function, or on DOS "21 XXXX"),
    the name that it takes, if any, the words behind the name, what it gave
    (None when the trace does not say, "-" when it failed) and the handle
    that it takes (None when the trace does not say)."""

    def __init__(self, line, known):
        self.line, self.result, self.handle, self.known = line, None, None, known
        self.word, rest = known.split(line)
        if any(self.is_(w) for w in known.CALLS["gives"]):
            m = re.match(r"(.*) -> (\S+)\Z", rest, re.S)
            if m:
                rest, self.result = m.groups()
        if any(self.is_(w) for w in known.CALLS["takes"]):
            self.handle = known.taken(rest) or None
            rest = ""
        parts = rest.rsplit(" ", known.TAIL.get(self.word, 0)) if rest else [""]
        self.name, self.args = parts[0], tuple(parts[1:])

    def is_(self, word):
        """Whether this is the call that word names (on DOS by AH or AX)."""
        return self.known.matches(self.word, word)

    def gave(self):
        """Whether the call succeeded: True, False, or None when the trace
        does not say."""
        return None if self.result is None else self.result != "-"


def child_calls(s, calls):
    """Of a run that a test program starts as its child (on DOS, AH=4Bh),
    the child's calls only: those after the start up to the child's exit."""
    start = next((i for i, c in enumerate(calls) if c.is_(s["start_child"])), None)
    if start is None:
        return calls
    end = next((i for i in range(start + 1, len(calls)) if calls[i].is_(s["exit"])),
               len(calls) - 1)
    return calls[start + 1:end + 1]


def problems(system, lines, argv, deletable, printed, child=False):
    """What is wrong with the calls of a run (a list of texts, empty when
    nothing is): lines are the trace's lines, argv the program's arguments
    (None when not known), deletable the names of the flags that the
    program may delete, printed whether the run wrote to standard output (a
    start-up failure writes to standard error only, and the trace does not
    tell the two apart), child whether a test program started the program
    (DOS only)."""
    known = system_file(system)
    s = known.CALLS
    calls = [Call(line, known) for line in lines]
    if child:
        calls = child_calls(s, calls)
    session = argv[0] if argv else None
    return (each_call(known, calls, deletable) + handles(s, calls, session) +
            steps(s, calls, argv, width(system), printed))


def where(calls, i):
    return "call %d, %r: " % (i + 1, calls[i].line)


def open_problems(known, calls, i):
    """How the open at calls[i] differs from the open that the program must
    make."""
    c, out = calls[i], []
    for what, at, want in known.OPEN_FIELDS:
        got = at(c) if callable(at) else (c.args[at] if at < len(c.args) else "?")
        why = ""
        if callable(want):
            # A value that the calls before it give (None: none to judge
            # by, and why names what is wrong all the same).
            want, why = want(calls, i, got)
            if want is None:
                if why:
                    out.append(where(calls, i) + "opens with %s %s%s" % (what, got, why))
                continue
        if got != want:
            out.append(where(calls, i) + "opens with %s %s, not %s%s" % (what, got, want, why))
    return out


def each_call(known, calls, deletable):
    """The calls one by one and with what comes right before and after:
    each on the list, each open's flags, each search's calls around it, and
    each delete: of a flag, after the one search of that name that found
    it, once."""
    s, out = known.CALLS, []

    def follows(i, words, name=None):
        """Whether the calls right before call i are words, in order (each
        of the same name, when name is given)."""
        got = calls[max(0, i - len(words)):i]
        return len(got) == len(words) and all(
            c.is_(w) and (name is None or c.name == name) for c, w in zip(got, words))

    # The last search: its name, whether it found anything (None: not
    # known), its handle, whether it is closed, whether a delete followed.
    search = None

    def still_open(sure):
        """Whether the last search is not closed, on a system that closes
        its searches: one that found something (sure), or that may have."""
        return bool(s["find_close"] and search and not search["closed"] and
                    (search["found"] is True if sure else search["found"] is not False))

    for i, c in enumerate(calls):
        here = where(calls, i)
        if not any(c.is_(w) for w in s["allowed"]):
            out.append(here + "not a call of the program")
        elif c.is_(s["open"]):
            out += open_problems(known, calls, i)
            if not follows(i, s["before_open"], c.name):
                out.append(here + "an open without %s of its name first" % (s["before_open"],))
            rest = calls[i + 1:]
            until = next((j for j, p in enumerate(rest) if p.is_(s["open"])), len(rest))
            if s["after_open"] and c.gave() is not False and \
                    any(p.is_(s["read"]) for p in rest[:until]) and not rest[0].is_(s["after_open"]):
                out.append(here + "a file read without %s right after its open" % s["after_open"])
        elif c.is_(s["find"]):
            if not follows(i, s["before_find"]):
                out.append(here + "a search without %s right before it" % (s["before_find"],))
            if s["after_find"] and not (i + 1 < len(calls) and calls[i + 1].is_(s["after_find"][0])):
                out.append(here + "a search without %s right after it" % s["after_find"][0])
            if still_open(True):
                out.append(here + "a search while the one before it is still open")
            search = dict(name=c.name, found=c.gave(), handle=c.result, closed=False,
                          deleted=False)
        elif s["find_close"] and (c.is_(s["find_close"]) or
                                  (s["find_next"] and c.is_(s["find_next"]))):
            if not still_open(False):
                out.append(here + "no search is open")
            elif c.handle is not None and search["handle"] not in (None, c.handle):
                out.append(here + "takes a handle that the open search does not have")
            elif c.is_(s["find_close"]):
                search["closed"] = True
        elif c.is_(s["delete"]):
            if c.name not in deletable:
                out.append(here + "deletes what is no flag of an address of the session flag file")
            if not search or search["name"] != c.name:
                out.append(here + "deletes what the last search did not look for")
            elif search["found"] is False:
                out.append(here + "deletes what the last search did not find")
            elif still_open(False):
                out.append(here + "deletes what a search still open found")
            elif search["deleted"]:
                out.append(here + "deletes again what one search found: a delete made twice")
            if search:
                search["deleted"] = True
    if still_open(True):
        out.append("the last search is never closed")
    reads = [i for i, c in enumerate(calls) if c.is_(s["read"])]
    if reads and not any(c.is_(s["close"]) for c in calls[reads[-1]:]):
        out.append("the file read is never closed")
    if not calls or not calls[-1].is_(s["exit"]):
        out.append("the run does not end with %s" % s["exit"])
    return out


def handles(s, calls, session):
    """Every handle that an open gives, but the session flag file's (the
    first open of the name session, or the first open when that is None),
    closed before the program's next open, search or delete; every handle
    closed before the exit; no handle closed that no open gave.  Only the
    handles that the trace shows."""
    out, held, late, exempt = [], {}, set(), None
    for i, c in enumerate(calls):
        if c.is_(s["open"]) or c.is_(s["find"]) or c.is_(s["delete"]):
            for h, j in held.items():
                if j != exempt and h not in late:
                    late.add(h)
                    out.append(where(calls, j) + "its handle %s is not closed before call %d, %r"
                               % (h, i + 1, c.line))
        if c.is_(s["open"]) and c.gave():
            if exempt is None and session in (None, c.name):
                exempt = i
            held[c.result] = i
        elif c.is_(s["close"]) and c.handle is not None:
            if c.handle in held:
                del held[c.handle]
                late.discard(c.handle)
            else:
                out.append(where(calls, i) + "closes a handle that no open of the run gave")
    for h, j in held.items():
        out.append(where(calls, j) + "its handle %s is never closed" % h)
    return out


def steps(s, calls, argv, bits, printed):
    """The steps of a run in their place, by the way it ends: the device
    query of standard output before its first write; a run that
    ends at the usage text or at the zone test opens, searches and deletes
    nothing and sets no critical-error vector (DOS: INT 24h); any other run
    sets that vector once before it opens the session flag file (where the
    system has one), opens that file first, and, unless that open failed (where the trace says so:
    then nothing more), takes its time once, after the open and before
    the first read, which comes before any search.  Only for a run whose
    program reached the banner (printed) and whose arguments are known."""
    def of(word):
        return [i for i, c in enumerate(calls) if word and c.is_(word)]

    out, writes = [], of(s["write"])
    if printed and writes and not any(c.is_(s["device"]) for c in calls[:writes[0]]):
        out.append("standard output is written before its %s" % s["device"])
    if not printed or argv is None:
        return out

    opens, crit, reads = of(s["open"]), of(s["critical"]), of(s["read"])
    vector = s["critical_what"]
    touches = sorted(opens + of(s["find"]) + of(s["delete"]))
    if len(argv) not in (3, 4) or zone_of(argv[1], bits) == 0:
        end = "the usage text" if len(argv) not in (3, 4) else "the zone test"
        out += [where(calls, i) + "sets %s in a run that ends at %s" % (vector, end)
                for i in crit]
        out += [where(calls, i) + "opens, searches or deletes in a run that ends at " + end
                for i in touches]
        return out
    session = next((i for i in opens if calls[i].name == argv[0]), None)
    if session is None:
        return out + ["the session flag file %s is never opened" % argv[0]]
    if opens[0] != session:
        out.append(where(calls, opens[0]) + "opens a file before the session flag file")
    if s["critical"]:
        if not crit:
            out.append("%s (%s) is never set between the zone test and the "
                       "session flag file's open" % (vector, s["critical"]))
        elif crit[0] > session:
            out.append(where(calls, crit[0]) + "sets %s after the session "
                       "flag file's open" % vector)
        out += [where(calls, i) + "sets %s again" % vector for i in crit[1:]]
    times = of(s["file_time"])
    if calls[session].gave() is False:
        return out + [where(calls, i) + "reads, searches or deletes after the session flag "
                      "file's open failed" for i in sorted(reads + times + touches) if i > session]
    if reads and (len(times) != 1 or not session < times[0] < reads[0]):
        out.append("the session flag file's time is not taken once between its open and its "
                   "first read")
    out += [where(calls, i) + "searches or deletes before the session flag file is read"
            for i in touches if i > session and (not reads or i < reads[0])]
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
    """The arguments into which the program of system cuts its argument
    text: on a system whose quotes split (DOS), a quote ends the word
    before it and makes none of its own."""
    rules = system_file(system).ARGUMENTS
    seps, split = rules["blanks"], rules["quotes"] == "split"
    out, cur, have, quoted, i = [], "", False, False, 0
    while i < len(text):
        c = text[i]
        if c == "\\" and text[i + 1:i + 2] == '"':
            cur, have, i = cur + '"', True, i + 2
            continue
        if c == '"':
            if split and cur:
                out.append(cur)
                cur, have = "", False
            quoted, have = not quoted, have or not split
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
