// Where the validation of typed tags reports its warnings and errors.
#pragma once

#include "common/vantrel_error.hpp"

#include <functional>
#include <string>

namespace Vantrel::Grammars {

class TagLogger {
public:
    using Callback = std::function<void(const Origin &, const std::string &)>;

    // Either callback may be empty: its reports are then dropped.
    TagLogger(Callback warning, Callback error) : _warning(std::move(warning)), _error(std::move(error)) {}

    void warning(const Origin &origin, const std::string &message) const {
        if (_warning) _warning(origin, message);
    }
    void error(const Origin &origin, const std::string &message) const {
        if (_error) _error(origin, message);
    }

private:
    Callback _warning;
    Callback _error;
};

} // namespace Vantrel::Grammars
