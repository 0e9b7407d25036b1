// The hand-written KXVP codecs: "column", "typed data", "palette", "graph map dbobj", "view" and
// "ts list", through the registry dispatch, with their exact bytes, round trips, refusals of
// malformed input and releases that follow the caller-storage flag.
#include "engine/base/column_vector.hpp"
#include "engine/base/marshal.hpp"
#include "engine/base/object.hpp"
#include "engine/protocol/handwritten_codecs.hpp"
#include "engine/rpc/rpc_args.hpp"
#include "family_harness.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Vantrel::Protocol::Testing {
namespace {

using Base::col_vector;

struct ColumnFree {
    void operator()(col_vector *c) const { Base::col_free(c); }
};
using ColumnPtr = std::unique_ptr<col_vector, ColumnFree>;

Wire column_header(std::int32_t count, std::int32_t size, std::int32_t kind, std::int32_t flags) {
    Wire w;
    w.i32(count).i32(size).i32(kind).i32(flags);
    return w;
}

template <typename T> T element(col_vector *c, std::int32_t i) {
    T v{};
    const void *p = Base::col_element(c, i);
    EXPECT_NE(p, nullptr) << "element " << i;
    if (p != nullptr) std::memcpy(&v, p, sizeof v);
    return v;
}

// ---- column ---------------------------------------------------------------------------------------

TEST(Column, EmptyColumnIsSixteenBytesOfHeader) {
    ColumnPtr c(Base::col_new(0, 3, 0));
    const Bytes bytes = encode_ok(Peer{}, KXVP_COLUMN, c.get());
    EXPECT_EQ(to_hex(bytes), "00 00 00 00 00 00 00 04 00 00 00 03 00 00 00 00");
    Decoded<col_vector> back(KXVP_COLUMN);
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(Peer{}, KXVP_COLUMN, back.slot(), bytes, err), 0) << err.text();
    EXPECT_EQ(back->count, 0);
    EXPECT_EQ(back->value_type, 3);
}

TEST(Column, EmptyNullableColumnAddsABitmapOfZeroBits) {
    ColumnPtr c(Base::col_new_with_presence(0, 3, 0));
    const Bytes bytes = encode_ok(Peer{}, KXVP_COLUMN, c.get());
    EXPECT_EQ(to_hex(bytes), to_hex(column_header(0, 4, 3, 2).i32(0).i32(0).u8(0)));
    EXPECT_EQ(bytes.size(), 16u + 9u);
}

TEST(Column, NullableColumnWithNoBitSetSendsNoElementsAndEveryElementReadsAbsent) {
    ColumnPtr c(Base::col_new_with_presence(5, 3, 0));
    const Bytes bytes = encode_ok(Peer{}, KXVP_COLUMN, c.get());
    EXPECT_EQ(to_hex(bytes), to_hex(column_header(5, 4, 3, 2).i32(0).i32(5).u8(0)));
    Decoded<col_vector> back(KXVP_COLUMN);
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(Peer{}, KXVP_COLUMN, back.slot(), bytes, err), 0) << err.text();
    ASSERT_EQ(back->count, 5);
    for (std::int32_t i = 0; i < 5; ++i) EXPECT_EQ(Base::col_element(back.get(), i), nullptr) << i;
}

TEST(Column, PresentElementsAloneTravelAndTheRestStayAbsent) {
    ColumnPtr c(Base::col_new_with_presence(4, 10, 0));
    for (std::int32_t i : {1, 3}) {
        const std::int64_t v = -1000000000000 * (i + 1);
        std::memcpy(static_cast<unsigned char *>(c->data) + 8 * i, &v, 8);
        Base::col_set_present(c.get(), i, true);
    }
    const Bytes bytes = encode_ok(Peer{}, KXVP_COLUMN, c.get());
    EXPECT_EQ(to_hex(bytes), to_hex(column_header(4, 8, 10, 2).i32(2).i32(4).u8(0x0a).i64(-2000000000000).i64(-4000000000000)));
    Decoded<col_vector> back(KXVP_COLUMN);
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(Peer{}, KXVP_COLUMN, back.slot(), bytes, err), 0) << err.text();
    EXPECT_EQ(Base::col_element(back.get(), 0), nullptr);
    EXPECT_EQ(element<std::int64_t>(back.get(), 1), -2000000000000);
    EXPECT_EQ(Base::col_element(back.get(), 2), nullptr);
    EXPECT_EQ(element<std::int64_t>(back.get(), 3), -4000000000000);
    EXPECT_EQ(back->data, nullptr) << "reads of a received nullable column go through its accessor";
}

TEST(Column, FloatsTravelAsEightByteDoublesAndNarrowBack) {
    ColumnPtr c(Base::col_new(2, 7, 0));
    const float values[] = {1.5f, -2.25f};
    std::memcpy(c->data, values, sizeof values);
    const Bytes bytes = encode_ok(Peer{}, KXVP_COLUMN, c.get());
    EXPECT_EQ(to_hex(bytes), to_hex(column_header(2, 4, 7, 0).bytes(hex("3ff8000000000000 c002000000000000"))));
    Decoded<col_vector> back(KXVP_COLUMN);
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(Peer{}, KXVP_COLUMN, back.slot(), bytes, err), 0) << err.text();
    EXPECT_EQ(element<float>(back.get(), 0), 1.5f);
    EXPECT_EQ(element<float>(back.get(), 1), -2.25f);

    // A double that no float holds is refused, not wrapped around.
    Decoded<col_vector> huge(KXVP_COLUMN);
    EXPECT_EQ(decode(Peer{}, KXVP_COLUMN, 0, nullptr, huge.slot(),
                     column_header(1, 4, 7, 0).bytes(hex("7e37e43c8800759c")), err),
              1080);
    EXPECT_EQ(huge.get(), nullptr);
}

