#include "reader/sqlite_query.hpp"

#include "chunk_table/dynamic_chunk_vector.hpp"
#include "table/table_properties.hpp"

#include <sqlite3.h>

#include <charconv>
#include <cmath>

namespace Vantrel::Reader {

SqliteQuery::SqliteQuery(const std::string &database, const std::string &query) {
    const int opened = sqlite3_open_v2(database.c_str(), &_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (opened != SQLITE_OK) {
        const std::string message = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(opened);
        sqlite3_close(_db);
        _db = nullptr;
        throw VantrelError(message + " (" + database + ")");
    }
    if (sqlite3_prepare_v2(_db, query.data(), static_cast<int>(query.size()), &_stmt, nullptr) != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(_db);
        sqlite3_close(_db);
        _db = nullptr;
        throw VantrelError(message);
    }
    if (!_stmt) {
        sqlite3_close(_db);
        _db = nullptr;
        throw VantrelError("The query holds no SQL statement");
    }
}

SqliteQuery::~SqliteQuery() {
    sqlite3_finalize(_stmt);
    sqlite3_close(_db);
}

void SqliteQuery::_fail(const std::string &prefix) const { throw VantrelError(prefix + sqlite3_errmsg(_db)); }

void SqliteQuery::bind(const std::vector<ResolvedParameter> &parameters) {
    _bound_texts.clear();
    _bound_texts.reserve(parameters.size());
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const int position = static_cast<int>(i + 1);
        const ResolvedParameter &parameter = parameters[i];
        int status = SQLITE_OK;
        auto bind_text = [&](std::string text) {
            _bound_texts.push_back(std::move(text));
            const std::string &kept = _bound_texts.back();
            return sqlite3_bind_text(_stmt, position, kept.data(), static_cast<int>(kept.size()), SQLITE_STATIC);
        };
        if (const auto *literal = std::get_if<SDL::SDLValue>(&parameter.value)) {
            switch (literal->type()) {
            case SDL::SDLValueType::SDL_NULL: continue;
            case SDL::SDLValueType::SDL_BOOLEAN: status = sqlite3_bind_int(_stmt, position, literal->boolean_value() ? 1 : 0); break;
            case SDL::SDLValueType::SDL_INTEGER: status = sqlite3_bind_int64(_stmt, position, literal->integer_value()); break;
            case SDL::SDLValueType::SDL_FIXED100:
                status = sqlite3_bind_double(_stmt, position, static_cast<double>(literal->fixed100_value().hundredths()) / 100.0);
                break;
            case SDL::SDLValueType::SDL_DOUBLE: status = sqlite3_bind_double(_stmt, position, literal->double_value()); break;
            case SDL::SDLValueType::SDL_STRING: status = bind_text(literal->string_value()); break;
            default: VANTREL_ASSERT(false);
            }
        } else {
            const auto &value = std::get<EvaluatedValue>(parameter.value);
            using Kind = EvaluatedValue::Kind;
            if (value.is_null && value.kind != Kind::STRING) continue; // no value: the position stays NULL
            switch (value.kind) {
            case Kind::INTEGER: status = sqlite3_bind_int64(_stmt, position, value.integer); break;
            case Kind::FIXED100:
            case Kind::DOUBLE: status = sqlite3_bind_double(_stmt, position, value.as_double()); break;
            case Kind::STRING: status = bind_text(value.is_null ? std::string() : value.text); break;
            case Kind::BOOLEAN: status = sqlite3_bind_int(_stmt, position, value.integer ? 1 : 0); break;
            case Kind::DATE: throw VantrelError(parameter.origin, "Cannot bind date parameters");
            case Kind::PERIOD: throw VantrelError(parameter.origin, "Cannot bind period parameters");
            case Kind::DATETIME: throw VantrelError(parameter.origin, "Cannot bind datetime parameters");
            default: VANTREL_ASSERT(false);
            }
        }
        if (status != SQLITE_OK) _fail();
    }
}

std::vector<Name> SqliteQuery::column_names() const {
    std::vector<Name> names;
    const int n = sqlite3_column_count(_stmt);
    for (int i = 0; i < n; ++i) {
        const char *name = sqlite3_column_name(_stmt, i);
        names.emplace_back(std::string(name ? name : ""));
    }
    return names;
}

ChunkTable::ChunkTable SqliteQuery::read(const std::string &locale, std::optional<std::uint32_t> limit_rows) {
    const int n = sqlite3_column_count(_stmt);
    std::vector<Name> names = column_names();
    std::vector<std::unique_ptr<ChunkTable::DynamicChunkVector>> columns;
    for (int i = 0; i < n; ++i)
        columns.push_back(std::make_unique<ChunkTable::DynamicChunkVector>(locale, StringOrdering::natural, false, false));
    const ChunkTable::ChunkWarningSink no_warnings;
    std::uint64_t rows = 0;
    for (;;) {
        if (limit_rows && rows >= *limit_rows) break;
        const int step = sqlite3_step(_stmt);
        if (step == SQLITE_DONE) break;
        if (step != SQLITE_ROW) _fail("SQLite error: ");
        if (sqlite3_data_count(_stmt) != n) throw VantrelError("eh?");
        for (int i = 0; i < n; ++i) {
            auto &column = *columns[static_cast<std::size_t>(i)];
            switch (sqlite3_column_type(_stmt, i)) {
            case SQLITE_NULL: column.add_null(); break;
            case SQLITE_INTEGER: {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(_stmt, i));
                column.add(std::string_view(text), ChunkTable::TokenType::TOKEN_INTEGER, 0, no_warnings);
                break;
            }
            case SQLITE_FLOAT: {
                // The double itself, with its shortest exact text (SQLite's own text has 15 digits).
                const double value = sqlite3_column_double(_stmt, i);
                if (!std::isfinite(value)) {
                    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(_stmt, i));
                    column.add(std::string_view(text), ChunkTable::TokenType::TOKEN_DOUBLE, 0, no_warnings);
                    break;
                }
                char buffer[32];
                const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
                column.add(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)),
                           ChunkTable::TokenType::TOKEN_DOUBLE, 0, no_warnings);
                break;
            }
            case SQLITE_TEXT: {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(_stmt, i));
                column.add(std::string_view(text), ChunkTable::TokenType::TOKEN_STRING, 0, no_warnings);
                break;
            }
            default:
                throw VantrelError("Column \"" + names[static_cast<std::size_t>(i)].text() + "\" holds a BLOB value in row " +
                                   std::to_string(rows + 1) + ", which cannot be read");
            }
        }
        ++rows;
    }
    Table::TableProperties properties;
    properties.set_locale(locale);
    std::vector<std::unique_ptr<ChunkTable::TypedChunkVector>> typed;
    for (auto &column : columns) typed.push_back(column->release());
    std::vector<Table::ColumnProperties> column_properties(typed.size());
    return ChunkTable::ChunkTable(std::move(properties), std::move(names), std::move(typed), std::move(column_properties));
}

} // namespace Vantrel::Reader
