// A small builder of SDL tags, for replies, cache information and generated requests.
#pragma once

#include "sdl/sdl_tag.hpp"

#include <cstdint>
#include <string>

namespace Vantrel::SDL {

class SDLGen {
public:
    // A builder that owns a new tag and may hand it out once with `release`.
    SDLGen(Origin origin, std::string name);
    explicit SDLGen(std::string name);

    // A copy would hold a deep copy of the tag, detached from the tree it was building: builders
    // are moved, never copied.
    SDLGen(const SDLGen &) = delete;
    SDLGen &operator=(const SDLGen &) = delete;
    SDLGen(SDLGen &&) noexcept = default;
    SDLGen &operator=(SDLGen &&) noexcept = default;

    // A handle to the built tag; only an owning builder, and only once ("tag not owned").
    SDLTag release();

    SDLGen &add_value(SDLValue value);
    SDLGen &add_value(const std::string &value);
    SDLGen &add_value(const char *value) { return add_value(std::string(value)); }
    SDLGen &add_value(std::int64_t value);
    SDLGen &add_value(int value) { return add_value(static_cast<std::int64_t>(value)); }

    // Appends a child with that name (and the parent's origin, or the one given) and returns a
    // builder that writes into it and does not own it.
    SDLGen add_tag(std::string name);
    SDLGen add_tag(Origin origin, std::string name);

    // Sets an attribute with the tag's own origin.
    SDLGen &set_attribute(std::string name, SDLValue value);

    // The tag being built (a view; the builder keeps it).
    const SDLTag &tag() const { return _tag; }

private:
    SDLGen(SDLTag tag, bool owned) : _tag(std::move(tag)), _owned(owned) {}

    SDLTag _tag;
    bool _owned;
};

} // namespace Vantrel::SDL
