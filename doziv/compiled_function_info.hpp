// The records that describe a compiled function: the side tables, columns and calendars it reads
// and the state that keeps its native code alive. The compiler fills them (or the compiled-code
// cache restores them) and hands them over by move; whoever holds a record may call the code
// until the record is destroyed, which destroys the code with it.
#pragma once

#include "expression_semantics/annotated/column_definition.hpp"
#include "table/column_type.hpp"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Vantrel::Doziv {

// A calendar a compiled function uses, by the name under which the environment's calendar
// manager resolves it.
struct CalendarSpecification {
    std::string name;
    // A period calendar rather than a plain calendar.
    bool period = false;
};

// What keeps a compiled function's code alive (the compiler's pass gate, code-generation context
// and JIT objects); destroyed with the record that owns it.
class JitState {
public:
    virtual ~JitState() = default;
};

class CompiledFunctionInfoBase {
public:
    CompiledFunctionInfoBase() = default;
    // Takes over the definitions, the used columns, the calendars and the JIT state (the
    // source is left without one); the scratch data starts empty.
    CompiledFunctionInfoBase(CompiledFunctionInfoBase &&other) noexcept;
    // The same, into a record that holds no JIT state yet ("Assertion failed: !jit_state"
    // otherwise); the scratch data stays. Assigning a record to itself changes nothing.
    CompiledFunctionInfoBase &operator=(CompiledFunctionInfoBase &&other);
    CompiledFunctionInfoBase(const CompiledFunctionInfoBase &) = delete;
    CompiledFunctionInfoBase &operator=(const CompiledFunctionInfoBase &) = delete;
    virtual ~CompiledFunctionInfoBase() = default;

    // A new record of the same kind, owned by the caller, describing the same function without its
    // code: the clone holds no JIT state and no entry address, so it never outlives code it points to.
    virtual std::unique_ptr<CompiledFunctionInfoBase> clone() const = 0;

    // Members are destroyed in reverse order: the JIT state first, the side tables last.
    std::vector<ExpressionSemantics::Evaluator::SideTableSpecification> side_table_specifications;
    std::set<std::uint32_t> used_columns;
    std::vector<CalendarSpecification> calendar_specifications;
    std::vector<std::uint64_t> scratch;
    std::unique_ptr<JitState> jit_state;

protected:
    // The base members of a clone: everything but the JIT state and the scratch data, which stay
    // with their record.
    void _copy_base_to(CompiledFunctionInfoBase &target) const;
};

namespace ColumnFiller {
struct CompiledFunctionInfo : CompiledFunctionInfoBase {
    CompiledFunctionInfo() = default;
    CompiledFunctionInfo(CompiledFunctionInfo &&) noexcept = default;
    CompiledFunctionInfo &operator=(CompiledFunctionInfo &&) = default;
    std::unique_ptr<CompiledFunctionInfoBase> clone() const override;

    std::string function_name;
    // The compiled function (not owned; valid while jit_state lives).
    const void *entry = nullptr;
    // The type of the computed column.
    Table::ColumnType result_type;
    // Set by the compiler: the filler may run on parts of the rows at once.
    bool can_parallelize = true;
    // Set by the compiler: the filler writes string cells through a string translator.
    bool needs_string_translator = false;
};
} // namespace ColumnFiller

namespace WorkingSetFilter {
struct CompiledFunctionInfo : CompiledFunctionInfoBase {
    CompiledFunctionInfo() = default;
    CompiledFunctionInfo(CompiledFunctionInfo &&) noexcept = default;
    CompiledFunctionInfo &operator=(CompiledFunctionInfo &&) = default;
    std::unique_ptr<CompiledFunctionInfoBase> clone() const override;

    // The compiled symbol's name.
    std::string function_name;
    const void *entry = nullptr;
    // Set by the compiler: the filter may run on parts of the rows at once.
    bool can_parallelize = true;
};
} // namespace WorkingSetFilter

namespace FilterDimensionValues {
struct CompiledFunctionInfo : CompiledFunctionInfoBase {
    std::unique_ptr<CompiledFunctionInfoBase> clone() const override;
};
} // namespace FilterDimensionValues

namespace Summary {
struct CompiledSummariesInfo : CompiledFunctionInfoBase {
    std::unique_ptr<CompiledFunctionInfoBase> clone() const override;
};
} // namespace Summary

} // namespace Vantrel::Doziv
