#include "engine/protocol/protocol_registration.hpp"

#include "engine/protocol/family_messages.hpp"
#include "engine/protocol/generated_codec.hpp"
#include "engine/protocol/handwritten_codecs.hpp"
#include "engine/protocol/scheduler_database.hpp"

namespace Vantrel::Protocol {

std::span<const FamilyTables *const> generated_families() {
    static const FamilyTables *const families[] = {&kxvp_family_tables(), &atelion_family_tables(),
                                                   &scheduler_family_tables()};
    return families;
}

int register_protocol_codecs(bool with_client_versions) {
    if (const int rc = register_kxvp_auto_types(with_client_versions); rc != 0) {
        return rc;
    }
    if (const int rc = register_kxvp_handwritten_types(); rc != 0) {
        return rc;
    }
    for (const FamilyTables *family : {&atelion_family_tables(), &scheduler_family_tables()}) {
        if (const int rc = register_generated_family(*family, with_client_versions); rc != 0) {
            return rc;
        }
    }
    if (const int rc = register_scheduler_database_types(); rc != 0) {
        return rc;
    }
    return register_family_message_arguments();
}

} // namespace Vantrel::Protocol
