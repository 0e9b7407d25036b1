#include "types/default_texts.hpp"

#include "common/vantrel_error.hpp"

namespace Vantrel {

void _raise_value_error(const char *message) { throw InternalError(message); }

} // namespace Vantrel
