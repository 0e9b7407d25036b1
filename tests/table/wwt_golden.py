#!/usr/bin/env python3
"""Golden wired window-table streams, built from the stream layout with struct alone.

    wwt_golden.py write DIR        writes every golden stream into DIR
    wwt_golden.py check-large FILE  reads FILE (the engine's version 3 stream of the
                                    100,000-row table, packetised) along the block structure
                                    this script expects, drops the packet framing and compares
                                    what is left with this script's bytes; exit 0 when equal
    wwt_golden.py decode FILE       decodes a packetised version 3 stream of a window without
                                    period columns and prints it as JSON: row count, dimension
                                    count, aux-table count, and per column its name, type code
                                    and cells (null cells None, error cells "ERR", string
                                    cells their text); decode(data) does the same for a caller

The streams use the packetised encoding: bytes outside blocks go out as they are; inside a
block they collect in a 32,768-byte buffer, and a write that does not fit with a byte to spare
leaves as one packet (u64 length, buffered bytes, the write); closing a block sends what is left
as a packet, then a u64 0. Nested blocks send their packets into the enclosing block's buffer.

Property names are chosen so that ordering them by their upper-cased text gives the collation
order (letters only, distinct first differing letters).
"""

import struct
import sys

MAGIC = 0x0DB0F1D10C722663
BLOCK_HINT = 32768

# Column type codes: interpretation | width code << 3 | signed 4 | unknowable 2 | nullable 1.
STRING_U32 = 128 | (2 << 3)
DOUBLE = 96 | (3 << 3) | 4
PERIOD_S32 = 192 | (2 << 3) | 4
INTEGER_S64 = 32 | (3 << 3) | 4

# Calendar-type codes.
CUSTOM, ISO_YEAR_WEEK, OFFSET_YEAR_MONTH, FISCAL_YEAR_MONTH = 1, 4, 5, 29


class Block:
    """A block of the stream: a list of writes (bytes) and nested blocks, in order."""

    def __init__(self):
        self.items = []


class Writer:
    def __init__(self):
        self.root = Block()
        self.stack = [self.root]

    def raw(self, data):
        self.stack[-1].items.append(bytes(data))

    def u8(self, v):
        self.raw(struct.pack('<B', v))

    def u16(self, v):
        self.raw(struct.pack('<H', v))

    def u32(self, v):
        self.raw(struct.pack('<I', v))

    def u64(self, v):
        self.raw(struct.pack('<Q', v))

    def string(self, text):
        data = text.encode('utf-8') + b'\0'
        self.u32(len(data))
        self.raw(data)

    def begin(self):
        block = Block()
        self.stack[-1].items.append(block)
        self.stack.append(block)

    def end(self):
        self.stack.pop()


def flat(block):
    """The content without any framing."""
    return b''.join(item if isinstance(item, bytes) else flat(item) for item in block.items)


def packetised(root):
    """The bytes of the packetised encoding."""
    out = bytearray()
    buffers = []  # one bytearray per open block

    def write(data, level):
        if not data:
            return
        if level == 0:
            out.extend(data)
            return
        buf = buffers[level - 1]
        if BLOCK_HINT - len(buf) > len(data):
            buf.extend(data)
            return
        total = len(buf) + len(data)
        held = bytes(buf)
        buf.clear()
        write(struct.pack('<Q', total), level - 1)
        write(held, level - 1)
        write(data, level - 1)

    def emit(block):
        for item in block.items:
            if isinstance(item, bytes):
                write(item, len(buffers))
            else:
                buffers.append(bytearray())
                emit(item)
                buf = buffers[-1]
                enclosing = len(buffers) - 1
                if buf:
                    held = bytes(buf)
                    write(struct.pack('<Q', len(held)), enclosing)
                    write(held, enclosing)
                write(struct.pack('<Q', 0), enclosing)
                buffers.pop()

    emit(root)
    return bytes(out)


