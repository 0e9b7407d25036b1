// Batch evaluation: a node computes the values of up to BATCH_ROWS consecutive positions of an
// interpreter column context at a time, into a typed array of the in-band encoding of its
// interpretation (value.hpp). A selection lists the positions of the batch to compute; the
// entries of other positions are left as they are. Calls that stop at an argument (the argument
// rule, and, or) narrow the selection for later arguments, so that every argument is computed on
// exactly the rows where the row-by-row path computes it, and logs exactly its messages.
//
// A context's scratch arrays, selections and text memory are allocated once and reused for every
// batch; texts made during a batch live until the next batch starts.
#pragma once

#include "expression_semantics/annotated/interpreter_context.hpp"
#include "expression_semantics/annotated/value.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace Vantrel::ExpressionSemantics::Evaluator {

inline constexpr std::uint32_t BATCH_ROWS = 1024;

// The positions of a batch to compute: the first `count` positions (dense), or the listed ones in
// increasing order.
struct Selection {
    std::uint32_t count = 0;
    const std::uint16_t *positions = nullptr;

    bool dense() const { return positions == nullptr; }
    std::uint32_t at(std::uint32_t k) const { return positions ? positions[k] : k; }
    template <class F>
    void for_each(F &&f) const {
        if (positions)
            for (std::uint32_t k = 0; k < count; ++k) f(static_cast<std::uint32_t>(positions[k]));
        else
            for (std::uint32_t i = 0; i < count; ++i) f(i);
    }
};

// A typed array of one batch: BATCH_ROWS values of the interpretation's encoding.
struct BatchVector {
    TypeInterpretation interpretation = TypeInterpretation::INTEGER;
    // Owned scratch of BATCH_ROWS entries of 8 bytes.
    void *buffer = nullptr;
    // Where the values are: the scratch, or a view of column cells.
    const void *data = nullptr;
    // Every position holds the value at index 0.
    bool constant = false;

    // The scratch, for writing entries at the positions of the selection.
    template <class T>
    T *writable() {
        data = buffer;
        constant = false;
        return static_cast<T *>(buffer);
    }
    template <class T>
    const T *values() const {
        return static_cast<const T *>(data);
    }
    template <class T>
    T at(std::uint32_t i) const {
        return values<T>()[constant ? 0 : i];
    }
    template <class T>
    void set_constant(T value) {
        static_cast<T *>(buffer)[0] = value;
        data = buffer;
        constant = true;
    }
};

// Texts made during one batch: bump allocation in blocks, all released when the batch ends.
class TextArena {
public:
    // A NUL-terminated copy, or null for an empty text (the null string).
    const char *copy(std::string_view text);
    // Space for n bytes.
    char *allocate(std::size_t n);
    void reset();

private:
    std::vector<std::unique_ptr<char[]>> _blocks;
    std::vector<std::size_t> _sizes;
    std::size_t _block = 0;
    std::size_t _used = 0;
};

class BatchContext {
public:
    explicit BatchContext(InterpreterColumnContext &column);
    BatchContext(const BatchContext &) = delete;
    BatchContext &operator=(const BatchContext &) = delete;

    InterpreterColumnContext &column;

    // The batch of positions [first_position, first_position + size); releases the texts of the
    // previous batch.
    void start_batch(std::uint32_t first_position, std::uint32_t size);
    std::uint32_t first_position() const { return _first_position; }
    std::uint32_t size() const { return _size; }
    // Whether the rows are the positions themselves (no working set).
    bool contiguous_rows() const { return _rows == nullptr; }
    // The table row of batch position i.
    std::uint32_t row(std::uint32_t i) const { return _rows ? _rows[i] : _first_position + i; }
    // The table rows of the batch's positions (the working set's slice), or null when contiguous.
    const std::uint32_t *rows() const { return _rows; }
    TextArena &texts() { return _texts; }
    // A dense selection of the whole batch.
    Selection all() const { return Selection{_size, nullptr}; }

    // What a node keeps for the life of the batch context, across its batches (memos of values
    // by string id, for example); made on first use, one per node.
    struct NodeState {
        virtual ~NodeState() = default;
    };
    template <class State>
    State &node_state(const AnnotatedExpression &node) {
        std::unique_ptr<NodeState> &slot = _node_states[&node];
        if (!slot) slot = std::make_unique<State>();
        return static_cast<State &>(*slot);
    }

    // A scratch array, returned to the pool when the holder goes out of scope.
    class Scratch {
    public:
        Scratch(BatchContext &context, TypeInterpretation interpretation);
        ~Scratch();
        Scratch(Scratch &&other) noexcept;
        Scratch(const Scratch &) = delete;
        Scratch &operator=(const Scratch &) = delete;
        BatchVector &operator*() { return vector; }
        BatchVector *operator->() { return &vector; }
        BatchVector vector;

    private:
        BatchContext *_context;
        std::size_t _index;
    };
    // A selection buffer of BATCH_ROWS positions, returned to the pool likewise.
    class SelectionScratch {
    public:
        explicit SelectionScratch(BatchContext &context);
        ~SelectionScratch();
        SelectionScratch(const SelectionScratch &) = delete;
        SelectionScratch &operator=(const SelectionScratch &) = delete;
        std::uint16_t *positions;

    private:
        BatchContext &_context;
        std::size_t _index;
    };

private:
    friend class Scratch;
    friend class SelectionScratch;
    std::size_t _take(std::vector<std::unique_ptr<std::uint64_t[]>> &pool, std::vector<std::size_t> &free,
                      std::size_t entries);

