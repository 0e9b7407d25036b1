// Families whose keywords, kind numbers and casts are written down as one table.
//
// A large family (every input tag, every input operation, every column operation) is a tree of
// classes numbered in pre-order: each class is followed by the classes derived from it, so the
// classes derived from C occupy the numbers right after C's own, and "is this object a C" is a
// range test on its kind. Such a family is declared once, whole, by its root:
//
//     class Input : public TagFamily<Input> {
//     public:
//         static constexpr KindRange kinds{InputKind::input, InputKind::multilevel_input};
//         static const FamilyTable<Input> &family_table();   // the rows, in message order
//         ...
//     };
//     class DataInput : public TagFamily<DataInput, Input> {
//     public:
//         static constexpr KindRange kinds{InputKind::data_input, InputKind::plugin_input};
//         ...
//     };
//
// Each row gives a keyword and the kind of the concrete class that the keyword makes, and the
// casts that make it; every level of the tree (Input, DataInput, ...) takes the rows whose kinds
// lie in its range. The rows stand in the order of the family's "expected one of" messages, so
// the keyword tests and messages of all levels come from one list. A row whose class is not
// built yet has no casts: its keyword is still accepted by the keyword tests (a parent neither
// calls it unexpected nor an unknown member), but casting it raises, and validating it as a
// child reports, "Tag '%s' is not supported yet". Adding the class means filling its row.
//
// A family may instead build one table per level of its tree (each in the order of that level's
// own messages, where the levels' orders differ) from one list of the rows of its built classes:
// the DFG families do (dfg_family.hpp). Such a table may make casting a keyword without a class an
// internal error rather than a fault of the document (`Unbuilt::internal_error`).
#pragma once

#include "grammars/grammar_messages.hpp"
#include "grammars/sdl_error.hpp"
#include "grammars/tag_logger.hpp"
#include "sdl/sdl_tag.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vantrel::Grammars {

// The kinds of a class and of the classes derived from it.
struct KindRange {
    std::uint32_t first;
    std::uint32_t last;
    constexpr bool contains(std::uint32_t kind) const { return first <= kind && kind <= last; }
};

template <class Root>
class FamilyTable {
public:
    using ViewCast = std::unique_ptr<Root> (*)(const SDL::SDLTag &);
    using OwningCast = std::unique_ptr<Root> (*)(SDL::SDLTag &&);

    struct Row {
        std::string keyword;
        std::uint32_t kind;
        // Both null while the class is not built; otherwise the class's own casts.
        ViewCast view = nullptr;
        OwningCast own = nullptr;
        // Whether the owning casts' messages list the keyword (some deprecated keywords are
        // accepted by the owning casts but not named in their messages).
        bool in_owning_message = true;
    };

    // What casting (or validating as a child) a keyword of a row without casts gives.
    enum class Unbuilt : std::uint8_t {
        not_supported,  // SDLError "Tag '%s' is not supported yet" (reported as an error by `validate`)
        internal_error, // InternalError "No tag class for '%s' yet", from `validate` too
    };

    explicit FamilyTable(std::vector<Row> rows, Unbuilt unbuilt = Unbuilt::not_supported)
        : _rows(std::move(rows)), _unbuilt(unbuilt) {}

    const std::vector<Row> &rows() const { return _rows; }

    // The first row in the range with that keyword (exact, case-sensitive), or null.
    const Row *find(const std::string &name, KindRange range) const {
        for (const Row &row : _rows)
            if (range.contains(row.kind) && row.keyword == name) return &row;
        return nullptr;
    }
    bool accepts(const std::string &name, KindRange range) const { return find(name, range) != nullptr; }

    // The keywords of the range in message order (those of the owning message when `owning`).
    std::vector<std::string> keywords(KindRange range, bool owning = false) const {
        std::vector<std::string> ret;
        for (const Row &row : _rows)
            if (range.contains(row.kind) && (!owning || row.in_owning_message)) ret.push_back(row.keyword);
        return ret;
    }
    // "Invalid tag '<name>', expected one of: 'a', 'b', ..."
    std::string invalid_tag_message(const std::string &name, KindRange range, bool owning) const {
        return Messages::invalid_family_tag_message(name, keywords(range, owning));
    }

    // The view cast of a level F of the tree (F derives from Root; its range is `range`).
    template <class F>
    std::unique_ptr<F> view_cast(const SDL::SDLTag &tag, KindRange range) const {
        const Row *row = find(tag.name(), range);
        if (!row) throw SDLError(tag.origin(), invalid_tag_message(tag.name(), range, false));
        if (!row->view) _throw_unbuilt(tag);
        return _down<F>(row->view(tag));
    }
    // The owning cast of a level F: the tag is moved into the new object.
    template <class F>
    std::unique_ptr<F> owning_cast(SDL::SDLTag &&tag, KindRange range) const {
        const Row *row = find(tag.name(), range);
        if (!row) throw SDLError(tag.origin(), invalid_tag_message(tag.name(), range, true));
        if (!row->own) _throw_unbuilt(tag);
        return _down<F>(row->own(std::move(tag)));
    }
    // Casts a child of the range and validates it; a child whose class is not built yet is
    // reported as an error.
    bool validate(const SDL::SDLTag &tag, const TagLogger &logger, KindRange range) const {
        const Row *row = find(tag.name(), range);
        if (!row) throw SDLError(tag.origin(), invalid_tag_message(tag.name(), range, false));
        if (!row->view) {
            if (_unbuilt == Unbuilt::internal_error) _throw_unbuilt(tag);
            logger.error(tag.origin(), Messages::fill(Messages::unbuilt_tag, {tag.name()}));
            return false;
        }
        return row->view(tag)->try_validate(logger);
    }

private:
    [[noreturn]] void _throw_unbuilt(const SDL::SDLTag &tag) const {
        if (_unbuilt == Unbuilt::internal_error)
            throw VANTREL_INTERNAL_ERROR("No tag class for '" + tag.name() + "' yet");
        throw SDLError(tag.origin(), Messages::fill(Messages::unbuilt_tag, {tag.name()}));
    }

    template <class F>
    static std::unique_ptr<F> _down(std::unique_ptr<Root> object) {
        // The row's kind lies in F's range, so the object is an F.
        return std::unique_ptr<F>(static_cast<F *>(object.release()));
    }

    std::vector<Row> _rows;
    Unbuilt _unbuilt;
};

// The row of a built class C (a TagClass with `keyword`, `kind_number` and `cast_exact`): its
// own keyword, its kind and its single-keyword casts.
template <class Root, class C>
typename FamilyTable<Root>::Row built_row(bool in_owning_message = true) {
    return typename FamilyTable<Root>::Row{
        C::keyword, C::kind_number,
        [](const SDL::SDLTag &tag) -> std::unique_ptr<Root> { return C::cast_exact(tag); },
        [](SDL::SDLTag &&tag) -> std::unique_ptr<Root> { return C::cast_exact(std::move(tag)); }, in_owning_message};
}

// The row of a class that is not built yet.
template <class Root>
typename FamilyTable<Root>::Row unbuilt_row(std::string keyword, std::uint32_t kind, bool in_owning_message = true) {
    return typename FamilyTable<Root>::Row{std::move(keyword), kind, nullptr, nullptr, in_owning_message};
}

} // namespace Vantrel::Grammars
