#include "tests/reader/xlsx_fixture.hpp"

#include "reader/xlsx/cell_reference.hpp"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace VantrelTest {

namespace {

// A growing byte buffer as a file for the zip writer.
struct MemoryFile {
    std::string bytes;
    std::uint64_t position = 0;

    static voidpf open(voidpf opaque, const void *, int) { return opaque; }
    static uLong read(voidpf, voidpf handle, void *buffer, uLong size) {
        auto *file = static_cast<MemoryFile *>(handle);
        if (file->position >= file->bytes.size()) return 0;
        const auto n = static_cast<uLong>(std::min<std::uint64_t>(size, file->bytes.size() - file->position));
        std::memcpy(buffer, file->bytes.data() + file->position, n);
        file->position += n;
        return n;
    }
    static uLong write(voidpf, voidpf handle, const void *buffer, uLong size) {
        auto *file = static_cast<MemoryFile *>(handle);
        if (file->bytes.size() < file->position + size) file->bytes.resize(file->position + size);
        std::memcpy(file->bytes.data() + file->position, buffer, size);
        file->position += size;
        return size;
    }
    static ZPOS64_T tell(voidpf, voidpf handle) { return static_cast<MemoryFile *>(handle)->position; }
    static long seek(voidpf, voidpf handle, ZPOS64_T offset, int origin) {
        auto *file = static_cast<MemoryFile *>(handle);
        std::uint64_t base = origin == ZLIB_FILEFUNC_SEEK_CUR ? file->position
                             : origin == ZLIB_FILEFUNC_SEEK_END ? file->bytes.size()
                                                                : 0;
        file->position = base + offset;
        return 0;
    }
    static int close(voidpf, voidpf) { return 0; }
    static int error(voidpf, voidpf) { return 0; }
};

std::uint32_t _row_of(const std::string &ref) {
    const auto parsed = Vantrel::Reader::Xlsx::parse_cell_reference(ref);
    if (!parsed) throw std::invalid_argument("bad reference " + ref);
    return parsed->row;
}

std::uint32_t _column_of(const std::string &ref) {
    const auto parsed = Vantrel::Reader::Xlsx::parse_cell_reference(ref);
    if (!parsed) throw std::invalid_argument("bad reference " + ref);
    return parsed->column;
}

std::string _style(std::optional<std::uint32_t> style) {
    return style ? " s=\"" + std::to_string(*style) + "\"" : std::string();
}

const char *const MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char *const REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

} // namespace

std::string make_zip(const std::vector<std::pair<std::string, std::string>> &entries, bool stored) {
    MemoryFile file;
    zlib_filefunc64_def functions{};
    functions.zopen64_file = &MemoryFile::open;
    functions.zread_file = &MemoryFile::read;
    functions.zwrite_file = &MemoryFile::write;
    functions.ztell64_file = &MemoryFile::tell;
    functions.zseek64_file = &MemoryFile::seek;
    functions.zclose_file = &MemoryFile::close;
    functions.zerror_file = &MemoryFile::error;
    functions.opaque = &file;
    zipFile zip = zipOpen2_64("memory", APPEND_STATUS_CREATE, nullptr, &functions);
    if (!zip) throw std::runtime_error("zipOpen2_64 failed");
    for (const auto &[name, bytes] : entries) {
        zip_fileinfo info{};
        if (zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, stored ? 0 : Z_DEFLATED,
                                  stored ? 0 : Z_DEFAULT_COMPRESSION, bytes.size() > 0xFFFFFFFFu) != ZIP_OK)
            throw std::runtime_error("zipOpenNewFileInZip64 failed");
        if (!bytes.empty() && zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK)
            throw std::runtime_error("zipWriteInFileInZip failed");
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    return file.bytes;
}

XlsxFixture::XlsxFixture() = default;

std::string XlsxFixture::xml_escape(const std::string &text) {
    std::string out;
    for (const char ch : text) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += ch;
        }
    }
    return out;
}

XlsxFixture &XlsxFixture::sheet(const std::string &name) {
    _sheets.push_back(Sheet{name, {}});
    return *this;
}

XlsxFixture::Sheet &XlsxFixture::_current() {
    if (_sheets.empty()) sheet("Sheet1");
    return _sheets.back();
}

XlsxFixture &XlsxFixture::_put(const std::string &ref, const std::string &xml) {
    _current().rows[_row_of(ref)][_column_of(ref)] = xml;
    return *this;
}

std::uint32_t XlsxFixture::_shared(const std::string &text) {
    const auto found = std::find(_shared_strings.begin(), _shared_strings.end(), text);
    if (found != _shared_strings.end()) return static_cast<std::uint32_t>(found - _shared_strings.begin());
    _shared_strings.push_back(text);
    return static_cast<std::uint32_t>(_shared_strings.size() - 1);
}

XlsxFixture &XlsxFixture::number(const std::string &ref, const std::string &text, std::optional<std::uint32_t> style) {
    return _put(ref, "<c r=\"" + ref + "\"" + _style(style) + "><v>" + text + "</v></c>");
}

XlsxFixture &XlsxFixture::number(const std::string &ref, double value, std::optional<std::uint32_t> style) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return number(ref, std::string(buffer), style);
}

XlsxFixture &XlsxFixture::text(const std::string &ref, const std::string &text, std::optional<std::uint32_t> style) {
    return _put(ref, "<c r=\"" + ref + "\" t=\"s\"" + _style(style) + "><v>" + std::to_string(_shared(text)) + "</v></c>");
}

