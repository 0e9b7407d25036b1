// The scheduler's database records: exact bytes, round trips of every kind, refusals of malformed
// input with their numbers, and releases (in the caller's storage too) that leave nothing behind.
#include "engine/base/err_obj.hpp"
#include "engine/base/object.hpp"
#include "engine/protocol/generated_codec.hpp"
#include "engine/protocol/scheduler_database.hpp"
#include "family_harness.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace Vantrel::Protocol::Testing {
namespace {

template <typename T> T *zeroed() { return static_cast<T *>(std::calloc(1, sizeof(T))); }

sched_moment moment(std::int16_t year, std::int16_t hour) { return sched_moment{{year, 3, 9, 2}, {hour, 30, 15, 250}}; }

Wire &moment_bytes(Wire &w, const sched_moment &m) {
    w.i16(2).id(0x4000).i16(4);
    for (std::int16_t v : {m.day.year, m.day.month, m.day.day, m.day.weekday}) w.id(0x1001).i16(v);
    w.id(0x4001).i16(4);
    for (std::int16_t v : {m.time.hour, m.time.minute, m.time.second, m.time.millisecond}) w.id(0x1001).i16(v);
    return w;
}

// Encodes a value of `type`, decodes it back, checks that it encodes to the same bytes again and
// hands the decoded value to `check`; both values are released.
template <typename T>
Bytes round_trip(std::uint16_t type, T *value, const std::function<void(T *)> &check = {}) {
    const Bytes bytes = encode_ok(Peer{}, type, value);
    Decoded<T> back(type);
    Base::ErrorObject err;
    EXPECT_EQ(decode_all(Peer{}, type, back.slot(), bytes, err), 0) << err.text();
    if (back.get() != nullptr) {
        EXPECT_EQ(encode_ok(Peer{}, type, back.get()), bytes);
        if (check) check(back.get());
    }
    release_value(protocol(), type, 0, 0, value);
    return bytes;
}

// Decodes bytes that must fail with `expected`, leaving the destination unwritten.
void refused(std::uint16_t type, const Bytes &bytes, int expected, const char *what) {
    Base::ErrorObject err;
    void *slot = nullptr;
    EXPECT_EQ(decode(Peer{}, type, 0, nullptr, &slot, bytes, err), expected) << what;
    EXPECT_EQ(slot, nullptr) << what;
    EXPECT_EQ(err.number(), expected) << what;
}

// ---- event -----------------------------------------------------------------------------------------

TEST(SchedulerEvent, NullTextsTravelEmptyAndComeBackAsEmptyTexts) {
    auto *event = zeroed<sched_event>();
    event->id = 5;
    const Bytes bytes = round_trip<sched_event>(SCHEDULER_EVENT, event, [](sched_event *e) {
        for (const char *t : {e->text1, e->text2, e->text3}) {
            ASSERT_NE(t, nullptr);
            EXPECT_STREQ(t, "");
        }
        EXPECT_EQ(e->extra, nullptr);
    });
    EXPECT_EQ(to_hex(bytes), "00 00 00 05 00 00 00 00 00 00 00 00 00 00 00 00 00");
}

TEST(SchedulerEvent, TextsTravelThirdFirstThenFirstAndSecond) {
    auto *event = zeroed<sched_event>();
    event->id = -1;
    event->text1 = new_text("one");
    event->text2 = new_text("two");
    event->text3 = new_text("three");
    event->extra = new_object("extra", 12);
    const Bytes bytes = round_trip<sched_event>(SCHEDULER_EVENT, event, [](sched_event *e) {
        EXPECT_STREQ(e->text3, "three");
        EXPECT_STREQ(e->text1, "one");
        EXPECT_EQ(object_number(e->extra), 12);
    });
    const Bytes prefix = Wire().i32(-1).text("three").text("one").text("two").u8(1);
    ASSERT_GT(bytes.size(), prefix.size());
    EXPECT_EQ(to_hex(Bytes(bytes.begin(), bytes.begin() + prefix.size())), to_hex(prefix));
}

// ---- schedule ------------------------------------------------------------------------------------------

sched_schedule *schedule_of(std::int32_t kind) {
    auto *s = zeroed<sched_schedule>();
    s->kind = kind;
    s->start_day = sched_day{2026, 6, 0, 3};
    s->time = sched_time{8, 15, 0, 0};
    return s;
}

TEST(SchedulerSchedule, KindTwentyOneIsItsKindAndTwoZeroPresenceBytes) {
    const Bytes bytes = round_trip<sched_schedule>(SCHEDULER_SCHEDULE, schedule_of(21));
    EXPECT_EQ(to_hex(bytes), "00 00 00 15 00 00");
}

TEST(SchedulerSchedule, WithoutAnEndDayItsPresenceByteIsZero) {
    sched_schedule *s = schedule_of(11);
    Wire expected;
    expected.i32(11).i16(4).id(0x1001).i16(2026).id(0x1001).i16(6).id(0x1001).i16(0).id(0x1001).i16(3).u8(0);
    expected.i16(4).id(0x1001).i16(8).id(0x1001).i16(15).id(0x1001).i16(0).id(0x1001).i16(0).u8(0).u8(0);
    const Bytes bytes = round_trip<sched_schedule>(SCHEDULER_SCHEDULE, s, [](sched_schedule *back) {
        EXPECT_EQ(back->has_end_day, 0);
        EXPECT_EQ(back->time.minute, 15);
    });
    EXPECT_EQ(to_hex(bytes), to_hex(expected));
}

TEST(SchedulerSchedule, EveryKindRoundTrips) {
    for (std::int32_t kind : {11, 12, 13, 14, 15, 16, 17, 21, 22, 23, -1}) {
        SCOPED_TRACE(kind);
        sched_schedule *s = schedule_of(kind);
        s->has_end_day = kind % 2;
        s->end_day = sched_day{2027, 0, 30, 6};
        for (int d = 0; d < 7; ++d) s->weekdays[d] = static_cast<std::uint8_t>(d % 2);
        s->number1 = -7;
        s->number2 = 300;
        if (kind == 14) {
            s->list_count = 3;
            s->list1 = static_cast<std::int16_t *>(std::malloc(6));
            s->list2 = static_cast<std::int16_t *>(std::malloc(6));
            for (int i = 0; i < 3; ++i) {
                s->list1[i] = static_cast<std::int16_t>(i - 1);
                s->list2[i] = static_cast<std::int16_t>(1000 * i);
            }
        }
        s->flag_byte = 0xa5;
        s->moment = moment(2030, 23);
        if (kind == 23) {
            s->text1 = new_text("first");
            s->text2 = new_text("second");
        }
        if (kind == -1) s->object = new_object("payload", 3);
        s->optional_text = kind % 3 == 0 ? new_text("note") : nullptr;
        s->extra = kind == 13 ? new_object("extra", 4) : nullptr;
        round_trip<sched_schedule>(SCHEDULER_SCHEDULE, s, [kind](sched_schedule *b) {
            EXPECT_EQ(b->kind, kind);
            if (kind >= 11 && kind <= 17) {
                EXPECT_EQ(b->start_day.year, 2026);
                EXPECT_EQ(b->has_end_day, kind % 2 != 0 ? 1 : 0);
            }
            if (kind == 12) {
                EXPECT_EQ(b->weekdays[5], 1);
            }
            if (kind == 14) {
                ASSERT_EQ(b->list_count, 3);
                EXPECT_EQ(b->list2[2], 2000);
            }
            if (kind == 16) {
                EXPECT_EQ(b->number2, 300);
            }
            if (kind == 17) {
                EXPECT_EQ(b->flag_byte, 0xa5);
            }
            if (kind == 22) {
                EXPECT_EQ(b->moment.time.hour, 23);
            }
            if (kind == 23) {
                EXPECT_STREQ(b->text2, "second");
            }
            if (kind == -1) {
                EXPECT_EQ(object_number(b->object), 3);
            }
            if (kind == 13) {
                EXPECT_EQ(object_number(b->extra), 4);
            }
        });
    }
}

Wire day_wire() {
    Wire w;
    w.i16(4);
    for (int i = 0; i < 4; ++i) w.id(0x1001).i16(1);
    return w;
}

TEST(SchedulerSchedule, MalformedPayloadsAreRefused) {
    Wire start;
    start.i32(12).bytes(day_wire()).u8(0).bytes(day_wire());
    const Bytes six = Wire().bytes(start).i32(6).bytes(hex("010203040506")).u8(0).u8(0);
    const Bytes eight = Wire().bytes(start).i32(8).bytes(hex("0102030405060708")).u8(0).u8(0);
    Wire lists;
    lists.i32(14).bytes(day_wire()).u8(0).bytes(day_wire()).i32(2).i16(1).i16(2).i32(3).i16(1).i16(2).i16(3).u8(0).u8(0);
    refused(SCHEDULER_SCHEDULE, six, 100055, "six weekdays");
    refused(SCHEDULER_SCHEDULE, eight, 100055, "eight weekdays");
    refused(SCHEDULER_SCHEDULE, lists, 100055, "lists of two and three");
    refused(SCHEDULER_SCHEDULE, Wire().i32(18).u8(0).u8(0), 100154, "kind 18");
    refused(SCHEDULER_SCHEDULE, Wire().i32(1).u8(0).u8(0), 100154, "kind 1");

    Base::ErrorObject err;
    void *slot = nullptr;
    decode(Peer{}, SCHEDULER_SCHEDULE, 0, nullptr, &slot, Wire().i32(18), err);
    EXPECT_EQ(err.text(), "Internal Error: Invalid object type (schedule, 18)");
    EXPECT_STREQ(err->routine, "database_rpcconv");

    // Encoding refuses an undefined kind once the kind is written.
    sched_schedule bad{};
    bad.kind = 18;
    Bytes out;
    Base::ErrorObject encode_err;
    EXPECT_EQ(encode(Peer{}, SCHEDULER_SCHEDULE, &bad, out, encode_err), 100154);
    EXPECT_EQ(to_hex(out), "00 00 00 12");
}

// ---- action and action result ----------------------------------------------------------------------

sched_action *action_of(std::int32_t kind) {
    auto *a = zeroed<sched_action>();
    a->kind = kind;
    a->lead_text = new_text("lead");
    return a;
}

TEST(SchedulerAction, LeadTextComesFirstAndOptionalTextsOfKind13HavePresenceBytes) {
    sched_action *a = action_of(13);
    a->text1 = new_text("1");
    a->text4 = new_text("4");
    a->text5 = new_text("5");
    a->text6 = new_text("6");
    a->number = 99;
    const Bytes bytes = round_trip<sched_action>(SCHEDULER_ACTION, a, [](sched_action *b) {
        EXPECT_EQ(b->text2, nullptr);
        EXPECT_EQ(b->text3, nullptr);
        EXPECT_STREQ(b->text5, "5");
        EXPECT_EQ(b->number, 99);
    });
    EXPECT_EQ(to_hex(bytes),
              to_hex(Wire().text("lead").i32(13).text("5").text("6").text("1").text("4").u8(0).u8(0).i32(99).u8(0)));
}

TEST(SchedulerAction, EveryKindRoundTrips) {
    for (std::int32_t kind : {1, 11, 12, 13, 14, 15, 16, 17, -1}) {
        SCOPED_TRACE(kind);
        sched_action *a = action_of(kind);
        a->text1 = new_text("t1");
        if (kind == 11 || kind == 13 || kind == 14 || kind == 15) a->text2 = new_text("t2");
        if (kind == 13) {
            a->text3 = new_text("t3");
            a->text4 = new_text("t4");
            a->text5 = new_text("t5");
            a->text6 = new_text("t6");
        }
        a->number = kind * 3;
        if (kind == -1) a->object = new_object("run", 8);
        a->extra = new_object("extra", kind);
        round_trip<sched_action>(SCHEDULER_ACTION, a, [kind](sched_action *b) {
            EXPECT_EQ(b->kind, kind);
            EXPECT_STREQ(b->lead_text, "lead");
            if (kind == 12 || kind == 13) {
                EXPECT_EQ(b->number, kind * 3);
            }
            if (kind == 13) {
                EXPECT_STREQ(b->text3, "t3");
            }
            if (kind == -1) {
                EXPECT_EQ(object_number(b->object), 8);
            }
            EXPECT_EQ(object_number(b->extra), kind);
        });
    }
}

TEST(SchedulerAction, UndefinedKindsAreRefusedWithTheirRecordWord) {
    Base::ErrorObject err;
    void *slot = nullptr;
    EXPECT_EQ(decode(Peer{}, SCHEDULER_ACTION, 0, nullptr, &slot, Wire().text("lead").i32(2), err), 100154);
    EXPECT_EQ(err.text(), "Internal Error: Invalid object type (action, 2)");
    EXPECT_EQ(slot, nullptr);
    refused(SCHEDULER_ACTION_RESULT, Wire().i32(14), 100154, "action result kind 14");
    refused(SCHEDULER_WHYBEGUN, Wire().i32(0), 100154, "why-begun kind 0");
    refused(SCHEDULER_WHYENDED, Wire().i32(15), 100154, "why-ended kind 15");
}

TEST(SchedulerActionResult, EveryKindRoundTrips) {
    for (std::int32_t kind : {1, 11, 12, 13, -1}) {
        SCOPED_TRACE(kind);
        auto *r = zeroed<sched_action_result>();
        r->kind = kind;
        r->number = 40 + kind;
        if (kind == -1) r->object = new_object("result", 2);
        round_trip<sched_action_result>(SCHEDULER_ACTION_RESULT, r, [kind](sched_action_result *b) {
            EXPECT_EQ(b->number, kind >= 11 ? 40 + kind : 0);
            if (kind == -1) {
                EXPECT_EQ(object_number(b->object), 2);
            }
        });
    }
}

// ---- why-begun and why-ended ---------------------------------------------------------------------------

TEST(SchedulerWhyBegun, EveryKindRoundTrips) {
    for (std::int32_t kind : {1, 11, 12, 13, -1}) {
        SCOPED_TRACE(kind);
        auto *w = zeroed<sched_whybegun>();
        w->kind = kind;
        w->moment = moment(2001, 7);
        if (kind == 13) w->text = new_text("because");
        if (kind == -1) w->object = new_object("cause", 1);
        round_trip<sched_whybegun>(SCHEDULER_WHYBEGUN, w, [kind](sched_whybegun *b) {
            EXPECT_EQ(b->moment.day.year, kind == 11 ? 2001 : 0);
            if (kind == 13) {
                EXPECT_STREQ(b->text, "because");
            }
        });
    }
}

TEST(SchedulerWhyEnded, EveryKindRoundTripsAndTheErrorIsCopiedIntoTheRecord) {
    for (std::int32_t kind : {1, 11, 12, 13, 14, -1}) {
        SCOPED_TRACE(kind);
        auto *w = zeroed<sched_whyended>();
        w->kind = kind;
        if (kind == 12) {
            Base::errobj_init(&w->error, nullptr);
            Base::errobj_set(&w->error, "runner", 3, Base::ERR_SEVERITY_ERROR, 1053);
        }
        if (kind == 13) w->text = new_text("stopped");
        round_trip<sched_whyended>(SCHEDULER_WHYENDED, w, [kind](sched_whyended *b) {
            if (kind == 12) {
                EXPECT_EQ(b->error.number, 1053);
                EXPECT_EQ(Base::errobj_text(&b->error, Base::ERRFMT_NO_NUMBER), "Bad argument");
            } else {
                EXPECT_EQ(b->error.number, 0);
            }
        });
    }
}

// ---- occurrence and job ----------------------------------------------------------------------------------

sched_occurrence *occurrence_of(bool ended, std::int32_t results) {
    auto *o = zeroed<sched_occurrence>();
    o->why_begun = zeroed<sched_whybegun>();
    o->why_begun->kind = 13;
    o->why_begun->text = new_text("scheduled");
    o->start = moment(2026, 1);
    if (ended) {
        o->why_ended = zeroed<sched_whyended>();
        o->why_ended->kind = 14;
        o->finish = moment(2026, 2);
    }
    o->result_count = results;
    o->results = results > 0 ? static_cast<sched_action_result **>(std::calloc(results, sizeof(void *))) : nullptr;
    for (std::int32_t i = 0; i < results; i += 2) {
        o->results[i] = zeroed<sched_action_result>();
        o->results[i]->kind = 11;
        o->results[i]->number = i;
    }
    return o;
}

TEST(SchedulerOccurrence, WithoutWhyEndedThereIsNoFinishMoment) {
    sched_occurrence *o = occurrence_of(false, 0);
    Wire expected;
    expected.i32(13).text("scheduled").u8(0);
    moment_bytes(expected, o->start).u8(0).i32(0).u8(0);
    const Bytes bytes = round_trip<sched_occurrence>(SCHEDULER_OCCURRENCE, o, [](sched_occurrence *b) {
        EXPECT_EQ(b->why_ended, nullptr);
        EXPECT_EQ(b->results, nullptr);
        EXPECT_STREQ(b->why_begun->text, "scheduled");
    });
    EXPECT_EQ(to_hex(bytes), to_hex(expected));
}

TEST(SchedulerOccurrence, EndedWithResultsRoundTrips) {
    round_trip<sched_occurrence>(SCHEDULER_OCCURRENCE, occurrence_of(true, 3), [](sched_occurrence *b) {
        ASSERT_NE(b->why_ended, nullptr);
        EXPECT_EQ(b->why_ended->kind, 14);
        EXPECT_EQ(b->finish.time.hour, 2);
        ASSERT_EQ(b->result_count, 3);
        EXPECT_EQ(b->results[1], nullptr);
        EXPECT_EQ(b->results[2]->number, 2);
    });
}

sched_job *rich_job() {
    auto *j = zeroed<sched_job>();
    j->id = 31;
    j->text1 = new_text("owner");
    j->text2 = new_text("name");
    j->text3 = new_text("description");
    j->schedule = schedule_of(12);
    j->schedule->has_end_day = 1;
    j->action_count = 3;
    j->actions = static_cast<sched_action **>(std::calloc(3, sizeof(void *)));
    j->actions[0] = action_of(12);
    j->actions[0]->number = 5;
    j->actions[2] = action_of(-1);
    j->actions[2]->object = new_object("command", 6);
    j->occurrence_count = 2;
    j->occurrences = static_cast<sched_occurrence **>(std::calloc(2, sizeof(void *)));
    j->occurrences[0] = occurrence_of(true, 2);
    j->occurrences[1] = occurrence_of(false, 1);
    j->number = 1234;
    j->moment = moment(2025, 12);
    j->optional_text = new_text("optional");
    j->extra = new_object("job extra", 77);
    return j;
}

TEST(SchedulerJob, FullJobRoundTrips) {
    round_trip<sched_job>(SCHEDULER_JOB, rich_job(), [](sched_job *b) {
        EXPECT_STREQ(b->text3, "description");
        EXPECT_EQ(b->schedule->kind, 12);
        ASSERT_EQ(b->action_count, 3);
        EXPECT_EQ(b->actions[1], nullptr);
        EXPECT_EQ(b->actions[0]->number, 5);
        EXPECT_EQ(object_number(b->actions[2]->object), 6);
        ASSERT_EQ(b->occurrence_count, 2);
        EXPECT_NE(b->occurrences[0]->why_ended, nullptr);
        EXPECT_EQ(b->occurrences[1]->why_ended, nullptr);
        EXPECT_EQ(b->number, 1234);
        EXPECT_STREQ(b->optional_text, "optional");
        EXPECT_EQ(object_number(b->extra), 77);
    });
}

// The job's bytes up to its occurrence count, with a schedule of kind 21 and nothing optional.
Wire job_head(std::int32_t occurrences) {
    Wire w;
    w.i32(1).text("").text("").text("");
    moment_bytes(w, sched_moment{}).u8(0).i32(21).u8(0).u8(0).i32(0).u8(0).i32(0).i32(occurrences);
    return w;
}

TEST(SchedulerJob, OccurrenceCountsOutOfRangeAreRefusedBeforeAnythingIsAllocated) {
    refused(SCHEDULER_JOB, job_head(-1), 100055, "count -1");
    refused(SCHEDULER_JOB, job_head(0x7fffffff), 100055, "count 2147483647");
    refused(SCHEDULER_JOB, job_head(0x7ffffffe), 100055, "count beyond the data");
    Decoded<sched_job> none(SCHEDULER_JOB);
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(Peer{}, SCHEDULER_JOB, none.slot(), job_head(0), err), 0) << err.text();
    EXPECT_EQ(none->occurrences, nullptr);
    EXPECT_EQ(none->occurrence_count, 0);
}