TEST(Column, ElementSizeOnTheWireIsIgnoredInFavourOfTheKind) {
    const Bytes bytes = column_header(2, 99, 3, 0).i32(7).i32(-8);
    Decoded<col_vector> back(KXVP_COLUMN);
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(Peer{}, KXVP_COLUMN, back.slot(), bytes, err), 0) << err.text();
    EXPECT_EQ(back->stride, 4);
    EXPECT_EQ(element<std::int32_t>(back.get(), 0), 7);
    EXPECT_EQ(element<std::int32_t>(back.get(), 1), -8);
}

TEST(Column, TextElementWithoutTextArrivesAsTheEmptyText) {
    ColumnPtr c(Base::col_new_strings(3));
    Base::col_set_string(c.get(), 0, "north");
    Base::col_set_string(c.get(), 2, "south");
    const Bytes bytes = encode_ok(Peer{}, KXVP_COLUMN, c.get());
    EXPECT_EQ(to_hex(bytes), to_hex(column_header(3, 0, 8, 0).text("north").text("").text("south")));
    Decoded<col_vector> back(KXVP_COLUMN);
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(Peer{}, KXVP_COLUMN, back.slot(), bytes, err), 0) << err.text();
    EXPECT_STREQ(Base::col_get_string(back.get(), 0), "north");
    ASSERT_NE(Base::col_get_string(back.get(), 1), nullptr);
    EXPECT_STREQ(Base::col_get_string(back.get(), 1), "");
    EXPECT_STREQ(Base::col_get_string(back.get(), 2), "south");
}

TEST(Column, EveryKindWithAnElementFormRoundTripsPlainAndNullable) {
    for (int kind : {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12}) {
        for (bool nullable : {false, true}) {
            const std::int32_t count = 5;
            ColumnPtr c(nullable ? Base::col_new_with_presence(count, kind, 0) : Base::col_new(count, kind, 0));
            auto *data = static_cast<unsigned char *>(c->data);
            for (std::int32_t i = 0; i < count; ++i) {
                unsigned char *slot = data + static_cast<std::size_t>(i) * c->stride;
                if (kind == 7) {
                    const float f = -0.5f * static_cast<float>(i) + 3.25f;
                    std::memcpy(slot, &f, 4);
                } else if (kind == 11) {
                    const double d = 1e100 / (i + 1);
                    std::memcpy(slot, &d, 8);
                } else {
                    for (int b = 0; b < c->stride; ++b) slot[b] = static_cast<unsigned char>(0x81 + 13 * i + b);
                }
                if (nullable && i % 2 == 0) Base::col_set_present(c.get(), i, true);
            }
            const Bytes bytes = encode_ok(Peer{}, KXVP_COLUMN, c.get());
            Decoded<col_vector> back(KXVP_COLUMN);
            Base::ErrorObject err;
            ASSERT_EQ(decode_all(Peer{}, KXVP_COLUMN, back.slot(), bytes, err), 0) << kind << ": " << err.text();
            ASSERT_EQ(back->count, count);
            EXPECT_EQ(back->value_type, kind);
            for (std::int32_t i = 0; i < count; ++i) {
                const void *got = Base::col_element(back.get(), i);
                if (nullable && i % 2 != 0) {
                    EXPECT_EQ(got, nullptr) << "kind " << kind << " element " << i;
                    continue;
                }
                ASSERT_NE(got, nullptr) << "kind " << kind << " element " << i;
                EXPECT_EQ(std::memcmp(got, data + static_cast<std::size_t>(i) * c->stride, c->stride), 0)
                    << "kind " << kind << " element " << i;
            }
            EXPECT_EQ(encode_ok(Peer{}, KXVP_COLUMN, back.get()), bytes) << "kind " << kind;
        }
    }
}

TEST(Column, ColumnWithMissingElementsButNoBitmapIsSentWithOne) {
    ColumnPtr c(Base::col_new_empty(3, 3));
    const Bytes bytes = encode_ok(Peer{}, KXVP_COLUMN, c.get());
    EXPECT_EQ(to_hex(bytes), to_hex(column_header(3, 4, 3, 2).i32(0).i32(3).u8(0)));
}

TEST(Column, KindAbove16IsRefusedOnceTheHeaderIsWritten) {
    ColumnPtr c(Base::col_new(1, 3, 0));
    c->value_type = 20;
    Bytes out;
    Base::ErrorObject err;
    EXPECT_EQ(encode(Peer{}, KXVP_COLUMN, c.get(), out, err), 100054);
    EXPECT_EQ(to_hex(out), to_hex(column_header(1, 4, 20, 0)));
}

TEST(Column, MalformedInputGivesItsNumberAndLeavesTheDestinationUnwritten) {
    struct Case {
        const char *what;
        Bytes bytes;
        int expected;
    };
    const Case cases[] = {
        {"negative count", column_header(-1, 4, 3, 0), 100055},
        {"kind 17", column_header(1, 4, 17, 0).i32(0), 100055},
        {"kind -1", column_header(1, 4, -1, 0).i32(0), 100055},
        {"bitmap one bit longer than the count", column_header(3, 4, 3, 2).i32(0).i32(4).u8(0), 1053},
        {"bitmap one bit shorter than the count", column_header(3, 4, 3, 2).i32(0).i32(2).u8(0), 1053},
        {"kind without an element form", column_header(1, 0, 14, 0).i32(0), 1000},
        {"count far beyond the data", column_header(0x7fffffff, 8, 12, 0).i64(1), 100055},
        {"text count far beyond the data", column_header(0x7fffffff, 0, 8, 0).text("a"), 100055},
        {"present elements beyond the data", column_header(8, 8, 11, 2).i32(8).i32(8).u8(0xff).i64(0), 100055},
        {"elements cut short", column_header(2, 4, 3, 0).i32(1), 100055},
        {"header cut short", Wire().i32(2).i32(4), 1},
    };
    for (const Case &c : cases) {
        Base::ErrorObject err;
        auto *sentinel = reinterpret_cast<col_vector *>(0x10);
        col_vector *slot = sentinel;
        EXPECT_EQ(decode(Peer{}, KXVP_COLUMN, 0, nullptr, &slot, c.bytes, err), c.expected) << c.what;
        EXPECT_EQ(slot, sentinel) << c.what;
        if (c.expected == 1053) {
            EXPECT_EQ(err->severity, Base::ERR_SEVERITY_CRITICAL) << c.what;
        }
    }
}

