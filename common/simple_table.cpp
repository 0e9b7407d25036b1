#include "common/simple_table.hpp"

namespace Vantrel {

namespace {

std::vector<std::string> split_at_tabs(const std::string &line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        if (tab == std::string::npos) {
            fields.emplace_back(line, start);
            return fields;
        }
        fields.emplace_back(line, start, tab - start);
        start = tab + 1;
    }
}

} // namespace

void read_simple_table(std::istream &stream, const std::string &file_name,
                       const SimpleTableHeaderCallback &header_callback, const SimpleTableBodyCallback &body_callback,
                       bool) {
    VANTREL_ASSERT(body_callback);
    if (stream.fail()) throw VantrelError(Origin(file_name, 0, 0), "Cannot read file");
    // End of input and a failed extraction end the loop; only a broken stream throws.
    stream.exceptions(std::ios_base::badbit);
    std::vector<Name> header;
    std::uint32_t line_number = 0;
    std::string line;
    for (;;) {
        try {
            if (!std::getline(stream, line)) break;
        } catch (const std::ios_base::failure &e) {
            throw VantrelError(Origin(file_name, 0, 0), std::string("Error reading file: ") + e.what());
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++line_number;
        if (line_number == 1) {
            for (auto &field : split_at_tabs(line)) header.emplace_back(std::move(field));
            if (header_callback) header_callback(header);
            continue;
        }
        if (line.empty()) continue;
        std::vector<std::string> fields = split_at_tabs(line);
        if (fields.size() < header.size())
            throw VantrelError(Origin(file_name, line_number, 0), "Not enough fields on this line");
        if (fields.size() > header.size())
            throw VantrelError(Origin(file_name, line_number, 0), "Too many fields on this line");
        body_callback(line_number, header, fields);
    }
}

std::optional<std::size_t> find_column(const std::vector<Name> &header, const Name &name) {
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header[i].key() == name.key()) return i;
    return std::nullopt;
}

} // namespace Vantrel
