#include "sdl/sdl_gen.hpp"

namespace Vantrel::SDL {

SDLGen::SDLGen(Origin origin, std::string name) : _tag(std::move(origin), std::move(name)), _owned(true) {}

SDLGen::SDLGen(std::string name) : SDLGen(Origin(), std::move(name)) {}

SDLTag SDLGen::release() {
    if (!_owned) throw VANTREL_INTERNAL_ERROR("tag not owned");
    _owned = false;
    return SDLTag(_tag.data());
}

SDLGen &SDLGen::add_value(SDLValue value) {
    _tag.add_value(std::move(value));
    return *this;
}

SDLGen &SDLGen::add_value(const std::string &value) { return add_value(SDLValue(Origin(), value)); }

SDLGen &SDLGen::add_value(std::int64_t value) { return add_value(SDLValue(Origin(), value)); }

SDLGen SDLGen::add_tag(std::string name) { return add_tag(_tag.origin(), std::move(name)); }

SDLGen SDLGen::add_tag(Origin origin, std::string name) {
    _tag.add_child(SDLTag(std::move(origin), std::move(name)));
    // A second handle to the child just appended: writes through it land in this tree.
    return SDLGen(SDLTag(_tag.children().back().data()), false);
}

SDLGen &SDLGen::set_attribute(std::string name, SDLValue value) {
    _tag.set_attribute(SDLAttribute(_tag.origin(), std::move(name), std::move(value)));
    return *this;
}

} // namespace Vantrel::SDL
