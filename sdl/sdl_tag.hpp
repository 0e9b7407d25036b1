// SDL tags: a handle over shared tag data, and the writer of SDL text.
#pragma once

#include "sdl/sdl_value.hpp"

#include <memory>
#include <string>
#include <vector>

namespace Vantrel::SDL {

class SDLAttribute {
public:
    SDLAttribute(std::string name, SDLValue value);
    SDLAttribute(Origin origin, std::string name, SDLValue value);

    const Origin &origin() const { return _origin; }
    const std::string &name() const { return _name; }
    const SDLValue &value() const { return _value; }

private:
    Origin _origin;
    std::string _name;
    SDLValue _value;
};

class SDLTag {
public:
    struct SDLTagData {
        Origin origin;
        std::string comments;
        std::string name;
        std::vector<SDLValue> values;
        std::vector<SDLAttribute> attributes;
        std::vector<SDLTag> children;
        std::string trailing_comments;
    };

    SDLTag();
    explicit SDLTag(Origin origin);
    explicit SDLTag(std::string name);
    SDLTag(Origin origin, std::string name);
    // A second handle to the same data: changes through one are seen through the other.
    explicit SDLTag(std::shared_ptr<SDLTagData> data);

    // Copies are deep: the copy is an independent tree.
    SDLTag(const SDLTag &other);
    SDLTag &operator=(const SDLTag &other);
    SDLTag(SDLTag &&other) noexcept = default;
    SDLTag &operator=(SDLTag &&other) noexcept = default;
    ~SDLTag();

    const Origin &origin() const { return _data->origin; }
    // The comment and blank lines before the tag, each ending in a newline.
    const std::string &comments() const { return _data->comments; }
    const std::string &name() const { return _data->name; }
    const std::vector<SDLValue> &values() const { return _data->values; }
    const std::vector<SDLAttribute> &attributes() const { return _data->attributes; }
    const std::vector<SDLTag> &children() const { return _data->children; }
    // The comment and blank lines between the last child and the closing brace.
    const std::string &trailing_comments() const { return _data->trailing_comments; }
    // The shared data, for the handles that share it.
    const std::shared_ptr<SDLTagData> &data() const { return _data; }

    // Empty or ending in a newline.
    void set_comments(std::string comments);
    void set_trailing_comments(std::string comments);
    void add_value(SDLValue value);
    void set_value(std::size_t index, SDLValue value);
    // The first attribute of that name (names compare exactly), or null.
    const SDLValue *find_attribute(const std::string &name) const;
    // Replaces an attribute of the same name; the new one goes to the end.
    void set_attribute(SDLAttribute attribute);
    void remove_attribute(const std::string &name);
    void add_child(SDLTag child);
    void set_child(std::size_t index, SDLTag child);
    void insert_child(std::size_t index, SDLTag child);

    // The tag and its subtree as SDL text, `indentation` spaces deep, two more per level.
    std::string to_string(int indentation, bool no_comments) const;

private:
    void _write(std::string &out, int indentation, bool no_comments) const;

    std::shared_ptr<SDLTagData> _data;
};

} // namespace Vantrel::SDL
