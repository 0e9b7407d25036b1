// Printing tables and window tables as aligned grids and as delimited text: widths, decimal and
// exponent alignment, headers and row numbers, CSV quoting read back by Python's csv module, the
// placing of auxiliary rows among the main rows, progress and failure of the output stream.
#include "table/print_table.hpp"

#include "tests/table/lookup_test_support.hpp"
#include "tests/table/python_oracle.hpp"
#include "tests/table/table_test_support.hpp"
#include "tests/table/wire_window_fixture.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <streambuf>

using lookup_test::cells_column;
using lookup_test::double_type;
using lookup_test::integer_type;
using lookup_test::strings_table;
using namespace Vantrel;
using namespace Vantrel::Table;

namespace {

const PrintFlags ALIGNED_HEADERS_NUMBERS = PrintFlags::Aligned | PrintFlags::Headers | PrintFlags::RowNumbers;

Logger quiet_logger() { return Logger(Logger::Sink{}); }

std::string printed(const TableBase &table, PrintFlags flags, char separator = '\t', unsigned max_rows = 0) {
    std::ostringstream out;
    Logger logger = quiet_logger();
    print_table(table, out, logger, max_rows, flags, separator);
    return out.str();
}

std::string printed_window(const WindowTable &table, PrintFlags flags, char separator = ',') {
    std::ostringstream out;
    Logger logger = quiet_logger();
    print_table(table, out, logger, 0, flags, separator);
    return out.str();
}

RawTable region_sales() {
    return RawTable(TableProperties(),
                    {cells_column<std::uint8_t>("Region", ColumnType::string_column(1), {0, 1}, strings_table({"East", "West"})),
                     cells_column<double>("Sales", double_type(), {12.5, 3.25})});
}

TEST(PrintTable, RegionSalesGrid) {
    EXPECT_EQ(printed(region_sales(), ALIGNED_HEADERS_NUMBERS),
              "#  Region  Sales\n"
              "1  East    12.5\n"
              "2  West     3.25\n");
}

TEST(PrintTable, DecimalPointColumnThatIsNotLast) {
    RawTable t(TableProperties(), {cells_column<double>("Value", double_type(), {12.5, 3.25, 7}),
                                   cells_column<std::int32_t>("N", integer_type(4, true), {1, 22, 333})});
    EXPECT_EQ(printed(t, PrintFlags::Aligned | PrintFlags::Headers),
              "Value    N\n"
              "12.5     1\n"
              " 3.25   22\n"
              " 7     333\n");
}

TEST(PrintTable, ExponentColumnsAlignOnTheLowerCaseE) {
    // The last lower-case e lines up; a text without one ends just before where the others' e
    // stands; an upper-case E does not count; the header is right-aligned to the full width.
    const PrintCellFunction cell = [](unsigned r, unsigned) {
        const char *texts[] = {"x", "1.5e10", "2e-5", "3", "4E+2"};
        return PrintGridCell{texts[r], r == 0};
    };
    std::ostringstream out;
    print_grid(cell, [](unsigned) { return PrintJustification::Exponent; }, 1, 4, 1, out, {}, PrintFlags::Aligned, ',');
    EXPECT_EQ(out.str(), "      x\n 1.5e10\n   2e-5\n   3\n4E+2\n");
}

TEST(PrintTable, Justifications) {
    const std::optional<std::string> none, exponent = std::string("0.00E+00"), lower = std::string("0.00e+00");
    EXPECT_EQ(justification_for(integer_type(4, true), none), PrintJustification::Right);
    EXPECT_EQ(justification_for(integer_type(4, true), exponent), PrintJustification::Exponent);
    EXPECT_EQ(justification_for(integer_type(4, true), lower), PrintJustification::Right);
    EXPECT_EQ(justification_for(double_type(), none), PrintJustification::DecimalPoint);
    EXPECT_EQ(justification_for(ColumnType(TypeInterpretation::FIXED100, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED),
                                exponent),
              PrintJustification::Exponent);
    EXPECT_EQ(justification_for(ColumnType::string_column(4), exponent), PrintJustification::Left);
    EXPECT_EQ(justification_for(ColumnType::date_column(4, TypeSignedness::SIGNED), none), PrintJustification::Left);
}

TEST(PrintTable, RowNumbersAndLimits) {
    std::vector<std::int32_t> values(99);
    for (int i = 0; i < 99; ++i) values[i] = i;
    RawTable t(TableProperties(), {cells_column("N", integer_type(4, true), values)});
    const std::string grid = printed(t, ALIGNED_HEADERS_NUMBERS);
    // The label of 100 is measured: the row-number column is three wide.
    EXPECT_EQ(grid.substr(0, grid.find('\n')), "  #   N");
    EXPECT_NE(grid.find("\n  1   0\n"), std::string::npos);
    EXPECT_NE(grid.find("\n 99  98\n"), std::string::npos);
    // Unaligned: each line starts with its label, then the separator.
    EXPECT_EQ(printed(t, PrintFlags::RowNumbers | PrintFlags::Headers, ';', 2), "#;N\n1;0\n2;1\n");
    EXPECT_EQ(printed(t, PrintFlags::None, ',', 3), "0\n1\n2\n");
    const RawTable few(TableProperties(), {cells_column<std::int32_t>("N", integer_type(4, true), {5, 6, 7})});
    EXPECT_EQ(printed(few, PrintFlags::None, ',', 5), "5\n6\n7\n");
    EXPECT_EQ(printed(few, PrintFlags::None, ',', 0), "5\n6\n7\n");
    // A table without columns: one empty line per row, or only the labels.
    const RawTable empty;
    EXPECT_EQ(header_row_count(empty), 1u);
    std::ostringstream out;
    print_grid([](unsigned, unsigned) { return PrintGridCell{}; }, [](unsigned) { return PrintJustification::Left; }, 0, 2,
               0, out, {}, PrintFlags::RowNumbers, ',');
    EXPECT_EQ(out.str(), "1\n2\n");
}

TEST(PrintTable, FormattedRowNumbersHaveDigitGroups) {
    std::ostringstream out;
    print_grid([](unsigned r, unsigned) { return PrintGridCell{std::to_string(r), false}; },
               [](unsigned) { return PrintJustification::Right; }, 0, 1001, 1, out, {},
               PrintFlags::RowNumbers | PrintFlags::Formatted, ',');
    EXPECT_NE(out.str().find("\n1,000,999\n"), std::string::npos);
    EXPECT_NE(out.str().find("\n1,001,1000\n"), std::string::npos);
}

TEST(PrintTable, HeaderTexts) {
    ColumnProperties p;
    p.ordered_properties() = {{Name("Year"), "2024"}, {Name("Region"), "East"}};
    EXPECT_EQ(header_text(0, 3, Name("Sales"), p), "2024");
    EXPECT_EQ(header_text(1, 3, Name("Sales"), p), "East");
    EXPECT_EQ(header_text(2, 3, Name("Sales"), p), "Sales");
    EXPECT_EQ(header_text(0, 4, Name("Sales"), ColumnProperties()), "");
    p.set_cross_summary_name("name");
    EXPECT_EQ(header_text(2, 3, Name("Sales"), p), "name");
    p.set_cross_summary_label("label");
    EXPECT_EQ(header_text(2, 3, Name("Sales"), p), "label");
    p.set_label("");
    EXPECT_EQ(header_text(2, 3, Name("Sales"), p), "");

    RawColumn a = cells_column<std::int32_t>("A", integer_type(4, true), {1});
    a.properties().ordered_properties() = {{Name("Year"), "2024"}};
    RawTable t(TableProperties(), {std::move(a), cells_column<std::int32_t>("B", integer_type(4, true), {2})});
    EXPECT_EQ(header_row_count(t), 2u);
    EXPECT_EQ(printed(t, PrintFlags::Headers, ','), "2024,\nA,B\n1,2\n");
}

TEST(PrintTable, Quoting) {
    EXPECT_TRUE(needs_quoting("a,b", ','));
    EXPECT_TRUE(needs_quoting("a\"b", ','));
    EXPECT_TRUE(needs_quoting("   ", ','));
    EXPECT_TRUE(needs_quoting("a\nb", ','));
    EXPECT_TRUE(needs_quoting("a\rb", ','));
    EXPECT_FALSE(needs_quoting(" x", ','));
    EXPECT_FALSE(needs_quoting("", ','));
    // Leading spaces never ask for quotes, also with a space as the separator; later ones do.
    EXPECT_FALSE(needs_quoting("  x", ' '));
    EXPECT_TRUE(needs_quoting("  x y", ' '));
    EXPECT_FALSE(needs_quoting("  x y", ';'));
    EXPECT_EQ(quote_field("a\"b"), "\"a\"\"b\"");
}

std::string json_string(const std::string &text) {
    std::string out = "\"";
    for (const char ch : text) {
        if (ch == '"' || ch == '\\') out += '\\';
        if (ch == '\n') {
            out += "\\n";
            continue;
        }
        out += ch;
    }
    return out + "\"";
}

TEST(PrintTable, QuotedOutputReadsBackWithPythonCsv) {
    const std::vector<std::string> cells = {"a,b", "a\"b", "   ", " x", "", "two\nlines", "plain"};
    std::vector<std::string> sorted = cells;
    std::sort(sorted.begin(), sorted.end(), [](const std::string &a, const std::string &b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
    });
    std::vector<std::uint8_t> codes;
    for (const std::string &c : cells)
        codes.push_back(static_cast<std::uint8_t>(std::find(sorted.begin(), sorted.end(), c) - sorted.begin()));
    RawTable t(TableProperties(), {cells_column("Text, quoted", ColumnType::string_column(1), codes,
                                                StringTable(RawStringTable(sorted, "en_US")))});
    for (const PrintFlags flags : {PrintFlags::Quoted | PrintFlags::Headers,
                                   PrintFlags::Quoted | PrintFlags::Headers | PrintFlags::Formatted}) {
        table_test::TempFile file("print-quoted");
        file.write(printed(t, flags, ','));
        std::string expected = "[[" + json_string("Text, quoted") + "]";
        for (const std::string &c : cells) expected += ", [" + (c.empty() ? std::string() : json_string(c)) + "]";
        expected += "]\n";
        // Python's csv reads an empty line as a row without fields.
        EXPECT_EQ(table_test::run_python_oracle("csv_oracle.py", file.path() + " ,"), expected);
    }
}

// A stream buffer that takes a few bytes and then reports failure, as a full disk does.
class FullDisk : public std::streambuf {
public:
    explicit FullDisk(std::size_t room) : _room(room) {}

protected:
    int_type overflow(int_type ch) override {
        if (_room == 0) return traits_type::eof();
        --_room;
        return ch;
    }
    std::streamsize xsputn(const char *, std::streamsize n) override {
        const auto taken = std::min<std::streamsize>(n, static_cast<std::streamsize>(_room));
        _room -= static_cast<std::size_t>(taken);
        return taken;
    }

private:
    std::size_t _room;
};

TEST(PrintTable, AFailingStreamIsAnError) {
    std::vector<std::int32_t> values(10000, 7);
    RawTable t(TableProperties(), {cells_column("N", integer_type(4, true), values)});
    for (const PrintFlags flags : {PrintFlags::Headers, PrintFlags::Aligned | PrintFlags::Headers}) {
        FullDisk buffer(100);
        std::ostream out(&buffer);
        Logger logger = quiet_logger();
        EXPECT_EQ(table_test::message_of<VantrelError>([&] { print_table(t, out, logger, 0, flags, ','); }),
                  "Writing the table failed: the output stream reports an error.");
    }
    FullDisk roomy(1 << 20);
    std::ostream out(&roomy);
    Logger logger = quiet_logger();
    print_table(t, out, logger, 0, PrintFlags::Headers, ',');
}

TEST(PrintTable, UnexpectedJustification) {
    std::ostringstream out;
    EXPECT_EQ(table_test::internal_message([&] {
                  print_grid([](unsigned, unsigned) { return PrintGridCell{"x", false}; },
                             [](unsigned) { return static_cast<PrintJustification>(4); }, 0, 1, 1, out, {},
                             PrintFlags::Aligned, ',');
              }),
              "unexpected justification 4");
}

TEST(PrintTable, UnknownCellsAndProgress) {
    // Code 5 has no string in a table of two: the cell's text cannot be made.
    std::vector<std::uint8_t> codes(60000, 1);
    codes[3] = 5;
    std::vector<std::int32_t> values(60000, 1);
    RawTable t(TableProperties(), {cells_column("S", ColumnType::string_column(1), codes, strings_table({"a", "b"})),
                                   cells_column("M", integer_type(4, true), values)});
    std::vector<std::string> lines;
    Logger logger([&](const Logger &, const LogEntry &entry) { lines.push_back(entry.message); });
    std::ostringstream out;
    print_table(t, out, logger, 0, PrintFlags::None, ',');
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "  100%");
    std::istringstream in(out.str());
    std::string line;
    for (int i = 0; i < 4; ++i) std::getline(in, line);
    EXPECT_EQ(line, "<unknown>,1");
    // A small table logs no progress.
    lines.clear();
    print_table(region_sales(), out, logger, 0, PrintFlags::None, ',');
    EXPECT_TRUE(lines.empty());
}

