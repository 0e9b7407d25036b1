#include "reader/xlsx/workbook.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

namespace Vantrel::Reader::Xlsx {

namespace {

// The element name without its namespace prefix.
std::string_view _local(const pugi::xml_node &node) {
    std::string_view name = node.name();
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node _child(const pugi::xml_node &node, std::string_view local) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && _local(child) == local) return child;
    return {};
}

// An attribute by its local name ("r:id" and "id" both answer "id" only when asked with prefix).
pugi::xml_attribute _attribute_with_local(const pugi::xml_node &node, std::string_view local) {
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        std::string_view name = attribute.name();
        const std::size_t colon = name.find(':');
        if (colon != std::string_view::npos && name.substr(colon + 1) == local) return attribute;
    }
    return {};
}

struct XmlPart {
    std::string bytes;
    pugi::xml_document document;
};

void _parse(XmlPart &part, const std::string &name) {
    const auto result = part.document.load_buffer_inplace(part.bytes.data(), part.bytes.size(),
                                                          pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!result)
        throw WorkbookError("part " + name + " is not well-formed XML (" + result.description() + " at offset " +
                            std::to_string(result.offset) + ")");
}

// The directory of a part name, with its final "/".
std::string _directory(const std::string &part) {
    const std::size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship target resolved against the directory of the part that holds it.
std::string _resolve_target(const std::string &base_directory, std::string target) {
    std::string joined = !target.empty() && target.front() == '/' ? target.substr(1) : base_directory + target;
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= joined.size()) {
        const std::size_t slash = joined.find('/', start);
        const std::string segment = joined.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string out;
    for (const auto &segment : segments) {
        if (!out.empty()) out += '/';
        out += segment;
    }
    return out;
}

struct Relationship {
    std::string type;
    std::string target;
};

// The relationships of a part, by id; none when the package has no relationship part for it.
std::unordered_map<std::string, Relationship> _relationships(const ZipPackage &package, const std::string &part) {
    const std::string directory = _directory(part);
    const std::string rels = directory + "_rels/" + part.substr(directory.size()) + ".rels";
    std::unordered_map<std::string, Relationship> out;
    if (!package.has_part(rels)) return out;
    XmlPart xml;
    xml.bytes = package.read_part(rels);
    _parse(xml, rels);
    const pugi::xml_node root = xml.document.document_element();
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element || _local(node) != "Relationship") continue;
        if (std::string_view(node.attribute("TargetMode").value()) == "External") continue;
        out[node.attribute("Id").value()] =
            Relationship{node.attribute("Type").value(), _resolve_target(directory, node.attribute("Target").value())};
    }
    return out;
}

bool _type_is(const std::string &type, std::string_view suffix) {
    return type.size() >= suffix.size() && type.compare(type.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The text of a string item: its own text, or the text runs of rich text (phonetic runs left out).
void _append_item_text(const pugi::xml_node &item, std::string &out) {
    for (pugi::xml_node child = item.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const std::string_view name = _local(child);
        if (name == "t") {
            out += child.text().get();
        } else if (name == "r") {
            const pugi::xml_node t = _child(child, "t");
            if (t) out += t.text().get();
        }
    }
}

bool _parse_u32(std::string_view text, std::uint32_t &out) {
    if (text.empty()) return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

} // namespace

// ---- Cells

std::string Cell::value_text() const {
    switch (type) {
    case CellType::EMPTY: return {};
    case CellType::BOOLEAN: return value.boolean ? "true" : "false";
    case CellType::INTEGER: return std::to_string(value.integer);
    case CellType::FLOAT: {
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, "%f", value.real);
        return buffer;
    }
    case CellType::ERROR:
    case CellType::STRING: return std::string(text());
    }
    return {};
}

bool cell_is_nonblank(const Cell *cell) {
    if (!cell || cell->type == CellType::EMPTY) return false;
    if (cell->type != CellType::STRING) return true;
    for (const char ch : cell->text())
        if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '\v' && ch != '\f' && ch != '\r') return true;
    return false;
}

// ---- Ranges and the iterator

CellRange::CellRange(const Worksheet &sheet, CellReference top_left, CellReference bottom_right)
    : _sheet(&sheet), _top(top_left.row), _bottom(bottom_right.row), _left(top_left.column), _right(bottom_right.column) {}

std::string CellRange::address() const {
    return cell_address({_top, _left}) + ":" + cell_address({_bottom, _right});
}

CellIterator CellRange::begin() const { return CellIterator(*this); }

namespace {
bool _before(const Cell &cell, std::uint32_t row, std::uint16_t column) {
    return cell.row < row || (cell.row == row && cell.column < column);
}
} // namespace

