#!/usr/bin/env python3
"""Generates the record types of a KXVP protocol family and their codec descriptors from its table.

Usage: gen_kxvp_types.py <table.def> <out_dir>

A table names its family with `family <number> <name>` (a table without that line is the kxvp
family, 2). Writes <out_dir>/engine/protocol/<name>_records.hpp (the in-memory records) and
<out_dir>/engine/protocol/<name>_auto_types.cpp (field descriptors per version, the descriptors
the releases and array codecs use, the registry entries and the family's tables). The
table-driven engine that interprets the descriptors is generated_codec.cpp; this script only
translates the table.
"""

import os
import re
import shlex
import sys

ARRAY_BIT = 0x800

# Basic types: type id, C type of a member holding one, scalar storage class.
SCALARS = {
    # name: (wire type id, member C type, member bytes, storage class)
    "byte": (0x1000, "std::uint8_t", 1, "Unsigned"),
    "int16": (0x1001, "std::int16_t", 2, "Signed"),
    "int32": (0x1002, "std::int32_t", 4, "Signed"),
    "count": (0x1002, "std::int32_t", 4, "Signed"),
    "int64": (0x1003, "std::int64_t", 8, "Signed"),
    "float": (0x1004, "float", 4, "Float"),
    "double": (0x1005, "double", 8, "Double"),
    "bool": (0x100b, "std::int32_t", 4, "Boolean"),
}
POINTERS = {
    "string": (0x1008, "char *"),
    "utf8string": (0x100f, "char *"),
    "obj": (0x1006, "Base::obj *"),
    "ofile": (0x1007, "Base::obj_context *"),
    "bcol": (0x1009, "Base::bitset *"),
    "str_arr": (0x100a, "char **"),
    "int_arr_zero": (0x100e, "std::int32_t *"),
}
# Element types of arrays that are basic types: (element type id, C element type).
BASIC_ELEMENTS = {
    "byte": (0x1000, "std::uint8_t"),
    "int32": (0x1002, "std::int32_t"),
    "string": (0x1008, "char *"),
    "utf8string": (0x100f, "char *"),
}
# Wire overrides allowed in a version line: member kind -> allowed wire names.
WIRE_OVERRIDES = {
    ("int32", "int16"), ("count", "int16"), ("int64", "int32"), ("array:int32", "int_arr_zero"),
}


class TableError(Exception):
    pass


class Member:
    def __init__(self, kind, name, line, **kw):
        self.kind = kind
        self.name = name
        self.line = line
        self.elem = kw.get("elem")        # arrays, inline, fixed
        self.target = kw.get("target")    # ref, embed
        self.count = kw.get("count")      # arrays, inline
        self.fixed = kw.get("fixed")      # fixed
        self.ctype = kw.get("ctype")      # unwired


class Record:
    def __init__(self, type_id, name, c_name, flat, line):
        self.type_id = type_id
        self.name = name
        self.c_name = c_name
        self.flat = flat
        self.line = line
        self.members = []
        self.versions = []  # (version, client, [(member, wire, count)])

    def member(self, name):
        for m in self.members:
            if m.name == name:
                return m
        return None


class Family:
    def __init__(self, number, name):
        self.number = number
        self.name = name


class External:
    def __init__(self, type_id, name, ctype, inline):
        self.type_id = type_id
        self.name = name
        self.ctype = ctype
        self.inline = inline