// ---------------------------------------------------------------------------------------------
// Window tables

using wire_test::TestWindow;

StringTable regions() { return strings_table({"East", "West"}); }
StringTable cities() { return strings_table({"A", "B", "C"}); }

TestWindow east_west_window(std::vector<std::uint8_t> subtotal_regions, std::vector<std::int32_t> subtotals) {
    TestWindow window(RawTable(TableProperties(),
                               {cells_column<std::uint8_t>("Region", ColumnType::string_column(1), {0, 0, 1}, regions()),
                                cells_column<std::uint8_t>("City", ColumnType::string_column(1), {0, 1, 2}, cities()),
                                cells_column<std::int32_t>("Sales", integer_type(4, true), {1, 2, 3})}),
                      2);
    window.add_aux("Subtotal",
                   RawTable(TableProperties(), {cells_column("Region", ColumnType::string_column(1), subtotal_regions, regions()),
                                                cells_column("Sales", integer_type(4, true), subtotals)}),
                   1);
    window.add_aux("Total", RawTable(TableProperties(), {cells_column<std::int32_t>("Sales", integer_type(4, true), {6})}), 0);
    return window;
}

TEST(PrintWindowTable, SubtotalPlaceholderAndTotalRows) {
    EXPECT_EQ(printed_window(east_west_window({0, 1}, {3, 3}), PrintFlags::Headers),
              "Region,City,Sales\nEast,A,1\nEast,B,2\nEast,Subtotal,3\nWest,C,3\nWest,Subtotal,3\nTotal,Total,6\n");
    // No subtotal for West: a placeholder row with West from the main row above, the table's name
    // in City and an empty measure.
    EXPECT_EQ(printed_window(east_west_window({0}, {3}), PrintFlags::Headers),
              "Region,City,Sales\nEast,A,1\nEast,B,2\nEast,Subtotal,3\nWest,C,3\nWest,Subtotal,\nTotal,Total,6\n");
}