CellIterator::CellIterator(const CellRange &range)
    : _range(range), _row(range.top_row()), _column(range.left_column()),
      _end(range.bottom_row() < range.top_row() || range.right_column() < range.left_column() || range.top_row() == 0 ||
           range.left_column() == 0) {
    const auto &cells = _range.worksheet().cells();
    _pos = static_cast<std::size_t>(
        std::lower_bound(cells.begin(), cells.end(), 0, [&](const Cell &cell, int) { return _before(cell, _row, _column); }) -
        cells.begin());
}

void CellIterator::_seek() {
    const auto &cells = _range.worksheet().cells();
    while (_pos < cells.size() && _before(cells[_pos], _row, _column)) ++_pos;
}

const Cell *CellIterator::cell() const {
    if (_end) return nullptr;
    const auto &cells = _range.worksheet().cells();
    if (_pos < cells.size() && cells[_pos].row == _row && cells[_pos].column == _column) return &cells[_pos];
    return nullptr;
}

void CellIterator::next() {
    if (_end) return;
    if (_column < _range.right_column()) {
        ++_column;
    } else {
        if (_row >= _range.bottom_row()) {
            _end = true;
            return;
        }
        ++_row;
        _column = _range.left_column();
    }
    _seek();
}

void CellIterator::next_row() {
    if (_end) return;
    if (_row >= _range.bottom_row()) {
        _end = true;
        return;
    }
    ++_row;
    _column = _range.left_column();
    const auto &cells = _range.worksheet().cells();
    // Jump over the rest of the row at once when it holds many cells.
    _pos = static_cast<std::size_t>(
        std::lower_bound(cells.begin() + static_cast<std::ptrdiff_t>(_pos), cells.end(), 0,
                         [&](const Cell &cell, int) { return _before(cell, _row, _column); }) -
        cells.begin());
}

std::span<const Cell> CellIterator::rest_of_row() const {
    if (_end) return {};
    const auto &cells = _range.worksheet().cells();
    std::size_t end = _pos;
    while (end < cells.size() && cells[end].row == _row && cells[end].column <= _range.right_column()) ++end;
    return {cells.data() + _pos, end - _pos};
}

std::span<const Cell> CellIterator::rest_of_range_unfiltered() const {
    if (_end) return {};
    const auto &cells = _range.worksheet().cells();
    const auto last = std::lower_bound(cells.begin() + static_cast<std::ptrdiff_t>(_pos), cells.end(), 0,
                                       [&](const Cell &cell, int) { return cell.row <= _range.bottom_row(); });
    return {cells.data() + _pos, static_cast<std::size_t>(last - cells.begin()) - _pos};
}

// ---- Worksheets

CellRange Worksheet::used_range() const {
    return CellRange(*this, {1, 1}, {_row_count, _column_count});
}

CellRange Worksheet::range(CellReference top_left, CellReference bottom_right) const {
    return CellRange(*this, top_left, bottom_right);
}

CellRange Worksheet::range(std::string_view a1) const {
    const std::size_t colon = a1.find(':');
    const auto first = parse_cell_reference(a1.substr(0, colon));
    const auto second = colon == std::string_view::npos ? first : parse_cell_reference(a1.substr(colon + 1));
    if (!first || !second) throw WorkbookError("invalid cell range \"" + std::string(a1) + "\"");
    return CellRange(*this, {std::min(first->row, second->row), std::min(first->column, second->column)},
                     {std::max(first->row, second->row), std::max(first->column, second->column)});
}

// ---- Styles

const std::string &Styles::number_format_code(std::uint32_t id) const {
    const auto found = _number_formats.find(id);
    if (found == _number_formats.end())
        throw WorkbookError("the workbook defines no number format with id " + std::to_string(id));
    return found->second;
}

// ---- The workbook

std::unique_ptr<Workbook> Workbook::open(const std::string &path, PackageLimits limits) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw WorkbookError("cannot open " + path + ": " + std::strerror(errno));
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (file.bad()) throw WorkbookError("cannot read " + path);
    return from_bytes(std::move(bytes).str(), limits);
}

std::unique_ptr<Workbook> Workbook::from_bytes(std::string bytes, PackageLimits limits) {
    return std::unique_ptr<Workbook>(new Workbook(std::move(bytes), limits));
}

Workbook::Workbook(std::string bytes, PackageLimits limits) : _package(std::move(bytes), limits) { _load_workbook(); }

Workbook::~Workbook() = default;

