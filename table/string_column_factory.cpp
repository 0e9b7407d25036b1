#include "table/string_column_factory.hpp"

#include "table/collation_order.hpp"

#include "types/string_index_value.hpp"

#include "common/env.hpp"
#include "common/vantrel_error.hpp"

#include <boost/numeric/conversion/cast.hpp>

#include <memory>
#include <string_view>

namespace Vantrel::Table {

RawColumn StringColumnFactory::create(Name name, std::string locale) const {
    // The distinct texts, found by hashing; compared as C strings.
    const Env env;
    const auto rows = boost::numeric_cast<std::uint32_t>(values.size());
    const DistinctTexts distinct = distinct_texts(
        rows,
        [&](std::uint32_t i) {
            const std::string *text = std::get_if<std::string>(&values[i]);
            return text ? text->c_str() : nullptr;
        },
        env);
    const std::vector<std::uint32_t> &cell_ids = distinct.ids;
    const std::vector<const char *> &string_set = distinct.texts;
    VANTREL_ASSERT(string_set.size() < StringIndexValue::max_index());

    const std::vector<std::uint32_t> order = collation_order(string_set, locale, StringOrdering::natural, env);
    std::vector<std::uint32_t> position(order.size());
    for (std::uint32_t p = 0; p < order.size(); ++p) position[order[p]] = p;

    std::unique_ptr<std::byte[]> block(new std::byte[std::size_t(rows) * sizeof(std::uint32_t)]);
    auto *cells = reinterpret_cast<std::uint32_t *>(block.get());
    ColumnType type = ColumnType::string_column(4);
    for (std::uint32_t r = 0; r < rows; ++r) {
        switch (values[r].index()) {
        case 0: cells[r] = position[cell_ids[r]]; break;
        case 1:
            cells[r] = NULL_STRING_INDEX;
            if (!type.is_nullable()) type = type.as_nullable();
            break;
        case 2:
            cells[r] = ERROR_STRING_INDEX;
            if (!type.is_unknowable()) type = type.as_unknowable();
            break;
        default: throw VANTREL_INTERNAL_ERROR("variant");
        }
    }
    RawColumn column(std::move(name), std::move(type), rows, static_cast<void *>(block.release()),
                     HeadOwnership::DELETE_HEAD);
    column.set_string_table(StringTable(ordered_string_table(string_set, order, std::move(locale), env)));
    return column;
}

} // namespace Vantrel::Table