def parse(path):
    externals = {}
    records = []
    includes = []
    family = None
    current = None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            where = f"{path}:{number}"
            try:
                words = shlex.split(line)
            except ValueError as e:
                raise TableError(f"{where}: {e}")
            head = words[0]
            if current is None:
                if head == "family":
                    if family is not None or records or externals or len(words) != 3:
                        raise TableError(f"{where}: one 'family <number> <name>' line, before the types")
                    family = Family(int(words[1], 0), words[2])
                elif head == "include":
                    if len(words) != 2:
                        raise TableError(f"{where}: include \"<header>\"")
                    includes.append(words[1])
                elif head == "external":
                    ctype = "void"
                    inline = False
                    for w in words[3:]:
                        if w.startswith("ctype="):
                            ctype = w[len("ctype="):]
                        elif w == "inline":
                            inline = True
                        else:
                            raise TableError(f"{where}: unexpected '{w}'")
                    if inline and ctype == "void":
                        raise TableError(f"{where}: an inline external needs its ctype")
                    ext = External(int(words[1], 16), words[2], ctype, inline)
                    externals[ext.name] = ext
                elif head == "record":
                    if len(words) not in (4, 5) or (len(words) == 5 and words[4] != "flat"):
                        raise TableError(f"{where}: record <id> \"<name>\" <c_name> [flat]")
                    current = Record(int(words[1], 16), words[2], words[3], len(words) == 5, where)
                else:
                    raise TableError(f"{where}: expected 'record' or 'external'")
                continue
            if head == "end":
                records.append(current)
                current = None
            elif head == "version" or head.startswith("version"):
                m = re.match(r"version\s+(\d+)(?:-(\d+))?(\s+client)?\s*:(.*)$", line)
                if not m:
                    raise TableError(f"{where}: bad version line")
                first = int(m.group(1))
                last = int(m.group(2) or first)
                fields = []
                for token in m.group(4).split():
                    fm = re.match(r"^(\w+)(?:\[(\w+)\])?(?::(\w+))?$", token)
                    if not fm:
                        raise TableError(f"{where}: bad field '{token}'")
                    fields.append((fm.group(1), fm.group(3), fm.group(2)))
                for v in range(first, last + 1):
                    current.versions.append((v, bool(m.group(3)), fields, where))
            else:
                current.members.append(parse_member(words, where))
    if current is not None:
        raise TableError(f"{current.line}: record without 'end'")
    return family or Family(2, "kxvp"), externals, records, includes


def parse_member(words, where):
    kind = words[0]
    if kind in SCALARS or kind in POINTERS:
        if len(words) != 2:
            raise TableError(f"{where}: {kind} <member>")
        return Member(kind, words[1], where)
    if kind in ("ref", "embed"):
        if len(words) != 3:
            raise TableError(f"{where}: {kind} \"<type>\" <member>")
        return Member(kind, words[2], where, target=words[1])
    if kind in ("array", "inline"):
        if len(words) != 4 or not words[3].startswith("count="):
            raise TableError(f"{where}: {kind} <elem> <member> count=<member>")
        return Member(kind, words[2], where, elem=words[1], count=words[3][len("count="):])
    if kind == "fixed":
        if len(words) != 4:
            raise TableError(f"{where}: fixed <elem> <n> <member>")
        return Member(kind, words[3], where, elem=words[1], fixed=int(words[2]))
    if kind == "unwired":
        if len(words) != 3:
            raise TableError(f"{where}: unwired <C type> <member>")
        return Member(kind, words[2], where, ctype=words[1])
    raise TableError(f"{where}: unknown member kind '{kind}'")


