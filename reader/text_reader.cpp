#include "reader/text_reader.hpp"

#include "reader/text_input_setup.hpp"
#include "reader/text_lexer.hpp"

#include "types/datetime_value.hpp"
#include "types/numeric_format.hpp"

#include "common/parallelism.hpp"
#include "common/timer.hpp"
#include "common/unicode.hpp"

#include <atomic>
#include <cctype>
#include <cmath>
#include <set>

namespace Vantrel::Reader {

using namespace Vantrel::ChunkTable;

namespace {

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string trimmed(std::string_view text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && is_space(text[b])) ++b;
    while (e > b && is_space(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

// Problem lines of pieces after the first beyond this many errors are only counted: the log keeps
// far fewer errors than that anyway.
constexpr std::size_t KEPT_ERRORS_PER_PIECE = 10000;

} // namespace

std::vector<std::string> read_row_fields(TextLexer &lexer, bool trim) {
    std::vector<std::string> fields;
    bool first = true;
    while (lexer.next_field()) {
        if (first && lexer.text().empty() && lexer.end_of_input) break;
        first = false;
        fields.push_back(trim ? trimmed(lexer.text()) : std::string(lexer.text()));
        if (lexer.end_of_record) break;
    }
    return fields;
}

// ---------------------------------------------------------------------------------------------
// Set-up

TextReader::TextReader() = default;
TextReader::~TextReader() = default;

void TextReader::check_setting_up() const {
    if (!_setting_up) throw VANTREL_INTERNAL_ERROR("Cannot modify TextReader while it is working.");
}

void TextReader::finish_setting_up() { _setting_up = false; }

// clang-format off
void TextReader::set_locale(std::string locale) { check_setting_up(); _locale = std::move(locale); }
void TextReader::set_encoding(std::string encoding) { check_setting_up(); _encoding = std::move(encoding); }
void TextReader::set_delimiter(std::optional<char> delimiter) { check_setting_up(); _delimiter = delimiter; }
void TextReader::set_headers(bool headers) { check_setting_up(); _headers = headers; }
void TextReader::set_quotes(bool quotes) { check_setting_up(); _quotes = quotes; }
void TextReader::set_trim(bool trim) { check_setting_up(); _trim = trim; }
void TextReader::add_input_column(Name name) { check_setting_up(); _input_column_names.push_back(std::move(name)); }
void TextReader::set_filename_column(Name name) { check_setting_up(); _filename_column = std::move(name); }
void TextReader::set_modified_column(Name name) { check_setting_up(); _modified_column = std::move(name); }
void TextReader::set_column_settings(Name name, ReaderBaseColumn settings) {
    check_setting_up();
    _column_settings[std::move(name)] = std::move(settings);
}
void TextReader::add_declared_column(Name name) { check_setting_up(); _declared_columns.push_back(std::move(name)); }
void TextReader::set_include_other_columns() { check_setting_up(); _include_other_columns = true; }
void TextReader::set_other_columns_suggested_dimension(bool value) { check_setting_up(); _other_columns_suggested_dimension = value; }
void TextReader::set_other_columns_type(ChunkVectorType type) { check_setting_up(); _other_columns_type = type; }
void TextReader::set_other_columns_summary_type(std::string summary_type) {
    check_setting_up();
    _other_columns_summary_type = std::move(summary_type);
}
void TextReader::add_dropped_column(Name name) { check_setting_up(); _dropped_columns.insert(std::move(name)); }
void TextReader::set_row_limit(std::int32_t limit) { check_setting_up(); _row_limit = limit; }
void TextReader::set_eager_typing() { check_setting_up(); _eager_typing = true; }
void TextReader::set_cache_directory(std::string directory) { check_setting_up(); _cache_directory = std::move(directory); }
void TextReader::set_cache_memory(std::uint64_t bytes) { check_setting_up(); _cache_memory = bytes; }
void TextReader::set_cache_chunk_size(std::uint64_t bytes) { check_setting_up(); _cache_chunk_size = bytes; }
void TextReader::set_similar_values_warnings_limit(std::int32_t limit) { check_setting_up(); _similar_values_warnings_limit = limit; }
void TextReader::set_line_warnings_limit(std::int32_t limit) { check_setting_up(); _line_warnings_limit = limit; }
void TextReader::set_generating_build_script(bool value) { check_setting_up(); _generating_build_script = value; }
void TextReader::set_fixed_width(bool fixed_width) { check_setting_up(); _fixed_width = fixed_width; }
void TextReader::add_column_width(std::int64_t width) { check_setting_up(); _column_widths.push_back(width); }
// clang-format on

// ---------------------------------------------------------------------------------------------
// Delimiter, encoding, column names

char TextReader::choose_delimiter(IO::Source &source, Logger &logger) const {
    if (_delimiter) return *_delimiter;
    if (source.can_reset()) {
        std::vector<char> sample(SAMPLE_BYTES);
        const std::uint64_t n = source.try_read(sample.data(), sample.size());
        source.reset();
        return infer_delimiter(sample.data(), static_cast<std::size_t>(n), _quotes, logger);
    }
    logger.info("Cannot infer delimiter (source is not resettable). Using default.");
    return default_delimiters()[0];
}

std::string TextReader::encoding_for(IO::Source &source, Logger *logger) const {
    if (!_encoding.empty()) return _encoding;
    return detect_encoding(source, logger);
}

std::optional<std::set<Name>> TextReader::read_column_names(IO::Source &source, const std::string &source_name,
                                                            Logger &logger) {
    TextLexerOptions options;
    options.delimiter = choose_delimiter(source, logger);
    options.encoding = encoding_for(source, nullptr);
    options.quoting = _quotes;
    std::vector<std::string> fields;
    {
        TextLexer lexer(source, source_name, options, logger);
        fields = read_row_fields(lexer, _trim);
    }
    std::set<Name> names;
    if (_headers) {
        if (fields.empty()) throw VantrelError(Origin(source_name, 1, 0), "Could not read column headers: file is empty");
        for (const std::string &field : fields)
            if (!_dropped_columns.count(Name(field))) names.insert(Name(field));
        return names;
    }
    if (fields.empty()) throw VantrelError(Origin(source_name, 1, 0), "Could not read first row: file is empty");
    for (const Name &name : _input_column_names)
        if (!_dropped_columns.count(name)) names.insert(name);
    for (std::size_t p = _input_column_names.size(); p < fields.size(); ++p) {
        Name generated("Column " + std::to_string(p + 1));
        if (!_dropped_columns.count(generated)) names.insert(generated);
    }
    if (!source.can_reset()) throw VANTREL_INTERNAL_ERROR("cannot reset this source - try specifying column names");
    source.reset();
    return names;
}

// ---------------------------------------------------------------------------------------------
// Split reading

struct TextReader::ReadState {
    std::vector<TextReaderInput *> inputs;
    std::vector<std::unique_ptr<TextLexer>> lexers;
    std::vector<std::unique_ptr<ReaderBase>> readers;
    std::vector<std::vector<ProblemLine>> problems;
    std::vector<std::size_t> kept_warnings;
    std::vector<std::size_t> kept_errors;
    std::vector<std::size_t> kept_plain;
    Logger logger;
    std::string description;
    std::vector<std::uint64_t> column_ids;
    DateTimeValue modification_time = DateTimeValue::null();
    std::atomic<std::int32_t> problem_line_count{0};
    std::atomic<std::int64_t> warnings_found{0};
    std::atomic<std::int32_t> row_count{0};
    std::mutex progress_mutex;
    // The warnings the first piece's column reader logged, so that later pieces do not repeat
    // a column's warning.
    std::set<std::string> first_piece_warnings;
};

namespace {

// A problem about a line: logged at once for the first piece, kept for the others.
void keep_problem(std::vector<ProblemLine> &problems, std::size_t &kept, ProblemLine::Kind kind, std::uint32_t line,
                  std::string text, std::size_t limit) {
    if (kept >= limit) return;
    ++kept;
    problems.push_back(ProblemLine{kind, line, std::move(text)});
}

} // namespace

void TextReader::_parse_piece(ReadState &s, std::size_t j) {
    TextLexer &lexer = *s.lexers[j];
    ReaderBase &reader = *s.readers[j];
    const std::vector<std::uint64_t> &ids = s.column_ids;
    const std::size_t positions = ids.size();
    const std::int32_t limit = _line_warnings_limit;

    auto report_warning = [&](const std::string &text) {
        if (limit < 0) return;
        s.warnings_found.fetch_add(1);
        const auto line = static_cast<std::uint32_t>(lexer.field_line.load());
        if (j > 0) {
            // Only the first `limit` of a piece can ever be logged; the replay decides which.
            keep_problem(s.problems[j], s.kept_warnings[j], ProblemLine::Kind::warning, line, text,
                         static_cast<std::size_t>(limit));
            return;
        }
        std::int32_t count = s.problem_line_count.load();
        while (count < limit && !s.problem_line_count.compare_exchange_weak(count, count + 1)) {
        }
        if (count >= limit) return;
        s.logger.warning(Origin(s.description, line, 0).to_string() + ": " + text);
    };
    auto report_error = [&](const std::string &text) {
        const auto line = static_cast<std::uint32_t>(lexer.field_line.load());
        if (j > 0) {
            keep_problem(s.problems[j], s.kept_errors[j], ProblemLine::Kind::error, line, text, KEPT_ERRORS_PER_PIECE);
            return;
        }
        s.logger.error(Origin(s.description, line, 0).to_string() + ": " + text);
    };
    auto report_progress = [&] {
        if (!s.logger.progress_due()) return;
        std::lock_guard lock(s.progress_mutex);
        if (!s.logger.progress_due()) return;
        std::int64_t lines = 0;
        for (const auto &l : s.lexers) lines += l->field_line.load();
        double fraction = 0;
        IO::Source &source = s.inputs[j]->source();
        if (source.can_report_progress()) {
            fraction = std::max(0.0, source.progress());
        } else if (auto p = s.inputs[j]->progress()) {
            fraction = std::max(0.0, *p);
        } else {
            s.logger.info("  (" + pluralize(lines, "line") + ")");
        }
        if (_row_limit > 0) fraction = std::max(fraction, static_cast<double>(lines - 1) / _row_limit);
        s.logger.info("  " + std::to_string(static_cast<std::int64_t>(fraction * 100)) + "% (" + pluralize(lines, "line") + ")");
    };

    // The shared row count matters only for a row limit (a read with one is one piece): without
    // one the pieces count nothing together, so that they share no cache line per row.
    const bool limited = _row_limit > 0;
    if (!lexer.end_of_input) {
        while (!lexer.end_of_input) {
            if (lexer.field_line.load(std::memory_order_relaxed) % 4096 == 0) report_progress();
            if (limited) s.row_count.fetch_add(1);
            lexer.next_field();
            if (lexer.text().empty() && lexer.end_of_record) {
                if (limited) s.row_count.fetch_sub(1);
                if (!lexer.end_of_input) report_warning("Empty line");
                continue;
            }
            reader.add_string(ids[0], lexer.text());
            for (std::size_t i = 1; i < positions; ++i) {
                if (lexer.end_of_record) {
                    report_error("Not enough fields: expected " + std::to_string(positions) + ", got " + std::to_string(i));
                    for (std::size_t k = i; k < positions; ++k)
                        if (ids[k] != NO_COLUMN) reader.add_string(ids[k], std::string_view());
                    break;
                }
                lexer.next_field();
                reader.add_string(ids[i], lexer.text());
            }
            if (!lexer.end_of_record) {
                std::size_t fields = positions;
                while (!lexer.end_of_record) {
                    lexer.next_field();
                    ++fields;
                }
                report_warning("Too many fields: expected " + std::to_string(positions) + ", got " + std::to_string(fields));
            }
            if (limited && s.row_count.load() == _row_limit) break;
        }
    }

    const Origin origin(s.description, 0, 0);
    if (_filename_column) {
        if (reader.has_column(*_filename_column))
            throw VantrelError(origin, "This text-input has a column with the same name as the requested filename-column");
        reader.add_constant_string_column(*_filename_column, origin, s.description);
    }
    if (_modified_column) {
        if (reader.has_column(*_modified_column))
            throw VantrelError(origin, "This text-input has a column with the same name as the requested modified-column");
        reader.add_constant_datetime_column(*_modified_column, origin, s.modification_time);
    }
}

ReadSplitResult TextReader::read_split(std::vector<TextReaderInput *> inputs, bool from_graph, Env &env,
                                       CalendarManager &calendar_manager, Logger logger) {
    (void)from_graph;
    VANTREL_ASSERT(!_setting_up);
    VANTREL_ASSERT(!inputs.empty());
    VANTREL_ASSERT(!_generating_build_script || inputs.size() == 1);
    if (_fixed_width) throw VANTREL_INTERNAL_ERROR("Fixed-width text reading not implemented yet");
    if (!_column_widths.empty()) throw VANTREL_INTERNAL_ERROR("Reading a delimited text file, yet some column widths specified");
    if (_headers && !_input_column_names.empty())
        throw VANTREL_INTERNAL_ERROR("Reading a column-header text file, yet input columns were specified");

    ReadState s;
    s.inputs = inputs;
    s.logger = logger;
    const std::size_t n = inputs.size();
    TextReaderInput &first = *inputs[0];
    if (auto mtime = first.modification_time()) s.modification_time = DateTimeValue::from_unix_seconds(*mtime);

    TimerGuard read_timer;
    s.description = first.description();
    logger.info("Reading " + s.description + "...");
    const char delimiter = choose_delimiter(first.source(), logger);
    std::string encoding;
    if (!_encoding.empty()) {
        encoding = _encoding;
        logger.info("Using encoding " + canonical_encoding_name(encoding));
    } else {
        encoding = detect_encoding(first.source(), &logger);
    }
    logger.info("Using locale " + (_locale.empty() ? default_locale_name() : _locale));

    ReaderBaseOptions options;
    if (!_locale.empty()) options.locale = _locale;
    options.trim = _trim;
    if (_similar_values_warnings_limit)
        options.similar_values_limit = static_cast<std::uint32_t>(std::max(0, *_similar_values_warnings_limit));
    options.warn_non_canonical_numbers = _generating_build_script;
    options.cache_memory = _cache_memory;
    options.cache_directory = _cache_directory;
    options.cache_chunk_size = _cache_chunk_size;

    s.problems.resize(n);
    s.kept_warnings.assign(n, 0);
    s.kept_errors.assign(n, 0);
    s.kept_plain.assign(n, 0);
    // The column readers' messages: the first piece's go to the read's logger at once; those of
    // later pieces are kept and logged after all pieces, in piece order.
    for (std::size_t j = 0; j < n; ++j) {
        Logger piece_logger;
        if (j == 0) {
            piece_logger = Logger([&s, logger](const Logger &, const LogEntry &entry) {
                switch (entry.level) {
                case LogLevel::ERROR: logger.error(entry.message, entry.details); break;
                case LogLevel::WARNING:
                    s.first_piece_warnings.insert(entry.message);
                    logger.warning(entry.message, entry.details);
                    break;
                case LogLevel::INFO: logger.info(entry.message, entry.details); break;
                case LogLevel::DEBUG: logger.debug(entry.message, entry.details); break;
                case LogLevel::RAW: break;
                }
            });
        } else {
            piece_logger = Logger([&s, j, logger](const Logger &, const LogEntry &entry) {
                if (entry.level == LogLevel::ERROR || entry.level == LogLevel::WARNING) {
                    const bool error = entry.level == LogLevel::ERROR;
                    if (s.kept_plain[j] >= KEPT_ERRORS_PER_PIECE) return;
                    ++s.kept_plain[j];
                    s.problems[j].push_back(ProblemLine{error ? ProblemLine::Kind::error : ProblemLine::Kind::warning, 0,
                                                        entry.message, true, entry.details});
                } else if (entry.level == LogLevel::INFO) {
                    logger.info(entry.message, entry.details);
                } else if (entry.level == LogLevel::DEBUG) {
                    logger.debug(entry.message, entry.details);
                }
            });
        }
        s.readers.push_back(std::make_unique<ReaderBase>(s.description, options, piece_logger, calendar_manager));
    }

    const Origin setting_origin(s.description, 0, 0);
    if (_include_other_columns) {
        ReaderBaseColumn other;
        other.type = _other_columns_type;
        if (_other_columns_suggested_dimension) other.properties.set_suggested_dimension(*_other_columns_suggested_dimension);
        if (_other_columns_summary_type) other.properties.set_summary_type(*_other_columns_summary_type);
        for (auto &reader : s.readers) reader->include_other_columns(setting_origin, other);
    }
    for (const Name &dropped : _dropped_columns)
        for (auto &reader : s.readers) reader->drop_column(dropped, setting_origin);

    TextLexerOptions lexer_options;
    lexer_options.encoding = encoding;
    lexer_options.delimiter = delimiter;
    lexer_options.quoting = _quotes;
    auto make_lexer = [&](std::size_t j) {
        LexerProblemSink sink;
        if (j > 0)
            sink = [&s, j](LogLevel level, std::uint32_t line, const std::string &text) {
                if (level == LogLevel::ERROR)
                    keep_problem(s.problems[j], s.kept_errors[j], ProblemLine::Kind::error, line, text, KEPT_ERRORS_PER_PIECE);
                else
                    keep_problem(s.problems[j], s.kept_warnings[j], ProblemLine::Kind::warning, line, text,
                                 KEPT_ERRORS_PER_PIECE);
            };
        return std::make_unique<TextLexer>(inputs[j]->source(), s.description, lexer_options, logger, std::move(sink));
    };
    for (std::size_t j = 0; j < n; ++j) s.lexers.push_back(make_lexer(j));

    // Declares a column in every reader, the first last: its id is the result.
    auto declare = [&](const Name &name) {
        const auto found = _column_settings.find(name);
        const ReaderBaseColumn settings = found != _column_settings.end() ? found->second : ReaderBaseColumn();
        for (std::size_t j = 1; j < n; ++j) s.readers[j]->declare_column(name, setting_origin, settings);
        return s.readers[0]->declare_column(name, setting_origin, settings);
    };

    ReadSplitResult result;
    IO::Source &first_source = first.source();
    if (!_headers && (_input_column_names.empty() || first_source.can_reset())) {
        const std::vector<std::string> fields = read_row_fields(*s.lexers[0], _trim);
        if (fields.empty()) throw VantrelError(Origin(s.description, 1, 0), "Could not read first row: file is empty");
        for (const std::string &field : fields) result.first_line_texts.insert(field);
        for (const Name &name : _input_column_names) s.column_ids.push_back(declare(name));
        for (std::size_t p = _input_column_names.size(); p < fields.size(); ++p)
            s.column_ids.push_back(declare(Name("Column " + std::to_string(p + 1))));
        if (!first_source.can_reset()) throw VANTREL_INTERNAL_ERROR("cannot reset this source - try specifying column names");
        first_source.reset();
        s.lexers[0] = make_lexer(0);
    } else {
        std::vector<Name> position_names;
        if (_headers) {
            const std::vector<std::string> fields = read_row_fields(*s.lexers[0], _trim);
            if (fields.empty())
                throw VantrelError(Origin(s.description, 1, 0), "Could not read column headers: file is empty");
            for (const std::string &field : fields) {
                position_names.emplace_back(field);
                result.first_line_texts.insert(field);
            }
        } else {
            position_names = _input_column_names;
        }
        s.column_ids.assign(position_names.size(), NO_COLUMN);
        std::set<std::string> seen;
        std::unordered_set<Name> declared(_declared_columns.begin(), _declared_columns.end());
        for (const Name &d : _declared_columns) {
            for (std::size_t p = 0; p < position_names.size(); ++p) {
                if (position_names[p] == d) {
                    s.column_ids[p] = declare(d);
                    seen.insert(d.key());
                    break;
                }
            }
        }
        if (_include_other_columns || _declared_columns.empty()) {
            for (std::size_t i = 0; i < position_names.size(); ++i) {
                const Name &name = position_names[i];
                if (declared.count(name)) continue;
                if (seen.count(name.key())) {
                    logger.warning("Ignoring input column " + std::to_string(i + 1) + " " + quoted(name) +
                                   " which has the same name as an earlier column");
                    continue;
                }
                s.column_ids[i] = s.readers[0]->source_column(name);
                for (std::size_t j = 1; j < n; ++j) s.readers[j]->source_column(name);
                seen.insert(name.key());
            }
        }
    }
    if (s.column_ids.empty()) throw VANTREL_INTERNAL_ERROR("no input columns");

    TimerGuard parse_timer;
    TaskList tasks;
    for (std::size_t j = 0; j < n; ++j) tasks.emplace_back([this, &s, j] { _parse_piece(s, j); });
    run_in_parallel(tasks, env);
    parse_timer.stop("Parsed text");

    // The problems of later pieces, in piece order, at their lines in the whole input; warnings
    // under the same limit as those of the first piece, so that the same ones are logged as in a
    // read of one piece.
    std::int64_t lines_before = 0;
    std::set<std::string> column_warnings = s.first_piece_warnings;
    for (std::size_t j = 0; j < n; ++j) {
        if (j > 0) {
            for (const ProblemLine &problem : s.problems[j]) {
                if (problem.plain) {
                    // A column's warning is given once, as by a read of one piece.
                    if (problem.kind == ProblemLine::Kind::error)
                        logger.error(problem.text, problem.details);
                    else if (column_warnings.insert(problem.text).second)
                        logger.warning(problem.text, problem.details);
                    continue;
                }
                const std::uint32_t line = problem.line == 0 ? 0 : static_cast<std::uint32_t>(lines_before + problem.line);
                const std::string text = Origin(s.description, line, 0).to_string() + ": " + problem.text;
                if (problem.kind == ProblemLine::Kind::error) {
                    logger.error(text);
                } else {
                    std::int32_t count = s.problem_line_count.load();
                    if (count >= _line_warnings_limit) continue;
                    s.problem_line_count.store(count + 1);
                    logger.warning(text);
                }
            }
        }
        lines_before += s.lexers[j]->line() - 1;
    }

    // The columns, gathered in piece order.
    for (std::size_t j = 0; j < n; ++j) {
        ReaderBase::ReleasedColumns released = s.readers[j]->release_columns();
        for (auto &[key, value] : released.table_properties.system())
            if (!result.properties.system().has(key)) result.properties.system().set(key, value);
        for (auto &[key, value] : released.table_properties.custom())
            if (!result.properties.custom().has(key)) result.properties.custom().set(key, value);
        for (std::size_t ci = 0; ci < released.columns.size(); ++ci) {
            ReaderBase::ReleasedColumn &column = released.columns[ci];
            if (j == 0) {
                ReadSplitResultColumn out;
                out.name = column.name;
                out.properties = column.column_properties;
                if (column.data.index() == 0) {
                    auto &tcv = std::get<0>(column.data);
                    VANTREL_ASSERT(tcv);
                    std::vector<std::unique_ptr<TypedChunkVector>> parts;
                    parts.push_back(std::move(tcv));
                    out.chunk_vectors = std::move(parts);
                } else {
                    auto &dcv = std::get<1>(column.data);
                    VANTREL_ASSERT(dcv);
                    std::vector<std::unique_ptr<DynamicChunkVector>> parts;
                    parts.push_back(std::move(dcv));
                    out.chunk_vectors = std::move(parts);
                }
                result.columns.push_back(std::move(out));
                continue;
            }
            auto &rr = released;
            auto &res = result.columns;
            VANTREL_ASSERT(ci < res.size() && rr.columns[ci].name == res[ci].name);
            bool vp = column.data.index() == res[ci].chunk_vectors.index();
            VANTREL_ASSERT(vp);
            if (column.data.index() == 0) {
                auto &tcv = std::get<0>(column.data);
                VANTREL_ASSERT(tcv);
                std::get<0>(res[ci].chunk_vectors).push_back(std::move(tcv));
            } else {
                auto &dcv = std::get<1>(column.data);
                VANTREL_ASSERT(dcv);
                std::get<1>(res[ci].chunk_vectors).push_back(std::move(dcv));
            }
        }
    }
    {
        std::lock_guard lock(_reader_mutex);
        for (auto &reader : s.readers) _kept_split_readers.push_back(std::move(reader));
    }

    // The summary only when a warning was left out.
    if (_line_warnings_limit >= 0 && s.warnings_found.load() > _line_warnings_limit)
        logger.warning("Warning limit (" + std::to_string(_line_warnings_limit) + ") for problematic lines was exceeded",
                       "Use the limit-line-warnings tag to change this limit");

    result.properties.system().set(Name("_text_encoding"), encoding);
    result.properties.system().set(Name("_text_delimiter"), std::string(1, delimiter));

    read_timer.stop("Read " + s.description);
    std::int64_t total = 0;
    for (const auto &lexer : s.lexers) total += lexer->line() - 1;
    logger.info("  100% (" + pluralize(total, "line") + ")");
    return result;
}

// ---------------------------------------------------------------------------------------------
// Combining and the sequential read

CombinedSplitResultColumn TextReader::combine_read_split_result_column(std::vector<ReadSplitResultColumn> bits, Env &env,
                                                                       CalendarManager &calendar_manager) const {
    VANTREL_ASSERT(!bits.empty());
    for (const auto &bit : bits) VANTREL_ASSERT(bit.name == bits[0].name);
    std::vector<ReaderBase::ReleasedColumn> parts;
    for (auto &bit : bits) {
        std::visit(
            [&](auto &vectors) {
                for (auto &vector : vectors) {
                    ReaderBase::ReleasedColumn part;
                    part.name = bit.name;
                    part.data = std::move(vector);
                    part.column_properties = bit.properties;
                    parts.push_back(std::move(part));
                }
            },
            bit.chunk_vectors);
    }
    std::vector<const ReaderBase *> readers;
    {
        std::lock_guard lock(_reader_mutex);
        for (const auto &reader : _kept_split_readers) readers.push_back(reader.get());
    }
    ReaderBase::FinalColumnBits combined = ReaderBase::combine(readers, bits[0].name, std::move(parts), env, calendar_manager);
    return CombinedSplitResultColumn{std::move(combined.name), std::move(combined.bits), std::move(combined.column_properties)};
}

TextReader::ReadResult TextReader::read(TextReaderInput &input, Env &env, CalendarManager &calendar_manager, Logger logger) {
    ReadSplitResult split = read_split({&input}, false, env, calendar_manager, std::move(logger));
    std::vector<Name> names;
    std::vector<std::unique_ptr<TypedChunkVector>> vectors;
    std::vector<Table::ColumnProperties> properties;
    for (ReadSplitResultColumn &column : split.columns) {
        std::vector<ReadSplitResultColumn> one;
        one.push_back(std::move(column));
        CombinedSplitResultColumn combined = combine_read_split_result_column(std::move(one), env, calendar_manager);
        VANTREL_ASSERT(combined.chunk_vectors.size() == 1);
        names.push_back(std::move(combined.name));
        properties.push_back(std::move(combined.properties));
        vectors.push_back(std::move(combined.chunk_vectors[0]));
    }
    Vantrel::ChunkTable::ChunkTable table(split.properties, std::move(names), std::move(vectors), std::move(properties));
    return ReadResult{std::move(split.first_line_texts), std::move(table)};
}

std::vector<TextPiece> TextReader::cut_pieces(const char *data, std::uint64_t size, unsigned max_pieces,
                                              const Env &env) const {
    IO::MemorySource source(data, data + size);
    Logger quiet(Logger::discard_sink);
    const char delimiter = choose_delimiter(source, quiet);
    source.reset();
    const std::string encoding = encoding_for(source, nullptr);
    return cut_text_pieces(data, size, max_pieces, delimiter, _quotes, encoding, env);
}

} // namespace Vantrel::Reader