TEST(SchedulerJob, MissingRequiredPartsAreNotEncoded) {
    sched_job job{};
    Bytes out;
    Base::ErrorObject err;
    EXPECT_EQ(encode(Peer{}, SCHEDULER_JOB, &job, out, err), 1053) << "a job without its schedule";
    sched_occurrence occurrence{};
    EXPECT_EQ(encode(Peer{}, SCHEDULER_OCCURRENCE, &occurrence, out, err), 1053) << "an occurrence without why-begun";
}

// ---- environment variable list ---------------------------------------------------------------------------

TEST(SchedulerEnvVars, NamesAndValuesTravelInPairs) {
    sched_env_var_list empty{};
    EXPECT_EQ(to_hex(encode_ok(Peer{}, SCHEDULER_ENV_VAR_LIST, &empty)), "00 00 00 00");
    Decoded<sched_env_var_list> none(SCHEDULER_ENV_VAR_LIST);
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(Peer{}, SCHEDULER_ENV_VAR_LIST, none.slot(), hex("00 00 00 00"), err), 0);
    EXPECT_EQ(none->names, nullptr);
    EXPECT_EQ(none->values, nullptr);

    auto *list = zeroed<sched_env_var_list>();
    list->count = 2;
    list->names = static_cast<char **>(std::calloc(2, sizeof(char *)));
    list->values = static_cast<char **>(std::calloc(2, sizeof(char *)));
    list->names[0] = new_text("PATH");
    list->values[0] = new_text("/bin");
    list->names[1] = new_text("EMPTY");
    const Bytes bytes = round_trip<sched_env_var_list>(SCHEDULER_ENV_VAR_LIST, list, [](sched_env_var_list *b) {
        ASSERT_EQ(b->count, 2u);
        EXPECT_STREQ(b->values[0], "/bin");
        EXPECT_STREQ(b->values[1], "");
    });
    EXPECT_EQ(to_hex(bytes), to_hex(Wire().i32(2).text("PATH").text("/bin").text("EMPTY").text("")));
}

