#include "grammars/plov/input_rotate.hpp"

#include "grammars/plov/summary_window.hpp"
#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

using SDL::SDLTag;

const TagGrammar &InputExpand::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value_child("start", ValueType::string, Occurs::exactly_once)
                                          .value_child("end", ValueType::string, Occurs::exactly_once)
                                          .value_child("output", ValueType::string, Occurs::exactly_once);
    return grammar;
}

std::unique_ptr<InputExpand> InputExpand::create(const std::string &start, const std::string &end,
                                                 const std::string &output, const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    const std::pair<const char *, const std::string *> children[] = {{"start", &start}, {"end", &end}, {"output", &output}};
    for (const auto &[child_keyword, text] : children) {
        SDLTag child(origin, child_keyword);
        child.add_value(text_value(*text));
        tag.add_child(std::move(child));
    }
    return _built(std::move(tag));
}

const TagGrammar &InputRotate::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .attribute("use-script-order", ValueType::boolean)
                                          .child(RotateOutputNames::child_rule(Occurs::exactly_once))
                                          .child(RotateRowSpec::child_rule("rotate-row-specs", Occurs::at_least_once));
    return grammar;
}

std::unique_ptr<RotateOutputNames> InputRotate::output_names() const {
    std::unique_ptr<RotateOutputNames> ret = _first_child<RotateOutputNames>();
    if (!ret) throw VANTREL_INTERNAL_ERROR("Invalid tag state");
    return ret;
}

std::vector<std::unique_ptr<RotateRowSpec>> InputRotate::rotate_row_specs() const {
    std::vector<std::unique_ptr<RotateRowSpec>> ret = _children_of<RotateRowSpec>();
    VANTREL_ASSERT(!ret.empty());
    return ret;
}

const TagGrammar &InputSquash::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .child(SummaryWindowDimension::child_rule())
                                          .child(WindowColumn::child_rule())
                                          .child(AllOtherColumns::child_rule(Occurs::at_most_once));
    return grammar;
}

std::vector<std::unique_ptr<SummaryWindowDimension>> InputSquash::summary_window_dimensions() const {
    return _children_of<SummaryWindowDimension>();
}

std::vector<std::unique_ptr<WindowColumn>> InputSquash::columns() const { return _children_of<WindowColumn>(); }

} // namespace Vantrel::Grammars::Plov
