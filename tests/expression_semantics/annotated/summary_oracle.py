# The Python side of the summary tests: reads cases from the JSON file named by the first argument
# (a list of [kind, values, parameter]) and prints one line per case: "null", "unknown", or the
# number (repr of a float, or an integer). Built on the standard library only.
import json
import math
import statistics
import sys
from collections import Counter


def percentile(values, p):
    # statistics.quantiles with the inclusive method: the cut points at 1% .. 99%.
    if not values:
        return "null"
    if p < 0 or p > 100:
        return "unknown"
    data = sorted(values)
    if p == 0:
        return data[0]
    if p == 100:
        return data[-1]
    if len(data) == 1:
        return data[0]
    return statistics.quantiles(data, n=100, method="inclusive")[int(p) - 1]


def geomean(values):
    if any(v < 0 for v in values):
        return "unknown"
    positive = [v for v in values if v != 0]
    if not positive:
        return "null"
    if len(positive) != len(values):
        return 0.0
    return statistics.geometric_mean(positive)


def fsum(values):
    return "null" if not values else math.fsum(values)


def kahan_bound(values):
    # The bound of the compensated sum's error: 2 eps times the sum of the magnitudes.
    return 2 * sys.float_info.epsilon * math.fsum(abs(v) for v in values)


def mode(values):
    if not values:
        return "null"
    counts = Counter(values)
    top = max(counts.values())
    if top < 2:
        return "null"
    return min(v for v, c in counts.items() if c == top)


def main():
    with open(sys.argv[1]) as f:
        cases = json.load(f)
    for kind, values, parameter in cases:
        if kind == "percentile":
            result = percentile(values, parameter)
        elif kind == "geomean":
            result = geomean(values)
        elif kind == "fsum":
            result = fsum(values)
        elif kind == "kahan_bound":
            result = kahan_bound(values)
        elif kind == "mode":
            result = mode(values)
        else:
            raise ValueError(kind)
        print(result if isinstance(result, str) else repr(result))


main()
