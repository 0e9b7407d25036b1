// KXVP codecs of the scheduler's database records.
//
// Wire forms (every item through the registry by its type; a text without a presence byte is
// sent as the empty text when it is null and always decodes as a text):
//   event       int32 id, text3, text1, text2, [presence, obj extra]
//   job         int32 id, text3, text1, text2, moment, [presence, text optional_text],
//               schedule, Array of: scheduler action, [presence, obj extra], int32 number,
//               int32 occurrence count, that many occurrences (no presence bytes)
//   occurrence  why-begun, moment start, [presence, why-ended, moment finish],
//               Array of: scheduler action result, [presence, obj extra]
//   env var list  int32 count, then per variable its name and its value
//   schedule    int32 kind, payload, [presence, text optional_text], [presence, obj extra]
//   action      text lead_text, int32 kind, payload, [presence, obj extra]
//   action result, why-begun, why-ended   int32 kind, payload, [presence, obj extra]
// A nested record travels in its own form, without type id or presence byte.
#include "engine/protocol/scheduler_database.hpp"

#include "engine/base/err_obj.hpp"
#include "engine/base/object.hpp"
#include "engine/protocol/codec_io.hpp"
#include "engine/protocol/generated_codec.hpp"

#include <cstdlib>
#include <cstring>
#include <string>

