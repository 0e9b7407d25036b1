// The table-driven codecs of the generated KXVP record and array types.
//
// Every generated type is described by data (kxvp_auto_types.cpp, written by
// gen/gen_kxvp_types.py from gen/kxvp_types.def): per version of a record, the ordered list of
// its wire fields with the member each one lands in; per record type, the members it owns; per
// array type, its element type. One engine interprets the descriptors: record_decode,
// record_encode and record_release for records, array_decode, array_encode and array_release
// for arrays. Thin function templates bind a descriptor to the fixed codec signatures of the
// type registry, so the registry holds one (encode, decode, release) triple per type and
// version as it does for hand-written codecs.
//
// Nested values are reached by type id through the registry dispatch, in the version that
// applies to the peer, so a field of any type (basic, generated or hand-written) is coded by
// that type's own codec; the dispatch also bounds how deeply decoded values nest (views hold
// views on the wire without limit).
#pragma once

#include "engine/base/err_obj.hpp"
#include "engine/base/marshal.hpp"
#include "engine/rpc/rpc_protocol.hpp"

#include <cstdint>
#include <span>

namespace Vantrel::Protocol {

using Base::err_obj;
using Base::message_stream;
using Rpc::rpc_peer_encodings;
using Rpc::rpc_protocol;

// The routine that error objects of these codecs name.
inline constexpr const char *kxvp_auto_types_routine = "kxvp_auto_types";

enum class FieldKind : std::uint8_t {
    Scalar,      // a scalar held by value; its member may be wider than the wire type
    Count,       // an int32 field that is also the element count of an array of the record
    Pointer,     // an owned pointer to a value of the field's type; type id 0 when null
    Array,       // an owned array in the pointer form with its count member; 0 when null
    InlineArray, // an owned block of element records with its count member; 0 when null
    Embedded,    // a record held inside this one; always on the wire
    Fixed,       // a fixed number of elements held inside the record; always on the wire
};

// How a scalar member is stored; its width is FieldDesc::member_size.
enum class ScalarStorage : std::uint8_t { None, Unsigned, Signed, Boolean, Float, Double };

// One wire field of one version of a record.
struct FieldDesc {
    std::uint16_t wire_type;     // the type id the field carries (for arrays, the array type)
    FieldKind kind;
    ScalarStorage storage;       // scalars and counts: how the member holds the value
    std::uint8_t member_size;    // scalars and counts: bytes of the member
    std::uint32_t offset;        // of the member in the record
    std::int32_t count_offset;   // arrays: of the count member this version uses; else -1
    std::int32_t fixed_count;    // fixed arrays: number of elements
    std::uint32_t member_bytes;  // size of the member (for arrays, of the pointer member)
    const char *member;          // member name, for diagnostics and tests
};

// A member that a record owns, freed by the type's release.
struct OwnedMember {
    std::uint16_t type_id; // of the value (for arrays, the array type)
    FieldKind kind;        // Pointer, Array, InlineArray, Embedded or Fixed
    std::uint32_t offset;
    std::int32_t count_offset; // arrays: the count member; else -1
    std::int32_t fixed_count;
};

struct RecordType {
    std::uint16_t type_id;
    const char *name;
    std::uint32_t size; // bytes of the in-memory record
    const OwnedMember *owned;
    std::uint16_t owned_count;
};

// The count member an array member at `offset` owns: the one the newest version and the release
// use. An older version may send the array with another array's count; -1 when the member owns none.
std::int32_t own_count_offset(const RecordType &type, std::uint32_t offset);


struct RecordVersion {
    const RecordType *type;
    std::uint32_t version;
    bool client_only; // registered only by the command-line client
    const FieldDesc *fields;
    std::uint16_t field_count;
};

struct ArrayType {
    std::uint16_t type_id;      // element id | 0x800
    std::uint16_t element_type; // a generated record or a hand-written type
    const char *name;
    const RecordType *element;  // null for hand-written elements
    std::uint32_t element_size; // bytes of an element held inline; 0: the pointer form only
};

struct CodecEntry {
    std::uint16_t type_id;
    std::uint32_t version;
    bool client_only;
    Rpc::rpc_encode_fn encode;
    Rpc::rpc_decode_fn decode;
    Rpc::rpc_release_fn release;
};

// ---- the engine -----------------------------------------------------------------------------

// Record codecs. decode: flag 1 decodes into the record at `destination`, otherwise a zeroed
// record is allocated and its pointer stored at `destination` before anything is read, so that
// after a failure the partly filled record is the caller's to release. Returns 0, 1001, 100055
// or 100056. encode: 0 or 100054 (1053 for a null record). release: frees every owned member
// that is set, whatever version filled it, clears the freed pointers and the counts of the
// freed arrays, then frees the record unless flag 1 is set.
int record_decode(const RecordVersion &version, const rpc_protocol *protocol, const rpc_peer_encodings *peer,
                  std::uint32_t flags, void *destination, message_stream *stream, err_obj *err);
int record_encode(const RecordVersion &version, const rpc_protocol *protocol, const rpc_peer_encodings *peer,
                  message_stream *stream, const void *value, err_obj *err);
void record_release(const RecordType &type, const rpc_protocol *protocol, std::uint32_t flags, void *value);

// Array codecs. Flags 1 or 4: the caller's buffer of *count elements; 2: inline elements (for
// generated element records and the hand-written ones whose records can be held inline, which
// their own codecs decode and release in place). decode: 0, 1001 or 100055; encode: 0, 1053 or 100054.
int array_decode(const ArrayType &array, const rpc_protocol *protocol, const rpc_peer_encodings *peer,
                 std::uint32_t flags, std::int32_t *count, void *destination, message_stream *stream, err_obj *err);
int array_encode(const ArrayType &array, const rpc_protocol *protocol, const rpc_peer_encodings *peer,
                 message_stream *stream, std::uint32_t flags, std::int32_t count, const void *value, err_obj *err);
void array_release(const ArrayType &array, const rpc_protocol *protocol, std::uint32_t flags, std::int32_t count,
                   void *value);

// Releases a value of any type: generated records and arrays directly (their release does not
// depend on a version), every other type through the registry dispatch.
void release_value(const rpc_protocol *protocol, std::uint16_t type_id, std::uint32_t flags, std::int32_t count,
                   void *value);

// ---- registry bindings ------------------------------------------------------------------------

template <const RecordVersion *V>
int record_encode_entry(const rpc_protocol *protocol, const rpc_peer_encodings *peer, message_stream *stream,
                        std::uint32_t, std::int32_t, const void *value, err_obj *err) {
    return record_encode(*V, protocol, peer, stream, value, err);
}
template <const RecordVersion *V>
int record_decode_entry(const rpc_protocol *protocol, const rpc_peer_encodings *peer, std::uint32_t flags,
                        std::int32_t *, void *destination, message_stream *stream, err_obj *err) {
    return record_decode(*V, protocol, peer, flags, destination, stream, err);
}
template <const RecordType *T>
void record_release_entry(const rpc_protocol *protocol, std::uint32_t flags, std::int32_t, void *value) {
    record_release(*T, protocol, flags, value);
}
template <const ArrayType *A>
int array_encode_entry(const rpc_protocol *protocol, const rpc_peer_encodings *peer, message_stream *stream,
                       std::uint32_t flags, std::int32_t count, const void *value, err_obj *err) {
    return array_encode(*A, protocol, peer, stream, flags, count, value, err);
}
template <const ArrayType *A>
int array_decode_entry(const rpc_protocol *protocol, const rpc_peer_encodings *peer, std::uint32_t flags,
                       std::int32_t *count, void *destination, message_stream *stream, err_obj *err) {
    return array_decode(*A, protocol, peer, flags, count, destination, stream, err);
}
template <const ArrayType *A>
void array_release_entry(const rpc_protocol *protocol, std::uint32_t flags, std::int32_t count, void *value) {
    array_release(*A, protocol, flags, count, value);
}

// ---- the generated tables (<family>_auto_types.cpp) ------------------------------------------

// The generated tables of one protocol family.
struct FamilyTables {
    std::uint32_t family; // its type ids are (family << 12) | n
    const char *routine;  // what the error reports of its codecs name
    std::span<const RecordType *const> records;
    std::span<const RecordVersion *const> versions;
    std::span<const ArrayType *const> arrays;
    std::span<const CodecEntry> entries;
};

const FamilyTables &kxvp_family_tables();
const FamilyTables &atelion_family_tables();
const FamilyTables &scheduler_family_tables();
// Every family with generated types: kxvp, atelion, scheduler.
std::span<const FamilyTables *const> generated_families();
// The routine of the family that owns a type id ("kxvp_auto_types" when none does).
const char *family_routine(std::uint32_t type_id);
// Installs every codec entry of a family in the registry (without the versions that only the
// command-line client holds, unless asked). 0, or the registry's number for the first refusal.
int register_generated_family(const FamilyTables &family, bool with_client_versions);

std::span<const RecordType *const> kxvp_record_types();
std::span<const RecordVersion *const> kxvp_record_versions();
std::span<const ArrayType *const> kxvp_array_types();
std::span<const CodecEntry> kxvp_codec_entries();

// Lookups by type id (and version) in the tables of every generated family; null when none has it.
const RecordType *find_record_type(std::uint32_t type_id);
const RecordVersion *find_record_version(std::uint32_t type_id, std::uint32_t version);
const ArrayType *find_array_type(std::uint32_t type_id);

// Installs the codecs of every generated type and version, and the printers of the generated
// types that have one, in the registry. The engine registers without the versions that only the
// command-line client holds. 0, or the registry's error number for the first entry it refuses.
int register_kxvp_auto_types(bool with_client_versions);

// The trace printer of a generated type ("auth state", "dbset", "colset freshness") or of
// "view", whose record is a "view sub"; null for the other types.
Rpc::rpc_printer_fn kxvp_printer(std::uint32_t type_id);

} // namespace Vantrel::Protocol