// ---- typed data -------------------------------------------------------------------------------------

struct TypedDataCase {
    std::uint8_t kind;
    Bytes value; // the element in memory
    const char *wire;
};

TEST(TypedData, EveryKindTravelsAsKindByteFlagByteAndElement) {
    const TypedDataCase cases[] = {
        {1, {0xfe}, "01 01 fe"},
        {2, {0x34, 0x12}, "02 01 12 34"},
        {3, {0x2a, 0, 0, 0}, "03 01 00 00 00 2a"},
        {4, {0xc8}, "04 01 c8"},
        {5, {0xff, 0xff}, "05 01 ff ff"},
        {6, {1, 2, 3, 4}, "06 01 04 03 02 01"},
        {7, {0, 0, 0xc0, 0x3f}, "07 01 3f f8 00 00 00 00 00 00"}, // 1.5f, sent as a double
        {9, {0xff, 0xff, 0xff, 0xff}, "09 01 ff ff ff ff"},
        {10, {1, 0, 0, 0, 0, 0, 0, 0x80}, "0a 01 80 00 00 00 00 00 00 01"},
        {11, {0, 0, 0, 0, 0, 0, 0x10, 0x40}, "0b 01 40 10 00 00 00 00 00 00"}, // 4.0
        {12, {8, 7, 6, 5, 4, 3, 2, 1}, "0c 01 01 02 03 04 05 06 07 08"},
    };
    for (const TypedDataCase &c : cases) {
        typed_data value{c.kind, const_cast<std::uint8_t *>(c.value.data())};
        const Bytes bytes = encode_ok(Peer{}, KXVP_TYPED_DATA, &value);
        EXPECT_EQ(to_hex(bytes), c.wire) << int(c.kind);
        Decoded<typed_data> back(KXVP_TYPED_DATA);
        Base::ErrorObject err;
        ASSERT_EQ(decode_all(Peer{}, KXVP_TYPED_DATA, back.slot(), bytes, err), 0) << int(c.kind) << ": " << err.text();
        EXPECT_EQ(back->kind, c.kind);
        ASSERT_NE(back->value, nullptr);
        EXPECT_EQ(std::memcmp(back->value, c.value.data(), c.value.size()), 0) << int(c.kind);
    }
}

TEST(TypedData, TextAndAbsentValues) {
    typed_data text{8, const_cast<char *>("hi")};
    const Bytes bytes = encode_ok(Peer{}, KXVP_TYPED_DATA, &text);
    EXPECT_EQ(to_hex(bytes), "08 01 00 00 00 02 68 69");
    Decoded<typed_data> back(KXVP_TYPED_DATA);
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(Peer{}, KXVP_TYPED_DATA, back.slot(), bytes, err), 0) << err.text();
    EXPECT_STREQ(static_cast<const char *>(back->value), "hi");

    typed_data none{3, nullptr};
    EXPECT_EQ(to_hex(encode_ok(Peer{}, KXVP_TYPED_DATA, &none)), "03 00");
    Decoded<typed_data> empty(KXVP_TYPED_DATA);
    ASSERT_EQ(decode_all(Peer{}, KXVP_TYPED_DATA, empty.slot(), hex("03 00"), err), 0);
    EXPECT_EQ(empty->kind, 3);
    EXPECT_EQ(empty->value, nullptr);
    // Any non-zero flag byte means present.
    Decoded<typed_data> present(KXVP_TYPED_DATA);
    ASSERT_EQ(decode_all(Peer{}, KXVP_TYPED_DATA, present.slot(), hex("01 07 05"), err), 0);
    EXPECT_EQ(*static_cast<std::int8_t *>(present->value), 5);
}

TEST(TypedData, MalformedInputFailsAndLeavesNothingAtTheDestination) {
    struct Case {
        const char *what;
        const char *bytes;
        int expected;
    };
    const Case cases[] = {
        {"kind 17", "11 01 00", 1053},
        {"kind 255", "ff 00", 1053},
        {"kind without an element form", "0d 01", 1000},
        {"no flag byte", "03", -1},
        {"element cut short", "03 01 00 00", -1},
        {"text cut short", "08 01 00 00 00 05 61", 100055},
    };
    for (const Case &c : cases) {
        Base::ErrorObject err;
        typed_data *slot = reinterpret_cast<typed_data *>(0x10);
        EXPECT_EQ(decode(Peer{}, KXVP_TYPED_DATA, 0, nullptr, &slot, hex(c.bytes), err), c.expected) << c.what;
        EXPECT_EQ(slot, nullptr) << c.what;
        EXPECT_NE(err.number(), 0) << c.what;
    }
    typed_data bad{17, nullptr};
    Bytes out;
    Base::ErrorObject err;
    EXPECT_EQ(encode(Peer{}, KXVP_TYPED_DATA, &bad, out, err), 100054);
}

