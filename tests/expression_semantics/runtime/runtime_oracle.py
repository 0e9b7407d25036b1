"""Independent reference values for the run-time function tests, from Python's standard library.

Each command prints one line per case, numbers separated by blanks (texts where said)."""
import base64
import calendar
import datetime
import hashlib
import math
import sys

EPOCH = datetime.date(2000, 1, 1)


def day_number(d):
    return (d - EPOCH).days


def extract(first, last):
    """day year half tertile quarter month isoweek day-of-month day-of-year"""
    for n in range(first, last + 1):
        d = EPOCH + datetime.timedelta(days=n)
        m = d.month
        print(n, d.year, (m - 1) // 6 + 1, (m - 1) // 4 + 1, (m - 1) // 3 + 1, m,
              d.isocalendar()[1], d.day, d.timetuple().tm_yday)


def weekdays(first, last):
    """day, then the position 1..7 within the week for weeks starting Sunday .. Saturday"""
    for n in range(first, last + 1):
        d = EPOCH + datetime.timedelta(days=n)
        sunday_based = d.isoweekday() % 7  # Sunday 0 .. Saturday 6
        positions = []
        for start in range(7):
            back = 0
            while (sunday_based - back) % 7 != start:
                back += 1
            positions.append(back + 1)
        print(n, *positions)


def bounds(first, last, step):
    """day, then first and last day of year, half, tertile, quarter, month, Sunday week"""
    for n in range(first, last + 1, step):
        d = EPOCH + datetime.timedelta(days=n)
        out = [n]
        for span in (12, 6, 4, 3, 1):
            first_month = (d.month - 1) // span * span + 1
            last_month = first_month + span - 1
            out.append(day_number(datetime.date(d.year, first_month, 1)))
            out.append(day_number(datetime.date(d.year, last_month, calendar.monthrange(d.year, last_month)[1])))
        sunday_based = d.isoweekday() % 7
        out.append(n - sunday_based)
        out.append(n - sunday_based + 6)
        print(*out)


def add_months(d, k):
    y, m = divmod(d.year * 12 + d.month - 1 + k, 12)
    m += 1
    if not 1400 <= y <= 9999:
        return None
    last = calendar.monthrange(y, m)[1]
    month_end = d.day == calendar.monthrange(d.year, d.month)[1]
    return datetime.date(y, m, last if month_end else min(d.day, last))


def offsets(first_year, last_year):
    """for every month end and the 15th, 28th-30th of every month: day, code, n, result"""
    counts = (-25, -13, -12, -7, -1, 0, 1, 2, 5, 11, 12, 24, 100)
    months = {1: 12, 2: 6, 3: 4, 4: 3, 5: 1}
    for y in range(first_year, last_year + 1):
        for m in range(1, 13):
            last = calendar.monthrange(y, m)[1]
            for dd in sorted({15, 28, 29, 30, last}):
                if dd > last:
                    continue
                d = datetime.date(y, m, dd)
                for code, size in months.items():
                    for n in counts:
                        r = add_months(d, size * n)
                        print(day_number(d), code, n, -2147483648 if r is None else day_number(r))


def utf16(texts):
    """the UTF-16 length of each text, given in hexadecimal UTF-8"""
    for hex_text in texts:
        t = bytes.fromhex(hex_text).decode("utf-8")
        print(len(t.encode("utf-16-le")) // 2)


def blake2(texts):
    for hex_text in texts:
        print(base64.b64encode(hashlib.blake2b(bytes.fromhex(hex_text)).digest()).decode())


def units(text):
    b = text.encode("utf-16-le")
    return [b[i:i + 2] for i in range(0, len(b), 2)]


def find_units(hay, needle, last):
    """1-based position of needle in hay (lists of UTF-16 units), 0 when absent"""
    found = 0
    for i in range(len(hay) - len(needle) + 1):
        if hay[i:i + len(needle)] == needle:
            found = i + 1
            if not last:
                break
    return found


def positions(pairs):
    """UTF-16 length of the text, first and last 1-based position of the part, length of the
    substring from start s for l units (substr with l = -1 meaning the rest), of hex pairs"""
    for pair in pairs:
        text_hex, part_hex = pair.split(",")
        text = units(bytes.fromhex(text_hex).decode("utf-8"))
        part = units(bytes.fromhex(part_hex).decode("utf-8"))
        print(len(text), find_units(text, part, False), find_units(text, part, True))


def levenshtein(a, b):
    previous = list(range(len(b) + 1))
    for i, x in enumerate(a, 1):
        current = [i]
        for j, y in enumerate(b, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (x != y)))
        previous = current
    return previous[-1]


