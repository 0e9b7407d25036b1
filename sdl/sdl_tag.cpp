#include "sdl/sdl_tag.hpp"

namespace Vantrel::SDL {

SDLAttribute::SDLAttribute(std::string name, SDLValue value)
    : _name(std::move(name)), _value(std::move(value)) {}

SDLAttribute::SDLAttribute(Origin origin, std::string name, SDLValue value)
    : _origin(std::move(origin)), _name(std::move(name)), _value(std::move(value)) {}

SDLTag::SDLTag() : _data(std::make_shared<SDLTagData>()) {}

SDLTag::SDLTag(Origin origin) : _data(std::make_shared<SDLTagData>()) { _data->origin = std::move(origin); }

SDLTag::SDLTag(std::string name) : _data(std::make_shared<SDLTagData>()) { _data->name = std::move(name); }

SDLTag::SDLTag(Origin origin, std::string name) : _data(std::make_shared<SDLTagData>()) {
    _data->origin = std::move(origin);
    _data->name = std::move(name);
}

SDLTag::SDLTag(std::shared_ptr<SDLTagData> data) : _data(std::move(data)) { VANTREL_ASSERT(_data != nullptr); }

SDLTag::SDLTag(const SDLTag &other) : _data(std::make_shared<SDLTagData>(*other._data)) {}

SDLTag &SDLTag::operator=(const SDLTag &other) {
    if (this != &other) _data = std::make_shared<SDLTagData>(*other._data);
    return *this;
}

SDLTag::~SDLTag() = default;

void SDLTag::set_comments(std::string comments) {
    VANTREL_ASSERT(comments.empty() || comments.back() == '\n');
    _data->comments = std::move(comments);
}

void SDLTag::set_trailing_comments(std::string comments) { _data->trailing_comments = std::move(comments); }

void SDLTag::add_value(SDLValue value) { _data->values.push_back(std::move(value)); }

void SDLTag::set_value(std::size_t index, SDLValue value) { _data->values[index] = std::move(value); }

const SDLValue *SDLTag::find_attribute(const std::string &name) const {
    for (const SDLAttribute &attribute : _data->attributes) {
        if (attribute.name() == name) return &attribute.value();
    }
    return nullptr;
}

void SDLTag::set_attribute(SDLAttribute attribute) {
    remove_attribute(attribute.name());
    _data->attributes.push_back(std::move(attribute));
}

void SDLTag::remove_attribute(const std::string &name) {
    auto &attributes = _data->attributes;
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
        if (it->name() == name) {
            attributes.erase(it);
            return;
        }
    }
}

void SDLTag::add_child(SDLTag child) { _data->children.push_back(std::move(child)); }

void SDLTag::set_child(std::size_t index, SDLTag child) { _data->children[index] = std::move(child); }

void SDLTag::insert_child(std::size_t index, SDLTag child) {
    _data->children.insert(_data->children.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
}

namespace {

// Appends comment lines, each non-empty line indented; empty lines stay empty.
void _append_indented(std::string &out, const std::string &text, int indentation) {
    bool line_start = true;
    for (char c : text) {
        if (line_start && c != '\n') out.append(static_cast<std::size_t>(indentation), ' ');
        out.push_back(c);
        line_start = c == '\n';
    }
}

} // namespace

std::string SDLTag::to_string(int indentation, bool no_comments) const {
    std::string out;
    _write(out, indentation, no_comments);
    return out;
}

void SDLTag::_write(std::string &out, int indentation, bool no_comments) const {
    const SDLTagData &data = *_data;
    if (!no_comments) _append_indented(out, data.comments, indentation);
    out.append(static_cast<std::size_t>(indentation), ' ');
    bool first = true;
    if (!data.name.empty()) {
        out += data.name;
        first = false;
    }
    for (const SDLValue &value : data.values) {
        if (!first) out.push_back(' ');
        out += value.to_string();
        first = false;
    }
    VANTREL_ASSERT(!first);
    for (const SDLAttribute &attribute : data.attributes) {
        out.push_back(' ');
        out += attribute.name();
        out.push_back('=');
        out += attribute.value().to_string();
    }
    if (!data.children.empty() || (!no_comments && !data.trailing_comments.empty())) {
        out += " {\n";
        for (const SDLTag &child : data.children) child._write(out, indentation + 2, no_comments);
        if (!no_comments) _append_indented(out, data.trailing_comments, indentation + 2);
        out.append(static_cast<std::size_t>(indentation), ' ');
        out.push_back('}');
    }
    out.push_back('\n');
}

} // namespace Vantrel::SDL
