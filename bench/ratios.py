"""A ratio of the bench, judged against its goal: the median of the ratios
of the rounds, and an interval of that median that a busy machine widens
rather than shifts.

The interval is the distribution-free one of order statistics: with n
ratios sorted, the median lies between the j-th smallest and the j-th
largest with a chance of at least LEVEL, j the largest count for which
fewer than j of n fair coins come up heads with a chance of at most
(1 - LEVEL) / 2.  It needs no assumption about how the load spreads the
times, and it narrows as the square root of the rounds.
"""

import math
import statistics

LEVEL = 0.95
SETTLE_MAX = 1000       # more pairs than this is "far more" in the report


def _below(n, j):
    """The chance that fewer than j of n fair coins come up heads."""
    return sum(math.comb(n, i) for i in range(j)) / 2 ** n


def interval(values):
    """(low, high) of the median of values at LEVEL; the whole range of
    the values when there are too few to say more."""
    xs = sorted(values)
    n, j = len(xs), 0
    while j + 1 <= n // 2 and _below(n, j + 1) <= (1 - LEVEL) / 2:
        j += 1
    if j == 0:
        return xs[0], xs[-1]
    return xs[j - 1], xs[n - j]


class Ratio:
    """The median of a ratio's values over the rounds, and its interval."""

    def __init__(self, values):
        self.values = list(values)
        self.median = statistics.median(self.values)
        self.low, self.high = interval(self.values)

    def text(self, fmt=".2f"):
        return (f"{self.median:{fmt}} [{self.low:{fmt}}, {self.high:{fmt}}]")

    def verdict(self, goal):
        """'met' when the interval is within goal, 'NOT MET' when it is past
        it, else 'unclear (noisy)' with the pairs that would settle it."""
        if self.high <= goal:
            return "met"
        if self.low > goal:
            return "NOT MET"
        more = self.more_pairs(goal)
        if isinstance(more, str):
            return f"unclear (noisy): more than {SETTLE_MAX} more pairs"
        return f"unclear (noisy): about {more} more pair{'' if more == 1 else 's'}"

    def more_pairs(self, goal):
        """Pairs to add until the interval, narrowing as the square root of
        the pairs, no longer holds goal; its median kept, and the side that
        faces the goal, which a skew of the load may have made the longer."""
        n, gap = len(self.values), abs(self.median - goal)
        side = self.high - self.median if goal > self.median else self.median - self.low
        if gap == 0 or n * (side / gap) ** 2 > SETTLE_MAX:
            return f"{SETTLE_MAX}+"
        return max(1, math.ceil(n * (side / gap) ** 2) - n)
