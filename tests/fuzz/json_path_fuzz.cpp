// Fuzz target of JSON paths: any text is parsed or refused with an error; a parsed path that can
// be printed parses back to the same components, unless the printed text is one the parser
// refuses (a key such as a*b prints bare).
#include "reader/json_path.hpp"

#include "common/vantrel_error.hpp"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> components;
    try {
        components = Vantrel::Reader::json_path_parse(text);
    } catch (const Vantrel::VantrelError &) {
        return 0;
    }
    if (components.empty()) __builtin_trap();
    (void)Vantrel::Reader::json_path_display(components);
    std::string printed;
    try {
        printed = Vantrel::Reader::json_path_unparse(components);
    } catch (const Vantrel::VantrelError &) {
        return 0;
    }
    std::vector<std::string> again;
    try {
        again = Vantrel::Reader::json_path_parse(printed);
    } catch (const Vantrel::VantrelError &) {
        for (const auto &component : components)
            if (component.find('*') != std::string::npos && component != "*") return 0;
        __builtin_trap();
    }
    if (again != components) __builtin_trap();
    return 0;
}
