// "jump": a plov operation that carries a second compute plan, inline; the result of the
// operations before it becomes that plan's data, and the operations after it use the plan.
//
//     plov {
//         osprel { ... }
//         window { ... }
//         jump {
//             osprel {
//                 calc "Share" `'Amount / total('Amount)`
//             }
//         }
//         window { ... }
//     }
//
// Inside a window the same tag is the older form, JumpDeprecated.
#pragma once

#include "grammars/plov/osprel.hpp"
#include "grammars/plov/plov_operation.hpp"

#include <string>

namespace Vantrel::Grammars::Plov {

class Jump : public TagClass<Jump, PlovOperation> {
public:
    static inline const std::string keyword = "jump";
    static constexpr std::uint32_t kind_number = PlovOperationKind::jump;
    static constexpr KindRange kinds{PlovOperationKind::jump, PlovOperationKind::jump_deprecated};
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // "jump" gives a Jump; another name raises "Invalid tag '%s', expected one of: 'jump',
    // 'jump'" (the current and the deprecated class share the keyword).
    static std::unique_ptr<Jump> from_tag(const SDL::SDLTag &tag) {
        return PlovOperation::family_table().view_cast<Jump>(tag, kinds);
    }

    // The first "osprel" child; InternalError "Invalid tag state" without one.
    std::unique_ptr<InlineOsprel> osprel() const;

    static std::unique_ptr<Jump> create(std::unique_ptr<InlineOsprel> osprel, const Origin &origin = Origin());
};

// "jump" inside a window: the checks of a jump, then "Tag 'jump' is deprecated".
class JumpDeprecated : public TagClass<JumpDeprecated, Jump> {
public:
    static inline const std::string keyword = "jump";
    static constexpr std::uint32_t kind_number = PlovOperationKind::jump_deprecated;
    using TagClass::TagClass;

    bool try_validate(const TagLogger &logger) const override;
};

} // namespace Vantrel::Grammars::Plov
