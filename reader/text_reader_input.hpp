// The description of one piece of a text input: what the text reader reads from it.
#pragma once

#include "common/byte_stream.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace Vantrel::Reader {

// One piece of a text input, held by pointer and not owned by the reader.
class TextReaderInput {
public:
    virtual ~TextReaderInput();
    // Names the input in messages and origins: a file name, "stdin".
    virtual std::string description() const = 0;
    // Seconds since 1970-01-01, when known.
    virtual std::optional<std::int64_t> modification_time() const;
    virtual IO::Source &source() = 0;
    // The fraction of the input read, when known.
    virtual std::optional<double> progress() const;
};

// A source with a description (and, optionally, a modification time).
class SourceTextReaderInput final : public TextReaderInput {
public:
    SourceTextReaderInput(IO::Source &source, std::string description,
                          std::optional<std::int64_t> modification_time = std::nullopt);
    std::string description() const override { return _description; }
    std::optional<std::int64_t> modification_time() const override { return _modification_time; }
    IO::Source &source() override { return _source; }

private:
    IO::Source &_source;
    std::string _description;
    std::optional<std::int64_t> _modification_time;
};

} // namespace Vantrel::Reader