def deframe(data, root):
    """Reads packetised bytes along the block structure of root; returns the bytes without the
    framing. Raises ValueError where the structure does not fit."""

    def content(data, pos, block):
        result = bytearray()
        for item in block.items:
            if isinstance(item, bytes):
                if pos + len(item) > len(data):
                    raise ValueError('stream ends inside a write at %d' % pos)
                result.extend(data[pos:pos + len(item)])
                pos += len(item)
            else:
                body = bytearray()
                while True:
                    if pos + 8 > len(data):
                        raise ValueError('stream ends inside a packet length at %d' % pos)
                    (n,) = struct.unpack_from('<Q', data, pos)
                    pos += 8
                    if n == 0:
                        break
                    if pos + n > len(data):
                        raise ValueError('packet of %d bytes runs past the end at %d' % (n, pos))
                    body.extend(data[pos:pos + n])
                    pos += n
                inner, used = content(bytes(body), 0, item)
                if used != len(body):
                    raise ValueError('block holds %d bytes, expected %d' % (len(body), used))
                result.extend(inner)
        return bytes(result), pos

    result, used = content(data, 0, root)
    if used != len(data):
        raise ValueError('%d bytes after the stream' % (len(data) - used))
    return result


class Reader:
    """Reads little-endian values from bytes; ValueError when they run out."""

    def __init__(self, data):
        self.data, self.pos = data, 0

    def take(self, n):
        if self.pos + n > len(self.data):
            raise ValueError('%d bytes wanted at %d of %d' % (n, self.pos, len(self.data)))
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out

    def unpack(self, fmt):
        return struct.unpack('<' + fmt, self.take(struct.calcsize('<' + fmt)))[0]

    def string(self):
        n = self.unpack('I')
        text = self.take(n)
        if n == 0 or text[-1] != 0:
            raise ValueError('string without its NUL at %d' % self.pos)
        return text[:-1].decode('utf-8')

    def block(self):
        """The content of the packetised block starting here (its packets joined)."""
        body = bytearray()
        while True:
            n = self.unpack('Q')
            if n == 0:
                return Reader(bytes(body))
            body.extend(self.take(n))


def read_string_table(r):
    """The strings of a string-table stream (version 2) by index."""
    mode = r.unpack('B')
    strings = {}
    if mode == 0:
        for i in range(r.unpack('I')):
            (peek,) = struct.unpack_from('<I', r.data, r.pos)
            if peek == 0xFFFFFFFF:
                r.take(4)
            else:
                strings[i] = r.string()
    elif mode == 1:
        for _ in range(r.unpack('I')):
            i = r.unpack('I')
            strings[i] = r.string()
    elif mode == 2:
        used = r.unpack('I')
        words = r.unpack('H')
        r.unpack('Q')
        bits = struct.unpack('<%dQ' % words, r.take(8 * words))
        indexes = [w * 64 + b for w in range(words) for b in range(64) if bits[w] >> b & 1]
        if len(indexes) != used:
            raise ValueError('bitmap of %d strings for %d' % (len(indexes), used))
        for i in indexes:
            strings[i] = r.string()
    else:
        raise ValueError('string-table mode %d' % mode)
    return strings


def decode_cells(code, data, strings):
    width = [1, 2, 4, 8][code >> 3 & 3]
    interpretation = code & ~0x1F
    if len(data) % width:
        raise ValueError('%d bytes of %d-byte cells' % (len(data), width))
    if interpretation == DOUBLE & ~0x1F:
        cells = []
        for (v,) in struct.iter_unpack('<d', data):
            cells.append('ERR' if v != v else None if v == float('-inf') else v)
        return cells
    signed = bool(code & 4)
    fmt = {1: 'b', 2: 'h', 4: 'i', 8: 'q'}[width]
    fmt = fmt if signed else fmt.upper()
    low, high = (-(1 << (8 * width - 1)), (1 << (8 * width)) - 1)
    null, error = (low + 1, low) if signed else (high, high - 1)
    cells = []
    for (v,) in struct.iter_unpack('<' + fmt, data):
        if v == null:
            cells.append(None)
        elif v == error:
            cells.append('ERR')
        elif strings is not None:
            cells.append(strings[v])
        else:
            cells.append(v)
    return cells


