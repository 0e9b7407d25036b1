"""Independent reference values for the call-class tests, from Python's standard library.

Each command prints one line per case."""
import base64
import datetime
import hashlib
import math
import sys
import zoneinfo

EPOCH = datetime.date(2000, 1, 1)
UTC = datetime.timezone.utc


def fixed100(*texts):
    """hundredths of each double, halves away from zero"""
    for t in texts:
        x = float(t) * 100.0
        print(int(math.copysign(math.floor(abs(x) + 0.5), x)))


def fmod(*pairs):
    for p in pairs:
        a, b = p.split(":")
        print(repr(math.fmod(float(a), float(b))))


def kilometers(*quads):
    """haversine great-circle distance on a sphere of radius 6371"""
    for q in quads:
        lat1, lon1, lat2, lon2 = (math.radians(float(v)) for v in q.split(":"))
        h = math.sin((lat2 - lat1) / 2) ** 2 + math.cos(lat1) * math.cos(lat2) * math.sin((lon2 - lon1) / 2) ** 2
        print(repr(2 * 6371 * math.asin(math.sqrt(h))))


def zoned(zone, *stamps):
    """for each UTC stamp YYYY-MM-DDTHH:MM: the day number, hour and minute in the zone"""
    z = zoneinfo.ZoneInfo(zone)
    for s in stamps:
        t = datetime.datetime.fromisoformat(s).replace(tzinfo=UTC).astimezone(z)
        print((t.date() - EPOCH).days, t.hour, t.minute)


def date_numbers(*numbers):
    """the day number (from 2000-01-01) of each date number (days from 1899-12-30)"""
    for n in numbers:
        print((datetime.date(1899, 12, 30) + datetime.timedelta(days=int(n)) - EPOCH).days)


def iso_weeks(first, last):
    for n in range(int(first), int(last) + 1):
        d = EPOCH + datetime.timedelta(days=n)
        print(n, d.isocalendar()[1], d.month, d.year)


def blake2(*texts):
    for t in texts:
        print(base64.b64encode(hashlib.blake2b(t.encode("utf-8"), digest_size=64).digest()).decode())


if __name__ == "__main__":
    globals()[sys.argv[1]](*sys.argv[2:])
