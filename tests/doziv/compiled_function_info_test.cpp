// The records of compiled functions: what a fresh record holds, moving a record (the JIT state goes
// with it, so the code dies only with the record that holds it last) and cloning.
#include "doziv/compiled_function_info.hpp"

#include "common/vantrel_error.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::Doziv;

namespace {

// Counts its destructions, standing for the code a JIT state keeps alive.
struct CountingJitState : JitState {
    explicit CountingJitState(int &destroyed_) : destroyed(destroyed_) {}
    ~CountingJitState() override { ++destroyed; }
    int &destroyed;
};

void fill(CompiledFunctionInfoBase &record, int &destroyed) {
    record.side_table_specifications.emplace_back();
    record.used_columns = {0, 3};
    record.calendar_specifications.push_back({"fiscal", true});
    record.scratch = {7, 8};
    record.jit_state = std::make_unique<CountingJitState>(destroyed);
}

TEST(CompiledFunctionInfo, FreshRecordsHoldNothing) {
    ColumnFiller::CompiledFunctionInfo filler;
    EXPECT_TRUE(filler.function_name.empty());
    EXPECT_EQ(filler.entry, nullptr);
    EXPECT_EQ(filler.result_type.code(), 0);
    EXPECT_TRUE(filler.can_parallelize);
    EXPECT_FALSE(filler.needs_string_translator);
    WorkingSetFilter::CompiledFunctionInfo filter;
    EXPECT_EQ(filter.entry, nullptr);
    EXPECT_TRUE(filter.can_parallelize);
    for (const CompiledFunctionInfoBase *record : std::initializer_list<const CompiledFunctionInfoBase *>{&filler, &filter}) {
        EXPECT_TRUE(record->side_table_specifications.empty());
        EXPECT_TRUE(record->used_columns.empty());
        EXPECT_TRUE(record->calendar_specifications.empty());
        EXPECT_TRUE(record->scratch.empty());
        EXPECT_EQ(record->jit_state, nullptr);
    }
}

TEST(CompiledFunctionInfo, MovingTakesTheJitStateAlong) {
    int destroyed = 0;
    {
        ColumnFiller::CompiledFunctionInfo source;
        fill(source, destroyed);
        source.function_name = "filler_1";
        {
            ColumnFiller::CompiledFunctionInfo moved(std::move(source));
            EXPECT_EQ(source.jit_state, nullptr);
            EXPECT_NE(moved.jit_state, nullptr);
            EXPECT_EQ(moved.used_columns, (std::set<std::uint32_t>{0, 3}));
            EXPECT_EQ(moved.calendar_specifications.size(), 1u);
            EXPECT_TRUE(moved.scratch.empty());
            EXPECT_EQ(moved.function_name, "filler_1");
            EXPECT_EQ(destroyed, 0);
        }
        EXPECT_EQ(destroyed, 1);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(CompiledFunctionInfo, MoveAssignmentIntoARecordWithoutCode) {
    int destroyed = 0;
    WorkingSetFilter::CompiledFunctionInfo from_compiler;
    fill(from_compiler, destroyed);
    WorkingSetFilter::CompiledFunctionInfo held;
    held.scratch = {1};
    held = std::move(from_compiler);
    EXPECT_NE(held.jit_state, nullptr);
    EXPECT_EQ(from_compiler.jit_state, nullptr);
    EXPECT_EQ(held.scratch, (std::vector<std::uint64_t>{1}));
    auto &self = held;
    held = std::move(self);
    EXPECT_NE(held.jit_state, nullptr);

    WorkingSetFilter::CompiledFunctionInfo another;
    fill(another, destroyed);
    try {
        held = std::move(another);
        FAIL();
    } catch (const AssertionFailureError &e) {
        EXPECT_NE(std::string(e.what()).find("Assertion failed: !jit_state"), std::string::npos);
    }
    EXPECT_EQ(destroyed, 0);
}

TEST(CompiledFunctionInfo, ClonesDescribeTheFunctionWithoutItsCode) {
    int destroyed = 0;
    ColumnFiller::CompiledFunctionInfo filler;
    fill(filler, destroyed);
    int code = 0;
    filler.entry = &code;
    filler.function_name = "f";
    filler.needs_string_translator = true;
    std::unique_ptr<CompiledFunctionInfoBase> copy = filler.clone();
    auto *typed = dynamic_cast<ColumnFiller::CompiledFunctionInfo *>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->function_name, "f");
    EXPECT_TRUE(typed->needs_string_translator);
    EXPECT_EQ(typed->used_columns, filler.used_columns);
    EXPECT_EQ(typed->entry, nullptr);
    EXPECT_EQ(typed->jit_state, nullptr);
    copy.reset();
    EXPECT_EQ(destroyed, 0);
    EXPECT_NE(dynamic_cast<Summary::CompiledSummariesInfo *>(Summary::CompiledSummariesInfo().clone().get()), nullptr);
    EXPECT_NE(dynamic_cast<FilterDimensionValues::CompiledFunctionInfo *>(
                  FilterDimensionValues::CompiledFunctionInfo().clone().get()),
              nullptr);
}

} // namespace
