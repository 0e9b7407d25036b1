#include "grammars/dfg/dfg_family.hpp"

namespace Vantrel::Grammars::DFG::detail {

bool keyword_in(std::span<const std::string_view> keywords, std::string_view name) {
    for (std::string_view keyword : keywords)
        if (keyword == name) return true;
    return false;
}

std::string invalid_family_message(std::string_view name, std::span<const std::string_view> keywords) {
    std::string message = Messages::fill(Messages::invalid_family_tag, {name});
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        if (i > 0) message += ", ";
        message += '\'';
        message += keywords[i];
        message += '\'';
    }
    return message;
}

void throw_no_class(std::string_view name) {
    throw VANTREL_INTERNAL_ERROR("No tag class for '" + std::string(name) + "' yet");
}

} // namespace Vantrel::Grammars::DFG::detail