def decode(data):
    r = Reader(data)
    if r.unpack('Q') != MAGIC:
        raise ValueError('not a wired window table')
    major, minor = r.unpack('H'), r.unpack('H')
    if (major, minor) != (3, 0):
        raise ValueError('version %d.%d' % (major, minor))
    header = r.block()
    header.take(4)
    rows, count, aux, dimensions = header.unpack('Q'), header.unpack('I'), header.unpack('Q'), header.unpack('I')
    described = r.block()
    columns = []
    for _ in range(count):
        name, code = described.string(), described.unpack('H')
        if code & ~0x1F == PERIOD_S32 & ~0x1F:
            raise ValueError('period column %s' % name)
        columns.append({'name': name, 'code': code})
    string_blocks = r.block()
    tables = {}
    for c, col in enumerate(columns):
        if col['code'] & ~0x1F == STRING_U32 & ~0x1F:
            tables[c] = read_string_table(string_blocks.block())
    r.block()  # calendars
    cells = r.block()
    for c, col in enumerate(columns):
        col['cells'] = decode_cells(col['code'], cells.block().data, tables.get(c))
        if len(col['cells']) != rows:
            raise ValueError('column %s has %d cells for %d rows' % (col['name'], len(col['cells']), rows))
    r.block()  # aux tables
    r.block()  # trailer
    if r.pos != len(data):
        raise ValueError('%d bytes after the stream' % (len(data) - r.pos))
    return {'rows': rows, 'dimensions': dimensions, 'aux_tables': aux, 'columns': columns}


# ---------------------------------------------------------------------------------------------
# The tables


class Calendar:
    def __init__(self, kind, fmt, offset=None):
        self.kind, self.fmt, self.offset = kind, fmt, offset

    def record(self, w, version):
        """The period-calendar record: kind, format (version 4 on), offset of offset calendars."""
        w.u16(self.kind)
        if version > 3:
            w.string(self.fmt)
        if self.offset is not None:
            w.u8(self.offset)


class Column:
    def __init__(self, name, code, cells, calendar=None, strings=None, system=None, custom=None):
        self.name, self.code, self.cells = name, code, cells
        self.calendar = calendar
        self.strings = strings or []
        self.system = dict(system or {})
        self.custom = dict(custom or {})

    def width(self):
        return 1 << ((self.code >> 3) & 3)

    def is_string(self):
        return self.code & 0xFFE0 == 128

    def is_period(self):
        return self.code & 0xFFE0 == 192

    def cell(self, value):
        if self.code & 0xFFE0 == 96:
            return struct.pack('<d', value)
        fmt = {1: 'b', 2: 'h', 4: 'i', 8: 'q'}[self.width()]
        if not self.code & 4:
            fmt = fmt.upper()
        return struct.pack('<' + fmt, value)


class Aux:
    def __init__(self, name, dimensions, columns):
        self.name, self.dimensions, self.columns = name, dimensions, columns

    def rows(self):
        return len(self.columns[0].cells) if self.columns else 0


class Window:
    def __init__(self, columns, dimensions, system, custom=None, working_set=None, aux=()):
        self.columns, self.dimensions = columns, dimensions
        self.system, self.custom = system, custom or {}
        self.working_set = working_set
        self.aux = list(aux)

    def rows(self):
        if self.working_set is not None:
            return len(self.working_set)
        return len(self.columns[0].cells) if self.columns else 0


def property_map(w, entries):
    w.u32(len(entries))
    for name in sorted(entries, key=lambda n: n.upper()):
        w.string(name)
        w.string(entries[name])


