#!/usr/bin/env python3
"""An independent reader of Ledra detail-table files (versions 3 to 6), written from the byte
layout alone, for checking the writer byte by byte.

Usage:
  ledra_reader.py FILE                 prints what the file holds as JSON
  ledra_reader.py FILE EXPECTED.json   checks the file against the expectations; exit status 1
                                       and the differences on standard output when they differ

Every block must end exactly where its length says, and the diagnostics block must end the file.
With expectations, the "hash" diagnostics entry is also recomputed from the file's bytes:
BLAKE3 over the header after the version field (bytes 12 to 27); per distinct calendar its
description (given in the expectations, with the table hash of a file or wired custom calendar
computed from its record); the calendars block content; per column BLAKE3(name, cells, code);
per string table BLAKE3(block content); the string-table count and column indexes; the properties
block content re-encoded without "Build Timestamp" map entries.
"""
import json
import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from blake3_oracle import blake3  # noqa: E402

MAGIC = 0x3F1E0A347B25AB44


class Corrupt(Exception):
    pass


class Reader:
    def __init__(self, data, start=0, end=None):
        self.data = data
        self.pos = start
        self.end = len(data) if end is None else end

    def take(self, n):
        if n < 0 or self.pos + n > self.end:
            raise Corrupt("read of %d bytes at %d runs past %d" % (n, self.pos, self.end))
        b = self.data[self.pos:self.pos + n]
        self.pos += n
        return b

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def u64(self):
        return struct.unpack("<Q", self.take(8))[0]

    def string(self):
        n = self.u32()
        if n == 0:
            raise Corrupt("string length 0")
        b = self.take(n)
        if b[-1] != 0:
            raise Corrupt("string without NUL")
        return b[:-1].decode("utf-8")

    def varint(self):
        value, shift = 0, 0
        for _ in range(5):
            b = self.u8()
            value |= (b & 0x7F) << shift
            if b < 0x80:
                return value
            shift += 7
        raise Corrupt("varint too long")

    def block(self):
        """A reader over the content of the next block; this reader moves past it."""
        n = self.u64()
        start = self.pos
        self.take(n)
        return Reader(self.data, start, start + n)

    def done(self, what):
        if self.pos != self.end:
            raise Corrupt("%s: %d bytes left over" % (what, self.end - self.pos))

    def content(self):
        return self.data[self.pos:self.end]


def width_of(code):
    return 1 << ((code >> 3) & 3)


def decode_cells(code, raw, rows):
    w = width_of(code)
    interpretation = code & 0xFFE0
    if interpretation == 96:
        values = struct.unpack("<%dd" % rows, raw)
        out = []
        for v in values:
            if math.isnan(v):
                out.append("nan")
            elif v == -math.inf:
                out.append("-inf")
            else:
                out.append(v)
        return out
    signed = bool(code & 4)
    fmt = {1: "b", 2: "h", 4: "i", 8: "q"}[w]
    if not signed:
        fmt = fmt.upper()
    return list(struct.unpack("<%d%s" % (rows, fmt), raw))


def read_property_map(r):
    entries = []
    for _ in range(r.u32()):
        entries.append([r.string(), r.string()])
    return entries


def encode_string(text):
    b = text.encode("utf-8") + b"\0"
    return struct.pack("<I", len(b)) + b


def encode_map(entries):
    return struct.pack("<I", len(entries)) + b"".join(encode_string(k) + encode_string(v) for k, v in entries)


def without_build_timestamp(entries):
    return [e for e in entries if e[0].upper() != "BUILD TIMESTAMP"]


def read_string_table(r, version):
    count = r.u64()
    ordering = r.u8() if version >= 5 else 0
    lengths = [r.varint() for _ in range(count)]
    strings = []
    for n in lengths:
        if n == 0:
            raise Corrupt("string length 0")
        b = r.take(n)
        if b[-1] != 0:
            raise Corrupt("string without NUL")
        strings.append(b[:-1].decode("utf-8"))
    flag = r.u8()
    keys = None
    if flag == 1:
        key_lengths = [r.varint() for _ in range(count)]
        keys = []
        for n in key_lengths:
            b = r.take(n)
            if n == 0 or b[-1] != 0:
                raise Corrupt("bad sort key")
            keys.append(b[:-1].decode("utf-8"))
    elif flag != 0:
        raise Corrupt("sort key flag %d" % flag)
    r.done("string table")
    return {"ordering": ordering, "strings": strings, "sort_keys": keys}


def read_string_tables(r, version, string_columns):
    b = r.block()
    m = b.u32()
    tables, contents = [], []
    for _ in range(m):
        t = b.block()
        contents.append(t.content())
        tables.append(read_string_table(t, version))
    index = [b.u32() for _ in range(string_columns)]
    b.done("string-tables block")
    if any(i >= m for i in index):
        raise Corrupt("bad string table index")
    return tables, contents, index, m


def custom_table_hash(record, version):
    """The table hash of the calendar table inside a custom calendar record (after the code)."""
    r = Reader(record)
    r.u16()
    r.string()
    r.string()
    columns = []
    ncols, rows = r.u32(), r.u32()
    for _ in range(ncols):
        columns.append((r.string(), r.u16()))
    cells = r.block()
    digest = b""
    for name, code in columns:
        c = cells.block()
        digest += blake3(name.encode() + c.content() + struct.pack("<H", code))
    return blake3(digest).hex()