XlsxFixture &XlsxFixture::inline_text(const std::string &ref, const std::string &text) {
    return _put(ref, "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + xml_escape(text) +
                         "</t></is></c>");
}

XlsxFixture &XlsxFixture::boolean(const std::string &ref, bool value) {
    return _put(ref, "<c r=\"" + ref + "\" t=\"b\"><v>" + (value ? "1" : "0") + "</v></c>");
}

XlsxFixture &XlsxFixture::error(const std::string &ref, const std::string &text) {
    return _put(ref, "<c r=\"" + ref + "\" t=\"e\"><v>" + xml_escape(text) + "</v></c>");
}

XlsxFixture &XlsxFixture::empty(const std::string &ref, std::optional<std::uint32_t> style) {
    return _put(ref, "<c r=\"" + ref + "\"" + _style(style) + "/>");
}

XlsxFixture &XlsxFixture::empty_row(std::uint32_t row) {
    _current().rows[row];
    return *this;
}

XlsxFixture &XlsxFixture::raw_cell(const std::string &ref, const std::string &xml) { return _put(ref, xml); }

std::uint32_t XlsxFixture::cell_format(std::uint32_t number_format_id) {
    _cell_formats.push_back(number_format_id);
    return static_cast<std::uint32_t>(_cell_formats.size() - 1);
}

void XlsxFixture::number_format(std::uint32_t id, const std::string &code) { _number_formats.emplace_back(id, code); }

std::string XlsxFixture::bytes() const {
    std::vector<std::pair<std::string, std::string>> parts;
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    std::string types = header + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                 "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                                 "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
    parts.emplace_back("[Content_Types].xml", types);
    parts.emplace_back("_rels/.rels", header + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                               "<Relationship Id=\"rId1\" Type=\"" + std::string(REL_NS) +
                                               "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    std::string workbook = header + "<workbook xmlns=\"" + MAIN_NS + "\" xmlns:r=\"" + REL_NS + "\"><sheets>";
    std::string rels = header + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    const std::vector<Sheet> sheets = _sheets.empty() ? std::vector<Sheet>{} : _sheets;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const std::string id = "rId" + std::to_string(i + 1);
        workbook += "<sheet name=\"" + xml_escape(sheets[i].name) + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"" + id + "\"/>";
        rels += "<Relationship Id=\"" + id + "\" Type=\"" + REL_NS + "/worksheet\" Target=\"worksheets/sheet" +
                std::to_string(i + 1) + ".xml\"/>";
        std::string sheet = header + "<worksheet xmlns=\"" + MAIN_NS + "\" xmlns:r=\"" + REL_NS + "\"><sheetData>";
        for (const auto &[row, cells] : sheets[i].rows) {
            sheet += "<row r=\"" + std::to_string(row) + "\">";
            for (const auto &[column, xml] : cells) {
                (void)column;
                sheet += xml;
            }
            sheet += "</row>";
        }
        sheet += "</sheetData></worksheet>";
        parts.emplace_back("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", sheet);
    }
    workbook += "</sheets></workbook>";
    rels += "<Relationship Id=\"rIdS\" Type=\"" + std::string(REL_NS) + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    rels += "<Relationship Id=\"rIdT\" Type=\"" + std::string(REL_NS) + "/styles\" Target=\"styles.xml\"/>";
    rels += "</Relationships>";
    parts.emplace_back("xl/workbook.xml", workbook);
    parts.emplace_back("xl/_rels/workbook.xml.rels", rels);

    std::string strings = header + "<sst xmlns=\"" + MAIN_NS + "\" count=\"" + std::to_string(_shared_strings.size()) + "\">";
    for (const auto &text : _shared_strings) strings += "<si><t xml:space=\"preserve\">" + xml_escape(text) + "</t></si>";
    strings += "</sst>";
    parts.emplace_back("xl/sharedStrings.xml", strings);

    std::string styles = header + "<styleSheet xmlns=\"" + MAIN_NS + "\">";
    if (!_number_formats.empty()) {
        styles += "<numFmts count=\"" + std::to_string(_number_formats.size()) + "\">";
        for (const auto &[id, code] : _number_formats)
            styles += "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"" + xml_escape(code) + "\"/>";
        styles += "</numFmts>";
    }
    styles += "<cellXfs count=\"" + std::to_string(_cell_formats.size()) + "\">";
    for (const auto id : _cell_formats) styles += "<xf numFmtId=\"" + std::to_string(id) + "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
    styles += "</cellXfs></styleSheet>";
    parts.emplace_back("xl/styles.xml", styles);

    for (auto &[name, bytes] : parts) {
        const auto found = _overrides.find(name);
        if (found != _overrides.end()) bytes = found->second;
    }
    for (const auto &override_part : _overrides) {
        const std::string &name = override_part.first;
        const bool known = std::any_of(parts.begin(), parts.end(), [&](const auto &part) { return part.first == name; });
        if (!known) parts.emplace_back(name, override_part.second);
    }
    for (const auto &name : _removed)
        parts.erase(std::remove_if(parts.begin(), parts.end(), [&](const auto &part) { return part.first == name; }), parts.end());
    return make_zip(parts, _stored);
}

void XlsxFixture::write(const std::string &path) const {
    const std::string zip = bytes();
    std::ofstream out(path, std::ios::binary);
    out.write(zip.data(), static_cast<std::streamsize>(zip.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

} // namespace VantrelTest