TEST(SchedulerEnvVars, CountsBeyondTheDataAreRefused) {
    refused(SCHEDULER_ENV_VAR_LIST, Wire().i32(-1).text("a").text("b"), 100055, "count 4294967295");
    refused(SCHEDULER_ENV_VAR_LIST, Wire().i32(0x10000000).text("a").text("b"), 100055, "count 2^28");
    refused(SCHEDULER_ENV_VAR_LIST, Wire().i32(2).text("a").text("b").text("c"), 100055, "fifteen bytes for two");
    refused(SCHEDULER_ENV_VAR_LIST, Wire().i32(2).text("aaaa").text("bbbb").text("cccc"), 100057, "a value missing");
}

// ---- every record: truncations and the caller's storage ---------------------------------------------------

struct Sample {
    const char *name;
    std::uint16_t type;
    std::function<void *()> make;
    std::size_t size;
};

std::vector<Sample> samples() {
    return {
        {"job", SCHEDULER_JOB, [] { return static_cast<void *>(rich_job()); }, sizeof(sched_job)},
        {"event",
         SCHEDULER_EVENT,
         [] {
             auto *e = zeroed<sched_event>();
             e->text2 = new_text("x");
             e->extra = new_object("e", 1);
             return static_cast<void *>(e);
         },
         sizeof(sched_event)},
        {"schedule", SCHEDULER_SCHEDULE,
         [] {
             sched_schedule *s = schedule_of(-1);
             s->object = new_object("o", 2);
             s->optional_text = new_text("t");
             return static_cast<void *>(s);
         },
         sizeof(sched_schedule)},
        {"action", SCHEDULER_ACTION,
         [] {
             sched_action *a = action_of(11);
             a->text1 = new_text("a");
             return static_cast<void *>(a);
         },
         sizeof(sched_action)},
        {"why-ended", SCHEDULER_WHYENDED,
         [] {
             auto *w = zeroed<sched_whyended>();
             w->kind = 12;
             Base::errobj_init(&w->error, nullptr);
             Base::errobj_set(&w->error, "r", 1, Base::ERR_SEVERITY_ERROR, 1001);
             w->extra = new_object("x", 3);
             return static_cast<void *>(w);
         },
         sizeof(sched_whyended)},
        {"occurrence", SCHEDULER_OCCURRENCE, [] { return static_cast<void *>(occurrence_of(true, 2)); },
         sizeof(sched_occurrence)},
        {"env var list", SCHEDULER_ENV_VAR_LIST,
         [] {
             auto *l = zeroed<sched_env_var_list>();
             l->count = 1;
             l->names = static_cast<char **>(std::calloc(1, sizeof(char *)));
             l->values = static_cast<char **>(std::calloc(1, sizeof(char *)));
             l->names[0] = new_text("N");
             return static_cast<void *>(l);
         },
         sizeof(sched_env_var_list)},
    };
}

