#!/usr/bin/env python3
"""Generates expressions/statistical_tables_data.cpp: the c4, d2 and d3 control-chart constants.

    c4(n) = sqrt(2 / (n - 1)) * Gamma(n / 2) / Gamma((n - 1) / 2)
    d2(n) = E[W], d3(n) = sd(W), W the range of n independent standard normal values.

c4 is computed with mpmath at 40 digits (Debian package python3-mpmath). d2 and d3 are computed
in double precision by composite Gauss-Legendre quadrature of forms without cancellation:

    d2 = 2 E[X(n)],  E[X(n)] = integral of x * n phi(x) Phi(x)^(n-1)
    d3^2 = integral over the minimum x and the range w >= 0 of
           (w - d2)^2 * n (n - 1) phi(x) phi(x + w) (Phi(x + w) - Phi(x))^(n - 2)

Every value is computed at two resolutions and the script stops when they differ by more than
1e-12 (relative); d2 is also checked against mpmath at a sample of n. The results agree with the
closed forms d2(2) = 2/sqrt(pi), d3(2) = sqrt(2 - 4/pi), d2(3) = 3/sqrt(pi) and
d3(3) = sqrt(2 + 3 sqrt(3)/pi - 9/pi) to about 1e-15.

Run from the repository root:  python3 scripts/generate_statistical_tables.py
(about three minutes; the output file is committed).
"""

import math
import multiprocessing
import os
import sys
from fractions import Fraction

import mpmath

OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "expressions",
                      "statistical_tables_data.cpp")

SQRT2 = math.sqrt(2.0)
INV_SQRT_2PI = 1.0 / math.sqrt(2.0 * math.pi)


def phi(x):
    return INV_SQRT_2PI * math.exp(-0.5 * x * x)


def big_phi(x):
    return 0.5 * math.erfc(-x / SQRT2)


def upper_tail(x):
    return 0.5 * math.erfc(x / SQRT2)


def log_big_phi(x):
    return math.log1p(-upper_tail(x)) if x > 0 else math.log(big_phi(x))


def gauss_legendre(k):
    """Nodes and weights of the k-point Gauss-Legendre rule on [-1, 1]."""
    nodes, weights = [], []
    for i in range(1, k + 1):
        x = math.cos(math.pi * (i - 0.25) / (k + 0.5))
        for _ in range(100):
            p0, p1 = 1.0, x
            for j in range(2, k + 1):
                p0, p1 = p1, ((2 * j - 1) * x * p1 - (j - 1) * p0) / j
            dp = k * (x * p1 - p0) / (x * x - 1)
            dx = p1 / dp
            x -= dx
            if abs(dx) < 1e-16:
                break
        nodes.append(x)
        weights.append(2 / ((1 - x * x) * dp * dp))
    return nodes, weights


GL_NODES, GL_WEIGHTS = gauss_legendre(12)


def panels(a, b, count):
    h = (b - a) / count
    points = []
    for p in range(count):
        centre = a + (p + 0.5) * h
        for x, w in zip(GL_NODES, GL_WEIGHTS):
            points.append((centre + 0.5 * h * x, 0.5 * h * w))
    return points


def max_density(n, x):
    return n * phi(x) * math.exp((n - 1) * log_big_phi(x))


def max_window(n):
    """An interval outside which the density of the maximum is below 1e-30 of its peak."""
    xs = [i * 0.01 for i in range(-1500, 1500)]
    dens = [max_density(n, x) for x in xs]
    peak = max(dens)
    kept = [x for x, d in zip(xs, dens) if d > 1e-30 * peak]
    return kept[0] - 0.05, kept[-1] + 0.05