void Workbook::_load_workbook() {
    std::string workbook_part = "xl/workbook.xml";
    for (const auto &[id, relationship] : _relationships(_package, "")) {
        (void)id;
        if (_type_is(relationship.type, "/officeDocument")) workbook_part = relationship.target;
    }
    if (!_package.has_part(workbook_part)) throw WorkbookError("the package holds no workbook part");

    const auto relationships = _relationships(_package, workbook_part);
    XmlPart xml;
    xml.bytes = _package.read_part(workbook_part);
    _parse(xml, workbook_part);
    const pugi::xml_node sheets = _child(xml.document.document_element(), "sheets");
    for (pugi::xml_node sheet = sheets.first_child(); sheet; sheet = sheet.next_sibling()) {
        if (sheet.type() != pugi::node_element || _local(sheet) != "sheet") continue;
        const auto relationship = relationships.find(_attribute_with_local(sheet, "id").value());
        if (relationship == relationships.end() || !_type_is(relationship->second.type, "/worksheet")) continue;
        _names.emplace_back(sheet.attribute("name").value());
        _sheet_parts.push_back(relationship->second.target);
    }
    _sheets.resize(_names.size());

    for (const auto &[id, relationship] : relationships) {
        (void)id;
        if (_type_is(relationship.type, "/sharedStrings") && _package.has_part(relationship.target))
            _load_shared_strings(relationship.target);
        else if (_type_is(relationship.type, "/styles") && _package.has_part(relationship.target))
            _load_styles(relationship.target);
    }
}

void Workbook::_load_shared_strings(const std::string &part) {
    XmlPart xml;
    xml.bytes = _package.read_part(part);
    _parse(xml, part);
    for (pugi::xml_node item = xml.document.document_element().first_child(); item; item = item.next_sibling()) {
        if (item.type() != pugi::node_element || _local(item) != "si") continue;
        std::string text;
        _append_item_text(item, text);
        _shared_strings.push_back(std::move(text));
    }
}

void Workbook::_load_styles(const std::string &part) {
    XmlPart xml;
    xml.bytes = _package.read_part(part);
    _parse(xml, part);
    const pugi::xml_node root = xml.document.document_element();
    for (pugi::xml_node format = _child(root, "numFmts").first_child(); format; format = format.next_sibling()) {
        if (format.type() != pugi::node_element || _local(format) != "numFmt") continue;
        std::uint32_t id = 0;
        if (!_parse_u32(format.attribute("numFmtId").value(), id)) continue;
        _styles._number_formats.emplace(id, format.attribute("formatCode").value());
    }
    for (pugi::xml_node xf = _child(root, "cellXfs").first_child(); xf; xf = xf.next_sibling()) {
        if (xf.type() != pugi::node_element || _local(xf) != "xf") continue;
        std::uint32_t id = std::numeric_limits<std::uint32_t>::max();
        const pugi::xml_attribute attribute = xf.attribute("numFmtId");
        if (attribute && !_parse_u32(attribute.value(), id))
            throw WorkbookError("a cell format has the invalid number format id \"" + std::string(attribute.value()) + "\"");
        _styles._cell_formats.push_back(id);
    }
}

const Worksheet &Workbook::worksheet(std::uint32_t position) {
    if (position < 1 || position > _names.size())
        throw WorkbookError("no worksheet at position " + std::to_string(position));
    auto &sheet = _sheets[position - 1];
    if (!sheet) sheet = _load_worksheet(position);
    return *sheet;
}

