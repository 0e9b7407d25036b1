#!/usr/bin/env python3
"""Independent oracle for the arrangement tests: orders rows by key columns with Python's sort.

Input file (argument 1), whitespace-separated lines:
  line 1:   mode          "rows": rows equal in all keys come in row-number order
                          "stable": rows equal in all keys keep their input order
  line 2:   the rows to arrange, in input order (row numbers)
  then per key column, most significant first, two lines:
            <kind> <asc|desc>
            one token per row of the table (not only the arranged rows)
Tokens: "U" is the unknown value, "N" the null value, anything else a value of the kind:
  int       an integer
  double    a float as Python parses it ("inf", "-0.0", ...)
  string    a text (compared by code points)
  <calendar> a day number (days since 2000-01-01) rolled up to its period: month, quarter,
            half, tertile, year, isoyear, isoweek (53 weeks a year), offsetyear7 (years from
            July, labelled by the year they end in)
Ascending: unknown, then null, then the values ascending; descending reverses that whole
order.

Output: the arranged row numbers on one line, then the start of every group of rows equal in
all keys followed by the number of rows.
"""
import datetime
import sys

EPOCH = datetime.date(2000, 1, 1)


def period(kind, day):
    d = EPOCH + datetime.timedelta(days=day)
    y, m = d.year - 2000, d.month - 1
    if kind == "month":
        return y * 12 + m
    if kind == "quarter":
        return y * 4 + m // 3
    if kind == "half":
        return y * 2 + m // 6
    if kind == "tertile":
        return y * 3 + m // 4
    if kind == "year":
        return y
    iso_year, iso_week, _ = d.isocalendar()
    if kind == "isoyear":
        return iso_year - 2000
    if kind == "isoweek":
        return 53 * (iso_year - 2000) + iso_week - 1
    if kind == "offsetyear7":
        return y + (1 if d.month >= 7 else 0)
    raise ValueError(kind)


def value(kind, token):
    if kind == "int":
        return int(token)
    if kind == "double":
        return float(token)
    if kind == "string":
        return token
    return period(kind, int(token))


def main():
    with open(sys.argv[1]) as f:
        lines = f.read().split("\n")
    mode = lines[0].strip()
    rows = [int(t) for t in lines[1].split()]
    ranks = []
    i = 2
    while i + 1 < len(lines) and lines[i].strip():
        kind, direction = lines[i].split()
        keys = []
        for token in lines[i + 1].split():
            if token == "U":
                keys.append((0,))
            elif token == "N":
                keys.append((1,))
            else:
                keys.append((2, value(kind, token)))
        # Equal keys share a rank (-0.0 equals 0.0); descending negates it.
        order = {k: r for r, k in enumerate(sorted(set(keys)))}
        sign = -1 if direction == "desc" else 1
        ranks.append([sign * order[k] for k in keys])
        i += 2

    def key(row):
        k = tuple(column[row] for column in ranks)
        return k + (row,) if mode == "rows" else k

    arranged = sorted(rows, key=key)
    breaks = []
    previous = None
    for position, row in enumerate(arranged):
        k = tuple(column[row] for column in ranks)
        if k != previous:
            breaks.append(position)
            previous = k
    breaks.append(len(arranged))
    sys.stdout.write(" ".join(map(str, arranged)) + "\n" + " ".join(map(str, breaks)) + "\n")


main()
