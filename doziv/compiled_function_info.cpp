#include "doziv/compiled_function_info.hpp"

#include "common/vantrel_error.hpp"

namespace Vantrel::Doziv {

CompiledFunctionInfoBase::CompiledFunctionInfoBase(CompiledFunctionInfoBase &&other) noexcept
    : side_table_specifications(std::move(other.side_table_specifications)),
      used_columns(std::move(other.used_columns)), calendar_specifications(std::move(other.calendar_specifications)),
      jit_state(std::move(other.jit_state)) {}

CompiledFunctionInfoBase &CompiledFunctionInfoBase::operator=(CompiledFunctionInfoBase &&other) {
    if (this == &other) return *this;
    side_table_specifications = std::move(other.side_table_specifications);
    used_columns = std::move(other.used_columns);
    VANTREL_ASSERT(!jit_state);
    jit_state = std::move(other.jit_state);
    calendar_specifications = std::move(other.calendar_specifications);
    return *this;
}

void CompiledFunctionInfoBase::_copy_base_to(CompiledFunctionInfoBase &target) const {
    target.side_table_specifications = side_table_specifications;
    target.used_columns = used_columns;
    target.calendar_specifications = calendar_specifications;
}

std::unique_ptr<CompiledFunctionInfoBase> ColumnFiller::CompiledFunctionInfo::clone() const {
    auto copy = std::make_unique<CompiledFunctionInfo>();
    _copy_base_to(*copy);
    copy->function_name = function_name;
    copy->result_type = result_type;
    copy->can_parallelize = can_parallelize;
    copy->needs_string_translator = needs_string_translator;
    return copy;
}

std::unique_ptr<CompiledFunctionInfoBase> WorkingSetFilter::CompiledFunctionInfo::clone() const {
    auto copy = std::make_unique<CompiledFunctionInfo>();
    _copy_base_to(*copy);
    copy->function_name = function_name;
    copy->can_parallelize = can_parallelize;
    return copy;
}

std::unique_ptr<CompiledFunctionInfoBase> FilterDimensionValues::CompiledFunctionInfo::clone() const {
    auto copy = std::make_unique<CompiledFunctionInfo>();
    _copy_base_to(*copy);
    return copy;
}

std::unique_ptr<CompiledFunctionInfoBase> Summary::CompiledSummariesInfo::clone() const {
    auto copy = std::make_unique<CompiledSummariesInfo>();
    _copy_base_to(*copy);
    return copy;
}

} // namespace Vantrel::Doziv
