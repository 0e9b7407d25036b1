// Stored period-calendar records read from a stream whose end is unknown (a remote stream over a
// pipe): the lengths and counts a record claims must not size an allocation before the bytes
// arrive.
#include "allocation_probe.hpp"

#include "common/binary_string.hpp"
#include "common/byte_stream.hpp"
#include "common/input_stream.hpp"
#include "common/output_stream.hpp"
#include "table/calendar/calendar_manager.hpp"
#include "table/calendar/calendar_table.hpp"
#include "table/calendar/standard_calendars.hpp"
#include "table/calendar/stream_record.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <ios>
#include <sstream>
#include <string>

using namespace Vantrel;
using namespace Vantrel::Table::Calendar;

namespace {

constexpr std::size_t MiB = std::size_t(1) << 20;
// No single allocation of a bounded reader comes near this.
constexpr std::size_t CAP = 8 * MiB;

// The remote encoding of what write() writes.
std::string remote_bytes(const std::function<void(IO::OutputStream &)> &write) {
    std::ostringstream out;
    {
        IO::StdSink sink(out);
        IO::OutputStream stream(sink, IO::Format::REMOTE);
        write(stream);
    }
    return out.str();
}

template <class T>
void put(IO::OutputStream &out, T value) {
    out.write(&value, sizeof value, 1);
}

// Reads one record from the bytes as from a pipe: the bytes left are unknown.
struct Outcome {
    bool failed = false;
    bool out_of_memory = false;
    std::size_t largest = 0;
};

Outcome read_from_pipe(const std::string &bytes, std::uint32_t version) {
    std::istringstream pipe(bytes);
    IO::StdSource source(pipe, IO::StdSource::NONE);
    IO::InputStream in(source, IO::Format::REMOTE);
    EXPECT_FALSE(in.remaining_limit());
    CalendarManager manager;
    Outcome outcome;
    allocation_probe::LargestAllocation probe(CAP);
    try {
        manager.binread_period_calendar(in, version);
    } catch (const std::bad_alloc &) {
        outcome.failed = outcome.out_of_memory = true;
    } catch (const std::exception &) {
        outcome.failed = true;
    }
    outcome.largest = probe.largest();
    return outcome;
}

void expect_bounded(const Outcome &outcome) {
    EXPECT_TRUE(outcome.failed);
    EXPECT_FALSE(outcome.out_of_memory) << "an allocation of " << outcome.largest << " bytes was asked for";
    EXPECT_LE(outcome.largest, CAP);
}

} // namespace

TEST(CalendarRecordBounds, AClaimedStringLengthIsNotAllocatedAhead) {
    // A fiscal record whose format text claims 256 MiB and brings 3 bytes.
    for (const std::uint32_t claimed : {std::uint32_t(256 * MiB), std::uint32_t(0xFFFFFFFFu)}) {
        const std::string bytes = remote_bytes([&](IO::OutputStream &out) {
            put<std::uint16_t>(out, 22);
            put<std::uint32_t>(out, claimed);
            out.write("abc", 1, 3);
        });
        SCOPED_TRACE(claimed);
        expect_bounded(read_from_pipe(bytes, 4));
    }
    // The same in a calendar name of a fiscal body.
    const std::string name = remote_bytes([&](IO::OutputStream &out) {
        put<std::uint16_t>(out, 22);
        IO::binwrite_string(out, std::string("YYYY"));
        put<std::uint32_t>(out, 256 * MiB);
        out.write("ret", 1, 3);
    });
    expect_bounded(read_from_pipe(name, 4));
}

TEST(CalendarRecordBounds, AClaimedColumnCountIsNotReservedAhead) {
    const std::string bytes = remote_bytes([&](IO::OutputStream &out) {
        put<std::uint16_t>(out, 1);
        IO::binwrite_string(out, std::string("YYYY"));
        IO::binwrite_string(out, std::string("months"));
        put<std::uint32_t>(out, 0xFFFFFFFFu); // columns
        put<std::uint32_t>(out, 3);           // rows
        IO::binwrite_string(out, std::string("date"));
    });
    expect_bounded(read_from_pipe(bytes, 4));
}

TEST(CalendarRecordBounds, AClaimedCellAreaIsNotAllocatedAhead) {
    // One date column of 2^32 - 1 rows (16 GiB of cells) whose block brings 3 bytes.
    for (const std::uint16_t code : {CalendarColumnCode::date_code(), CalendarColumnCode::integer_code(8, true)}) {
        const std::string bytes = remote_bytes([&](IO::OutputStream &out) {
            put<std::uint16_t>(out, 1);
            IO::binwrite_string(out, std::string("YYYY"));
            IO::binwrite_string(out, std::string("months"));
            put<std::uint32_t>(out, 1);
            put<std::uint32_t>(out, 0xFFFFFFFFu);
            IO::binwrite_string(out, std::string("date"));
            put<std::uint16_t>(out, code);
            out.begin_block();
            out.begin_block();
            out.write("\x01\x02\x03", 1, 3);
            out.end_block();
            out.end_block();
        });
        SCOPED_TRACE(code);
        expect_bounded(read_from_pipe(bytes, 4));
    }
}

TEST(CalendarRecordBounds, WholeRecordsReadFromAPipe) {
    // The bounded readers still read what is there.
    const StandardYearQuarterPeriodCalendar quarter;
    quarter.set_format("QQ/YYYY");
    const std::string bytes = remote_bytes([&](IO::OutputStream &out) {
        StreamRecordSink sink(out);
        quarter.binary_write(sink, 6);
    });
    std::istringstream pipe(bytes);
    IO::StdSource source(pipe, IO::StdSource::NONE);
    IO::InputStream in(source, IO::Format::REMOTE);
    CalendarManager manager;
    const auto read = manager.binread_period_calendar(in, 6);
    EXPECT_TRUE(read->equals(quarter));
    EXPECT_EQ(read->format(), "QQ/YYYY");
}
