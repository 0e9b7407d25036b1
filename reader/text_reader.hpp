// The delimited-text reader: comma-, tab- or otherwise separated values, with or without a header
// line, optionally with quoted fields, into typed columns. A reader is set up from an input's
// settings, then reads one input sequentially (`read`) or cut into pieces read in parallel
// (`read_split`, then `combine_read_split_result_column` per column).
#pragma once

#include "reader/read_split_result.hpp"
#include "reader/reader_base.hpp"
#include "reader/text_reader_input.hpp"
#include "reader/text_splitter.hpp"

#include "chunk_table/chunk_table.hpp"
#include "chunk_table/dynamic_chunk_vector.hpp"
#include "chunk_table/typed_chunk_vector.hpp"

#include "table/column_properties.hpp"
#include "table/table_properties.hpp"

#include "common/byte_stream.hpp"
#include "common/env.hpp"
#include "common/logger.hpp"
#include "common/name.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace Vantrel::Reader {

// A problem about one line of a piece after the first, kept until all pieces are read.
struct ProblemLine {
    enum class Kind { error, warning };
    Kind kind;
    // The line within the piece; 0 for none.
    std::uint32_t line;
    std::string text;
    // A message of the piece's column reader, logged as it stands (with its details) rather than
    // at a line.
    bool plain = false;
    std::string details = {};
};

class TextReader {
public:
    struct ReadResult {
        std::unordered_set<std::string> first_line_texts;
        ChunkTable::ChunkTable table;
    };

    TextReader();
    ~TextReader();
    TextReader(const TextReader &) = delete;
    TextReader &operator=(const TextReader &) = delete;

    // ---- Set-up (each setter first calls check_setting_up)
    void set_locale(std::string locale);
    void set_encoding(std::string encoding);
    void set_delimiter(std::optional<char> delimiter);
    void set_headers(bool headers);
    void set_quotes(bool quotes);
    void set_trim(bool trim);
    void add_input_column(Name name);
    void set_filename_column(Name name);
    void set_modified_column(Name name);
    void set_column_settings(Name name, ReaderBaseColumn settings);
    void add_declared_column(Name name);
    void set_include_other_columns();
    void set_other_columns_suggested_dimension(bool value);
    void set_other_columns_type(ChunkTable::ChunkVectorType type);
    void set_other_columns_summary_type(std::string summary_type);
    void add_dropped_column(Name name);
    void set_row_limit(std::int32_t limit);
    void set_eager_typing();
    void set_cache_directory(std::string directory);
    void set_cache_memory(std::uint64_t bytes);
    void set_cache_chunk_size(std::uint64_t bytes);
    void set_similar_values_warnings_limit(std::int32_t limit);
    void set_line_warnings_limit(std::int32_t limit);
    void set_generating_build_script(bool value);
    // Fixed-width text is not read: these exist so that such a request is refused clearly.
    void set_fixed_width(bool fixed_width);
    void add_column_width(std::int64_t width);

    // InternalError "Cannot modify TextReader while it is working." once set-up has ended.
    void check_setting_up() const;
    void finish_setting_up();

    // ---- Reading

    // The delimiter setting, else the one inferred from a sample of a resettable source, else tab.
    char choose_delimiter(IO::Source &source, Logger &logger) const;
    // The column names a read of the source would produce.
    std::optional<std::set<Name>> read_column_names(IO::Source &source, const std::string &source_name, Logger &logger);
    // Reads the pieces of one input (the first holds its start) in parallel.
    ReadSplitResult read_split(std::vector<TextReaderInput *> inputs, bool from_graph, Env &env,
                               CalendarManager &calendar_manager, Logger logger);
    // One column of one or more split reads, settled to one type.
    CombinedSplitResultColumn combine_read_split_result_column(std::vector<ReadSplitResultColumn> bits, Env &env,
                                                               CalendarManager &calendar_manager) const;
    // One input read as one piece into a chunk table.
    ReadResult read(TextReaderInput &input, Env &env, CalendarManager &calendar_manager, Logger logger);

    // Cuts text held in memory into pieces for read_split, at line ends outside quotes, with the
    // delimiter and encoding this reader would use (settings, else what the text's start shows).
    std::vector<TextPiece> cut_pieces(const char *data, std::uint64_t size, unsigned max_pieces, const Env &env) const;

    // The encoding setting, else the detected encoding of a resettable source.
    std::string encoding_for(IO::Source &source, Logger *logger) const;

private:
    struct ReadState;
    void _parse_piece(ReadState &state, std::size_t j);

    std::string _locale;
    std::string _encoding;
    bool _fixed_width = false;
    std::optional<char> _delimiter;
    bool _headers = true;
    bool _quotes = true;
    bool _trim = true;
    std::vector<Name> _input_column_names;
    std::vector<std::int64_t> _column_widths;
    bool _generating_build_script = false;
    std::optional<Name> _filename_column;
    std::optional<Name> _modified_column;
    std::unordered_map<Name, ReaderBaseColumn> _column_settings;
    bool _include_other_columns = false;
    std::optional<bool> _other_columns_suggested_dimension;
    std::optional<ChunkTable::ChunkVectorType> _other_columns_type;
    std::optional<std::string> _other_columns_summary_type;
    std::vector<Name> _declared_columns;
    std::unordered_set<Name> _dropped_columns;
    std::int32_t _row_limit = 0;
    bool _eager_typing = false;
    std::uint64_t _cache_memory = 0;
    std::string _cache_directory;
    std::uint64_t _cache_chunk_size = 0;
    std::optional<std::int32_t> _similar_values_warnings_limit;
    std::int32_t _line_warnings_limit = 100;
    bool _setting_up = true;
    mutable std::mutex _reader_mutex;
    std::vector<std::unique_ptr<ReaderBase>> _kept_split_readers;
};

// The fields of one line, trimmed when asked; empty for an empty input or one already consumed.
class TextLexer;
std::vector<std::string> read_row_fields(TextLexer &lexer, bool trim);

} // namespace Vantrel::Reader