TEST(TypedData, InPlaceDecodeAndReleaseLeaveTheCallersStorage) {
    typed_data storage{0, reinterpret_cast<void *>(0x10)}; // the decoder clears whatever was there
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(Peer{}, KXVP_TYPED_DATA, &storage, hex("0c 01 00 00 00 00 00 00 00 07"), err, nullptr, 1), 0);
    EXPECT_EQ(storage.kind, 12);
    EXPECT_EQ(*static_cast<std::int64_t *>(storage.value), 7);
    release_through_registry(KXVP_TYPED_DATA, 1, 0, &storage); // frees the element, not the storage
    EXPECT_EQ(storage.value, nullptr);

    // A failed in-place decode frees what it read and leaves the storage without a value.
    EXPECT_EQ(decode(Peer{}, KXVP_TYPED_DATA, 1, nullptr, &storage, hex("0c 01 00"), err), -1);
    EXPECT_EQ(storage.value, nullptr);
}

// ---- palette ------------------------------------------------------------------------------------------

palette_cell_info *cell_info(const std::string &text, std::int32_t number) {
    auto *info = static_cast<palette_cell_info *>(std::calloc(1, sizeof(palette_cell_info)));
    info->text1 = new_text(text);
    info->int2 = number;
    return info;
}

palette_cell_result *cell_result(double number, std::int32_t code) {
    auto *result = static_cast<palette_cell_result *>(std::calloc(1, sizeof(palette_cell_result)));
    result->number = number;
    result->int2 = code;
    result->text = new_text("r" + std::to_string(code));
    return result;
}

// A palette built as a decoder would build it, so that its release frees it.
palette *new_palette(std::int32_t rows, std::int32_t columns) {
    auto *p = static_cast<palette *>(std::calloc(1, sizeof(palette)));
    p->rows = rows;
    p->columns = columns;
    p->cell_infos = static_cast<palette_cell_info ***>(std::calloc(rows, sizeof(void *)));
    p->cell_results = static_cast<palette_cell_result ***>(std::calloc(rows, sizeof(void *)));
    for (std::int32_t i = 0; i < rows; ++i) {
        p->cell_infos[i] = static_cast<palette_cell_info **>(std::calloc(columns, sizeof(void *)));
        p->cell_results[i] = static_cast<palette_cell_result **>(std::calloc(columns, sizeof(void *)));
    }
    return p;
}

// Bytes of a "palette cell info" with only its first text and second number set.
Wire &cell_info_bytes(Wire &w, const std::string &text, std::int32_t number) {
    return w.i16(6).field_text(text).field_i32(number).field_i32(0).absent().field_i32(0).absent();
}

TEST(Palette, WithoutCellsSendsByteZeroAndNoCellBytes) {
    palette p{2, 3, nullptr, nullptr, 0, nullptr};
    const Bytes bytes = encode_ok(Peer{}, KXVP_PALETTE, &p);
    EXPECT_EQ(to_hex(bytes), to_hex(Wire().i32(2).i32(3).u8(0).i32(0)));
    Decoded<palette> back(KXVP_PALETTE);
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(Peer{}, KXVP_PALETTE, back.slot(), bytes, err), 0) << err.text();
    EXPECT_EQ(back->rows, 2);
    EXPECT_EQ(back->columns, 3);
    EXPECT_EQ(back->cell_infos, nullptr);
    EXPECT_EQ(back->cell_results, nullptr);
}

TEST(Palette, PresentCellWithoutResultArrivesWithTheNotAvailableResult) {
    palette *p = new_palette(1, 2);
    p->cell_infos[0][1] = cell_info("only", 5);
    Wire expected;
    expected.i32(1).i32(2).u8(1).u8(0).u8(1);
    cell_info_bytes(expected, "only", 5);
    expected.i16(4).id(0x1005).bytes(hex("0000000000000000")).absent().field_i32(1110).field_i32(0);
    expected.i32(0);
    const Bytes bytes = encode_ok(Peer{}, KXVP_PALETTE, p);
    EXPECT_EQ(to_hex(bytes), to_hex(expected));
    release_through_registry(KXVP_PALETTE, 0, 0, p);

    Decoded<palette> back(KXVP_PALETTE);
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(Peer{}, KXVP_PALETTE, back.slot(), bytes, err), 0) << err.text();
    EXPECT_EQ(back->cell_infos[0][0], nullptr);
    EXPECT_EQ(back->cell_results[0][0], nullptr);
    ASSERT_NE(back->cell_results[0][1], nullptr);
    EXPECT_EQ(back->cell_results[0][1]->number, 0.0);
    EXPECT_EQ(back->cell_results[0][1]->text, nullptr);
    EXPECT_EQ(back->cell_results[0][1]->int2, palette_default_result_number);
    EXPECT_EQ(back->cell_results[0][1]->int4, 0);
}

TEST(Palette, CellsAndExtraInfosRoundTrip) {
    palette *p = new_palette(2, 2);
    p->cell_infos[0][0] = cell_info("a", 1);
    p->cell_results[0][0] = cell_result(2.5, 7);
    p->cell_infos[1][1] = cell_info("d", 4);
    p->cell_results[1][1] = cell_result(-1.0, 8);
    p->extra_info_count = 2;
    p->extra_cell_infos = static_cast<palette_cell_info **>(std::calloc(2, sizeof(void *)));
    p->extra_cell_infos[1] = cell_info("extra", 9);
    const Bytes bytes = encode_ok(Peer{}, KXVP_PALETTE, p);
    release_through_registry(KXVP_PALETTE, 0, 0, p);

    Decoded<palette> back(KXVP_PALETTE);
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(Peer{}, KXVP_PALETTE, back.slot(), bytes, err), 0) << err.text();
    EXPECT_STREQ(back->cell_infos[0][0]->text1, "a");
    EXPECT_EQ(back->cell_results[0][0]->number, 2.5);
    EXPECT_STREQ(back->cell_results[0][0]->text, "r7");
    EXPECT_EQ(back->cell_infos[0][1], nullptr);
    EXPECT_EQ(back->cell_infos[1][0], nullptr);
    EXPECT_EQ(back->cell_infos[1][1]->int2, 4);
    EXPECT_EQ(back->cell_results[1][1]->int2, 8);
    ASSERT_EQ(back->extra_info_count, 2);
    EXPECT_EQ(back->extra_cell_infos[0], nullptr);
    EXPECT_STREQ(back->extra_cell_infos[1]->text1, "extra");
    EXPECT_EQ(encode_ok(Peer{}, KXVP_PALETTE, back.get()), bytes);
}