    std::uint32_t _first_position = 0;
    std::uint32_t _size = 0;
    const std::uint32_t *_rows = nullptr;
    TextArena _texts;
    std::unordered_map<const AnnotatedExpression *, std::unique_ptr<NodeState>> _node_states;
    std::vector<std::unique_ptr<std::uint64_t[]>> _vectors;
    std::vector<std::size_t> _free_vectors;
    std::vector<std::unique_ptr<std::uint64_t[]>> _selections;
    std::vector<std::size_t> _free_selections;
};

// Writes a value at position i in the vector's encoding (texts copied into the batch's text
// memory); an integer into a fixed100 or double vector and a fixed100 into a double vector are
// converted.
void store_value(BatchContext &context, BatchVector &vector, std::uint32_t i, const Value &value);
// Every position holds the value.
void broadcast_value(BatchContext &context, BatchVector &vector, const Value &value);
// The value at position i (periods with the calendar).
Value load_value(const BatchVector &vector, std::uint32_t i, const PeriodCalendarPtr &calendar = {});
// Whether the entry at position i is the unknown (error) state, or the null state.
bool is_error_at(const BatchVector &vector, std::uint32_t i);
bool is_null_at(const BatchVector &vector, std::uint32_t i);

// The positions of `selection` whose entry in the vector is not an error, into `out` (a buffer of
// BATCH_ROWS positions); the selection of those positions.
Selection select_not_error(const Selection &selection, const BatchVector &vector, std::uint16_t *out);
// The positions whose boolean entry is not false.
Selection select_not_false(const Selection &selection, const BatchVector &vector, std::uint16_t *out);
// The positions whose boolean entry is not true.
Selection select_not_true(const Selection &selection, const BatchVector &vector, std::uint16_t *out);

// The row-by-row path over a batch: evaluate(InterpreterRowContext&) per selected position.
void evaluate_batch_by_rows(const AnnotatedExpression &node, BatchContext &context, const Selection &selection,
                            BatchVector &out);

// Runs f(i, left value, right value) -> result over the selection, for the typed arrays of two
// operands (each possibly constant) into `out`: the loop a binary kernel vectorises.
template <class L, class R, class O, class F>
void binary_loop(const Selection &selection, const BatchVector &left, const BatchVector &right, BatchVector &out,
                 F &&f) {
    O *o = out.writable<O>();
    const L *l = left.values<L>();
    const R *r = right.values<R>();
    auto run = [&](auto left_constant, auto right_constant) {
        constexpr bool lc = decltype(left_constant)::value;
        constexpr bool rc = decltype(right_constant)::value;
        if (selection.dense()) {
            const std::uint32_t n = selection.count;
            for (std::uint32_t i = 0; i < n; ++i) o[i] = f(l[lc ? 0 : i], r[rc ? 0 : i]);
        } else {
            const std::uint16_t *p = selection.positions;
            for (std::uint32_t k = 0; k < selection.count; ++k) {
                const std::uint32_t i = p[k];
                o[i] = f(l[lc ? 0 : i], r[rc ? 0 : i]);
            }
        }
    };
    using T = std::true_type;
    using F_ = std::false_type;
    if (left.constant) {
        if (right.constant) run(T(), T());
        else run(T(), F_());
    } else {
        if (right.constant) run(F_(), T());
        else run(F_(), F_());
    }
}

// binary_loop over a dense selection through the branch-free Fast::value, checked by the
// accumulated Fast::flags; a batch that is not clean is computed again through f.
template <class L, class R, class O, class Fast, class F>
void binary_loop_fast(const Selection &selection, const BatchVector &left, const BatchVector &right, BatchVector &out,
                      F &&f) {
    if (!selection.dense()) return binary_loop<L, R, O>(selection, left, right, out, f);
    O *o = out.writable<O>();
    const L *l = left.values<L>();
    const R *r = right.values<R>();
    const std::uint32_t n = selection.count;
    auto run = [&](auto left_constant, auto right_constant) {
        constexpr bool lc = decltype(left_constant)::value;
        constexpr bool rc = decltype(right_constant)::value;
        std::uint64_t flags = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            const L a = l[lc ? 0 : i];
            const R b = r[rc ? 0 : i];
            o[i] = Fast::value(a, b);
            flags |= Fast::flags(a, b);
        }
        if (!Fast::clean(flags))
            for (std::uint32_t i = 0; i < n; ++i) o[i] = f(l[lc ? 0 : i], r[rc ? 0 : i]);
    };
    using T = std::true_type;
    using F_ = std::false_type;
    if (left.constant) {
        if (right.constant) run(T(), T());
        else run(T(), F_());
    } else {
        if (right.constant) run(F_(), T());
        else run(F_(), F_());
    }
}

// The same for one operand.
template <class A, class O, class F>
void unary_loop(const Selection &selection, const BatchVector &argument, BatchVector &out, F &&f) {
    O *o = out.writable<O>();
    const A *a = argument.values<A>();
    if (argument.constant) {
        const A v = a[0];
        selection.for_each([&](std::uint32_t i) { o[i] = f(v); });
    } else if (selection.dense()) {
        for (std::uint32_t i = 0; i < selection.count; ++i) o[i] = f(a[i]);
    } else {
        selection.for_each([&](std::uint32_t i) { o[i] = f(a[i]); });
    }
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
