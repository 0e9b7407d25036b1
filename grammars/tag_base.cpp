#include "grammars/tag_base.hpp"

namespace Vantrel::Grammars {

TagBase::TagBase(const SDL::SDLTag &tag) : _tag(tag.data()), _owned(false) {}

TagBase::TagBase(SDL::SDLTag tag, TakeOwnership) : _tag(std::move(tag)), _owned(true) {}

TagBase::~TagBase() = default;

SDL::SDLTag TagBase::release() {
    if (!_owned) throw VANTREL_INTERNAL_ERROR("sdl not owned");
    _owned = false;
    return SDL::SDLTag(_tag.data());
}

std::string TagBase::to_string() const { return _tag.to_string(0, false); }

void TagBase::validate(const TagLogger::Callback &warning) const {
    TagLogger logger(warning, [](const Origin &origin, const std::string &message) {
        throw SDLError(origin, message);
    });
    try_validate(logger);
}

} // namespace Vantrel::Grammars
