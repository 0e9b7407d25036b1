#include "expression_semantics/annotated/string_translator.hpp"

#include "common/timer.hpp"
#include "common/vantrel_error.hpp"
#include "table/collation_order.hpp"
#include "table/raw_column.hpp"
#include "table/working_set.hpp"

#include <boost/numeric/conversion/cast.hpp>

#include <cstdlib>
#include <cstring>

namespace Vantrel::ExpressionSemantics::Evaluator {

std::size_t StringTranslator::_Hash::operator()(std::string_view text) const noexcept {
    std::uint64_t h = 5381;
    for (char c : text) h = (h * 33) ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(c)));
    return static_cast<std::size_t>(h);
}

StringTranslator::~StringTranslator() {
    for (char *text : _string_table) std::free(text);
}

StringIndex StringTranslator::use_string(const char *text) {
    const std::lock_guard<std::mutex> lock(_mutex);
    if (!text || !*text) return Table::NULL_STRING_INDEX;
    const std::string_view view(text);
    if (auto found = _index.find(view); found != _index.end()) return found->second;
    // Two ids are reserved (null and error).
    VANTREL_ASSERT(_string_table.size() < Table::ERROR_STRING_INDEX);
    char *copy = static_cast<char *>(std::malloc(view.size() + 1));
    if (!copy) throw std::bad_alloc();
    std::memcpy(copy, text, view.size() + 1);
    _string_table.push_back(copy);
    const auto id = static_cast<StringIndex>(_string_table.size() - 1);
    _index.emplace(std::string_view(copy, view.size()), id);
    return id;
}

const char *StringTranslator::get_string(StringIndex id) const {
    VANTREL_ASSERT(id < boost::numeric_cast<StringIndex>(_string_table.size()));
    return _string_table[id];
}

namespace {

template <class Cell>
void _rewrite(Table::RawColumn &column, const Table::WorkingSet *rows, const std::vector<unsigned> &new_ids) {
    auto *cells = static_cast<Cell *>(column.writable_head());
    const std::uint32_t count = rows ? rows->size() : column.row_count();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t row = rows ? (*rows)[i] : i;
        Table::_column_check_index(row, column.row_count());
        Cell c;
        std::memcpy(&c, cells + row, sizeof(Cell));
        if (Table::CellSentinels<Cell>::is_sentinel(c)) continue;
        const auto id = static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<Cell>>(c));
        if (id >= new_ids.size()) throw VANTREL_INTERNAL_ERROR("string id " + std::to_string(id) + " was never given out");
        const Cell out = static_cast<Cell>(new_ids[id]);
        std::memcpy(cells + row, &out, sizeof(Cell));
    }
}

} // namespace

void _rewrite_strings(Table::RawColumn &column, const Table::WorkingSet *rows, const std::vector<unsigned> &new_ids) {
    const Table::ColumnType &type = column.type();
    const bool is_signed = type.is_signed();
    switch (type.width()) {
    case 1: return is_signed ? _rewrite<std::int8_t>(column, rows, new_ids) : _rewrite<std::uint8_t>(column, rows, new_ids);
    case 2: return is_signed ? _rewrite<std::int16_t>(column, rows, new_ids) : _rewrite<std::uint16_t>(column, rows, new_ids);
    case 4: return is_signed ? _rewrite<std::int32_t>(column, rows, new_ids) : _rewrite<std::uint32_t>(column, rows, new_ids);
    default: throw VANTREL_INTERNAL_ERROR("Bad column size");
    }
}

void finalize_string_column(const Vantrel::Env &env, StringTranslator &translator, Table::RawColumn &column,
                            const Table::WorkingSet *rows, Table::RawColumn *second_column, std::string locale) {
    const std::optional<bool> natural = column.properties().natural_sort();
    const StringOrdering ordering = natural && !*natural ? StringOrdering::lexical : StringOrdering::natural;
    const std::size_t n = translator._string_table.size();
    (void)boost::numeric_cast<std::uint32_t>(n);
    const std::vector<const char *> texts(translator._string_table.begin(), translator._string_table.end());
    std::vector<std::uint32_t> order;
    {
        TimerGuard timer;
        order = Table::collation_order(texts, locale, ordering, env);
        timer.stop("Sorting");
    }
    // The array the new string table takes over (from the C allocator, as it frees it).
    auto **sorted = static_cast<const char **>(std::malloc(std::max<std::size_t>(n, 1) * sizeof(const char *)));
    if (!sorted) throw std::bad_alloc();
    std::vector<unsigned> new_ids(n);
    for (std::size_t i = 0; i < n; ++i) {
        sorted[i] = texts[order[i]];
        new_ids[order[i]] = static_cast<unsigned>(i);
    }
    column.set_string_table(Table::StringTable(Table::RawStringTable(locale, static_cast<std::uint32_t>(n),
                                                                     Table::StringOwnership::Owned, ordering, sorted,
                                                                     nullptr)));
    // The texts now belong to the column's string table.
    translator._string_table.clear();
    translator._index.clear();
    TimerGuard timer;
    _rewrite_strings(column, rows, new_ids);
    if (second_column) {
        auto **borrowed = static_cast<const char **>(std::malloc(std::max<std::size_t>(n, 1) * sizeof(const char *)));
        if (!borrowed) throw std::bad_alloc();
        std::memcpy(borrowed, column.string_table().raw_strings(), n * sizeof(const char *));
        second_column->set_string_table(Table::StringTable(Table::RawStringTable(
            locale, static_cast<std::uint32_t>(n), Table::StringOwnership::Borrowed, ordering, borrowed, nullptr)));
        _rewrite_strings(*second_column, nullptr, new_ids);
    }
    timer.stop("Rewriting string values");
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