def read_calendar(record, version):
    r = Reader(record)
    code = r.u16()
    cal = {"code": code}
    if version >= 4:
        cal["name"] = r.string()
    if code == 1:
        cal["display"] = r.string()
    elif code in (5, 13, 14, 15, 16, 17, 18, 19):
        cal["offset"] = r.u8()
    elif 22 <= code <= 29:
        cal["fiscal"] = [r.string(), r.string(), r.string(), r.string(), r.varint(), r.varint()]
    cal["record"] = record.hex()
    return cal


def parse(data):
    r = Reader(data)
    out = {}
    if r.u64() != MAGIC:
        raise Corrupt("magic")
    version = r.u16()
    out["version"] = version
    if r.u16() != 0:
        raise Corrupt("reserved field")
    ncols = r.u32()
    rows = r.u64()
    out["rows"] = rows
    out["warnings"] = r.u16()
    out["errors"] = r.u16()
    header_end = r.pos
    columns = []
    for _ in range(ncols):
        columns.append({"name": r.string(), "code": r.u16()})
    string_columns = sum(1 for c in columns if c["code"] & 0xFFE0 == 128)
    period_columns = sum(1 for c in columns if c["code"] & 0xFFE0 == 192)
    hashed = {"header": data[12:header_end]}
    if version == 3:
        tables, contents, index, m = read_string_tables(r, version, string_columns)
    cb = r.block()
    hashed["calendars"] = cb.content()
    n = cb.u32()
    calendars = []
    for _ in range(n):
        calendars.append(read_calendar(cb.block().content(), version))
    calendar_index = [cb.u32() for _ in range(period_columns)]
    cb.done("calendars block")
    if any(i >= n for i in calendar_index):
        raise Corrupt("bad calendar index")
    out["calendars"] = calendars
    out["calendar_index"] = calendar_index
    if r.u64() != 0:
        raise Corrupt("first empty block is not empty")
    db = r.block()
    for c in columns:
        cells = db.block()
        raw = cells.content()
        if len(raw) != rows * width_of(c["code"]):
            raise Corrupt("cells of %s: %d bytes" % (c["name"], len(raw)))
        c["raw"] = raw
        c["cells"] = decode_cells(c["code"], raw, rows)
    db.done("data block")
    if r.u64() != 0:
        raise Corrupt("second empty block is not empty")
    if version >= 4:
        tables, contents, index, m = read_string_tables(r, version, string_columns)
    out["string_tables"] = tables
    out["string_table_index"] = index
    hashed["tables"] = contents
    hashed["table_list"] = struct.pack("<I", m) + b"".join(struct.pack("<I", i) for i in index)
    pb = r.block()
    system, custom = read_property_map(pb), read_property_map(pb)
    if pb.u32() != 0:
        raise Corrupt("table properties not closed by 0")
    out["table_properties"] = {"system": system, "custom": custom}
    column_properties = []
    for _ in columns:
        s, c = read_property_map(pb), read_property_map(pb)
        ordered = read_property_map(pb)
        column_properties.append({"system": s, "custom": c, "ordered": ordered})
    pb.done("properties block")
    out["column_properties"] = column_properties
    props = encode_map(without_build_timestamp(system)) + encode_map(without_build_timestamp(custom)) + b"\0\0\0\0"
    for cp in column_properties:
        props += encode_map(without_build_timestamp(cp["system"])) + encode_map(without_build_timestamp(cp["custom"]))
        props += encode_map(cp["ordered"])
    hashed["properties"] = props
    gb = r.block()
    out["diagnostics"] = read_property_map(gb)
    gb.done("diagnostics block")
    r.done("file")
    out["columns"] = [{"name": c["name"], "code": c["code"], "cells": c["cells"]} for c in columns]
    out["_raw_columns"] = columns
    out["_hashed"] = hashed
    return out


def content_hash(parsed, descriptions, nested):
    h = parsed["_hashed"]
    data = h["header"]
    version = parsed["version"]
    for i, cal in enumerate(parsed["calendars"]):
        data += descriptions[i].encode()
        if nested[i]:
            data += custom_table_hash(bytes.fromhex(cal["record"]), version).encode()
    data += h["calendars"]
    for c in parsed["_raw_columns"]:
        data += blake3(c["name"].encode() + c["raw"] + struct.pack("<H", c["code"]))
    for t in h["tables"]:
        data += blake3(t)
    data += h["table_list"]
    data += h["properties"]
    return blake3(data).hex()


def public(parsed):
    return {k: v for k, v in parsed.items() if not k.startswith("_")}


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    try:
        parsed = parse(data)
    except Corrupt as e:
        print("corrupt file: %s" % e)
        return 1
    if len(sys.argv) < 3:
        print(json.dumps(public(parsed), indent=1))
        return 0
    with open(sys.argv[2]) as f:
        expected = json.load(f)
    differences = []
    result = public(parsed)
    for key, value in expected.items():
        if key in ("calendar_descriptions", "calendar_nested_hash"):
            continue
        if result.get(key) != value:
            differences.append("%s: file has %s, expected %s" % (key, json.dumps(result.get(key)), json.dumps(value)))
    if "calendar_descriptions" in expected:
        stored = dict((k, v) for k, v in parsed["diagnostics"]).get("hash")
        mine = content_hash(parsed, expected["calendar_descriptions"], expected.get("calendar_nested_hash",
                                                                                    [False] * 100))
        if stored != mine:
            differences.append("hash: file has %s, recomputed %s" % (stored, mine))
    for d in differences:
        print(d)
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
