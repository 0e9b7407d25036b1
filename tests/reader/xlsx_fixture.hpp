// A writer of small workbooks for the tests: worksheets of cells of every kind, cell formats and
// number formats, written as a zip package in memory. Parts can be replaced or added raw to make
// damaged workbooks.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace VantrelTest {

class XlsxFixture {
public:
    XlsxFixture();

    // Adds a worksheet; the following cells go to it.
    XlsxFixture &sheet(const std::string &name);
    // Cells of the current worksheet, by reference ("B3"). Shared strings are the default for text.
    XlsxFixture &number(const std::string &ref, const std::string &text, std::optional<std::uint32_t> style = {});
    XlsxFixture &number(const std::string &ref, double value, std::optional<std::uint32_t> style = {});
    XlsxFixture &text(const std::string &ref, const std::string &text, std::optional<std::uint32_t> style = {});
    XlsxFixture &inline_text(const std::string &ref, const std::string &text);
    XlsxFixture &boolean(const std::string &ref, bool value);
    XlsxFixture &error(const std::string &ref, const std::string &text);
    // A cell element with a style and no value.
    XlsxFixture &empty(const std::string &ref, std::optional<std::uint32_t> style = {});
    // A row element without cells.
    XlsxFixture &empty_row(std::uint32_t row);
    // A raw cell element (inside the row of its reference).
    XlsxFixture &raw_cell(const std::string &ref, const std::string &xml);

    // A cell format using the number format id; its style index.
    std::uint32_t cell_format(std::uint32_t number_format_id);
    void number_format(std::uint32_t id, const std::string &code);

    // The part's text in place of the generated one, or an extra part.
    void set_part(const std::string &name, const std::string &bytes) { _overrides[name] = bytes; }
    void remove_part(const std::string &name) { _removed.push_back(name); }
    // Parts are deflated unless stored is set.
    void set_stored(bool stored) { _stored = stored; }

    // The workbook as zip bytes.
    std::string bytes() const;
    void write(const std::string &path) const;

    static std::string xml_escape(const std::string &text);

private:
    struct Sheet {
        std::string name;
        std::map<std::uint32_t, std::map<std::uint32_t, std::string>> rows; // row -> column -> cell xml
    };
    Sheet &_current();
    XlsxFixture &_put(const std::string &ref, const std::string &xml);
    std::uint32_t _shared(const std::string &text);

    std::vector<Sheet> _sheets;
    std::vector<std::string> _shared_strings;
    std::vector<std::uint32_t> _cell_formats{0};
    std::vector<std::pair<std::uint32_t, std::string>> _number_formats;
    std::map<std::string, std::string> _overrides;
    std::vector<std::string> _removed;
    bool _stored = false;
};

// Zip bytes of the named entries, deflated (or stored), written in the given order.
std::string make_zip(const std::vector<std::pair<std::string, std::string>> &entries, bool stored = false);

} // namespace VantrelTest