TEST(PrintWindowTable, AuxRowsThatFindNoPlaceComeLast) {
    // The subtotals come West first: at East's break the West row does not match (a placeholder);
    // at West's break it does; the East row found no place and comes at the end.
    EXPECT_EQ(printed_window(east_west_window({1, 0}, {30, 3}), PrintFlags::Headers),
              "Region,City,Sales\nEast,A,1\nEast,B,2\nEast,Subtotal,\nWest,C,3\nWest,Subtotal,30\nTotal,Total,6\n"
              "East,Subtotal,3\n");
}

TEST(PrintWindowTable, DeeperLevelsFirstAndGrandTotalsOnly) {
    // A depth-2 table (Region, City) and a depth-1 table: at a break of Region the depth-2 row of
    // the last group comes first.
    TestWindow window = east_west_window({0, 1}, {3, 3});
    window.add_aux("ByCity",
                   RawTable(TableProperties(), {cells_column<std::uint8_t>("Region", ColumnType::string_column(1), {0, 0, 1}, regions()),
                                                cells_column<std::uint8_t>("City", ColumnType::string_column(1), {0, 1, 2}, cities()),
                                                cells_column<std::int32_t>("Sales", integer_type(4, true), {10, 20, 30})}),
                   2);
    EXPECT_EQ(printed_window(window, PrintFlags::None),
              "East,A,1\nEast,A,10\nEast,B,2\nEast,B,20\nEast,Subtotal,3\nWest,C,3\nWest,C,30\nWest,Subtotal,3\n"
              "Total,Total,6\n");

    // Only depth-0 tables: the main rows, then every auxiliary row, in descending index order.
    TestWindow grand(RawTable(TableProperties(), {cells_column<std::int32_t>("Sales", integer_type(4, true), {1, 2})}), 0);
    grand.add_aux("First", RawTable(TableProperties(), {cells_column<std::int32_t>("Sales", integer_type(4, true), {5})}), 0);
    grand.add_aux("Second", RawTable(TableProperties(), {cells_column<std::int32_t>("Sales", integer_type(4, true), {7})}), 0);
    EXPECT_EQ(printed_window(grand, PrintFlags::Headers), "Sales\n1\n2\n7\n5\n");
}

