#!/usr/bin/env python3
"""Reference HyperLogLog registers and estimates, from the register layout and Ertl's improved
raw estimator ("New cardinality estimation algorithms for HyperLogLog sketches", 2017).

Reads commands from standard input, one a line, and answers each with one line:

    registers P SEED N1 N2 ...   hashes from splitmix64 seeded with SEED, added to a sketch of
                                 precision P; after the first N1, N2, ... hashes (ascending) a
                                 line "N c0 c1 ... c(65-P) estimate" (the register histogram)
    estimate P c0 c1 ...         the estimate of a register histogram
"""

import math
import sys

MASK = (1 << 64) - 1


def splitmix64(seed):
    state = seed & MASK
    while True:
        state = (state + 0x9E3779B97F4A7C15) & MASK
        z = state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        yield z ^ (z >> 31)


def sigma(x):
    if x == 1.0:
        return math.inf
    y, z = 1.0, x
    while True:
        x = x * x
        previous = z
        z = z + x * y
        y = 2 * y
        if z == previous:
            return z


def tau(x):
    if x == 0.0 or x == 1.0:
        return 0.0
    y, z = 1.0, 1.0 - x
    while True:
        x = math.sqrt(x)
        previous = z
        y = 0.5 * y
        z = z - (1.0 - x) ** 2 * y
        if z == previous:
            return z / 3.0


def estimate(p, counts):
    q = 64 - p
    m = float(1 << p)
    z = m * tau(1.0 - counts[q + 1] / m)
    for k in range(q, 0, -1):
        z = 0.5 * (z + counts[k])
    z = z + m * sigma(counts[0] / m)
    return m * m / (2 * math.log(2)) / z


def registers(p, seed, sizes):
    regs = [0] * (1 << p)
    hashes = splitmix64(seed)
    added = 0
    lines = []
    for n in sizes:
        while added < n:
            h = next(hashes)
            index = h >> (64 - p)
            w = ((h << p) & MASK) | (1 << (p - 1))
            rank = 64 - w.bit_length() + 1
            if rank > regs[index]:
                regs[index] = rank
            added += 1
        counts = [0] * (66 - p)
        for r in regs:
            counts[r] += 1
        lines.append(' '.join([str(n)] + [str(c) for c in counts] + [repr(estimate(p, counts))]))
    return lines


def main():
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == 'registers':
            p, seed = int(words[1]), int(words[2])
            print('\n'.join(registers(p, seed, [int(w) for w in words[3:]])))
        elif words[0] == 'estimate':
            p = int(words[1])
            print(repr(estimate(p, [int(w) for w in words[2:]])))
        else:
            raise SystemExit('unknown command ' + words[0])
        sys.stdout.flush()


if __name__ == '__main__':
    main()
