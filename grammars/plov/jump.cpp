#include "grammars/plov/jump.hpp"

namespace Vantrel::Grammars::Plov {

const TagGrammar &Jump::grammar() {
    static const TagGrammar grammar = TagGrammar().child(InlineOsprel::child_rule(Occurs::exactly_once));
    return grammar;
}

std::unique_ptr<InlineOsprel> Jump::osprel() const {
    std::unique_ptr<InlineOsprel> ret = _first_child<InlineOsprel>();
    if (!ret) throw VANTREL_INTERNAL_ERROR("Invalid tag state");
    return ret;
}

std::unique_ptr<Jump> Jump::create(std::unique_ptr<InlineOsprel> osprel, const Origin &origin) {
    SDL::SDLTag tag = _new_tag(origin);
    tag.add_child(osprel->release());
    return _built(std::move(tag));
}

bool JumpDeprecated::try_validate(const TagLogger &logger) const {
    // The jump's own checks come first, each fault reported once; the deprecation is the last
    // message (the generic deprecation step would put it before them).
    const bool valid = Jump::validate_layer(logger, sdl().name() == keyword);
    logger.warning(sdl().origin(), Messages::fill(Messages::deprecated_tag, {sdl().name()}));
    return valid;
}

} // namespace Vantrel::Grammars::Plov