TEST(Palette, MalformedInputFailsBeforeTheMatrixIsAllocated) {
    struct Case {
        const char *what;
        Bytes bytes;
        int expected;
    };
    const Case cases[] = {
        // The largest sizes with a bad cells byte: refused without allocating the rows.
        {"cells byte 2", Wire().i32(0x7fffffff).i32(0x7fffffff).u8(2).i32(0), 1053},
        {"negative rows", Wire().i32(-1).i32(1).u8(0).i32(0), 1053},
        {"negative columns", Wire().i32(1).i32(-3).u8(0).i32(0), 1053},
        {"cells beyond the data", Wire().i32(60000).i32(60000).u8(1).u8(0), 100055},
        {"sizes cut short", Wire().i32(1), 1},
        {"no cells byte", Wire().i32(1).i32(1), -1},
    };
    for (const Case &c : cases) {
        Base::ErrorObject err;
        palette *slot = reinterpret_cast<palette *>(0x10);
        EXPECT_EQ(decode(Peer{}, KXVP_PALETTE, 0, nullptr, &slot, c.bytes, err), c.expected) << c.what;
        EXPECT_EQ(slot, nullptr) << c.what;
    }
}

TEST(Palette, MatrixWithoutColumnsOrRowsIsKeptAsNone) {
    // No byte backs a row without cells: however many there are, nothing is allocated for them.
    for (const auto &[rows, columns] : {std::pair{0x7fffffff, 0}, std::pair{0, 0x7fffffff}, std::pair{0, 0}}) {
        Decoded<palette> back(KXVP_PALETTE);
        Base::ErrorObject err;
        ASSERT_EQ(decode_all(Peer{}, KXVP_PALETTE, back.slot(), Wire().i32(rows).i32(columns).u8(1).i32(0), err), 0)
            << rows << " x " << columns << ": " << err.text();
        EXPECT_EQ(back->rows, rows);
        EXPECT_EQ(back->columns, columns);
        EXPECT_EQ(back->cell_infos, nullptr);
        EXPECT_EQ(back->cell_results, nullptr);
    }
}

TEST(Palette, FailureInsideACellReleasesEverythingDecodedSoFar) {
    palette *p = new_palette(1, 2);
    p->cell_infos[0][0] = cell_info("first", 1);
    p->cell_results[0][0] = cell_result(1.0, 1);
    p->cell_infos[0][1] = cell_info("second", 2);
    Bytes bytes = encode_ok(Peer{}, KXVP_PALETTE, p);
    release_through_registry(KXVP_PALETTE, 0, 0, p);
    bytes.resize(bytes.size() - 20); // inside the second cell's result
    Base::ErrorObject err;
    palette *slot = nullptr;
    EXPECT_EQ(decode(Peer{}, KXVP_PALETTE, 0, nullptr, &slot, bytes, err), 100055);
    EXPECT_EQ(slot, nullptr); // and the leak checker sees nothing left behind
}

TEST(Palette, InPlaceReleaseFreesTheCellsButNotTheStorage) {
    palette *p = new_palette(1, 1);
    p->cell_infos[0][0] = cell_info("x", 1);
    p->cell_results[0][0] = cell_result(3.0, 2);
    const Bytes bytes = encode_ok(Peer{}, KXVP_PALETTE, p);
    release_through_registry(KXVP_PALETTE, 0, 0, p);
    palette storage{};
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(Peer{}, KXVP_PALETTE, &storage, bytes, err, nullptr, 1), 0) << err.text();
    EXPECT_STREQ(storage.cell_infos[0][0]->text1, "x");
    release_through_registry(KXVP_PALETTE, 1, 0, &storage);
    EXPECT_EQ(storage.cell_infos, nullptr);
}

// ---- graph map dbobj ---------------------------------------------------------------------------

graph_map_dbobj *new_graph_map() {
    auto *g = static_cast<graph_map_dbobj *>(std::calloc(1, sizeof(graph_map_dbobj)));
    g->number1 = 11;
    g->number2 = -12;
    g->texts[0] = new_text("layer");
    g->texts[2] = new_text("key");
    g->point = fpoint{1.5f, 2.5f};
    g->rect = frect{0.0f, 1.0f, 2.0f, 3.0f};
    g->point_list_count = 2;
    g->point_list_sizes = static_cast<std::int32_t *>(std::malloc(2 * sizeof(std::int32_t)));
    g->point_list_sizes[0] = 2;
    g->point_list_sizes[1] = 0;
    g->point_lists = static_cast<fpoint **>(std::calloc(2, sizeof(fpoint *)));
    g->point_lists[0] = static_cast<fpoint *>(std::malloc(2 * sizeof(fpoint)));
    g->point_lists[0][0] = fpoint{-1.0f, -2.0f};
    g->point_lists[0][1] = fpoint{4.0f, 8.0f};
    g->point_lists[1] = static_cast<fpoint *>(std::malloc(sizeof(fpoint)));
    return g;
}

Wire &point_bytes(Wire &w, const char *x, const char *y) { return w.i16(2).id(0x1004).bytes(hex(x)).id(0x1004).bytes(hex(y)); }