namespace Vantrel::Protocol {

namespace {

using Base::err_obj;
using Base::message_stream;
using Base::obj;
using detail::Channel;
using Rpc::rpc_peer_encodings;
using Rpc::rpc_protocol;

constexpr const char *routine = database_rpcconv_routine;
constexpr std::uint32_t caller_storage = Rpc::RPC_CALLER_STORAGE;
constexpr std::uint32_t array_bit = Rpc::RPC_ARRAY_BIT;

constexpr std::uint32_t type_moment = SCHEDULER_MOMENT;
constexpr std::uint32_t type_day = SCHEDULER_DAY;
constexpr std::uint32_t type_time = SCHEDULER_TIME;
constexpr std::uint32_t type_int16_array = Rpc::RPC_TYPE_INT16 | array_bit;

// Fewest bytes an occurrence takes: a why-begun (kind and presence), a moment (a field count,
// a tagged day and a tagged time of four tagged int16 each), the why-ended presence, the count
// of its results and the presence of its object.
constexpr std::int64_t occurrence_min_bytes = (4 + 1) + (2 + 2 * (2 + 2 + 4 * (2 + 2))) + 1 + 4 + 1;
// A variable is two texts of at least their length each.
constexpr std::int64_t env_var_min_bytes = 8;

int fail(err_obj *err, int line, int number) {
    detail::set_error(err, routine, line, number);
    return detail::failed(err);
}

// 100154 "Internal Error: Invalid object type ($1, $2)" for a kind the record does not define.
int invalid_kind(err_obj *err, int line, const char *record, std::int32_t kind) {
    Base::errobj_set(err, routine, line, Base::ERR_SEVERITY_ERROR, 100154, record, std::to_string(kind));
    return detail::failed(err);
}

// Every failed step reports through the error object; its number is the result.
int step(int rc, err_obj *err) { return rc == 0 ? 0 : detail::failed(err); }

void release(const rpc_protocol *protocol, std::uint32_t type, void *&value, std::int32_t count = 0) {
    if (value != nullptr) {
        release_value(protocol, type, 0, count, value);
        value = nullptr;
    }
}
template <typename T> void release_ptr(const rpc_protocol *protocol, std::uint32_t type, T *&value, std::int32_t count = 0) {
    void *v = value;
    release(protocol, type, v, count);
    value = nullptr;
}

// ---- items --------------------------------------------------------------------------------------

int read_text(const Channel &io, char **text) { return step(io.read_text(text), io.err); }
int write_text(const Channel &io, const char *text) { return step(io.write_text(text), io.err); }
int read_int(const Channel &io, std::int32_t *value) { return step(io.read_i32(value), io.err); }
int write_int(const Channel &io, std::int32_t value) { return step(io.write_i32(value), io.err); }
int read_short(const Channel &io, std::int16_t *value) { return step(io.read_i16(value), io.err); }
int write_short(const Channel &io, std::int16_t value) { return step(io.write_i16(value), io.err); }

int read_presence(const Channel &io, bool *present) {
    std::uint8_t b = 0;
    if (io.decode(Rpc::RPC_TYPE_BYTE, 0, nullptr, &b) != 0) {
        return detail::failed(io.err);
    }
    *present = b != 0;
    return 0;
}
int write_presence(const Channel &io, bool present) {
    const std::uint8_t b = present ? 1 : 0;
    return step(io.encode(Rpc::RPC_TYPE_BYTE, 0, 0, &b), io.err);
}

// An optional text or object: a presence byte, then the value when there is one.
int read_optional(const Channel &io, std::uint32_t type, void **value) {
    bool present = false;
    if (const int rc = read_presence(io, &present); rc != 0 || !present) {
        return rc;
    }
    return step(io.decode(type, 0, nullptr, value), io.err);
}
int write_optional(const Channel &io, std::uint32_t type, const void *value) {
    if (const int rc = write_presence(io, value != nullptr); rc != 0 || value == nullptr) {
        return rc;
    }
    return step(io.encode(type, 0, 0, value), io.err);
}
int read_optional_text(const Channel &io, char **text) {
    return read_optional(io, Rpc::RPC_TYPE_STRING, reinterpret_cast<void **>(text));
}
int read_optional_object(const Channel &io, obj **object) {
    return read_optional(io, Rpc::RPC_TYPE_OBJ, reinterpret_cast<void **>(object));
}

// Days, times and moments are decoded into the record's own storage.
int read_inline(const Channel &io, std::uint32_t type, void *storage) {
    return step(io.decode(type, caller_storage, nullptr, storage), io.err);
}
int write_inline(const Channel &io, std::uint32_t type, const void *storage) {
    return step(io.encode(type, 0, 0, storage), io.err);
}

// A nested record in its own wire form, allocated.
int read_nested(const Channel &io, std::uint32_t type, void *slot) { return step(io.decode(type, 0, nullptr, slot), io.err); }
int write_nested(const Channel &io, std::uint32_t type, const void *record) {
    if (record == nullptr) {
        // A required nested record that is missing: nothing the other side could read back.
        return fail(io.err, __LINE__, Base::ERR_BAD_ARGUMENT);
    }
    return step(io.encode(type, 0, 0, record), io.err);
}

// ---- event ----------------------------------------------------------------------------------------

int decode_event(const Channel &io, sched_event *e) {
    if (int rc = read_int(io, &e->id); rc != 0) return rc;
    if (int rc = read_text(io, &e->text3); rc != 0) return rc;
    if (int rc = read_text(io, &e->text1); rc != 0) return rc;
    if (int rc = read_text(io, &e->text2); rc != 0) return rc;
    return read_optional_object(io, &e->extra);
}

int encode_event(const Channel &io, const sched_event *e) {
    if (int rc = write_int(io, e->id); rc != 0) return rc;
    if (int rc = write_text(io, e->text3); rc != 0) return rc;
    if (int rc = write_text(io, e->text1); rc != 0) return rc;
    if (int rc = write_text(io, e->text2); rc != 0) return rc;
    return write_optional(io, Rpc::RPC_TYPE_OBJ, e->extra);
}

void free_event(const rpc_protocol *protocol, sched_event *e) {
    for (char **text : {&e->text1, &e->text2, &e->text3}) release_ptr(protocol, Rpc::RPC_TYPE_STRING, *text);
    release_ptr(protocol, Rpc::RPC_TYPE_OBJ, e->extra);
}

// ---- schedule --------------------------------------------------------------------------------------

bool schedule_has_days(std::int32_t kind) { return kind >= 11 && kind <= 17; }
bool schedule_has_time(std::int32_t kind) { return kind == 11 || kind == 12 || kind == 13 || kind == 14 || kind == 16; }
bool schedule_defined(std::int32_t kind) {
    return schedule_has_days(kind) || kind == 21 || kind == 22 || kind == 23 || kind == sched_kind_object;
}

int decode_schedule(const Channel &io, sched_schedule *s) {
    if (int rc = read_int(io, &s->kind); rc != 0) return rc;
    if (!schedule_defined(s->kind)) {
        return invalid_kind(io.err, __LINE__, "schedule", s->kind);
    }
    const std::int32_t kind = s->kind;
    if (schedule_has_days(kind)) {
        if (int rc = read_inline(io, type_day, &s->start_day); rc != 0) return rc;
        bool has_end = false;
        if (int rc = read_presence(io, &has_end); rc != 0) return rc;
        if (has_end) {
            s->has_end_day = 1;
            if (int rc = read_inline(io, type_day, &s->end_day); rc != 0) return rc;
        }
        if (schedule_has_time(kind)) {
            if (int rc = read_inline(io, type_time, &s->time); rc != 0) return rc;
        }
    }
    switch (kind) {
    case 12: {
        std::uint8_t *days = nullptr;
        std::int32_t n = 0;
        if (io.decode(Rpc::RPC_TYPE_BYTE_ARRAY, 0, &n, &days) != 0) return detail::failed(io.err);
        if (n == 7) std::memcpy(s->weekdays, days, 7);
        release_value(io.protocol, Rpc::RPC_TYPE_BYTE_ARRAY, 0, n, days);
        if (n != 7) return fail(io.err, __LINE__, Base::ERR_DECODE);
        break;
    }
    case 13:
    case 15:
        if (int rc = read_short(io, &s->number1); rc != 0) return rc;
        break;
    case 14: {
        if (io.decode(type_int16_array, 0, &s->list_count, &s->list1) != 0) return detail::failed(io.err);
        std::int32_t second_count = 0;
        if (io.decode(type_int16_array, 0, &second_count, &s->list2) != 0) return detail::failed(io.err);
        if (second_count != s->list_count) {
            // The two lists share one count: lists of different lengths cannot be kept.
            return fail(io.err, __LINE__, Base::ERR_DECODE);
        }
        break;
    }
    case 16:
        if (int rc = read_short(io, &s->number1); rc != 0) return rc;
        if (int rc = read_short(io, &s->number2); rc != 0) return rc;
        break;
    case 17:
        if (io.decode(Rpc::RPC_TYPE_BYTE, 0, nullptr, &s->flag_byte) != 0) return detail::failed(io.err);
        break;
    case 22:
        if (int rc = read_inline(io, type_moment, &s->moment); rc != 0) return rc;
        break;
    case 23:
        if (int rc = read_text(io, &s->text1); rc != 0) return rc;
        if (int rc = read_text(io, &s->text2); rc != 0) return rc;
        break;
    case sched_kind_object:
        if (int rc = read_optional_object(io, &s->object); rc != 0) return rc;
        break;
    default:
        break;
    }
    if (int rc = read_optional_text(io, &s->optional_text); rc != 0) return rc;
    return read_optional_object(io, &s->extra);
}

int encode_schedule(const Channel &io, const sched_schedule *s) {
    const std::int32_t kind = s->kind;
    if (int rc = write_int(io, kind); rc != 0) return rc;
    if (!schedule_defined(kind)) {
        return invalid_kind(io.err, __LINE__, "schedule", kind);
    }
    if (schedule_has_days(kind)) {
        if (int rc = write_inline(io, type_day, &s->start_day); rc != 0) return rc;
        if (int rc = write_presence(io, s->has_end_day != 0); rc != 0) return rc;
        if (s->has_end_day != 0) {
            if (int rc = write_inline(io, type_day, &s->end_day); rc != 0) return rc;
        }
        if (schedule_has_time(kind)) {
            if (int rc = write_inline(io, type_time, &s->time); rc != 0) return rc;
        }
    }
    switch (kind) {
    case 12:
        if (io.encode(Rpc::RPC_TYPE_BYTE_ARRAY, 0, 7, s->weekdays) != 0) return detail::failed(io.err);
        break;
    case 13:
    case 15:
        if (int rc = write_short(io, s->number1); rc != 0) return rc;
        break;
    case 14:
        if (s->list_count < 0 || (s->list_count > 0 && (s->list1 == nullptr || s->list2 == nullptr))) {
            return fail(io.err, __LINE__, Base::ERR_BAD_ARGUMENT);
        }
        if (io.encode(type_int16_array, 0, s->list_count, s->list1) != 0 ||
            io.encode(type_int16_array, 0, s->list_count, s->list2) != 0) {
            return detail::failed(io.err);
        }
        break;
    case 16:
        if (int rc = write_short(io, s->number1); rc != 0) return rc;
        if (int rc = write_short(io, s->number2); rc != 0) return rc;
        break;
    case 17:
        if (io.encode(Rpc::RPC_TYPE_BYTE, 0, 0, &s->flag_byte) != 0) return detail::failed(io.err);
        break;
    case 22:
        if (int rc = write_inline(io, type_moment, &s->moment); rc != 0) return rc;
        break;
    case 23:
        if (int rc = write_text(io, s->text1); rc != 0) return rc;
        if (int rc = write_text(io, s->text2); rc != 0) return rc;
        break;
    case sched_kind_object:
        if (int rc = write_optional(io, Rpc::RPC_TYPE_OBJ, s->object); rc != 0) return rc;
        break;
    default:
        break;
    }
    if (int rc = write_optional(io, Rpc::RPC_TYPE_STRING, s->optional_text); rc != 0) return rc;
    return write_optional(io, Rpc::RPC_TYPE_OBJ, s->extra);
}

void free_schedule(const rpc_protocol *protocol, sched_schedule *s) {
    for (char **text : {&s->optional_text, &s->text1, &s->text2}) release_ptr(protocol, Rpc::RPC_TYPE_STRING, *text);
    release_ptr(protocol, type_int16_array, s->list1, s->list_count);
    release_ptr(protocol, type_int16_array, s->list2, s->list_count);
    s->list_count = 0;
    release_ptr(protocol, Rpc::RPC_TYPE_OBJ, s->object);
    release_ptr(protocol, Rpc::RPC_TYPE_OBJ, s->extra);
}

// ---- action ----------------------------------------------------------------------------------------

bool action_defined(std::int32_t kind) {
    return kind == sched_kind_plain || (kind >= 11 && kind <= 17) || kind == sched_kind_object;
}

int decode_action(const Channel &io, sched_action *a) {
    if (int rc = read_text(io, &a->lead_text); rc != 0) return rc;
    if (int rc = read_int(io, &a->kind); rc != 0) return rc;
    switch (a->kind) {
    case sched_kind_plain:
        break;
    case 11:
    case 14:
    case 15:
        if (int rc = read_text(io, &a->text1); rc != 0) return rc;
        if (int rc = read_text(io, &a->text2); rc != 0) return rc;
        break;
    case 16:
    case 17:
        if (int rc = read_text(io, &a->text1); rc != 0) return rc;
        break;
    case 12:
        if (int rc = read_int(io, &a->number); rc != 0) return rc;
        break;
    case 13:
        if (int rc = read_text(io, &a->text5); rc != 0) return rc;
        if (int rc = read_text(io, &a->text6); rc != 0) return rc;
        if (int rc = read_text(io, &a->text1); rc != 0) return rc;
        if (int rc = read_text(io, &a->text4); rc != 0) return rc;
        if (int rc = read_optional_text(io, &a->text2); rc != 0) return rc;
        if (int rc = read_optional_text(io, &a->text3); rc != 0) return rc;
        if (int rc = read_int(io, &a->number); rc != 0) return rc;
        break;
    case sched_kind_object:
        if (int rc = read_optional_object(io, &a->object); rc != 0) return rc;
        break;
    default:
        return invalid_kind(io.err, __LINE__, "action", a->kind);
    }
    return read_optional_object(io, &a->extra);
}

int encode_action(const Channel &io, const sched_action *a) {
    if (int rc = write_text(io, a->lead_text); rc != 0) return rc;
    if (int rc = write_int(io, a->kind); rc != 0) return rc;
    if (!action_defined(a->kind)) {
        return invalid_kind(io.err, __LINE__, "action", a->kind);
    }
    switch (a->kind) {
    case 11:
    case 14:
    case 15:
        if (int rc = write_text(io, a->text1); rc != 0) return rc;
        if (int rc = write_text(io, a->text2); rc != 0) return rc;
        break;
    case 16:
    case 17:
        if (int rc = write_text(io, a->text1); rc != 0) return rc;
        break;
    case 12:
        if (int rc = write_int(io, a->number); rc != 0) return rc;
        break;
    case 13:
        if (int rc = write_text(io, a->text5); rc != 0) return rc;
        if (int rc = write_text(io, a->text6); rc != 0) return rc;
        if (int rc = write_text(io, a->text1); rc != 0) return rc;
        if (int rc = write_text(io, a->text4); rc != 0) return rc;
        if (int rc = write_optional(io, Rpc::RPC_TYPE_STRING, a->text2); rc != 0) return rc;
        if (int rc = write_optional(io, Rpc::RPC_TYPE_STRING, a->text3); rc != 0) return rc;
        if (int rc = write_int(io, a->number); rc != 0) return rc;
        break;
    case sched_kind_object:
        if (int rc = write_optional(io, Rpc::RPC_TYPE_OBJ, a->object); rc != 0) return rc;
        break;
    default:
        break;
    }
    return write_optional(io, Rpc::RPC_TYPE_OBJ, a->extra);
}

void free_action(const rpc_protocol *protocol, sched_action *a) {
    for (char **text : {&a->lead_text, &a->text1, &a->text2, &a->text3, &a->text4, &a->text5, &a->text6}) {
        release_ptr(protocol, Rpc::RPC_TYPE_STRING, *text);
    }
    release_ptr(protocol, Rpc::RPC_TYPE_OBJ, a->object);
    release_ptr(protocol, Rpc::RPC_TYPE_OBJ, a->extra);
}

// ---- action result -----------------------------------------------------------------------------------

int decode_action_result(const Channel &io, sched_action_result *r) {
    if (int rc = read_int(io, &r->kind); rc != 0) return rc;
    switch (r->kind) {
    case sched_kind_plain:
        break;
    case 11:
    case 12:
    case 13:
        if (int rc = read_int(io, &r->number); rc != 0) return rc;
        break;
    case sched_kind_object:
        if (int rc = read_optional_object(io, &r->object); rc != 0) return rc;
        break;
    default:
        return invalid_kind(io.err, __LINE__, "actionresult", r->kind);
    }
    return read_optional_object(io, &r->extra);
}

int encode_action_result(const Channel &io, const sched_action_result *r) {
    if (int rc = write_int(io, r->kind); rc != 0) return rc;
    switch (r->kind) {
    case sched_kind_plain:
        break;
    case 11:
    case 12:
    case 13:
        if (int rc = write_int(io, r->number); rc != 0) return rc;
        break;
    case sched_kind_object:
        if (int rc = write_optional(io, Rpc::RPC_TYPE_OBJ, r->object); rc != 0) return rc;
        break;
    default:
        return invalid_kind(io.err, __LINE__, "actionresult", r->kind);
    }
    return write_optional(io, Rpc::RPC_TYPE_OBJ, r->extra);
}

void free_action_result(const rpc_protocol *protocol, sched_action_result *r) {
    release_ptr(protocol, Rpc::RPC_TYPE_OBJ, r->object);
    release_ptr(protocol, Rpc::RPC_TYPE_OBJ, r->extra);
}

// ---- why-begun ------------------------------------------------------------------------------------

int decode_whybegun(const Channel &io, sched_whybegun *w) {
    if (int rc = read_int(io, &w->kind); rc != 0) return rc;
    switch (w->kind) {
    case sched_kind_plain:
    case 12:
        break;
    case 11:
        if (int rc = read_inline(io, type_moment, &w->moment); rc != 0) return rc;
        break;
    case 13:
        if (int rc = read_text(io, &w->text); rc != 0) return rc;
        break;
    case sched_kind_object:
        if (int rc = read_optional_object(io, &w->object); rc != 0) return rc;
        break;
    default:
        return invalid_kind(io.err, __LINE__, "whybegun", w->kind);
    }
    return read_optional_object(io, &w->extra);
}

int encode_whybegun(const Channel &io, const sched_whybegun *w) {
    if (int rc = write_int(io, w->kind); rc != 0) return rc;
    switch (w->kind) {
    case sched_kind_plain:
    case 12:
        break;
    case 11:
        if (int rc = write_inline(io, type_moment, &w->moment); rc != 0) return rc;
        break;
    case 13:
        if (int rc = write_text(io, w->text); rc != 0) return rc;
        break;
    case sched_kind_object:
        if (int rc = write_optional(io, Rpc::RPC_TYPE_OBJ, w->object); rc != 0) return rc;
        break;
    default:
        return invalid_kind(io.err, __LINE__, "whybegun", w->kind);
    }
    return write_optional(io, Rpc::RPC_TYPE_OBJ, w->extra);
}

void free_whybegun(const rpc_protocol *protocol, sched_whybegun *w) {
    release_ptr(protocol, Rpc::RPC_TYPE_STRING, w->text);
    release_ptr(protocol, Rpc::RPC_TYPE_OBJ, w->object);
    release_ptr(protocol, Rpc::RPC_TYPE_OBJ, w->extra);
}

// ---- why-ended ------------------------------------------------------------------------------------

// The error arrives as an error object of its own and is copied into the record's.
int read_error(const Channel &io, sched_whyended *w) {
    err_obj *received = nullptr;
    if (io.decode(Rpc::RPC_TYPE_ERROBJ, 0, nullptr, &received) != 0) {
        release_ptr(io.protocol, Rpc::RPC_TYPE_ERROBJ, received);
        return detail::failed(io.err);
    }
    Base::errobj_init(&w->error, nullptr);
    const int copied = received != nullptr ? Base::errobj_copy(&w->error, received) : 0;
    release_ptr(io.protocol, Rpc::RPC_TYPE_ERROBJ, received);
    if (copied != 0) {
        Base::errobj_free(&w->error);
        Base::errobj_set(io.err, routine, __LINE__, Base::ERR_SEVERITY_CRITICAL, 100161, "errobj error");
        return detail::failed(io.err);
    }
    return 0;
}

int decode_whyended(const Channel &io, sched_whyended *w) {
    if (int rc = read_int(io, &w->kind); rc != 0) return rc;
    switch (w->kind) {
    case sched_kind_plain:
    case 11:
    case 14:
        break;
    case 12:
        if (int rc = read_error(io, w); rc != 0) return rc;
        break;
    case 13:
        if (int rc = read_text(io, &w->text); rc != 0) return rc;
        break;
    case sched_kind_object:
        if (int rc = read_optional_object(io, &w->object); rc != 0) return rc;
        break;
    default:
        return invalid_kind(io.err, __LINE__, "whyended", w->kind);
    }
    return read_optional_object(io, &w->extra);
}

int encode_whyended(const Channel &io, const sched_whyended *w) {
    if (int rc = write_int(io, w->kind); rc != 0) return rc;
    switch (w->kind) {
    case sched_kind_plain:
    case 11:
    case 14:
        break;
    case 12:
        if (io.encode(Rpc::RPC_TYPE_ERROBJ, 0, 0, &w->error) != 0) return detail::failed(io.err);
        break;
    case 13:
        if (int rc = write_text(io, w->text); rc != 0) return rc;
        break;
    case sched_kind_object:
        if (int rc = write_optional(io, Rpc::RPC_TYPE_OBJ, w->object); rc != 0) return rc;
        break;
    default:
        return invalid_kind(io.err, __LINE__, "whyended", w->kind);
    }
    return write_optional(io, Rpc::RPC_TYPE_OBJ, w->extra);
}

void free_whyended(const rpc_protocol *protocol, sched_whyended *w) {
    Base::errobj_free(&w->error); // nothing to free in an error that was never set
    release_ptr(protocol, Rpc::RPC_TYPE_STRING, w->text);
    release_ptr(protocol, Rpc::RPC_TYPE_OBJ, w->object);
    release_ptr(protocol, Rpc::RPC_TYPE_OBJ, w->extra);
}

// ---- occurrence ------------------------------------------------------------------------------------

int decode_occurrence(const Channel &io, sched_occurrence *o) {
    if (int rc = read_nested(io, SCHEDULER_WHYBEGUN, &o->why_begun); rc != 0) return rc;
    if (int rc = read_inline(io, type_moment, &o->start); rc != 0) return rc;
    bool ended = false;
    if (int rc = read_presence(io, &ended); rc != 0) return rc;
    if (ended) {
        if (int rc = read_nested(io, SCHEDULER_WHYENDED, &o->why_ended); rc != 0) return rc;
        if (int rc = read_inline(io, type_moment, &o->finish); rc != 0) return rc;
    }
    if (io.decode(SCHEDULER_ACTION_RESULT | array_bit, 0, &o->result_count, &o->results) != 0) {
        return detail::failed(io.err);
    }
    return read_optional_object(io, &o->extra);
}

int encode_occurrence(const Channel &io, const sched_occurrence *o) {
    if (int rc = write_nested(io, SCHEDULER_WHYBEGUN, o->why_begun); rc != 0) return rc;
    if (int rc = write_inline(io, type_moment, &o->start); rc != 0) return rc;
    if (int rc = write_presence(io, o->why_ended != nullptr); rc != 0) return rc;
    if (o->why_ended != nullptr) {
        if (int rc = write_nested(io, SCHEDULER_WHYENDED, o->why_ended); rc != 0) return rc;
        if (int rc = write_inline(io, type_moment, &o->finish); rc != 0) return rc;
    }
    if (io.encode(SCHEDULER_ACTION_RESULT | array_bit, 0, o->result_count, o->results) != 0) {
        return detail::failed(io.err);
    }
    return write_optional(io, Rpc::RPC_TYPE_OBJ, o->extra);
}

void free_occurrence(const rpc_protocol *protocol, sched_occurrence *o) {
    release_ptr(protocol, SCHEDULER_WHYBEGUN, o->why_begun);
    release_ptr(protocol, SCHEDULER_WHYENDED, o->why_ended);
    release_ptr(protocol, SCHEDULER_ACTION_RESULT | array_bit, o->results, o->result_count);
    o->result_count = 0;
    release_ptr(protocol, Rpc::RPC_TYPE_OBJ, o->extra);
}

// ---- job ------------------------------------------------------------------------------------------

int decode_job(const Channel &io, sched_job *j) {
    if (int rc = read_int(io, &j->id); rc != 0) return rc;
    if (int rc = read_text(io, &j->text3); rc != 0) return rc;
    if (int rc = read_text(io, &j->text1); rc != 0) return rc;
    if (int rc = read_text(io, &j->text2); rc != 0) return rc;
    if (int rc = read_inline(io, type_moment, &j->moment); rc != 0) return rc;
    if (int rc = read_optional_text(io, &j->optional_text); rc != 0) return rc;
    if (int rc = read_nested(io, SCHEDULER_SCHEDULE, &j->schedule); rc != 0) return rc;
    if (io.decode(SCHEDULER_ACTION | array_bit, 0, &j->action_count, &j->actions) != 0) {
        return detail::failed(io.err);
    }
    if (int rc = read_optional_object(io, &j->extra); rc != 0) return rc;
    if (int rc = read_int(io, &j->number); rc != 0) return rc;
    std::int32_t raw = 0;
    if (int rc = read_int(io, &raw); rc != 0) return rc;
    // Read as unsigned: a negative count or 2147483647 is out of range, and so is a count of
    // occurrences that the rest of the message cannot hold.
    const auto count = static_cast<std::uint32_t>(raw);
    if (count > 2147483646u || !io.fits(count, occurrence_min_bytes)) {
        return fail(io.err, __LINE__, Base::ERR_DECODE);
    }
    if (count == 0) {
        return 0;
    }
    j->occurrences = static_cast<sched_occurrence **>(std::calloc(count, sizeof(sched_occurrence *)));
    if (j->occurrences == nullptr) {
        return fail(io.err, __LINE__, Base::ERR_OUT_OF_MEMORY);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        j->occurrence_count = static_cast<std::int32_t>(i); // what the release must free so far
        if (int rc = read_nested(io, SCHEDULER_OCCURRENCE, &j->occurrences[i]); rc != 0) {
            j->occurrence_count = static_cast<std::int32_t>(i + 1);
            return rc;
        }
    }
    j->occurrence_count = static_cast<std::int32_t>(count);
    return 0;
}

int encode_job(const Channel &io, const sched_job *j) {
    if (j->occurrence_count < 0 || (j->occurrence_count > 0 && j->occurrences == nullptr)) {
        return fail(io.err, __LINE__, Base::ERR_BAD_ARGUMENT);
    }
    if (int rc = write_int(io, j->id); rc != 0) return rc;
    if (int rc = write_text(io, j->text3); rc != 0) return rc;
    if (int rc = write_text(io, j->text1); rc != 0) return rc;
    if (int rc = write_text(io, j->text2); rc != 0) return rc;
    if (int rc = write_inline(io, type_moment, &j->moment); rc != 0) return rc;
    if (int rc = write_optional(io, Rpc::RPC_TYPE_STRING, j->optional_text); rc != 0) return rc;
    if (int rc = write_nested(io, SCHEDULER_SCHEDULE, j->schedule); rc != 0) return rc;
    if (io.encode(SCHEDULER_ACTION | array_bit, 0, j->action_count, j->actions) != 0) {
        return detail::failed(io.err);
    }
    if (int rc = write_optional(io, Rpc::RPC_TYPE_OBJ, j->extra); rc != 0) return rc;
    if (int rc = write_int(io, j->number); rc != 0) return rc;
    if (int rc = write_int(io, j->occurrence_count); rc != 0) return rc;
    for (std::int32_t i = 0; i < j->occurrence_count; ++i) {
        if (int rc = write_nested(io, SCHEDULER_OCCURRENCE, j->occurrences[i]); rc != 0) return rc;
    }
    return 0;
}

void free_job(const rpc_protocol *protocol, sched_job *j) {
    for (char **text : {&j->text1, &j->text2, &j->text3, &j->optional_text}) {
        release_ptr(protocol, Rpc::RPC_TYPE_STRING, *text);
    }
    release_ptr(protocol, SCHEDULER_SCHEDULE, j->schedule);
    release_ptr(protocol, SCHEDULER_ACTION | array_bit, j->actions, j->action_count);
    j->action_count = 0;
    if (j->occurrences != nullptr) {
        for (std::int32_t i = 0; i < j->occurrence_count; ++i) release_ptr(protocol, SCHEDULER_OCCURRENCE, j->occurrences[i]);
        std::free(j->occurrences);
        j->occurrences = nullptr;
    }
    j->occurrence_count = 0;
    release_ptr(protocol, Rpc::RPC_TYPE_OBJ, j->extra);
}

// ---- environment variable list ----------------------------------------------------------------------

int decode_env_var_list(const Channel &io, sched_env_var_list *l) {
    std::int32_t raw = 0;
    if (int rc = read_int(io, &raw); rc != 0) return rc;
    const auto count = static_cast<std::uint32_t>(raw); // read as unsigned
    if (count == 0) {
        return 0;
    }
    if (!io.fits(count, env_var_min_bytes)) {
        return fail(io.err, __LINE__, Base::ERR_DECODE);
    }
    l->names = static_cast<char **>(std::calloc(count, sizeof(char *)));
    l->values = static_cast<char **>(std::calloc(count, sizeof(char *)));
    if (l->names == nullptr || l->values == nullptr) {
        return fail(io.err, __LINE__, Base::ERR_OUT_OF_MEMORY);
    }
    l->count = count;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (int rc = read_text(io, &l->names[i]); rc != 0) return rc;
        if (int rc = read_text(io, &l->values[i]); rc != 0) return rc;
    }
    return 0;
}

int encode_env_var_list(const Channel &io, const sched_env_var_list *l) {
    if (l->count > 0 && (l->names == nullptr || l->values == nullptr)) {
        return fail(io.err, __LINE__, Base::ERR_BAD_ARGUMENT);
    }
    if (int rc = write_int(io, static_cast<std::int32_t>(l->count)); rc != 0) return rc;
    for (std::uint32_t i = 0; i < l->count; ++i) {
        if (int rc = write_text(io, l->names[i]); rc != 0) return rc;
        if (int rc = write_text(io, l->values[i]); rc != 0) return rc;
    }
    return 0;
}

void free_env_var_list(const rpc_protocol *protocol, sched_env_var_list *l) {
    for (char **block : {l->names, l->values}) {
        if (block == nullptr) continue;
        for (std::uint32_t i = 0; i < l->count; ++i) release_ptr(protocol, Rpc::RPC_TYPE_STRING, block[i]);
        std::free(block);
    }
    l->names = nullptr;
    l->values = nullptr;
    l->count = 0;
}

// ---- registry entries ----------------------------------------------------------------------------

// Each record type binds its three steps to the registry's signatures.
template <typename Record, int (*Decode)(const Channel &, Record *), int (*Encode)(const Channel &, const Record *),
          void (*Free)(const rpc_protocol *, Record *)>
struct Codec {
    // The record is read into storage of its own and handed over whole: with flag 1 into the
    // caller's record, else into a new one whose pointer goes to the destination. After a failure
    // what was read is released and the destination is not written.
    static int decode(const rpc_protocol *protocol, const rpc_peer_encodings *peer, std::uint32_t flags, std::int32_t *,
                      void *destination, message_stream *stream, err_obj *err) {
        if (destination == nullptr) {
            return fail(err, __LINE__, Base::ERR_BAD_ARGUMENT);
        }
        Record record{};
        const Channel io{protocol, peer, stream, err};
        if (const int rc = Decode(io, &record); rc != 0) {
            Free(protocol, &record);
            return rc;
        }
        if (flags & caller_storage) {
            std::memcpy(destination, &record, sizeof record);
            return 0;
        }
        auto *allocated = static_cast<Record *>(std::malloc(sizeof(Record)));
        if (allocated == nullptr) {
            Free(protocol, &record);
            return fail(err, __LINE__, Base::ERR_OUT_OF_MEMORY);
        }
        std::memcpy(allocated, &record, sizeof record);
        *static_cast<Record **>(destination) = allocated;
        return 0;
    }

