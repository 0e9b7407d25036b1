// Small tags that file inputs carry to shape what their reader delivers:
//
//     drop-column "Internal code"     a source column the input does not deliver
//     drop-key "meta"                 a key of JSON records the reader drops
//     drop-id                         the JSON reader drops its ID column
//     eager-typing                    the text reader turns date-time-like text columns into
//                                     date-time columns
//     filename-column "Source file"   an added column naming each row's file
//     modified-column "Written"       an added column holding the file's last-write time
//     nulls "" "n/a" "-"              in a column declaration: the texts that stand for null
#pragma once

#include "grammars/tag_class.hpp"
#include "grammars/tag_values.hpp"

#include <string>
#include <vector>

namespace Vantrel::Grammars::Plov {

// The three tags that carry one name; D gives the keyword.
template <class D>
class NamedFileOption : public TagClass<D> {
public:
    using TagClass<D>::TagClass;
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar().value("name", ValueType::string);
        return grammar;
    }
    std::string name(const ParameterContext &context) const { return this->_text(0, context); }
    static std::unique_ptr<D> create(const std::string &name) {
        SDL::SDLTag tag = TagClass<D>::_new_tag();
        tag.add_value(text_value(name));
        return TagClass<D>::_built(std::move(tag));
    }
};

class DropColumn : public NamedFileOption<DropColumn> {
public:
    static inline const std::string keyword = "drop-column";
    using NamedFileOption::NamedFileOption;
};

class DropKey : public NamedFileOption<DropKey> {
public:
    static inline const std::string keyword = "drop-key";
    using NamedFileOption::NamedFileOption;
};

class FilenameColumn : public NamedFileOption<FilenameColumn> {
public:
    static inline const std::string keyword = "filename-column";
    using NamedFileOption::NamedFileOption;
};

class ModifiedColumn : public NamedFileOption<ModifiedColumn> {
public:
    static inline const std::string keyword = "modified-column";
    using NamedFileOption::NamedFileOption;
};

// The null texts of a column: any number of strings, none included. Readers take the values of
// the tag (substituted with the whole declaration).
class Nulls : public TagClass<Nulls> {
public:
    static inline const std::string keyword = "nulls";
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar().value_list("null-values", ValueType::string);
        return grammar;
    }
    using TagClass::TagClass;

    static std::unique_ptr<Nulls> create(const std::vector<std::string> &texts) {
        SDL::SDLTag tag = _new_tag();
        add_texts(tag, texts);
        return _built(std::move(tag));
    }
};

// Presence alone carries the meaning: no values, attributes or children.
class DropId : public TagClass<DropId> {
public:
    static inline const std::string keyword = "drop-id";
    using TagClass::TagClass;
};

class EagerTyping : public TagClass<EagerTyping> {
public:
    static inline const std::string keyword = "eager-typing";
    using TagClass::TagClass;
};

} // namespace Vantrel::Grammars::Plov
