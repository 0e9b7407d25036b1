// The children by which a data input shapes the set of columns it delivers beside the columns it
// declares:
//
//     json-input "orders.json" {
//         include-other-columns type="string" suggested-dimension=true
//         drop-key "internal"
//         drop-id
//         filename-column "Source file"
//         modified-column "File time"
//     }
//     text-input "a.csv" {
//         include-other-columns
//         drop-column "Notes"
//     }
//
// "include-other-columns" brings in the source's undeclared columns with its settings;
// "drop-column" leaves one of them out; "drop-key" and "drop-id" leave out a JSON key and the
// identifier column of JSON records; "filename-column" and "modified-column" add a column holding
// each row's file name or file time. Which input accepts which of them is each input's grammar.
#pragma once

#include "grammars/tag_class.hpp"

#include <optional>
#include <string>

namespace Vantrel::Grammars::DFG {

// The four options that carry one name; D gives the keyword.
template <class D>
class NamedColumnOption : public TagClass<D> {
public:
    using TagClass<D>::TagClass;

    // 'name', one string.
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar().value("name", ValueType::string);
        return grammar;
    }
    // The first value: a column name (a JSON key for "drop-key").
    std::string name() const { return this->_text(0); }
};

class DropColumn : public NamedColumnOption<DropColumn> {
public:
    static inline const std::string keyword = "drop-column";
    using NamedColumnOption::NamedColumnOption;
};

class DropKey : public NamedColumnOption<DropKey> {
public:
    static inline const std::string keyword = "drop-key";
    using NamedColumnOption::NamedColumnOption;
};

class FilenameColumn : public NamedColumnOption<FilenameColumn> {
public:
    static inline const std::string keyword = "filename-column";
    using NamedColumnOption::NamedColumnOption;
};

class ModifiedColumn : public NamedColumnOption<ModifiedColumn> {
public:
    static inline const std::string keyword = "modified-column";
    using NamedColumnOption::NamedColumnOption;

    // A "modified-column" tag at the origin holding the name.
    static std::unique_ptr<ModifiedColumn> create(Origin origin, const std::string &name);
};

// "drop-id": carries nothing.
class DropId : public TagClass<DropId> {
public:
    static inline const std::string keyword = "drop-id";
    using TagClass::TagClass;

    static std::unique_ptr<DropId> create(Origin origin) { return _built(_new_tag(std::move(origin))); }
};

class IncludeOtherColumns : public TagClass<IncludeOtherColumns> {
public:
    static inline const std::string keyword = "include-other-columns";
    // No values; "suggested-dimension" (boolean), "type" and "summary-type" (strings).
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The column type given to every other column, as written (the reader checks it).
    std::optional<std::string> type() const { return _text_attribute("type"); }
    std::optional<std::string> summary_type() const { return _text_attribute("summary-type"); }
    std::optional<bool> suggested_dimension() const { return _boolean_attribute("suggested-dimension"); }

    // Each sets its attribute (the new one goes last) or, given nothing, removes it.
    void set_type(const std::optional<std::string> &type);
    void set_suggested_dimension(const std::optional<bool> &suggested);

    // An "include-other-columns" tag at the origin, without attributes.
    static std::unique_ptr<IncludeOtherColumns> create(Origin origin) { return _built(_new_tag(std::move(origin))); }
};

} // namespace Vantrel::Grammars::DFG
