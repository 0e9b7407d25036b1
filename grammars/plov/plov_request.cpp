#include "grammars/plov/plov_request.hpp"

#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

const TagGrammar &Plov::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .child(ParameterDeclaration::child_rule())
                                          .child(InlineOsprel::child_rule(Occurs::exactly_once))
                                          .child(PlovOperation::child_rule("plov operation"));
    return grammar;
}

std::unique_ptr<InlineOsprel> Plov::osprel() const {
    std::unique_ptr<InlineOsprel> ret = _first_child<InlineOsprel>();
    if (!ret) throw VANTREL_INTERNAL_ERROR("Invalid tag state");
    return ret;
}

std::unique_ptr<Plov> Plov::create(const Origin &origin) {
    SDL::SDLTag tag = _new_tag(origin);
    tag.add_child(InlineOsprel::create(origin)->release());
    return _built(std::move(tag));
}

const TagGrammar &PlovRequest::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value_child("reference-path", ValueType::string, Occurs::exactly_once)
                                          .child(Plov::child_rule(Occurs::exactly_once))
                                          .child(ParameterProvision::child_rule());
    return grammar;
}

std::unique_ptr<Plov> PlovRequest::plov() const {
    std::unique_ptr<Plov> ret = _first_child<Plov>();
    if (!ret) throw VANTREL_INTERNAL_ERROR("Invalid tag state");
    return ret;
}

std::unique_ptr<PlovRequest> PlovRequest::create(const std::string &reference_path) {
    SDL::SDLTag tag = _new_tag();
    SDL::SDLTag path(tag.origin(), "reference-path");
    path.add_value(text_value(reference_path));
    tag.add_child(std::move(path));
    tag.add_child(Plov::create(tag.origin())->release());
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::Plov
