// The substituted copy of a data input (DataInput::substituted_tag): which parts of an input
// another program interprets (SQL texts) or opens (paths), and how each is substituted.
#include "grammars/plov/input.hpp"

#include "grammars/parameter_context.hpp"
#include "grammars/plov/sql_input.hpp"
#include "grammars/plov/text_input.hpp"
#include "grammars/plov/tunnel_input.hpp"
#include "grammars/safe_substitution.hpp"

namespace Vantrel::Grammars::Plov {

using SDL::SDLAttribute;
using SDL::SDLTag;
using SDL::SDLValue;
using SDL::SDLValueType;

namespace fs = std::filesystem;

namespace {

enum class Form { plain, sql, path };

// The form of the values of `tag`, a child of `parent` (null for the copied input itself).
Form value_form(const SDLTag &tag, const SDLTag *parent) {
    if (parent && SqlInput::is_keyword(parent->name())) {
        if (tag.name() == OdbcQuery::keyword || tag.name() == OdbcConnectString::keyword) return Form::sql;
        if (tag.name() == OdbcConnectFile::keyword) return Form::path;
    }
    if (tag.name() == TextInput::keyword || tag.name() == TunnelInput::keyword) return Form::path;
    return Form::plain;
}

// The form of the attribute `name` of `tag`.
Form attribute_form(const SDLTag &tag, const std::string &name) {
    if (SqlInput::is_keyword(tag.name()) && name == "query-path") return Form::path;
    if (TextInputBase::is_keyword(tag.name()) && name == "dict-file") return Form::path;
    if (tag.name() == TextInput::keyword && name == "file-list") return Form::path;
    return Form::plain;
}

class InputSubstitution {
public:
    InputSubstitution(const ParameterContext &context, const fs::path &root, const fs::path &directory)
        : _context(context), _root(root), _directory(directory) {}

    // A copy of any tag with its values, attributes and children substituted.
    SDLTag tag(const SDLTag &tag, const SDLTag *parent = nullptr) const {
        const Form values = value_form(tag, parent);
        SDLTag copy(tag.origin(), tag.name());
        for (const SDLValue &value : tag.values()) copy.add_value(_value(value, values));
        // Attributes one by one in their order (set_attribute would merge equal names).
        for (const SDLAttribute &attribute : tag.attributes())
            copy.data()->attributes.emplace_back(attribute.origin(), attribute.name(),
                                                 _value(attribute.value(), attribute_form(tag, attribute.name())));
        for (const SDLTag &child : tag.children()) copy.add_child(this->tag(child, &tag));
        return copy;
    }

private:
    // Only string values take the SQL and path forms; other types are left to validation.
    SDLValue _value(const SDLValue &value, Form form) const {
        if (form == Form::plain || value.type() != SDLValueType::SDL_STRING) return _context.apply(value);
        if (form == Form::sql)
            return SDLValue(value.origin(), apply_sql(_context, value.origin(), value.string_value()));
        return SDLValue(value.origin(),
                        apply_path(_context, value.origin(), value.string_value(), _root, _directory).string());
    }

    const ParameterContext &_context;
    const fs::path &_root;
    const fs::path &_directory;
};

} // namespace

SDLTag DataInput::substituted_tag(const ParameterContext &context, const fs::path &root,
                                  const fs::path &directory) const {
    return InputSubstitution(context, root, directory).tag(sdl());
}

} // namespace Vantrel::Grammars::Plov