std::unique_ptr<Worksheet> Workbook::_load_worksheet(std::uint32_t position) {
    const std::string &part = _sheet_parts[position - 1];
    auto sheet = std::unique_ptr<Worksheet>(new Worksheet(_names[position - 1], position));
    XmlPart xml;
    xml.bytes = _package.read_part(part);
    _parse(xml, part);
    const pugi::xml_node data = _child(xml.document.document_element(), "sheetData");
    const std::string where = " of worksheet \"" + sheet->_name + "\"";

    auto store_text = [&](std::string text) {
        sheet->_texts.push_back(std::move(text));
        return std::string_view(sheet->_texts.back());
    };
    auto set_text = [](Cell &cell, std::string_view text) {
        cell.value.text.data = text.data();
        cell.value.text.size = static_cast<std::uint32_t>(text.size());
    };

    std::uint32_t row_number = 0;
    for (pugi::xml_node row = data.first_child(); row; row = row.next_sibling()) {
        if (row.type() != pugi::node_element || _local(row) != "row") continue;
        const pugi::xml_attribute r = row.attribute("r");
        if (r) {
            if (!_parse_u32(r.value(), row_number) || row_number < 1 || row_number > MAX_ROW)
                throw WorkbookError("invalid row number \"" + std::string(r.value()) + "\"" + where);
        } else {
            if (row_number >= MAX_ROW) throw WorkbookError("too many rows" + where);
            ++row_number;
        }
        sheet->_row_count = std::max(sheet->_row_count, row_number);
        std::uint32_t column = 0;
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || _local(c) != "c") continue;
            const pugi::xml_attribute ref = c.attribute("r");
            if (ref) {
                const auto parsed = parse_cell_reference(ref.value());
                if (!parsed) throw WorkbookError("invalid cell reference \"" + std::string(ref.value()) + "\"" + where);
                column = parsed->column;
            } else {
                if (column >= MAX_COLUMN) throw WorkbookError("too many cells in row " + std::to_string(row_number) + where);
                ++column;
            }
            Cell cell;
            cell.row = row_number;
            cell.column = static_cast<std::uint16_t>(column);
            const pugi::xml_attribute style = c.attribute("s");
            if (style && !_parse_u32(style.value(), cell.style))
                throw WorkbookError("invalid style index in cell " + cell_address({row_number, cell.column}) + where);
            const std::string_view type = c.attribute("t").value();
            const pugi::xml_node v = _child(c, "v");
            const std::string_view text = v ? std::string_view(v.text().get()) : std::string_view();
            const auto fail = [&](const std::string &what) {
                throw WorkbookError(what + " in cell " + cell_address({row_number, cell.column}) + where);
            };
            if (type == "s") {
                if (v) {
                    std::uint32_t index = 0;
                    if (!_parse_u32(text, index)) fail("invalid shared string index \"" + std::string(text) + "\"");
                    if (index >= _shared_strings.size())
                        fail("shared string index " + std::to_string(index) + " out of range (the workbook has " +
                             std::to_string(_shared_strings.size()) + ")");
                    cell.type = CellType::STRING;
                    set_text(cell, _shared_strings[index]);
                }
            } else if (type == "inlineStr") {
                const pugi::xml_node is = _child(c, "is");
                if (is) {
                    std::string inline_text;
                    _append_item_text(is, inline_text);
                    cell.type = CellType::STRING;
                    set_text(cell, store_text(std::move(inline_text)));
                }
            } else if (type == "str" || type == "d") {
                if (v) {
                    cell.type = CellType::STRING;
                    set_text(cell, store_text(std::string(text)));
                }
            } else if (type == "b") {
                if (v) {
                    cell.type = CellType::BOOLEAN;
                    if (text == "1" || text == "true") cell.value.boolean = true;
                    else if (text == "0" || text == "false") cell.value.boolean = false;
                    else fail("invalid boolean \"" + std::string(text) + "\"");
                }
            } else if (type == "e") {
                cell.type = CellType::ERROR;
                set_text(cell, store_text(std::string(text)));
            } else if (type.empty() || type == "n") {
                if (!text.empty()) {
                    const bool looks_integer = text.find_first_of(".eE") == std::string_view::npos;
                    std::int64_t integer = 0;
                    const auto as_integer = std::from_chars(text.data(), text.data() + text.size(), integer);
                    if (looks_integer && as_integer.ec == std::errc() && as_integer.ptr == text.data() + text.size()) {
                        cell.type = CellType::INTEGER;
                        cell.value.integer = integer;
                    } else {
                        double real = 0;
                        const auto as_real = std::from_chars(text.data(), text.data() + text.size(), real);
                        if (as_real.ec != std::errc() || as_real.ptr != text.data() + text.size())
                            fail("invalid number \"" + std::string(text) + "\"");
                        cell.type = CellType::FLOAT;
                        cell.value.real = real;
                    }
                }
            } else {
                fail("unknown cell type \"" + std::string(type) + "\"");
            }
            sheet->_column_count = std::max<std::uint16_t>(sheet->_column_count, cell.column);
            sheet->_cells.push_back(cell);
        }
    }
    if (sheet->_row_count > 0 && sheet->_column_count == 0) sheet->_column_count = 1;
    // One cell per position, in reading order; a repeated position keeps its first cell.
    std::stable_sort(sheet->_cells.begin(), sheet->_cells.end(),
                     [](const Cell &a, const Cell &b) { return _before(a, b.row, b.column); });
    sheet->_cells.erase(std::unique(sheet->_cells.begin(), sheet->_cells.end(),
                                    [](const Cell &a, const Cell &b) { return a.row == b.row && a.column == b.column; }),
                        sheet->_cells.end());
    return sheet;
}

} // namespace Vantrel::Reader::Xlsx
