"""The table of targets (targets.txt) for the Python that reads it: the
end-to-end tests, scripts/release and the bench.

targets() gives every row in the table's order, row(key) the row of one
target; a row's fields are named as the table's columns, builds a tuple
and bits a number.  own_file(name, path) loads a target's own Python
file (its system's test knowledge, its part of the bench) as a module."""

import importlib.util
from collections import namedtuple
from pathlib import Path

TABLE = Path(__file__).with_name("targets.txt")
Target = namedtuple("Target", "key system program builds bits runner calls")


def targets():
    rows = []
    for line in TABLE.read_text().splitlines():
        fields = line.split()
        if not fields or fields[0].startswith("#"):
            continue
        key, system, program, builds, bits, runner, calls = fields
        rows.append(Target(key, system, program, tuple(builds.split(",")), int(bits),
                           runner, calls))
    return rows


def row(key):
    """The row of target key; a KeyError naming the targets when there is none."""
    for t in targets():
        if t.key == key:
            return t
    raise KeyError("no target %r in %s (%s)" % (key, TABLE, ", ".join(t.key for t in targets())))


def own_file(name, path):
    """The Python file at path, loaded as the module name."""
    found = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module