TEST(GraphMapDbobj, TravelsAsItsSevenItemsAndRoundTrips) {
    graph_map_dbobj *g = new_graph_map();
    const Bytes bytes = encode_ok(Peer{}, KXVP_GRAPH_MAP_DBOBJ, g);
    Wire expected;
    expected.i32(11).i32(-12).i32(3).u8(1).text("layer").u8(0).u8(1).text("key");
    point_bytes(expected, "3fc00000", "40200000");
    expected.i16(4).id(0x1004).bytes(hex("00000000")).id(0x1004).bytes(hex("3f800000")).id(0x1004).bytes(hex("40000000"))
        .id(0x1004).bytes(hex("40400000"));
    expected.i32(2).i32(2).i32(0);
    point_bytes(expected, "bf800000", "c0000000");
    point_bytes(expected, "40800000", "41000000");
    EXPECT_EQ(to_hex(bytes), to_hex(expected));
    release_through_registry(KXVP_GRAPH_MAP_DBOBJ, 0, 0, g);

    Decoded<graph_map_dbobj> back(KXVP_GRAPH_MAP_DBOBJ);
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(Peer{}, KXVP_GRAPH_MAP_DBOBJ, back.slot(), bytes, err), 0) << err.text();
    EXPECT_STREQ(back->texts[0], "layer");
    EXPECT_EQ(back->texts[1], nullptr);
    EXPECT_STREQ(back->texts[2], "key");
    EXPECT_EQ(back->rect.bottom, 3.0f);
    ASSERT_EQ(back->point_list_count, 2);
    EXPECT_EQ(back->point_list_sizes[0], 2);
    EXPECT_EQ(back->point_lists[0][1].y, 8.0f);
    EXPECT_EQ(encode_ok(Peer{}, KXVP_GRAPH_MAP_DBOBJ, back.get()), bytes);
}

TEST(GraphMapDbobj, TextsArrayOfOtherThanThreeEntriesFails) {
    Wire w;
    w.i32(1).i32(2).i32(2).u8(0).u8(0);
    point_bytes(w, "00000000", "00000000");
    Base::ErrorObject err;
    graph_map_dbobj *slot = reinterpret_cast<graph_map_dbobj *>(0x10);
    EXPECT_EQ(decode(Peer{}, KXVP_GRAPH_MAP_DBOBJ, 0, nullptr, &slot, w, err), 1);
    EXPECT_EQ(error_chain(err), (std::vector<int>{100055, 100240}));
    EXPECT_EQ(slot, nullptr);
}

TEST(GraphMapDbobj, PointListsMustBeSoundAndFitTheData) {
    auto prefix = [] {
        Wire w;
        w.i32(1).i32(2).i32(3).u8(0).u8(0).u8(0);
        point_bytes(w, "00000000", "00000000");
        w.i16(4);
        for (int i = 0; i < 4; ++i) w.id(0x1004).i32(0);
        return w;
    };
    Base::ErrorObject err;
    graph_map_dbobj *slot = nullptr;
    EXPECT_EQ(decode(Peer{}, KXVP_GRAPH_MAP_DBOBJ, 0, nullptr, &slot, prefix().i32(1).i32(-1), err), 100055);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(decode(Peer{}, KXVP_GRAPH_MAP_DBOBJ, 0, nullptr, &slot, prefix().i32(2).i32(0x7fffffff).i32(0x7fffffff), err),
              100055);
    EXPECT_EQ(slot, nullptr);
    // A point that cannot be read: its decoder's result, and nothing left behind.
    Wire cut = prefix().i32(1).i32(2);
    point_bytes(cut, "00000000", "00000000").i16(2);
    EXPECT_NE(decode(Peer{}, KXVP_GRAPH_MAP_DBOBJ, 0, nullptr, &slot, cut, err), 0);
    EXPECT_EQ(slot, nullptr);
}

// ---- view ---------------------------------------------------------------------------------------

// A view whose file has three active objects, two of them named; their order is given by the
// file's order index list (the unnamed one first, then "beta", then "alpha").
view_sub *new_view(std::int32_t id) {
    auto *v = static_cast<view_sub *>(std::calloc(1, sizeof(view_sub)));
    v->view_id = id;
    Base::obj_context *file = Base::obj_context_new();
    Base::obj *alpha = Base::obj_context_get_object(file, 0x41424344, "alpha");
    Base::obj *beta = Base::obj_context_get_object(file, 0x41424344, "beta");
    Base::obj *anonymous = Base::obj_context_get_object(file, 0x41424344, nullptr);
    for (Base::obj *o : {alpha, beta, anonymous}) {
        const std::int32_t n = o == alpha ? 1 : o == beta ? 2 : 3;
        Base::obj_set_attribute(o, "number", Base::ATTR_INT32, &n);
    }
    v->file = file;
    return v;
}

const Peer &view_peer() {
    static const Peer peer({{KXVP_VIEW_SUB, 10}});
    return peer;
}

TEST(View, TravelsAsItsViewSubAndGetsTheNamedObjectsInActiveOrder) {
    view_sub *v = new_view(42);
    const Bytes as_view = encode_ok(view_peer(), KXVP_VIEW, v);
    EXPECT_EQ(as_view, encode_ok(view_peer(), KXVP_VIEW_SUB, v)) << "a view and a view sub have one wire form";
    release_through_registry(KXVP_VIEW, 0, 0, v);

    Decoded<view_sub> back(KXVP_VIEW);
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(view_peer(), KXVP_VIEW, back.slot(), as_view, err), 0) << err.text();
    EXPECT_EQ(back->view_id, 42);
    ASSERT_EQ(back->derived_object_count, 2);
    auto **named = reinterpret_cast<Base::obj **>(back->derived_objects);
    EXPECT_STREQ(named[0]->name, "alpha");
    EXPECT_STREQ(named[1]->name, "beta");
    EXPECT_EQ(named[0]->context, back->file) << "the list points into the view's own file";

    // The same bytes as a "view sub" get no list: it belongs to the "view" alone.
    Decoded<view_sub> sub(KXVP_VIEW_SUB);
    ASSERT_EQ(decode_all(view_peer(), KXVP_VIEW_SUB, sub.slot(), as_view, err), 0);
    EXPECT_EQ(sub->derived_objects, nullptr);
}