// Objects in their counted form (version 3), so that a cut object is a cut value: the text form
// of version 1 delimits itself, and where it ends is the "obj" codec's matter.
const Peer &counted_objects() {
    static const Peer peer({{Rpc::RPC_TYPE_OBJ, 3}});
    return peer;
}

TEST(SchedulerDatabase, EveryTruncationFailsWithoutWritingTheDestinationOrLeaking) {
    const Peer &counted_objects = Testing::counted_objects();
    for (const Sample &s : samples()) {
        void *value = s.make();
        const Bytes bytes = encode_ok(counted_objects, s.type, value);
        release_value(protocol(), s.type, 0, 0, value);
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            Base::ErrorObject err;
            void *slot = nullptr;
            const int rc =
                decode(counted_objects, s.type, 0, nullptr, &slot, Bytes(bytes.begin(), bytes.begin() + n), err);
            EXPECT_NE(rc, 0) << s.name << " cut at " << n;
            EXPECT_NE(err.number(), 0) << s.name << " cut at " << n;
            EXPECT_EQ(slot, nullptr) << s.name << " cut at " << n;
        }
    }
}

TEST(SchedulerDatabase, ReleaseInTheCallersStorageFreesTheContentsAndKeepsTheStorage) {
    const Peer &peer = counted_objects();
    for (const Sample &s : samples()) {
        void *value = s.make();
        const Bytes bytes = encode_ok(peer, s.type, value);
        release_value(protocol(), s.type, 0, 0, value);
        std::vector<unsigned char> storage(s.size, 0);
        Base::ErrorObject err;
        ASSERT_EQ(decode_all(peer, s.type, storage.data(), bytes, err, nullptr, 1), 0) << s.name << ": " << err.text();
        EXPECT_EQ(encode_ok(peer, s.type, storage.data()), bytes) << s.name;
        // Releasing through the registry with flag 1: what the record owns goes (the leak checker
        // sees nothing left), the storage stays the caller's.
        release_value(protocol(), s.type, 1, 0, storage.data());
        // A failed decode into the caller's storage leaves it untouched.
        std::vector<unsigned char> untouched(s.size, 0);
        EXPECT_NE(decode(peer, s.type, 1, nullptr, untouched.data(), Bytes(bytes.begin(), bytes.end() - 1), err), 0);
        EXPECT_EQ(untouched, std::vector<unsigned char>(s.size, 0)) << s.name;
    }
}

