#include "table/string_column_factory.hpp"

#include "table/collation_order.hpp"

#include "types/string_index_value.hpp"

#include "common/env.hpp"
#include "common/vantrel_error.hpp"

#include <boost/numeric/conversion/cast.hpp>

#include <memory>
#include <string_view>
#include <unordered_map>

namespace Vantrel::Table {

RawColumn StringColumnFactory::create(Name name, std::string locale) const {
    // The distinct texts in first-seen order, found by hashing; compared as C strings.
    std::vector<const char *> string_set;
    std::unordered_map<std::string_view, std::uint32_t> ids;
    std::vector<std::uint32_t> cell_ids(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (const std::string *text = std::get_if<std::string>(&values[i])) {
            auto [it, inserted] =
                ids.try_emplace(std::string_view(text->c_str()), static_cast<std::uint32_t>(string_set.size()));
            if (inserted) string_set.push_back(text->c_str());
            cell_ids[i] = it->second;
        }
    }
    VANTREL_ASSERT(string_set.size() < StringIndexValue::max_index());
    const auto rows = boost::numeric_cast<std::uint32_t>(values.size());

    const Env env;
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
    std::vector<std::string> sorted;
    sorted.reserve(order.size());
    for (std::uint32_t id : order) sorted.emplace_back(string_set[id]);
    column.set_string_table(StringTable(RawStringTable(sorted, std::move(locale))));
    return column;
}

} // namespace Vantrel::Table