    static int encode(const rpc_protocol *protocol, const rpc_peer_encodings *peer, message_stream *stream,
                      std::uint32_t, std::int32_t, const void *value, err_obj *err) {
        if (value == nullptr) {
            return fail(err, __LINE__, Base::ERR_BAD_ARGUMENT);
        }
        return Encode(Channel{protocol, peer, stream, err}, static_cast<const Record *>(value));
    }

    // Frees what the record owns, and the record itself unless it is the caller's storage.
    static void release(const rpc_protocol *protocol, std::uint32_t flags, std::int32_t, void *value) {
        if (value == nullptr) {
            return;
        }
        Free(protocol, static_cast<Record *>(value));
        if (!(flags & caller_storage)) {
            std::free(value);
        }
    }
};

template <typename C> int install(std::uint32_t type) {
    return Rpc::rpcdl_register_type_codec(type, 1, &C::encode, &C::decode, &C::release);
}

} // namespace

int register_scheduler_database_types() {
    using Job = Codec<sched_job, decode_job, encode_job, free_job>;
    using Event = Codec<sched_event, decode_event, encode_event, free_event>;
    using Schedule = Codec<sched_schedule, decode_schedule, encode_schedule, free_schedule>;
    using Action = Codec<sched_action, decode_action, encode_action, free_action>;
    using WhyBegun = Codec<sched_whybegun, decode_whybegun, encode_whybegun, free_whybegun>;
    using WhyEnded = Codec<sched_whyended, decode_whyended, encode_whyended, free_whyended>;
    using Occurrence = Codec<sched_occurrence, decode_occurrence, encode_occurrence, free_occurrence>;
    using ActionResult = Codec<sched_action_result, decode_action_result, encode_action_result, free_action_result>;
    using EnvVars = Codec<sched_env_var_list, decode_env_var_list, encode_env_var_list, free_env_var_list>;
    for (const int rc : {install<Job>(SCHEDULER_JOB), install<Event>(SCHEDULER_EVENT),
                         install<Schedule>(SCHEDULER_SCHEDULE), install<Action>(SCHEDULER_ACTION),
                         install<WhyBegun>(SCHEDULER_WHYBEGUN), install<WhyEnded>(SCHEDULER_WHYENDED),
                         install<Occurrence>(SCHEDULER_OCCURRENCE), install<ActionResult>(SCHEDULER_ACTION_RESULT),
                         install<EnvVars>(SCHEDULER_ENV_VAR_LIST)}) {
        if (rc != 0) {
            return rc;
        }
    }
    return 0;
}

} // namespace Vantrel::Protocol