TEST(PrintWindowTable, EqualMainRowsAreABrokenInvariant) {
    TestWindow window = east_west_window({0}, {3});
    window.set_working_set({0, 0, 2});
    EXPECT_EQ(table_test::internal_message([&] { printed_window(window, PrintFlags::None); }),
              "Assertion failed: this_break != table.dimension_count()");
}

TEST(PrintWindowTable, WithoutAuxTablesPrintsAsATable) {
    TestWindow window(region_sales(), 1);
    EXPECT_EQ(printed_window(window, ALIGNED_HEADERS_NUMBERS), printed(region_sales(), ALIGNED_HEADERS_NUMBERS));
}

TEST(PrintWindowTable, LargePrintsAreLogged) {
    std::vector<std::int32_t> values(50001, 4);
    TestWindow window(RawTable(TableProperties(), {cells_column("A", integer_type(4, true), values),
                                                   cells_column("B", integer_type(4, true), values)}),
                      0);
    window.add_aux("Total", RawTable(TableProperties(), {cells_column<std::int32_t>("B", integer_type(4, true), {7})}), 0);
    std::vector<std::string> lines;
    Logger logger([&](const Logger &, const LogEntry &entry) { lines.push_back(entry.message); });
    std::ostringstream out;
    print_table(window, out, logger, 0, PrintFlags::None, ',');
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "Printing table of 50,002 rows and 2 columns...");
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex("Done printing table in [0-9]+\\.[0-9]{3} seconds")))
        << lines.back();
    lines.clear();
    TestWindow small(region_sales(), 1);
    small.add_aux("T", RawTable(TableProperties(), {cells_column<double>("Sales", double_type(), {1})}), 0);
    print_table(small, out, logger, 0, PrintFlags::None, ',');
    EXPECT_TRUE(lines.empty());
}

TEST(PrintWindowTable, CountEqualLeadingColumns) {
    const RawTable a(TableProperties(), {cells_column<std::int8_t>("x", integer_type(1, true), {1, 1}),
                                         cells_column<std::int8_t>("y", integer_type(1, true), {2, 3})});
    const RawTable b(TableProperties(), {cells_column<std::int64_t>("x", integer_type(8, true), {1}),
                                         cells_column<std::int64_t>("y", integer_type(8, true), {3})});
    EXPECT_EQ(count_equal_leading_columns(a, 0, a, 1, 2), 1u);
    EXPECT_EQ(count_equal_leading_columns(a, 1, b, 0, 2), 2u);
    EXPECT_EQ(count_equal_leading_columns(a, 0, b, 0, 0), 0u);
}

} // namespace
