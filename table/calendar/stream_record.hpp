// Writing period-calendar records to the engine's byte streams (local and remote encodings);
// RecordSource reads them back from an input stream.
#pragma once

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

} // namespace Vantrel::Table::Calendar
