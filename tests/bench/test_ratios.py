"""Checks the judging of the bench's ratios (bench/ratios.py):
python3 tests/bench/test_ratios.py"""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "bench"))
from ratios import Ratio, interval  # noqa: E402


class Interval(unittest.TestCase):
    def test_order_statistics_of_the_median(self):
        # (values, interval): too few values give their whole range; then the
        # j-th smallest and largest, j from the binomial at 95 %.
        for values, expected in ((range(3), (0, 2)), (range(6), (0, 5)),
                                 (range(9), (1, 7)), (range(21), (5, 15)),
                                 (range(31), (9, 21)), ([5, 1, 4, 2, 3, 9, 0, 8, 7], (1, 8))):
            with self.subTest(n=len(values)):
                self.assertEqual(interval(values), expected)


class Verdict(unittest.TestCase):
    def test_by_where_the_interval_lies(self):
        # The nine values 1.00 .. 1.08 have the interval [1.01, 1.07].
        values = [1 + i / 100 for i in range(9)]
        for goal, verdict in ((1.07, "met"), (1.2, "met"), (1.005, "NOT MET"),
                              (1.04, "unclear (noisy)"), (1.01, "unclear (noisy)")):
            with self.subTest(goal=goal):
                self.assertTrue(Ratio(values).verdict(goal).startswith(verdict))

    def test_pairs_to_settle_grow_as_the_median_nears_the_goal(self):
        r = Ratio([1 + i / 100 for i in range(9)])   # median 1.04 in [1.01, 1.07]
        self.assertEqual(r.more_pairs(1.015), 4)     # 9 * (0.03 / 0.025)^2 = 12.96
        self.assertEqual(r.more_pairs(1.04), "1000+")
        self.assertIn("about 4 more pairs", r.verdict(1.015))
        self.assertTrue(r.verdict(1.04).endswith("more than 1000 more pairs"))

    def test_pairs_to_settle_from_the_side_that_faces_the_goal(self):
        # Median 1.04 in [1.01, 1.40]: the long side above decides for a
        # goal above, the short one below for a goal below.
        r = Ratio([1.00, 1.01, 1.02, 1.03, 1.04, 1.05, 1.06, 1.40, 1.50])
        self.assertEqual(r.more_pairs(1.30), 9)      # 9 * (0.36 / 0.26)^2 = 17.3
        self.assertEqual(r.more_pairs(1.021), 14)    # 9 * (0.03 / 0.019)^2 = 22.4


if __name__ == "__main__":
    unittest.main()