class Model:
    """The parsed table with everything resolved and checked."""

    def __init__(self, family, externals, records, includes):
        self.family = family
        self.includes = includes
        self.externals = externals
        self.records = records
        self.by_name = {r.name: r for r in records}
        ids = {}
        for item in list(records) + list(externals.values()):
            if item.type_id in ids:
                raise TableError(f"type id {item.type_id:#x} used twice")
            if item.type_id & ARRAY_BIT:
                raise TableError(f"type id {item.type_id:#x} has the array bit")
            if item.type_id >> 12 != family.number:
                raise TableError(f"type id {item.type_id:#x} is not of family {family.number}")
            ids[item.type_id] = item
        for r in records:
            self.check(r)

    def type_of(self, name, where):
        if name in self.by_name:
            return self.by_name[name]
        if name in self.externals:
            return self.externals[name]
        raise TableError(f"{where}: unknown type \"{name}\"")

    def element_id(self, elem, where):
        if elem in BASIC_ELEMENTS:
            return BASIC_ELEMENTS[elem][0]
        return self.type_of(elem, where).type_id

    def check(self, r):
        names = set()
        for m in r.members:
            if m.name in names:
                raise TableError(f"{m.line}: member '{m.name}' declared twice")
            names.add(m.name)
        for m in r.members:
            if m.kind in ("array", "inline"):
                c = r.member(m.count)
                if c is None or c.kind != "count":
                    raise TableError(f"{m.line}: count member '{m.count}' must be declared as count")
                self.element_id(m.elem, m.line)
                if m.kind == "inline" and m.elem not in self.by_name:
                    raise TableError(f"{m.line}: inline arrays need a generated element record")
            if m.kind in ("ref", "embed"):
                t = self.type_of(m.target, m.line)
                if m.kind == "embed" and not isinstance(t, Record):
                    raise TableError(f"{m.line}: only generated records can be embedded")
            if m.kind == "fixed":
                self.element_id(m.elem, m.line)
        if not r.versions:
            raise TableError(f"{r.line}: record without versions")
        seen_versions = set()
        used = set()
        for version, client, fields, where in r.versions:
            if version in seen_versions:
                raise TableError(f"{where}: version {version} given twice")
            seen_versions.add(version)
            in_version = set()
            for name, wire, count in fields:
                m = r.member(name)
                if m is None:
                    raise TableError(f"{where}: no member '{name}'")
                if name in in_version:
                    raise TableError(f"{where}: '{name}' listed twice")
                in_version.add(name)
                used.add(name)
                if m.kind == "unwired":
                    raise TableError(f"{where}: '{name}' never travels")
                if wire is not None:
                    key = ("array:" + m.elem if m.kind == "array" else m.kind, wire)
                    if key not in WIRE_OVERRIDES:
                        raise TableError(f"{where}: '{name}' cannot travel as {wire}")
                if count is not None:
                    if m.kind != "array":
                        raise TableError(f"{where}: only arrays take a count override")
                    c = r.member(count)
                    if c is None or c.kind != "count":
                        raise TableError(f"{where}: count member '{count}' must be declared as count")
                    if m.elem not in ("int32", "byte"):
                        # The one release of the type uses the declared count; an array whose
                        # elements own memory must keep one count member in every version.
                        raise TableError(f"{where}: a count override needs an array of plain values")
        for m in r.members:
            if m.kind not in ("count", "unwired") and m.name not in used:
                raise TableError(f"{m.line}: member '{m.name}' travels in no version")
        if r.flat:
            for m in r.members:
                if m.kind not in SCALARS:
                    raise TableError(f"{m.line}: a flat record holds scalars only")

    # ---- C types --------------------------------------------------------------------------------

    def pointee(self, name, where):
        t = self.type_of(name, where)
        return t.c_name if isinstance(t, Record) else t.ctype

    def element_ctype(self, elem, where):
        if elem in BASIC_ELEMENTS:
            return BASIC_ELEMENTS[elem][1]
        return self.pointee(elem, where) + " *"

    def member_decl(self, m):
        if m.kind in SCALARS:
            return f"{SCALARS[m.kind][1]} {m.name}"
        if m.kind in POINTERS:
            return f"{POINTERS[m.kind][1]}{m.name}"
        if m.kind == "ref":
            return f"{self.pointee(m.target, m.line)} *{m.name}"
        if m.kind == "array":
            return f"{self.element_ctype(m.elem, m.line)} *{m.name}".replace("* *", "**")
        if m.kind == "inline":
            return f"{self.by_name[m.elem].c_name} *{m.name}"
        if m.kind == "embed":
            return f"{self.by_name[m.target].c_name} {m.name}"
        if m.kind == "fixed":
            return f"{self.element_ctype(m.elem, m.line)} {m.name}[{m.fixed}]".replace("* ", "*")
        if m.kind == "unwired":
            return f"{m.ctype} {m.name}"
        raise AssertionError(m.kind)

    # ---- descriptors ----------------------------------------------------------------------------

    def field_desc(self, r, name, wire, count):
        """C++ initializer of one FieldDesc."""
        m = r.member(name)
        storage, size, count_off, fixed = "None", 0, "-1", 0
        if m.kind in SCALARS:
            wire_id, _, size, storage = SCALARS[m.kind]
            kind = "Count" if m.kind == "count" else "Scalar"
            if wire is not None:
                wire_id = SCALARS[wire][0]
        elif m.kind in POINTERS or m.kind == "ref":
            kind = "Pointer"
            wire_id = POINTERS[m.kind][0] if m.kind in POINTERS else self.type_of(m.target, m.line).type_id
        elif m.kind == "array" and wire == "int_arr_zero":
            kind = "Pointer"
            wire_id = POINTERS["int_arr_zero"][0]
        elif m.kind in ("array", "inline"):
            kind = "Array" if m.kind == "array" else "InlineArray"
            wire_id = self.element_id(m.elem, m.line) | ARRAY_BIT
            count_off = f"static_cast<std::int32_t>(offsetof({r.c_name}, {count or m.count}))"
        elif m.kind == "embed":
            kind = "Embedded"
            wire_id = self.type_of(m.target, m.line).type_id
        elif m.kind == "fixed":
            kind = "Fixed"
            wire_id = self.element_id(m.elem, m.line) | ARRAY_BIT
            fixed = m.fixed
        else:
            raise AssertionError(m.kind)
        return (f"{{{wire_id:#06x}, FieldKind::{kind}, ScalarStorage::{storage}, {size}, "
                f"offsetof({r.c_name}, {m.name}), {count_off}, {fixed}, sizeof({r.c_name}::{m.name}), "
                f"\"{m.name}\"}}")

    def owned_desc(self, r, m):
        """C++ initializer of the OwnedMember that the release frees, or None."""
        off = f"offsetof({r.c_name}, {m.name})"
        if m.kind in POINTERS:
            return f"{{{POINTERS[m.kind][0]:#06x}, FieldKind::Pointer, {off}, -1, 0}}"
        if m.kind == "ref":
            return f"{{{self.type_of(m.target, m.line).type_id:#06x}, FieldKind::Pointer, {off}, -1, 0}}"
        if m.kind in ("array", "inline"):
            wire_id = self.element_id(m.elem, m.line) | ARRAY_BIT
            count_off = f"static_cast<std::int32_t>(offsetof({r.c_name}, {m.count}))"
            kind = "Array" if m.kind == "array" else "InlineArray"
            return f"{{{wire_id:#06x}, FieldKind::{kind}, {off}, {count_off}, 0}}"
        if m.kind == "embed":
            t = self.by_name[m.target]
            return f"{{{t.type_id:#06x}, FieldKind::Embedded, {off}, -1, 0}}"
        if m.kind == "fixed":
            if m.elem in ("byte", "int32"):
                return None  # values held in the record own nothing
            wire_id = self.element_id(m.elem, m.line) | ARRAY_BIT
            return f"{{{wire_id:#06x}, FieldKind::Fixed, {off}, -1, {m.fixed}}}"
        return None

    def embed_order(self):
        """Records ordered so that an embedded record is defined before its holder."""
        done, order = set(), []

        def visit(r, stack):
            if r.name in done:
                return
            if r.name in stack:
                raise TableError(f"{r.line}: records embed each other")
            for m in r.members:
                if m.kind == "embed":
                    visit(self.by_name[m.target], stack | {r.name})
            done.add(r.name)
            order.append(r)

        for r in self.records:
            visit(r, set())
        return order