TEST(SchedulerDatabase, EveryRecordAlsoTravelsInAnArrayWithItsRecordsInline) {
    const Peer &peer = counted_objects();
    for (const Sample &s : samples()) {
        SCOPED_TRACE(s.name);
        auto *block = static_cast<unsigned char *>(std::calloc(2, s.size));
        for (int i : {0, 1}) {
            void *value = s.make();
            std::memcpy(block + i * s.size, value, s.size);
            std::free(value); // what it owns now belongs to the record in the block
        }
        inline_array_round_trip(peer, s.type, block, 2);
    }
}

TEST(SchedulerDatabase, ArraysOfRecordsWrapAFailingElement) {
    sched_action *a = action_of(11);
    void *actions[] = {a};
    Bytes bytes = encode_ok(Peer{}, SCHEDULER_ACTION | 0x800, actions, 0, 1);
    release_value(protocol(), SCHEDULER_ACTION, 0, 0, a);
    bytes[bytes.size() - 6] = 0x7f; // the length of the action's first payload text: beyond the data
    Base::ErrorObject err;
    void *slot = nullptr;
    std::int32_t count = 0;
    EXPECT_EQ(decode(Peer{}, SCHEDULER_ACTION | 0x800, 0, &count, &slot, bytes, err), 100055);
    EXPECT_EQ(error_chain(err).front(), 100055);
    EXPECT_STREQ(err->routine, "scheduler_auto_types");
    EXPECT_EQ(slot, nullptr);
}

} // namespace
} // namespace Vantrel::Protocol::Testing