TEST(View, ActiveOrderFollowsTheOrderIndexListWhenTheFileHasOne) {
    view_sub *v = new_view(7);
    // The sender's file lists its objects in another order: the wire carries that order.
    static std::int32_t order[] = {1, 2, 0};
    v->file->visible_objects = order;
    v->file->visible_count = 3;
    const Bytes bytes = encode_ok(view_peer(), KXVP_VIEW, v);
    v->file->visible_objects = nullptr;
    v->file->visible_count = 0;
    release_through_registry(KXVP_VIEW, 0, 0, v);
    Decoded<view_sub> back(KXVP_VIEW);
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(view_peer(), KXVP_VIEW, back.slot(), bytes, err), 0) << err.text();
    ASSERT_EQ(back->derived_object_count, 2);
    auto **named = reinterpret_cast<Base::obj **>(back->derived_objects);
    EXPECT_STREQ(named[0]->name, "beta");
    EXPECT_STREQ(named[1]->name, "alpha");
}

TEST(View, InPlaceDecodeAndReleaseKeepTheCallersStorage) {
    view_sub *v = new_view(3);
    const Bytes bytes = encode_ok(view_peer(), KXVP_VIEW, v);
    release_through_registry(KXVP_VIEW, 0, 0, v);
    view_sub storage{};
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(view_peer(), KXVP_VIEW, &storage, bytes, err, nullptr, 1), 0) << err.text();
    EXPECT_EQ(storage.derived_object_count, 2);
    release_through_registry(KXVP_VIEW, 1, 0, &storage); // the list and the file go, the storage stays
    EXPECT_EQ(storage.derived_objects, nullptr);
    EXPECT_EQ(storage.file, nullptr);
}

TEST(View, WithoutNamedObjectsThereIsNoList) {
    auto *v = static_cast<view_sub *>(std::calloc(1, sizeof(view_sub)));
    v->view_id = 9;
    const Bytes bytes = encode_ok(view_peer(), KXVP_VIEW, v);
    std::free(v);
    Decoded<view_sub> back(KXVP_VIEW);
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(view_peer(), KXVP_VIEW, back.slot(), bytes, err), 0) << err.text();
    EXPECT_EQ(back->derived_objects, nullptr);
    EXPECT_EQ(back->derived_object_count, 0);
}

// ---- ts list -----------------------------------------------------------------------------------------

TEST(TsList, EveryDecodedObjectPointsBackToItsList) {
    auto *list = static_cast<ts_list_sub *>(std::calloc(1, sizeof(ts_list_sub)));
    list->ts_obj_count = 3;
    list->ts_objs = static_cast<ts_obj **>(std::calloc(3, sizeof(ts_obj *)));
    for (int i : {0, 2}) {
        list->ts_objs[i] = static_cast<ts_obj *>(std::calloc(1, sizeof(ts_obj)));
        list->ts_objs[i]->name = new_text("series " + std::to_string(i));
    }
    const Bytes bytes = encode_ok(Peer{}, KXVP_TS_LIST, list);
    EXPECT_EQ(bytes, encode_ok(Peer{}, KXVP_TS_LIST_SUB, list));
    release_through_registry(KXVP_TS_LIST, 0, 0, list);

    Decoded<ts_list_sub> back(KXVP_TS_LIST);
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(Peer{}, KXVP_TS_LIST, back.slot(), bytes, err), 0) << err.text();
    ASSERT_EQ(back->ts_obj_count, 3);
    EXPECT_EQ(back->ts_objs[0]->owner_list, back.get());
    EXPECT_EQ(back->ts_objs[1], nullptr);
    EXPECT_EQ(back->ts_objs[2]->owner_list, back.get());
    EXPECT_STREQ(back->ts_objs[2]->name, "series 2");
}

TEST(TsList, ListsHeldInlineLinkBackToTheirPlaceInTheFinalBlock) {
    // More lists than a block first holds when the stream cannot tell its length: the block
    // grows as lists arrive, and every series must still point at its list where it ends up.
    constexpr std::int32_t lists = 100;
    auto *block = static_cast<ts_list_sub *>(std::calloc(lists, sizeof(ts_list_sub)));
    for (std::int32_t i = 0; i < lists; ++i) {
        block[i].ts_obj_count = 1;
        block[i].ts_objs = static_cast<ts_obj **>(std::calloc(1, sizeof(ts_obj *)));
        block[i].ts_objs[0] = static_cast<ts_obj *>(std::calloc(1, sizeof(ts_obj)));
        block[i].ts_objs[0]->name = new_text("series " + std::to_string(i));
    }
    const std::uint16_t array = KXVP_TS_LIST | 0x800;
    const Bytes bytes = encode_ok(Peer{}, array, block, 2, lists);
    release_value(protocol(), array, 2, lists, &block);

    for (const bool known_length : {true, false}) {
        ts_list_sub *back = nullptr;
        std::int32_t count = 0;
        Base::ErrorObject err;
        ASSERT_EQ(decode(Peer{}, array, 2, &count, &back, bytes, err, nullptr, known_length), 0) << err.text();
        ASSERT_EQ(count, lists);
        for (std::int32_t i = 0; i < lists; ++i) {
            ASSERT_NE(back[i].ts_objs[0], nullptr);
            EXPECT_EQ(back[i].ts_objs[0]->owner_list, &back[i]) << "list " << i << ", length known: " << known_length;
        }
        release_value(protocol(), array, 2, count, &back);
    }
}