def array_var(t):
    base = t.c_name if isinstance(t, Record) else re.sub(r"[^A-Za-z0-9]+", "_", t.name).lower()
    return f"array_of_{base}"


def constant_name(model, name):
    """<FAMILY>_<NAME>; a type name that begins with the family's name does not repeat it."""
    family = model.family.name
    if name.lower().startswith(family.lower() + " "):
        name = name[len(family) + 1:]
    return f"{family.upper()}_" + re.sub(r"[^A-Za-z0-9]+", "_", name).upper()


def external_declarations(model):
    """Forward declarations of the hand-written records that the generated ones point to."""
    names = set()
    for ext in model.externals.values():
        ctype = ext.ctype
        if ctype == "void" or ctype in (r.c_name for r in model.records):
            continue
        if not re.fullmatch(r"[A-Za-z_]\w*", ctype):
            continue  # qualified or built-in types are declared where they belong
        names.add(ctype)
    return sorted(names)


def emit_header(model):
    out = []
    w = out.append
    fam = model.family.name
    w(f"// Generated by engine/protocol/gen/gen_kxvp_types.py from {fam}_types.def: do not edit.")
    w(f"// The in-memory records of the {fam} family's generated types. One record serves every")
    w("// version of its type; a version reads and writes the members it carries and leaves the")
    w("// others as they are (zero in a record that a decoder allocates). Pointers are owned and")
    w("// null when absent; an array is a pointer with an element count in another member.")
    w("#pragma once")
    w("")
    w("#include <cstdint>")
    w("")
    w("namespace Vantrel::Base {")
    w("struct obj;")
    w("struct obj_context;")
    w("struct bitset;")
    w("} // namespace Vantrel::Base")
    w("")
    w("namespace Vantrel::Protocol {")
    w("")
    w("// Type ids of the generated records and of the hand-written types they refer to; the array")
    w("// type of each is the id with bit 0x800 set.")
    w(f"enum {fam}_type_id : std::uint16_t {{")
    items = sorted(list(model.records) + list(model.externals.values()), key=lambda t: t.type_id)
    for t in items:
        w(f"    {constant_name(model, t.name)} = {t.type_id:#06x}, // \"{t.name}\"")
    w("};")
    w("")
    for r in model.records:
        w(f"struct {r.c_name};")
    for name in external_declarations(model):
        w(f"struct {name}; // hand-written")
    w("")
    for r in model.embed_order():
        versions = sorted({v for v, _, _, _ in r.versions})
        w(f"// \"{r.name}\" ({r.type_id:#06x}), versions {', '.join(map(str, versions))}.")
        w(f"struct {r.c_name} {{")
        for m in r.members:
            w(f"    {model.member_decl(m)};")
        w("};")
        w("")
    w("} // namespace Vantrel::Protocol")
    return "\n".join(out) + "\n"


