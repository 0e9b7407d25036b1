#!/usr/bin/env python3
"""Reference order statistics for tests/table/order_statistics_test.cpp.

Reads one command a line from standard input and answers each with one line:

    percentile I1,I2,... V1 V2 ...   the inclusive quantiles (statistics.quantiles, method
                                     'inclusive') at I1/10, I2/10, ... percent (per-mille
                                     integers 0..1000) of the values; "-inf" without values
    weighted P V1:W1 V2:W2 ...       the value where the running sum of weights over the values
                                     in ascending order (ties in the given order) passes P
                                     percent of the total; a running sum within 1e-5 of the
                                     target takes the mean of that value and the next one (the
                                     value itself at the last); "-inf" without values
    mode R1:V1 R2:V2 ...             R of the first entry holding the most frequent value (the
                                     smallest such value on ties); "none" when no value repeats
    distinct H1 H2 ...               the number of distinct cell byte strings (hexadecimal)

Values are decimal integers or floating-point texts (float() reads them exactly).
"""

import statistics
import sys
from collections import Counter


def number(text):
    return float(text) if any(c in text for c in '.eEn') else int(text)


def percentiles(permille, values):
    if not values:
        return ['-inf'] * len(permille)
    data = sorted(values)
    if len(data) == 1:
        return [repr(float(data[0]))] * len(permille)
    cuts = statistics.quantiles(data, n=1000, method='inclusive')
    out = []
    for i in permille:
        if i == 0:
            out.append(repr(float(data[0])))
        elif i == 1000:
            out.append(repr(float(data[-1])))
        else:
            out.append(repr(float(cuts[i - 1])))
    return out


def weighted(percent, pairs):
    if not pairs:
        return '-inf'
    total = 0.0
    for _, w in pairs:
        total += w
    ordered = sorted(pairs, key=lambda vw: vw[0])  # sorted() is stable: ties keep their order
    target = total * percent / 100
    running = 0.0
    for i, (v, w) in enumerate(ordered):
        running += w
        if abs(target - running) < 1e-5:
            if i + 1 < len(ordered):
                return repr((float(v) + float(ordered[i + 1][0])) / 2)
            return repr(float(v))
        if running > target:
            return repr(float(v))
    return repr(float(ordered[-1][0]))


def mode(entries):
    counts = Counter(v for _, v in entries)
    if not counts:
        return 'none'
    best = max(counts.values())
    if best < 2:
        return 'none'
    value = min(v for v, c in counts.items() if c == best)
    return str(next(r for r, v in entries if v == value))


def main():
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        kind, args = words[0], words[1:]
        if kind == 'percentile':
            permille = [int(x) for x in args[0].split(',')]
            print(' '.join(percentiles(permille, [number(v) for v in args[1:]])))
        elif kind == 'weighted':
            pairs = [tuple(number(x) for x in a.split(':')) for a in args[1:]]
            print(weighted(float(args[0]), pairs))
        elif kind == 'mode':
            entries = [(int(a.split(':')[0]), number(a.split(':')[1])) for a in args]
            print(mode(entries))
        elif kind == 'distinct':
            print(len(set(args)))
        else:
            raise SystemExit('unknown command ' + kind)


if __name__ == '__main__':
    main()
