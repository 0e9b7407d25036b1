// The records of the job-scheduling service's database (jobs, events, schedules, actions and the
// history of each run) and their KXVP codecs, registered under the scheduler family's types
// 0x4004 to 0x400b and 0x400f.
//
// The records are tagged unions: a signed 32-bit `kind` says which payload members are in use.
// Every member here has storage of its own (no two kinds share one), and every pointer is owned
// by the record that holds it: texts and error objects as the common family's "string" and
// "errobj" values, objects as its "obj" values (the release frees the object's whole tree), and
// nested records, their pointer blocks and arrays through their own types.
//
// Decoding reads into a record of its own and hands it over only once it is complete: after a
// failure everything read is released and the destination is left as it was. The release of a
// value held in the caller's storage (flag 1) frees what the record owns and leaves the storage.
#pragma once

#include "engine/base/err_obj.hpp"
#include "engine/protocol/scheduler_records.hpp"

#include <cstdint>

namespace Vantrel::Base {
struct obj;
}

namespace Vantrel::Protocol {

// The routine that the error reports of these codecs name.
inline constexpr const char *database_rpcconv_routine = "database_rpcconv";

// Kinds shared by the tagged records: 1 carries no payload (but in a schedule, where 21 is the
// empty one), -1 carries an object.
inline constexpr std::int32_t sched_kind_plain = 1;
inline constexpr std::int32_t sched_kind_object = -1;

struct sched_event {
    std::int32_t id;
    char *text1;
    char *text2;
    char *text3;
    Base::obj *extra;
};

struct sched_schedule {
    std::int32_t kind;   // 11 to 17, 21, 22, 23 or -1
    char *optional_text;
    sched_day start_day; // kinds 11 to 17
    sched_day end_day;   // kinds 11 to 17, when has_end_day
    std::int32_t has_end_day;
    sched_time time;     // kinds 11, 12, 13, 14, 16
    std::uint8_t weekdays[7]; // kind 12
    std::int16_t number1; // kinds 13, 15, 16
    std::int16_t number2; // kind 16
    std::int16_t *list1;  // kind 14: two lists of list_count values
    std::int16_t *list2;
    std::int32_t list_count;
    std::uint8_t flag_byte; // kind 17
    sched_moment moment;    // kind 22
    char *text1;            // kind 23
    char *text2;
    Base::obj *object; // kind -1
    Base::obj *extra;
};

struct sched_action {
    std::int32_t kind; // 1, 11 to 17 or -1
    char *lead_text;
    char *text1; // kinds 11, 13 to 17
    char *text2; // kinds 11, 14, 15; optional in 13
    char *text3; // optional in 13
    char *text4; // kind 13
    char *text5;
    char *text6;
    std::int32_t number; // kinds 12, 13
    Base::obj *object;   // kind -1
    Base::obj *extra;
};

struct sched_action_result {
    std::int32_t kind;   // 1, 11, 12, 13 or -1
    std::int32_t number; // kinds 11, 12, 13
    Base::obj *object;   // kind -1
    Base::obj *extra;
};

struct sched_whybegun {
    std::int32_t kind;   // 1, 11, 12, 13 or -1
    sched_moment moment; // kind 11
    char *text;          // kind 13
    Base::obj *object;   // kind -1
    Base::obj *extra;
};

struct sched_whyended {
    std::int32_t kind;   // 1, 11, 12, 13, 14 or -1
    Base::err_obj error; // kind 12
    char *text;          // kind 13
    Base::obj *object;   // kind -1
    Base::obj *extra;
};

struct sched_occurrence {
    std::int32_t result_count;
    sched_action_result **results;
    sched_whybegun *why_begun; // required
    sched_moment start;
    sched_whyended *why_ended; // null while the run goes on
    sched_moment finish;       // meaningful only with why_ended
    Base::obj *extra;
};

struct sched_job {
    std::int32_t id;
    char *text1;
    char *text2;
    char *text3;
    sched_schedule *schedule; // required
    sched_action **actions;
    std::int32_t action_count;
    sched_occurrence **occurrences; // none of them null
    std::int32_t occurrence_count;
    std::int32_t number;
    sched_moment moment;
    char *optional_text;
    Base::obj *extra;
};

struct sched_env_var_list {
    char **names; // count names and count values, in the same order
    char **values;
    std::uint32_t count;
};

// Installs the nine codecs in the type registry. 0, or the registry's error number.
int register_scheduler_database_types();

} // namespace Vantrel::Protocol