def emit_source(model):
    out = []
    w = out.append
    fam = model.family.name
    w(f"// Generated by engine/protocol/gen/gen_kxvp_types.py from {fam}_types.def: do not edit.")
    w(f"// Field descriptors of every version of every generated {fam} record, the descriptors of the")
    w("// array types, and the registry entries that bind them to the table-driven codecs.")
    w("#include \"engine/protocol/generated_codec.hpp\"")
    w(f"#include \"engine/protocol/{fam}_records.hpp\"")
    for header in model.includes:
        w(f"#include \"{header}\"")
    w("")
    w("#include <cstddef>")
    w("")
    w("namespace Vantrel::Protocol {")
    w("namespace {")
    w("")
    w("#pragma GCC diagnostic push")
    w("#pragma GCC diagnostic ignored \"-Winvalid-offsetof\"")
    w("")
    for r in model.records:
        owned = [d for d in (model.owned_desc(r, m) for m in r.members) if d is not None]
        w(f"// ---- \"{r.name}\"")
        if owned:
            w(f"constexpr OwnedMember {r.c_name}_owned[] = {{")
            for d in owned:
                w(f"    {d},")
            w("};")
        owned_ref = f"{r.c_name}_owned" if owned else "nullptr"
        w(f"constexpr RecordType {r.c_name}_type = {{{r.type_id:#06x}, \"{r.name}\", sizeof({r.c_name}), "
          f"{owned_ref}, {len(owned)}}};")
        for version, client, fields, _ in r.versions:
            w(f"constexpr FieldDesc {r.c_name}_v{version}_fields[] = {{")
            for name, wire, count in fields:
                w(f"    {model.field_desc(r, name, wire, count)},")
            w("};")
            w(f"constexpr RecordVersion {r.c_name}_v{version} = {{&{r.c_name}_type, {version}, "
              f"{'true' if client else 'false'}, {r.c_name}_v{version}_fields, {len(fields)}}};")
        w("")
    w("#pragma GCC diagnostic pop")
    w("")
    # Array types: one per record and per external type.
    items = sorted(list(model.records) + list(model.externals.values()), key=lambda t: t.type_id)
    array_names = {}
    for t in items:
        var = array_var(t)
        array_names[t.type_id] = var
        element = f"&{t.c_name}_type" if isinstance(t, Record) else "nullptr"
        if isinstance(t, Record):
            size = f"sizeof({t.c_name})"
        else:
            size = f"sizeof({t.ctype})" if t.inline else "0"
        w(f"constexpr ArrayType {var} = {{{t.type_id | ARRAY_BIT:#06x}, {t.type_id:#06x}, "
          f"\"Array of: {t.name}\", {element}, {size}}};")
    w("")
    w("constexpr const ArrayType *array_types[] = {")
    for t in items:
        w(f"    &{array_names[t.type_id]},")
    w("};")
    w("")
    w("constexpr const RecordType *record_types[] = {")
    for r in sorted(model.records, key=lambda r: r.type_id):
        w(f"    &{r.c_name}_type,")
    w("};")
    w("")
    w("constexpr const RecordVersion *record_versions[] = {")
    for r in sorted(model.records, key=lambda r: r.type_id):
        for version, _, _, _ in sorted(r.versions, key=lambda v: v[0]):
            w(f"    &{r.c_name}_v{version},")
    w("};")
    w("")
    w("constexpr CodecEntry codec_entries[] = {")
    for r in sorted(model.records, key=lambda r: r.type_id):
        for version, client, _, _ in sorted(r.versions, key=lambda v: v[0]):
            d = f"{r.c_name}_v{version}"
            w(f"    {{{r.type_id:#06x}, {version}, {'true' if client else 'false'}, &record_encode_entry<&{d}>, "
              f"&record_decode_entry<&{d}>, &record_release_entry<&{r.c_name}_type>}},")
    for t in items:
        a = array_names[t.type_id]
        w(f"    {{{t.type_id | ARRAY_BIT:#06x}, 1, false, &array_encode_entry<&{a}>, "
          f"&array_decode_entry<&{a}>, &array_release_entry<&{a}>}},")
    w("};")
    w("")
    w("} // namespace")
    w("")
    w(f"std::span<const RecordType *const> {fam}_record_types() {{ return record_types; }}")
    w(f"std::span<const RecordVersion *const> {fam}_record_versions() {{ return record_versions; }}")
    w(f"std::span<const ArrayType *const> {fam}_array_types() {{ return array_types; }}")
    w(f"std::span<const CodecEntry> {fam}_codec_entries() {{ return codec_entries; }}")
    w("")
    w(f"const FamilyTables &{fam}_family_tables() {{")
    w(f"    static const FamilyTables tables{{{model.family.number}, \"{fam}_auto_types\", record_types, "
      f"record_versions, array_types, codec_entries}};")
    w("    return tables;")
    w("}")
    w("")
    w("} // namespace Vantrel::Protocol")
    return "\n".join(out) + "\n"


def write_text(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        model = Model(*parse(argv[1]))
    except TableError as e:
        print(f"error: {e}", file=sys.stderr)
        return 1
    base = os.path.join(argv[2], "engine", "protocol")
    fam = model.family.name
    write_text(os.path.join(base, f"{fam}_records.hpp"), emit_header(model))
    write_text(os.path.join(base, f"{fam}_auto_types.cpp"), emit_source(model))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
