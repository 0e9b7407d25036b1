#!/usr/bin/env python3
"""Independent oracle for the calendar tests, from Python's datetime.

For every day from 1900-01-01 through 2100-12-31 prints one line: the day number (days
since 2000-01-01) followed by the expected values of one calendar family:

  standard                 for year, half, tertile, quarter, month: index, first day, last day
  offset <start month>     the same five, then the offset-year label and the offset month number
  iso                      week index, week first, week last, year index, year first, year last,
                           ISO year, ISO week
  fiscal <pattern> <weekday 1=Sunday..7> <start month> <start day> <year before 0/1>
                           year, half, quarter, month, week index; year first and last day;
                           month first and last day; week first day; 53-week flag
"""
import datetime
import sys

EPOCH = datetime.date(2000, 1, 1)
FIRST = datetime.date(1900, 1, 1)
LAST = datetime.date(2100, 12, 31)
ONE = datetime.timedelta(days=1)


def dn(d):
    return (d - EPOCH).days


def days():
    d = FIRST
    while d <= LAST:
        yield d
        d += ONE


def month_start(year, month):
    """First day of month number `month` counted from January of `year` (may run past 12)."""
    year += (month - 1) // 12
    month = (month - 1) % 12 + 1
    return datetime.date(year, month, 1)


def standard_line(d, offset=1, label_shift=0):
    # Offset year label L: the year in which the offset year ends.
    if offset == 1 and label_shift == 0:
        label, fm = d.year, d.month
        year_start = datetime.date(d.year, 1, 1)
    else:
        label = d.year + 1 if d.month >= offset else d.year
        fm = (d.month - offset) % 12 + 1
        year_start = datetime.date(label - 1, offset, 1)
    out = []
    for months, per_year in ((12, 1), (6, 2), (4, 3), (3, 4), (1, 12)):
        number = (fm - 1) // months
        if months == 1 and (offset != 1 or label_shift != 0):
            index = 12 * (d.year - 2000) + d.month - 1  # months keep the calendar month index
        else:
            index = per_year * (label - 2000) + number
        first = month_start(year_start.year, year_start.month + number * months)
        nxt = month_start(year_start.year, year_start.month + (number + 1) * months)
        out += [index, dn(first), dn(nxt - ONE)]
    if offset != 1 or label_shift != 0:
        out += [label, fm]
    return out


def iso_line(d):
    y, w, _ = d.isocalendar()
    monday = datetime.date.fromisocalendar(y, w, 1)
    year_first = datetime.date.fromisocalendar(y, 1, 1)
    next_year_first = datetime.date.fromisocalendar(y + 1, 1, 1)
    return [53 * (y - 2000) + w - 1, dn(monday), dn(monday + 6 * ONE), y - 2000, dn(year_first),
            dn(next_year_first - ONE), y, w]


LAYOUTS = {1: (0, 4, 8), 2: (0, 4, 9), 3: (0, 5, 9)}


class Fiscal:
    def __init__(self, pattern, weekday, month, day, before):
        self.pattern, self.weekday, self.month, self.day, self.before = pattern, weekday, month, day, before
        self.cache = {}

    def start(self, year):
        if year not in self.cache:
            anchor = datetime.date(year - 1 if self.before else year, self.month, self.day)
            w = (anchor.weekday() + 1) % 7 + 1  # 1 Sunday .. 7 Saturday
            self.cache[year] = anchor + datetime.timedelta(days=(self.weekday - w) % 7)
        return self.cache[year]

    def long_year(self, year):
        return (self.start(year + 1) - self.start(year)).days == 371

    def layout(self, year, q0):
        if self.pattern == 1 and q0 == 3 and self.long_year(year):
            return (0, 4, 9)
        return LAYOUTS[self.pattern]

    def line(self, d):
        year = d.year + 2
        while self.start(year) > d:  # the last fiscal year that starts on or before the day
            year -= 1
        start = self.start(year)
        week = (d - start).days // 7 + 1
        q0 = min((week - 1) // 13, 3)
        r = week - 1 - 13 * q0
        lay = self.layout(year, q0)
        m0 = 2 if r >= lay[2] else (1 if r >= lay[1] else 0)
        month = 3 * q0 + m0 + 1
        month_first = start + datetime.timedelta(weeks=13 * q0 + lay[m0])
        if month == 12:
            month_next = self.start(year + 1)
        else:
            nq0 = month // 3
            month_next = start + datetime.timedelta(weeks=13 * nq0 + self.layout(year, nq0)[month % 3])
        y = year - 2000
        return [y, 2 * y + q0 // 2, 4 * y + q0, 12 * y + month - 1, 53 * y + week - 1,
                dn(start), dn(self.start(year + 1) - ONE), dn(month_first), dn(month_next - ONE),
                dn(start + datetime.timedelta(weeks=week - 1)), int(self.long_year(year))]


def main(argv):
    family = argv[1]
    if family == "standard":
        make = standard_line
    elif family == "offset":
        offset = int(argv[2])
        make = lambda d: standard_line(d, offset, 1)
    elif family == "iso":
        make = iso_line
    elif family == "fiscal":
        fiscal = Fiscal(*[int(a) for a in argv[2:7]])
        make = fiscal.line
    else:
        raise SystemExit("unknown family " + family)
    out = sys.stdout
    for d in days():
        out.write(" ".join(str(v) for v in [dn(d)] + make(d)))
        out.write("\n")


if __name__ == "__main__":
    main(sys.argv)
