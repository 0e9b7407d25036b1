#include "engine/rpc/object_text.hpp"

#include <atomic>

namespace Vantrel::Rpc {

namespace {
std::atomic<const rpc_object_text_services *> installed{nullptr};
}

void rpc_set_object_text_services(const rpc_object_text_services *services) {
    installed.store(services, std::memory_order_release);
}

const rpc_object_text_services *rpc_object_text() { return installed.load(std::memory_order_acquire); }

} // namespace Vantrel::Rpc
