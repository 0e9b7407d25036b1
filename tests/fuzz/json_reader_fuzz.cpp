// Fuzz target of the JSON reader: any bytes are read as a JSON input, once with declared paths
// (a wildcard level, a position, a nested key, typed columns) and other columns included, and once
// as single-row objects under a parent path. Any input is read or refused with an error, without
// a crash, an over-read, a leak or a hang.
#include "reader/json_reader.hpp"

#include "table/calendar/calendar_manager.hpp"

#include "common/byte_stream.hpp"
#include "common/logger.hpp"

#include <cstdint>
#include <string>

using namespace Vantrel;
using namespace Vantrel::Reader;

namespace {

ReaderBaseColumn typed(ChunkVectorType type) {
    ReaderBaseColumn settings;
    settings.type = type;
    return settings;
}

void read(const std::uint8_t *data, std::size_t size, bool single_row) {
    Logger logger(Logger::discard_sink);
    Env env(logger);
    Table::Calendar::CalendarManager calendars;
    JsonReaderOptions options;
    options.limit_rows = 10000;
    if (single_row) options.parent = "data";
    try {
        JsonReader reader(Origin("fuzz", 1, 1), "fuzz.json", options, logger, calendars);
        if (single_row) {
            reader.set_single_row_object();
        } else {
            reader.declare_column(Name("sku"), Origin(), {}, std::string("items.*.sku"));
            reader.declare_column(Name("qty"), Origin(), typed(ChunkVectorType::integer), std::string("items.*.qty"));
            reader.declare_column(Name("first"), Origin(), typed(ChunkVectorType::double_), std::string("tags.0"));
            reader.declare_column(Name("deep"), Origin(), typed(ChunkVectorType::boolean), std::string("a.b.c"));
            reader.declare_column(Name("Amount"), Origin(), typed(ChunkVectorType::fixed100));
        }
        reader.include_other_columns(Origin(), {});
        IO::MemorySource source(data, data + size);
        ChunkTable::ChunkTable table = reader.read(source, env, calendars, logger);
        (void)table.release(env);
    } catch (const VantrelError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    read(data, size, false);
    read(data, size, true);
    return 0;
}
