// Tags with which input operations name columns:
//
//     join "left outer" {
//         ledra-input "regions.ledra"
//         key "Region"                         one name: the same column on both sides
//         key "Code" "RegionCode" "Code"       left, right and result column
//         column "Manager" suggested-dimension=true
//         include-other-left-columns           keep the remaining columns of the left side
//         include-other-right-columns          ... and of the joined input
//     }
//     keep {
//         column "Region"                      a column the operation keeps (or breaks on)
//     }
//
// The "column" of a window lookup (WindowLookupColumn) is the base of the "column" of joins and
// input lookups (LookupColumn); the two form a small family of their own, kinds 0 and 1.
#pragma once

#include "grammars/tag_class.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Grammars::Plov {

// The columns a join key joins on, as its readers take them from its one to three names: the
// first is the left column, the second the right column, the third the result column; a
// shorter list repeats its last name.
struct JoinKeyColumns {
    std::string left;
    std::string right;
    std::string result;
    bool operator==(const JoinKeyColumns &) const = default;
};

// The key columns of the names of a join key. No name: VantrelError "Must specify a column in a
// join key."; more than three: "Cannot specify more than 3 columns in a join key." (at `origin`).
JoinKeyColumns join_key_columns(const std::vector<std::string> &names, const Origin &origin = Origin());

// "key" of a join: one or more column names (no upper bound here: readers refuse more than three).
class JoinKey : public TagClass<JoinKey> {
public:
    static inline const std::string keyword = "key";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // Every value, substituted; "Assertion failed: !ret.empty()" on a tag without values.
    std::vector<std::string> columns(const ParameterContext &context) const;
    // The left, right and result column of the names (join_key_columns), at the tag's origin.
    JoinKeyColumns key_columns(const ParameterContext &context) const {
        return join_key_columns(_texts(0, context), sdl().origin());
    }

    static std::unique_ptr<JoinKey> create(const std::vector<std::string> &columns, const Origin &origin = Origin());
};

// "include-other-left-columns" and "include-other-right-columns": flags of a join; presence is
// the information.
class JoinAllColumnsLeft : public TagClass<JoinAllColumnsLeft> {
public:
    static inline const std::string keyword = "include-other-left-columns";
    using TagClass::TagClass;
};

class JoinAllColumnsRight : public TagClass<JoinAllColumnsRight> {
public:
    static inline const std::string keyword = "include-other-right-columns";
    using TagClass::TagClass;
};

// "column" of a "keep" or a "breaks": one column of the input.
class KeepColumn : public TagClass<KeepColumn> {
public:
    static inline const std::string keyword = "column";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string name(const ParameterContext &context) const { return _text(0, context); }

    static std::unique_ptr<KeepColumn> create(const std::string &name, const Origin &origin = Origin());
};

namespace LookupColumnKind {
inline constexpr std::uint32_t window_lookup_column = 0;
inline constexpr std::uint32_t lookup_column = 1;
} // namespace LookupColumnKind

// "column" of a window lookup: the name of a column of the looked-up input, nothing else.
class WindowLookupColumn : public TagClass<WindowLookupColumn, KindedTag> {
public:
    static inline const std::string keyword = "column";
    static constexpr std::uint32_t kind_number = LookupColumnKind::window_lookup_column;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // "column" gives a WindowLookupColumn; another name raises "Invalid tag '%s', expected one
    // of: 'column', 'column'" (the family's two classes share the keyword).
    static std::unique_ptr<WindowLookupColumn> from_tag(const SDL::SDLTag &tag);
    static std::unique_ptr<WindowLookupColumn> from_tag(SDL::SDLTag &&tag);

    std::string name(const ParameterContext &context) const { return _text(0, context); }
    std::string raw_name() const { return _text(0); }

    static std::unique_ptr<WindowLookupColumn> create(const std::string &name, const Origin &origin = Origin());
};

// "column" of a join or an input lookup: a window lookup column that may also be marked as a
// suggested dimension.
class LookupColumn : public TagClass<LookupColumn, WindowLookupColumn> {
public:
    static inline const std::string keyword = "column";
    static constexpr std::uint32_t kind_number = LookupColumnKind::lookup_column;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::optional<bool> suggested_dimension() const { return _boolean_attribute("suggested-dimension"); }

    static std::unique_ptr<LookupColumn> create(const std::string &name,
                                                std::optional<bool> suggested_dimension = std::nullopt,
                                                const Origin &origin = Origin());
};

} // namespace Vantrel::Grammars::Plov
