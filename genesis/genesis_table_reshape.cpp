// Reshaping a genesis table: expand and chop replace its whole column set.
#include "genesis/genesis_table.hpp"

#include "chunk_table/string_chunk_vector.hpp"
#include "table/cell_access.hpp"
#include "table/expand.hpp"

#include <boost/algorithm/string/trim.hpp>
#include <boost/numeric/conversion/cast.hpp>
#include <boost/tokenizer.hpp>

#include <cstring>
#include <locale>
#include <set>
#include <string_view>

namespace Vantrel::Genesis {

using Table::RawColumn;
using Table::WorkingSetContainer;

void GenesisTable::_replace_all_columns(std::vector<RawColumn> columns) {
    _raw_columns = std::move(columns);
    _row_indirection = WorkingSetContainer(_raw_columns.empty() ? 0u : _raw_columns.front().row_count());
    _unlifted = UnliftedColumns();
}

// ---- squash ----

void GenesisTable::squash_columns(const std::vector<SquashDefinition> &dimensions,
                                  const std::vector<SquashDefinition> &summaries, const Summarisation &summarise) {
    std::lock_guard lock(_mutex);
    std::set<Name> names;
    auto check_name = [&names](const SquashDefinition &definition) {
        if (!names.insert(definition.name).second)
            throw VantrelError(definition.origin,
                               "There already is a column with name " + quoted(definition.name) + ".");
    };
    for (const SquashDefinition &dimension : dimensions) {
        check_name(dimension);
        if (dimension.has_expression) {
            for (const Name &name : dimension.referenced_columns) lift_unlocked(name);
        } else {
            lift_unlocked(dimension.name);
        }
    }
    for (const SquashDefinition &summary : summaries) {
        check_name(summary);
        VANTREL_ASSERT(summary.has_expression);
        for (const Name &name : summary.referenced_columns) lift_unlocked(name);
    }
    std::vector<RawColumn> columns;
    with_temporary_raw_table([&](std::shared_ptr<Table::RawTable> table) {
        columns = summarise(table, _row_indirection.shared_copy());
    });
    _replace_all_columns(std::move(columns));
}

// ---- expand ----

void GenesisTable::expand(const Origin &origin, const Name &start, const Name &end, const Name &output, Genesis::Env &) {
    std::lock_guard lock(_mutex);
    if (find_column(output))
        throw VantrelError(origin, "Output column " + quoted(output) + " already exists in the table");
    _lift_all_unlocked();

    const RawColumn *start_column = nullptr;
    const RawColumn *end_column = nullptr;
    std::vector<const RawColumn *> others;
    std::optional<std::size_t> insert_at;
    for (const RawColumn &column : _raw_columns) {
        const bool is_start = !start_column && column.name() == start;
        const bool is_end = !end_column && column.name() == end;
        if (is_start) {
            start_column = &column;
            insert_at = others.size();
        }
        if (is_end) end_column = &column;
        if (!is_start && !is_end) others.push_back(&column);
    }
    if (!start_column) throw VantrelError(origin, "Start column " + quoted(start) + " not found");
    if (!end_column) throw VantrelError(origin, "End column " + quoted(end) + " not found");
    VANTREL_ASSERT(insert_at);

    auto [output_column, expanded] = Table::expand(origin, *start_column, *end_column, output, others, _row_indirection);
    expanded.insert(expanded.begin() + static_cast<std::ptrdiff_t>(*insert_at), std::move(output_column));
    _replace_all_columns(std::move(expanded));
}

// ---- chop ----

namespace {

// How chop reads a string cell: its text, or that it is an unknown value.
struct CellText {
    std::string_view text;
    bool unknown = false;
};

CellText cell_text(const RawColumn &column, const Table::RawStringTable &strings, std::uint32_t row) {
    const std::int32_t id = Table::_get_stringid(column.type(), column.get_ptr(row)).raw();
    if (id == -2) return {{}, true};
    if (id < 0 || static_cast<std::uint32_t>(id) >= strings.string_count()) return {};
    const char *text = strings.get(static_cast<std::uint32_t>(id));
    return {text ? std::string_view(text) : std::string_view(), false};
}

} // namespace

void GenesisTable::chop(const Origin &origin, const Name &input, char separator, bool trim, bool quotes,
                        const Name &output, Genesis::Env &env) {
    std::lock_guard lock(_mutex);
    if (_row_indirection.empty()) return;
    _lift_all_unlocked();

    std::optional<std::size_t> input_index;
    for (std::size_t c = 0; c < _raw_columns.size() && !input_index; ++c)
        if (_raw_columns[c].name() == input) input_index = c;
    if (!input_index) throw VantrelError(origin, "No such column " + quoted(input));
    const RawColumn &source = _raw_columns[*input_index];
    if (!source.type().is_string())
        throw VantrelError(origin, "Input column " + quoted(input) + " must be of type string");
    // The output column takes the input column's place; no other column may bear its name.
    for (std::size_t c = 0; c < _raw_columns.size(); ++c)
        if (c != *input_index && _raw_columns[c].name() == output)
            throw VantrelError(origin, "There is already a column named " + quoted(output));

    const Table::RawStringTable &strings = source.string_table().raw_table();
    const std::uint32_t selected = _row_indirection.row_count();

    // An upper bound of the added rows: separators inside quotes or after an escape do not split.
    std::uint64_t separator_count = 0;
    for (std::uint32_t p = 0; p < selected; ++p) {
        const CellText t = cell_text(source, strings, _row_indirection.row(p));
        for (char ch : t.text) separator_count += ch == separator;
    }
    const std::uint32_t physical = _physical_row_count();
    const auto capacity = boost::numeric_cast<std::uint32_t>(std::uint64_t(physical) + separator_count);

    std::vector<RawColumn> new_columns;
    new_columns.reserve(_raw_columns.size());
    for (const RawColumn &column : _raw_columns) new_columns.push_back(RawColumn::make_similar(column, column.type(), capacity));
    std::vector<std::byte *> targets;
    for (RawColumn &column : new_columns)
        targets.push_back(capacity ? static_cast<std::byte *>(column.writable_head()) : nullptr);

    ChunkTable::StringChunkVector pieces(strings.locale, strings.ordering, false);
    const std::string escape(1, '\\'), separators(1, separator), quote_chars = quotes ? std::string(1, '"') : std::string();
    const boost::escaped_list_separator<char> splitter(escape, separators, quote_chars);
    std::uint32_t row_counter = 0;

    auto emit_row = [&](std::uint32_t r) {
        for (std::size_t c = 0; c < _raw_columns.size(); ++c) {
            const unsigned width = _raw_columns[c].width();
            if (width != 1 && width != 2 && width != 4 && width != 8) throw VANTREL_INTERNAL_ERROR("Bad value!");
            std::memcpy(targets[c] + std::size_t(row_counter) * width, _raw_columns[c].get_ptr(r), width);
        }
        ++row_counter;
    };

    auto chop_row = [&](std::uint32_t r) {
        const CellText cell = cell_text(source, strings, r);
        // An unknown value stays one unknown piece: it has no text to split.
        if (cell.unknown) {
            pieces.add_unknown();
            emit_row(r);
            return;
        }
        std::string_view t = cell.text;
        while (!t.empty() && t.back() == '\\' && !(t.size() >= 2 && t[t.size() - 2] == '\\')) t.remove_suffix(1);
        if (t.empty()) {
            emit_row(r);
            pieces.add_null();
            return;
        }
        try {
            const std::string text(t);
            boost::tokenizer<boost::escaped_list_separator<char>> tokens(text, splitter);
            for (auto it = tokens.begin(); it != tokens.end(); ++it) {
                std::string token = *it;
                if (trim) boost::algorithm::trim(token, std::locale());
                pieces.add(token);
                emit_row(r);
            }
        } catch (const std::exception &e) {
            const VantrelError error("In chop at " + origin.to_string() + ": " + e.what());
            env.logger.log_error(error);
            pieces.add_unknown();
            emit_row(r);
        }
    };

    for (std::uint32_t p = 0; p < selected; ++p) chop_row(_row_indirection.row(p));
    const std::uint32_t num_rows = row_counter;
    const ChunkTable::StringChunkVector &scv = pieces;
    VANTREL_ASSERT(num_rows == scv.size());

    RawColumn output_column = ChunkTable::release_to_raw_column(pieces, output);
    for (RawColumn &column : new_columns) column.shrink(row_counter);
    new_columns[*input_index] = std::move(output_column);
    _replace_all_columns(std::move(new_columns));
}

} // namespace Vantrel::Genesis
