#include "engine/base/column_vector.hpp"
#include "engine/base/err_obj.hpp"
#include "engine/base/marshal.hpp"
#include "engine/base/value_conversion.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

using namespace Vantrel::Base;

namespace {
std::vector<unsigned char> written(const memory_stream &m) { return {m.out, m.out + m.out_size}; }

template <typename T> std::vector<unsigned char> write_one(int code, T value) {
    memory_stream m;
    memory_stream_init(&m, nullptr, 0);
    ErrorObject err;
    EXPECT_EQ(write_typed_value(code, &m.stream, &value, err), 0) << err.text(0);
    auto bytes = written(m);
    memory_stream_free(&m);
    return bytes;
}
} // namespace

TEST(Marshal, BigEndianForms) {
    using B = std::vector<unsigned char>;
    EXPECT_EQ(write_one<float>(VT_FLOAT, 1.5f), (B{0x3F, 0xF8, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(write_one<std::int32_t>(VT_INT32, 1), (B{0, 0, 0, 1}));
    EXPECT_EQ(write_one<std::uint8_t>(VT_UINT8, 255), (B{0xFF}));
    EXPECT_EQ(write_one<std::int16_t>(VT_INT16, -2), (B{0xFF, 0xFE}));
    EXPECT_EQ(write_one<std::int64_t>(VT_FIXED64, 0x0102030405060708), (B{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(write_one<std::int32_t>(VT_NONE, 7), B{});
}

TEST(Marshal, RoundTripOfEveryType) {
    memory_stream m;
    memory_stream_init(&m, nullptr, 0);
    ErrorObject err;
    const std::int8_t i8 = -7;
    const std::int16_t i16 = -300;
    const std::int32_t i32 = -70000;
    const std::uint8_t u8 = 200;
    const std::uint16_t u16 = 60000;
    const std::uint32_t u32 = 4000000000u;
    const float f = 3.25f;
    const std::int32_t x32 = 12345;
    const std::int64_t x64 = -1234567890123;
    const double d = 1e-300;
    const std::int64_t i64 = INT64_MIN;
    const void *values[] = {&i8, &i16, &i32, &u8, &u16, &u32, &f, nullptr, &x32, &x64, &d, &i64};
    for (int code = 1; code <= 12; ++code) {
        if (code == VT_TEXT) continue;
        ASSERT_EQ(write_typed_value(code, &m.stream, values[code - 1], err), 0);
    }
    memory_stream in;
    memory_stream_init(&in, m.out, m.out_size);
    for (int code = 1; code <= 12; ++code) {
        if (code == VT_TEXT) continue;
        unsigned char slot[8] = {};
        ASSERT_EQ(read_typed_value(code, slot, &in.stream, err), 0) << code;
        EXPECT_EQ(std::memcmp(slot, values[code - 1], static_cast<std::size_t>(value_type_size(code))), 0) << code;
    }
    EXPECT_EQ(stream_remaining(&in.stream), 0);
    unsigned char slot[8];
    EXPECT_EQ(read_typed_value(VT_INT32, slot, &in.stream, err), -1);
    EXPECT_EQ(err.number(), ERR_TRANSPORT_CLOSED);
    memory_stream_free(&m);
}

TEST(Marshal, TypesWithoutABinaryFormFailBothWays) {
    memory_stream m;
    memory_stream_init(&m, "\0\0\0\0\0\0\0\0", 8);
    ErrorObject err;
    unsigned char slot[8] = {};
    for (int code : {8, 13, 14, 15, 16, 17, -1}) {
        EXPECT_EQ(write_typed_value(code, &m.stream, slot, err), ERR_BAD_TYPE) << code;
        EXPECT_EQ(read_typed_value(code, slot, &m.stream, err), ERR_BAD_TYPE) << code;
    }
    memory_stream_free(&m);
}

TEST(Marshal, FloatOutOfRangeIsRefused) {
    const unsigned char big_double[8] = {0x7F, 0xEF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}; // DBL_MAX
    memory_stream m;
    memory_stream_init(&m, big_double, sizeof big_double);
    ErrorObject err;
    float f = 0;
    EXPECT_EQ(read_typed_value(VT_FLOAT, &f, &m.stream, err), ERR_BAD_VALUE);
}

TEST(BitSet, SetAllClearAllFirstAndGrow) {
    bitset *b = bitset_new(10);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(bitset_first(b), -1);
    bitset_set_all(b);
    EXPECT_EQ(b->bits[0], 0xFF);
    EXPECT_EQ(b->bits[1], 0x03);
    EXPECT_EQ(b->set_count, 10);
    bitset_clear_all(b);
    EXPECT_EQ(b->set_count, 0);
    EXPECT_EQ(b->bits[1], 0);
    bitset_set(b, 9);
    bitset_set(b, 9);
    bitset_set(b, 10); // outside: ignored
    EXPECT_EQ(b->set_count, 1);
    EXPECT_EQ(bitset_first(b), 9);
    ASSERT_EQ(bitset_grow(&b, 30), 0);
    EXPECT_EQ(b->nbits, 40);
    EXPECT_TRUE(bitset_test(b, 9));
    for (int i = 10; i < 40; ++i) EXPECT_FALSE(bitset_test(b, i)) << i;
    bitset_set(b, 39);
    bitset_clear(b, 9);
    EXPECT_EQ(bitset_first(b), 39);
    EXPECT_EQ(b->set_count, 1);
    EXPECT_EQ(bitset_new(-1), nullptr);
    EXPECT_EQ(bitset_first(nullptr), -1);
    bitset_free(b);
}

TEST(BitSet, WireFormAndHostileInput) {
    bitset *b = bitset_new(8);
    bitset_set(b, 0);
    bitset_set(b, 7);
    memory_stream m;
    memory_stream_init(&m, nullptr, 0);
    ErrorObject err;
    ASSERT_EQ(bitset_write(b, &m.stream, err), 0);
    EXPECT_EQ(written(m), (std::vector<unsigned char>{0, 0, 0, 2, 0, 0, 0, 8, 0x81, 0}));
    memory_stream in;
    memory_stream_init(&in, m.out, m.out_size);
    bitset *back = nullptr;
    ASSERT_EQ(bitset_read(&back, &in.stream, err), 0);
    EXPECT_EQ(back->nbits, 8);
    EXPECT_EQ(back->set_count, 2);
    EXPECT_EQ(bitset_first(back), 0);
    bitset_free(back);
    bitset_free(b);
    memory_stream_free(&m);

    // A huge announced count with no bits behind it allocates nothing and fails.
    const unsigned char huge[] = {0, 0, 0, 1, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF};
    memory_stream h;
    memory_stream_init(&h, huge, sizeof huge);
    EXPECT_EQ(bitset_read(&back, &h.stream, err), -1);
    EXPECT_EQ(back, nullptr);
    // A negative count.
    const unsigned char negative[] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE};
    memory_stream n;
    memory_stream_init(&n, negative, sizeof negative);
    EXPECT_EQ(bitset_read(&back, &n.stream, err), -1);
    // A lying set count is replaced by the bits' own count; bits past the count are dropped.
    const unsigned char lying[] = {0, 0, 0, 99, 0, 0, 0, 3, 0xFF};
    memory_stream l;
    memory_stream_init(&l, lying, sizeof lying);
    ASSERT_EQ(bitset_read(&back, &l.stream, err), 0);
    EXPECT_EQ(back->set_count, 3);
    EXPECT_EQ(back->bits[0], 0x07);
    bitset_free(back);
}

TEST(BitSet, TruncatedInputAtEveryLength) {
    const unsigned char full[] = {0, 0, 0, 3, 0, 0, 0, 20, 0x01, 0x02, 0x04};
    for (std::size_t len = 0; len < sizeof full; ++len) {
        memory_stream m;
        memory_stream_init(&m, full, len);
        ErrorObject err;
        bitset *b = nullptr;
        EXPECT_EQ(bitset_read(&b, &m.stream, err), -1) << len;
        EXPECT_EQ(b, nullptr);
    }
}

TEST(Columns, PlainPresenceStringsAndEmpty) {
    EXPECT_EQ(col_new(-1, VT_INT32, 0), nullptr);
    EXPECT_EQ(col_new(3, 17, 0), nullptr);
    col_vector *plain = col_new(3, VT_INT32, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->stride, 4);
    *static_cast<std::int32_t *>(col_element(plain, 2)) = 9;
    EXPECT_EQ(*static_cast<std::int32_t *>(col_element(plain, 2)), 9);
    EXPECT_EQ(col_element(plain, 3), nullptr);
    EXPECT_EQ(col_element(plain, -1), nullptr);
    col_free(plain);
    col_vector *none = col_new(0, VT_DOUBLE, 0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(col_element(none, 0), nullptr);
    col_free(none);

    col_vector *presence = col_new_with_presence(4, VT_DOUBLE, 0);
    EXPECT_EQ(col_element(presence, 1), nullptr);
    ASSERT_EQ(col_set_present(presence, 1, true), 0);
    ASSERT_NE(col_element(presence, 1), nullptr);
    EXPECT_EQ(col_presence_bits(presence)->set_count, 1);
    bitset *wrong = bitset_new(3);
    EXPECT_EQ(col_set_presence_bits(presence, wrong), -1); // wrong size: refused, the caller keeps it
    bitset_free(wrong);
    bitset *all = bitset_new(4);
    bitset_set_all(all);
    EXPECT_EQ(col_set_presence_bits(presence, all), 0);
    EXPECT_NE(col_element(presence, 3), nullptr);
    col_detach_data(presence);
    EXPECT_EQ(presence->data, nullptr);
    EXPECT_NE(col_element(presence, 3), nullptr) << "the accessor still reaches the present elements";
    EXPECT_EQ(col_element(presence, 4), nullptr);
    col_free(presence); // the holder still frees the storage

    col_vector *strings = col_new_strings(20);
    const char *first = col_set_string(strings, 0, "north");
    col_set_string(strings, 1, "south");
    EXPECT_EQ(col_set_string(strings, 2, "north"), first); // shared with a recent equal value
    EXPECT_STREQ(col_get_string(strings, 1), "south");
    EXPECT_EQ(col_set_string(strings, 3, nullptr), nullptr);
    EXPECT_EQ(col_get_string(strings, 3), nullptr);
    for (int i = 4; i < 16; ++i) col_set_string(strings, i, std::to_string(i).c_str());
    EXPECT_NE(col_set_string(strings, 16, "north"), first); // out of the ten-element window
    EXPECT_EQ(col_set_string(strings, 20, "x"), nullptr);
    col_free(strings);

    col_vector *empty = col_new_empty(5, VT_INT32);
    EXPECT_TRUE(col_is_empty_kind(empty));
    EXPECT_EQ(col_element(empty, 0), nullptr);
    col_free(empty);
}

TEST(Containers, StringArraysTablesAndPointerLists) {
    char **array = static_cast<char **>(std::calloc(3, sizeof(char *)));
    array[0] = static_cast<char *>(std::malloc(2));
    array[1] = static_cast<char *>(std::malloc(2));
    EXPECT_EQ(strarray_count(array), 2);
    EXPECT_EQ(strarray_count(nullptr), 0);
    strarray_free(array);

    strtable *t = strtable_new(2, 3);
    ASSERT_NE(t, nullptr);
    t->cells[1][2] = static_cast<char *>(std::malloc(4));
    EXPECT_EQ(t->cells[0][0], nullptr);
    strtable_free(t);
    EXPECT_EQ(strtable_new(-1, 2), nullptr);

    ptrlist *l = ptrlist_new();
    int items[25];
    for (int &i : items) ASSERT_TRUE(ptrlist_push(l, &i));
    EXPECT_EQ(l->count, 25);
    EXPECT_EQ(l->items[25], nullptr);
    ptrlist_remove(l, 0);
    ptrlist_remove(l, 99);
    ptrlist_remove(l, -1);
    EXPECT_EQ(l->count, 24);
    EXPECT_EQ(l->items[0], &items[1]);
    EXPECT_EQ(l->items[24], nullptr);
    ptrlist_free(l);
}

TEST(StreamReadAlloc, GrowsWithTheDataAndChecksWhatRemains) {
    std::vector<unsigned char> data(3 << 20);
    std::mt19937 rng(7);
    for (auto &b : data) b = static_cast<unsigned char>(rng());
    memory_stream m;
    memory_stream_init(&m, data.data(), data.size());
    ErrorObject err;
    EXPECT_EQ(stream_read_alloc(&m.stream, static_cast<std::int64_t>(data.size()) + 1, 0, err), nullptr);
    EXPECT_EQ(err.number(), ERR_DECODE);
    unsigned char *block = stream_read_alloc(&m.stream, static_cast<std::int64_t>(data.size()), 4, err);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block + 4, data.data(), data.size()), 0);
    std::free(block);
}
