// The plov request and its plov.
//
//     plov-request {
//         reference-path "reports/sales"
//         pass-parameter "region" "North"
//         plov {
//             take-parameter "region"
//             osprel {
//                 ledra-input "sales.ledra"
//             }
//             filter `Region = "$(region)"`
//             window { ... }
//         }
//     }
#pragma once

#include "grammars/parameter_declaration.hpp"
#include "grammars/parameter_provision.hpp"
#include "grammars/plov/osprel.hpp"
#include "grammars/plov/plov_operation.hpp"

#include <memory>
#include <string>
#include <vector>

namespace Vantrel::Grammars::Plov {

// "plov": the parameters it takes, exactly one Osprel and its operations in document order.
class Plov : public TagClass<Plov> {
public:
    static inline const std::string keyword = "plov";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The first "osprel" child; InternalError "Invalid tag state" when there is none.
    std::unique_ptr<InlineOsprel> osprel() const;
    std::vector<std::unique_ptr<PlovOperation>> operations() const { return _children_of<PlovOperation>(); }
    using TagBase::parameter_declarations;

    // The smallest valid plov: one empty "osprel".
    static std::unique_ptr<Plov> create(const Origin &origin = Origin());
    // Replaces the "osprel" children by the released tag of `osprel`, where the first stood.
    void set_osprel(const std::unique_ptr<InlineOsprel> &osprel) { _set_single_child<InlineOsprel>(osprel); }
    // Inserts the operation after the last plov operation (at the end when there is none).
    void add_operation(std::unique_ptr<PlovOperation> operation) { _add_child<PlovOperation>(std::move(operation)); }
};

// "plov-request": a reference path, exactly one plov, and the parameters passed to it.
class PlovRequest : public TagClass<PlovRequest> {
public:
    static inline const std::string keyword = "plov-request";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The first "reference-path" child's value as written (parameter references stay);
    // InternalError "Invalid tag state" without the child.
    std::string raw_reference_path() const { return _child_text("reference-path"); }
    // The first "plov" child; InternalError "Invalid tag state" when there is none.
    std::unique_ptr<Plov> plov() const;
    using TagBase::parameter_provisions;

    // The smallest valid request: "reference-path" with the path, then a plov with one osprel.
    static std::unique_ptr<PlovRequest> create(const std::string &reference_path);
    // Replaces the "plov" children by the released tag of `plov`, where the first stood.
    void set_plov(const std::unique_ptr<Plov> &plov) { _set_single_child<Plov>(plov); }
    // Inserts the provision after the last "pass-parameter" (at the end when there is none).
    void add_pass_parameter(std::unique_ptr<ParameterProvision> provision) {
        _add_child<ParameterProvision>(std::move(provision));
    }
};

} // namespace Vantrel::Grammars::Plov