def range_moments(n, count):
    a, b = max_window(n)
    grid = panels(a, b, 2 * count)
    d2 = 2 * sum(w * x * max_density(n, x) for x, w in grid)
    xs = [(x, w, phi(x), big_phi(x), upper_tail(x)) for x, w in panels(-b, -a, count)]
    total = 0.0
    for r, rw in panels(max(0.0, 2 * a), 2 * b, count):
        inner = 0.0
        for x, xw, px, cx, qx in xs:
            y = x + r
            # Phi(y) - Phi(x) without cancellation: from the lower tails, the upper tails, or as
            # one minus both tails.
            if y <= 0:
                diff = big_phi(y) - cx
                if diff <= 0:
                    continue
                log_diff = math.log(diff)
            elif x >= 0:
                diff = qx - upper_tail(y)
                if diff <= 0:
                    continue
                log_diff = math.log(diff)
            else:
                log_diff = math.log1p(-(cx + upper_tail(y)))
            inner += xw * px * phi(y) * math.exp((n - 2) * log_diff)
        total += (r - d2) ** 2 * rw * inner
    return d2, math.sqrt(n * (n - 1) * total)


def d2_d3(n):
    fine = range_moments(n, 40)
    coarse = range_moments(n, 28)
    for f, c in zip(fine, coarse):
        if abs(f - c) > 1e-12 * abs(f):
            raise SystemExit("d2/d3 of %d did not converge: %r %r" % (n, fine, coarse))
    return fine


def c4(n):
    mpmath.mp.dps = 40
    n = mpmath.mpf(n)
    return float(mpmath.sqrt(2 / (n - 1)) * mpmath.exp(mpmath.loggamma(n / 2) - mpmath.loggamma((n - 1) / 2)))


def d2_mpmath(n):
    mpmath.mp.dps = 30
    n = mpmath.mpf(n)
    f = lambda x: -mpmath.expm1(n * mpmath.log(mpmath.ncdf(x))) - mpmath.exp(n * mpmath.log(mpmath.ncdf(-x)))
    points = [0] + [mpmath.mpf(k) / 4 for k in range(1, 64)] + [mpmath.inf]
    return float(2 * mpmath.quad(f, points))


def c4_counts():
    # floor(128 * 1.1^k), exactly.
    return [math.floor(Fraction(128) * Fraction(11, 10) ** k) for k in range(114)]


def large_counts():
    return [1000 * 2 ** k for k in range(22)]


def main():
    small = list(range(2, 1001))
    large = large_counts()
    with multiprocessing.Pool(min(8, os.cpu_count() or 1)) as pool:
        small_values = pool.map(d2_d3, small, chunksize=8)
        large_values = pool.map(d2_d3, large, chunksize=1)
    for n in (2, 3, 10, 1000, 64000, large[-1]):
        value = (small_values[n - 2] if n <= 1000 else large_values[large.index(n)])[0]
        reference = d2_mpmath(n)
        if abs(value - reference) > 1e-12 * reference:
            raise SystemExit("d2(%d) disagrees with mpmath: %r %r" % (n, value, reference))
    c4_rows = [(n, c4(n)) for n in c4_counts()]

    def pairs(rows):
        return "\n".join("    {%d, %s}," % (n, repr(v)) for n, v in rows)

    def values(vals):
        return "\n".join("    %s, // %d" % (repr(v), n) for n, v in vals)

    text = """// Generated by scripts/generate_statistical_tables.py; do not edit.
// c4(n), d2(n) and d3(n) computed from their definitions (see the script).

#include "expressions/statistical_tables.hpp"

namespace Vantrel::ExpressionSemantics {

const std::array<CountValue, 114> c4_table = {{
%s
}};

const std::array<double, 999> d2_table = {
%s
};

const std::array<CountValue, 22> d2_large_table = {{
%s
}};

const std::array<double, 999> d3_table = {
%s
};

const std::array<CountValue, 22> d3_large_table = {{
%s
}};

} // namespace Vantrel::ExpressionSemantics
""" % (pairs(c4_rows),
       values([(n, v[0]) for n, v in zip(small, small_values)]),
       pairs([(n, v[0]) for n, v in zip(large, large_values)]),
       values([(n, v[1]) for n, v in zip(small, small_values)]),
       pairs([(n, v[1]) for n, v in zip(large, large_values)]))
    with open(OUTPUT, "w") as out:
        out.write(text)
    print("wrote", os.path.normpath(OUTPUT))


if __name__ == "__main__":
    sys.exit(main())
