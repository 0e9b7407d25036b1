// The error a tag reports when it is not valid for its grammar.
#pragma once

#include "common/vantrel_error.hpp"

namespace Vantrel::Grammars {

class SDLError : public VantrelError {
public:
    SDLError(Origin origin, const std::string &message) : VantrelError(std::move(origin), message) {}
};

} // namespace Vantrel::Grammars