def string_table(w, strings, used):
    """String-table stream version 2 limited to the used indices."""
    count = len(strings)
    if count == 0:
        w.u8(0)
        w.u32(0)
        return
    used = sorted(set(used))
    share = len(used) / count
    words = (count + 63) // 64
    if share < 1 / 64:
        w.u8(1)
        w.u32(len(used))
        for i in used:
            w.u32(i)
            w.string(strings[i])
    elif share > 31 / 32 or words > 65535:
        w.u8(0)
        w.u32(count)
        for i in range(count):
            if i in used:
                w.string(strings[i])
            else:
                w.u32(0xFFFFFFFF)
    else:
        w.u8(2)
        w.u32(len(used))
        w.u16(words)
        w.u64(count)
        bits = [0] * words
        for i in used:
            bits[i // 64] |= 1 << (i % 64)
        w.raw(struct.pack('<%dQ' % words, *bits))
        for i in used:
            w.string(strings[i])


def stream(window, version):
    w = Writer()
    listed = []  # calendars of the listed period columns, in column order
    for col in window.columns:
        if col.is_period() and (version == 3 or col.calendar.kind in (CUSTOM, OFFSET_YEAR_MONTH)):
            listed.append(col.calendar)
    last_index = {id(cal): i for i, cal in enumerate(listed)}

    # The aux maps: window column of each aux column; aux columns carrying each window column.
    carriers = [[] for _ in window.columns]
    aux_targets = []
    for a, aux in enumerate(window.aux):
        shift = window.dimensions - aux.dimensions
        assert shift + len(aux.columns) == len(window.columns)
        targets = []
        for j, col in enumerate(aux.columns):
            if j < aux.dimensions:
                m = next(d for d in range(window.dimensions)
                         if window.columns[d].name.upper() == col.name.upper())
            else:
                m = shift + j
            targets.append(m)
            carriers[m].append((a, j))
        aux_targets.append(targets)

    rows = window.working_set if window.working_set is not None else range(len(window.columns[0].cells))

    w.u64(MAGIC)
    w.u16(version)
    w.u16(1 if version == 2 else 0)

    w.begin()  # 1
    w.u16(0)
    w.u16(0)
    w.u64(window.rows())
    w.u32(len(window.columns))
    w.u64(len(window.aux))
    w.u32(window.dimensions)
    w.u32(0)
    w.end()

    w.begin()  # 2
    for col in window.columns:
        w.string(col.name)
        w.u16(col.code)
        if col.is_period():
            w.u16(col.calendar.kind)
            if id(col.calendar) in last_index:
                w.u32(last_index[id(col.calendar)])
    property_map(w, window.system)
    property_map(w, window.custom)
    w.u32(0)
    for col in window.columns:
        system = dict(col.system)
        if version == 2:
            system = {k: v for k, v in system.items() if k.upper() != 'LOCALE'}
            if window.system.get('Locale'):
                system['Locale'] = window.system['Locale']
        property_map(w, system)
        property_map(w, col.custom)
        w.u32(0)
    w.end()

    w.begin()  # 3
    for c, col in enumerate(window.columns):
        if not col.is_string():
            continue
        used = [col.cells[r] for r in rows]
        for a, j in carriers[c]:
            used += window.aux[a].columns[j].cells
        w.begin()
        string_table(w, col.strings, [i for i in used if i < 0xFFFFFFFE])
        w.end()
    w.end()

    w.begin()  # 4
    w.u32(len(listed))
    for cal in listed:
        w.begin()
        cal.record(w, 3 if version == 2 else 4)
        w.end()
    w.end()

    w.begin()  # 5
    for col in window.columns:
        w.begin()
        data = b''.join(col.cell(col.cells[r]) for r in rows)
        # The writer hands cells over in batches of 4,096 bytes.
        for at in range(0, len(data), 4096):
            w.raw(data[at:at + 4096])
        w.end()
    w.end()

    w.begin()  # 6
    for aux, targets in zip(window.aux, aux_targets):
        w.begin()
        w.u16(0)
        w.string(aux.name)
        w.u64(aux.rows() + 1)
        w.u32(len(aux.columns))
        for col, m in zip(aux.columns, targets):
            w.u32(m)
            w.raw(b''.join(col.cell(v) for v in col.cells) + bytes(col.width()))
        w.end()
    w.end()

    w.begin()  # 7
    w.u32(0)
    w.end()
    return w.root


def basic():
    """Region (string, East/West) by Sales (12.5, 3.25)."""
    return Window(
        columns=[
            Column('Region', STRING_U32, [0, 1], strings=['East', 'West'], system={'Label': 'Sales region'}),
            Column('Sales', DOUBLE, [12.5, 3.25], system={'Format': '#,##0.00'}, custom={'Owner': 'Finance'}),
        ],
        dimensions=1,
        system={'Locale': 'en_US', 'Description': 'Sales by region'},
        custom={'Source': 'golden'})


def periods():
    """Offset year-month and ISO year-week columns, two columns sharing one calendar, a one-row
    working set, an empty totals aux table and a one-dimension aux table."""
    month = Calendar(OFFSET_YEAR_MONTH, 'MMM YYYY', offset=7)
    week = Calendar(ISO_YEAR_WEEK, 'YYYY-\\WWW')
    sales = [1.5, 2.5, 4.0]
    return Window(
        columns=[
            Column('Region', STRING_U32, [0, 1, 0], strings=['East', 'North', 'South', 'West'],
                   system={'Label': 'Region', 'Locale': 'fr_FR'}),
            Column('Month', PERIOD_S32, [300, 301, 302], calendar=month),
            Column('Week', PERIOD_S32, [1000, 1001, 1002], calendar=week),
            Column('Posted', PERIOD_S32, [299, 300, 301], calendar=month),
            Column('Sales', DOUBLE, sales),
        ],
        dimensions=4,
        system={'Locale': 'de_DE'},
        working_set=[2],
        aux=[
            Aux('Totals', 0, [Column('Sales', DOUBLE, [])]),
            Aux('By Region', 1, [Column('region', STRING_U32, [0, 3]), Column('Sales', DOUBLE, [10.0, 20.5])]),
        ])


def fiscal():
    """A period column of a fiscal calendar (version 2: the descriptor ends after the
    calendar type, and the calendar is not listed)."""
    cal = Calendar(FISCAL_YEAR_MONTH, 'unused')
    return Window(
        columns=[
            Column('Fiscal Month', PERIOD_S32, [120, 121], calendar=cal),
            Column('Amount', INTEGER_S64, [-5, 7000000000]),
        ],
        dimensions=1,
        system={'Locale': 'en_GB'})


def large():
    """One 8-byte integer column of 100,000 rows."""
    cells = [(i * 2654435761) % (1 << 40) - (1 << 39) for i in range(100000)]
    return Window(columns=[Column('N', INTEGER_S64, cells)], dimensions=0, system={})


GOLDENS = {
    'wwt_basic_v2.bin': (basic, 2),
    'wwt_basic_v3.bin': (basic, 3),
    'wwt_periods_v2.bin': (periods, 2),
    'wwt_periods_v3.bin': (periods, 3),
    'wwt_fiscal_v2.bin': (fiscal, 2),
}


def main(argv):
    if len(argv) == 3 and argv[1] == 'write':
        for name, (make, version) in GOLDENS.items():
            with open(argv[2] + '/' + name, 'wb') as f:
                f.write(packetised(stream(make(), version)))
        return 0
    if len(argv) == 3 and argv[1] == 'check-large':
        expected_tree = stream(large(), 3)
        with open(argv[2], 'rb') as f:
            data = f.read()
        try:
            got = deframe(data, expected_tree)
        except ValueError as e:
            print('structure differs: %s' % e)
            return 1
        expected = flat(expected_tree)
        if got != expected:
            at = next(i for i in range(min(len(got), len(expected))) if got[i] != expected[i])
            print('content differs at byte %d' % at)
            return 1
        print('%d bytes of content equal' % len(expected))
        return 0
    if len(argv) == 3 and argv[1] == 'decode':
        import json
        with open(argv[2], 'rb') as f:
            print(json.dumps(decode(f.read())))
        return 0
    print(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
