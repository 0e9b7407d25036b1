// Period-calendar records on the engine's byte streams (local and remote encodings).
#pragma once

#include "common/input_stream.hpp"
#include "common/output_stream.hpp"
#include "table/calendar/calendar_record.hpp"

namespace Vantrel::Table::Calendar {

class StreamRecordSink : public RecordSink {
public:
    explicit StreamRecordSink(IO::OutputStream stream) : _stream(std::move(stream)) {}
    void write_bytes(const void *data, std::size_t element_size, std::size_t count) override {
        _stream.write(data, element_size, count);
    }
    void begin_block(std::size_t size_hint) override { _stream.begin_block(size_hint); }
    void end_block() override { _stream.end_block(); }

private:
    IO::OutputStream _stream;
};

class StreamRecordSource : public RecordSource {
public:
    explicit StreamRecordSource(IO::InputStream stream) : _stream(std::move(stream)) {}
    void read_bytes(void *data, std::size_t element_size, std::size_t count) override {
        _stream.read(data, element_size, count);
    }
    void begin_block() override { _stream.begin_block(); }
    void end_block() override { _stream.end_block(); }
    std::uint64_t remaining() const override {
        return _stream.remaining_limit().value_or(std::numeric_limits<std::uint64_t>::max());
    }

private:
    IO::InputStream _stream;
};

} // namespace Vantrel::Table::Calendar