// ---- arrays with their records inline ----------------------------------------------------------------

TEST(InlineArrays, HandWrittenRecordsAreDecodedAndReleasedInTheirPlaces) {
    // Typed data: each element's value is freed, the records themselves stay in the block.
    auto *data = static_cast<typed_data *>(std::calloc(3, sizeof(typed_data)));
    data[0] = typed_data{8, new_text("first")};
    data[2] = typed_data{3, std::malloc(4)};
    std::memset(data[2].value, 0x11, 4);
    const Bytes bytes = inline_array_round_trip(Peer{}, KXVP_TYPED_DATA, data, 3);
    EXPECT_EQ(to_hex(bytes), to_hex(Wire().i32(3).u8(1).u8(8).u8(1).text("first").u8(1).u8(0).u8(0).u8(1).u8(3).u8(1).i32(0x11111111)));

    auto *maps = static_cast<graph_map_dbobj *>(std::calloc(2, sizeof(graph_map_dbobj)));
    graph_map_dbobj *filled = new_graph_map();
    maps[1] = *filled;
    std::free(filled);
    inline_array_round_trip(Peer{}, KXVP_GRAPH_MAP_DBOBJ, maps, 2);

    auto *palettes = static_cast<palette *>(std::calloc(2, sizeof(palette)));
    palette *p = new_palette(1, 1);
    p->cell_infos[0][0] = cell_info("cell", 3);
    palettes[0] = *p;
    std::free(p);
    inline_array_round_trip(Peer{}, KXVP_PALETTE, palettes, 2);
}

TEST(InlineArrays, ViewsKeepTheirNamedObjectsAndReleaseThemInPlace) {
    auto *views = static_cast<view_sub *>(std::calloc(2, sizeof(view_sub)));
    for (int i = 0; i < 2; ++i) {
        view_sub *v = new_view(10 + i);
        views[i] = *v;
        std::free(v);
    }
    const std::uint16_t array = KXVP_VIEW | 0x800;
    const Bytes bytes = encode_ok(view_peer(), array, views, 2, 2);
    view_sub *back = nullptr;
    std::int32_t count = 0;
    Base::ErrorObject err;
    ASSERT_EQ(decode_all(view_peer(), array, &back, bytes, err, &count, 2), 0) << err.text();
    ASSERT_EQ(count, 2);
    EXPECT_EQ(back[1].view_id, 11);
    EXPECT_EQ(back[1].derived_object_count, 2);
    EXPECT_EQ(reinterpret_cast<Base::obj **>(back[1].derived_objects)[0]->context, back[1].file);
    release_value(protocol(), array, 2, count, &back);
    release_value(protocol(), array, 2, 2, &views);
}

TEST(InlineArrays, AFailingElementReleasesTheElementsBeforeIt) {
    auto *data = static_cast<typed_data *>(std::calloc(2, sizeof(typed_data)));
    data[0] = typed_data{8, new_text("kept until the failure")};
    data[1] = typed_data{8, new_text("cut")};
    Bytes bytes = encode_ok(Peer{}, KXVP_TYPED_DATA | 0x800, data, 2, 2);
    release_value(protocol(), KXVP_TYPED_DATA | 0x800, 2, 2, &data);
    bytes.pop_back();
    void *back = nullptr;
    std::int32_t count = 0;
    Base::ErrorObject err;
    EXPECT_EQ(decode(Peer{}, KXVP_TYPED_DATA | 0x800, 2, &count, &back, bytes, err), 100055);
    EXPECT_EQ(back, nullptr);
    EXPECT_EQ(count, 0);
}

TEST(InlineArrays, ColumnsAreAlwaysTheirOwnAllocations) {
    Base::ErrorObject err;
    void *back = nullptr;
    std::int32_t count = 0;
    EXPECT_EQ(decode(Peer{}, KXVP_COLUMN | 0x800, 2, &count, &back, Wire().i32(1).u8(1), err), 100055);
    Bytes out;
    col_vector *none = nullptr;
    EXPECT_EQ(encode(Peer{}, KXVP_COLUMN | 0x800, &none, out, err, 2, 1), 1053);
}

// ---- printers ------------------------------------------------------------------------------------

std::string print(std::uint16_t type, void *value) {
    const Rpc::rpc_type_entry *entry = Rpc::rpcdl_find_type(protocol(), type);
    if (entry == nullptr || entry->printer == nullptr) {
        return "<no printer>";
    }
    Rpc::rpc_arg argument{};
    argument.type_id = type;
    argument.value = value;
    char *text = entry->printer(protocol(), &argument);
    std::string out = text != nullptr ? text : "<none>";
    std::free(text);
    return out;
}

TEST(Printers, AuthStateNamesItsStatesAndRightAlignsOthers) {
    auth_state state{};
    const std::pair<std::int32_t, const char *> cases[] = {
        {1, "done"},       {0, "ready"},      {-1, "fail"},     {-2, "change-pass"},        {-3, "login"},
        {-4, "challenge"}, {-5, "preauth"},   {-6, "oidc"},     {-7, "otp-setup"},          {42, "auth state         42"},
        {-8, "auth state         -8"},
    };
    for (const auto &[value, text] : cases) {
        state.state = value;
        EXPECT_EQ(print(KXVP_AUTH_STATE, &state), text) << value;
    }
    EXPECT_EQ(print(KXVP_AUTH_STATE, nullptr), "(null)");
}

TEST(Printers, ViewShowsItsNumber) {
    view_sub v{};
    v.view_id = 17;
    EXPECT_EQ(print(KXVP_VIEW, &v), "view 17");
    EXPECT_EQ(print(KXVP_VIEW, nullptr), "(null)");
}

} // namespace
} // namespace Vantrel::Protocol::Testing