def osa(a, b):
    d = [[0] * (len(b) + 1) for _ in range(len(a) + 1)]
    for i in range(len(a) + 1):
        d[i][0] = i
    for j in range(len(b) + 1):
        d[0][j] = j
    for i in range(1, len(a) + 1):
        for j in range(1, len(b) + 1):
            cost = 0 if a[i - 1] == b[j - 1] else 1
            d[i][j] = min(d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost)
            if i > 1 and j > 1 and a[i - 1] == b[j - 2] and a[i - 2] == b[j - 1]:
                d[i][j] = min(d[i][j], d[i - 2][j - 2] + 1)
    return d[len(a)][len(b)]


def distances(pairs):
    """levenshtein and OSA distance over UTF-16 code units of hex-encoded UTF-8 pairs a,b"""
    for pair in pairs:
        a_hex, b_hex = pair.split(",")
        a = units(bytes.fromhex(a_hex).decode("utf-8"))
        b = units(bytes.fromhex(b_hex).decode("utf-8"))
        print(levenshtein(a, b), osa(a, b))


def great_circle(points):
    """kilometres between lat1,lon1,lat2,lon2 (degrees) on a sphere of radius 6371, repr"""
    for p in points:
        lat1, lon1, lat2, lon2 = (math.radians(float(v)) for v in p.split(","))
        c = math.cos(lat2) * math.cos(lat1) * math.cos(lon2 - lon1) + math.sin(lat2) * math.sin(lat1)
        print(repr(6371 * math.acos(max(-1.0, min(1.0, c)))))


def fixed100(texts):
    """hundredths of each hex-encoded text as parse_fixed100 reads it: N null, U unknown"""
    import decimal
    import re
    pattern = re.compile(r"[ \t\n\v\f\r]*[+-]?([0-9]+(\.[0-9]{0,2})?|\.[0-9]{1,2})")
    for hex_text in texts:
        text = bytes.fromhex(hex_text).decode("ascii") if hex_text != "-" else ""
        if text == "":
            print("N")
        elif not pattern.fullmatch(text):
            print("U")
        else:
            value = decimal.Decimal(text.strip()) * 100
            print(int(value) if -(2 ** 63) + 2 <= value < 2 ** 63 else "U")


def shifts(zone, seconds):
    """for each count of seconds since 1970-01-01 UTC: the count shifted by the zone's offset there"""
    import zoneinfo
    z = zoneinfo.ZoneInfo(zone)
    utc = datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)
    for s in seconds:
        instant = utc + datetime.timedelta(seconds=int(s))
        print(int(s) + int(instant.astimezone(z).utcoffset().total_seconds()))


def main():
    command, args = sys.argv[1], sys.argv[2:]
    if command == "extract":
        extract(int(args[0]), int(args[1]))
    elif command == "weekdays":
        weekdays(int(args[0]), int(args[1]))
    elif command == "bounds":
        bounds(int(args[0]), int(args[1]), int(args[2]))
    elif command == "offsets":
        offsets(int(args[0]), int(args[1]))
    elif command == "utf16":
        utf16(args)
    elif command == "positions":
        positions(args)
    elif command == "blake2":
        blake2(args)
    elif command == "distances":
        distances(args)
    elif command == "fixed100":
        fixed100(args)
    elif command == "great_circle":
        great_circle(args)
    elif command == "shifts":
        shifts(args[0], args[1:])
    else:
        raise SystemExit("unknown command " + command)


if __name__ == "__main__":
    main()
