// Every older version of a multi-version record carries a subset of the newest version's fields,
// possibly in another order. A record filled in an older version and sent in both that version
// and the newest one must carry each of the older version's fields with the same bytes at the
// place the newest version gives it, and zero or absent everything else. The maps below are
// written from the protocol's field lists, independently of the type table, so a field bound
// to the wrong member in one version shows up here even though each version round-trips alone.
#include "codec_harness.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace Vantrel::Protocol::Testing {
namespace {

struct OlderVersion {
    std::uint16_t type;
    std::uint32_t version;
    std::uint32_t newest;
    // For each wire field of the older version, in order, the 1-based number of the same field
    // in the newest version.
    std::vector<int> in_newest;
};

void PrintTo(const OlderVersion &c, std::ostream *out) {
    *out << "type 0x" << std::hex << c.type << std::dec << " version " << c.version << " against " << c.newest;
}

std::vector<int> range(int from, int to) {
    std::vector<int> out;
    for (int i = from; i <= to; ++i) {
        out.push_back(i);
    }
    return out;
}

std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> out;
    for (const auto &p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

std::string name_of(const testing::TestParamInfo<OlderVersion> &info) {
    const RecordType *type = find_record_type(info.param.type);
    std::string name = std::string(type != nullptr ? type->name : "unknown") + "_v" + std::to_string(info.param.version);
    for (char &c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

// The bytes of field i (its type id and value) of an encoded record.
Bytes field_bytes(const Bytes &bytes, const std::vector<std::size_t> &positions, std::size_t i) {
    const std::size_t end = i + 1 < positions.size() ? positions[i + 1] : bytes.size();
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(positions[i]), bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

std::uint16_t id_of(const Bytes &field) { return static_cast<std::uint16_t>(field.at(0) << 8 | field.at(1)); }

std::int64_t integer_of(const Bytes &field) {
    std::int64_t v = 0;
    for (std::size_t i = 2; i < field.size(); ++i) {
        v = (v << 8) | field[i];
    }
    const std::size_t bits = (field.size() - 2) * 8;
    if (bits < 64 && (v >> (bits - 1)) != 0) {
        v -= std::int64_t{1} << bits; // two's complement of the wire width
    }
    return v;
}

class OlderVersions : public testing::TestWithParam<OlderVersion> {};

TEST_P(OlderVersions, FieldsLandWhereTheNewestVersionCarriesThem) {
    const OlderVersion &c = GetParam();
    const RecordVersion *old_version = find_record_version(c.type, c.version);
    const RecordVersion *new_version = find_record_version(c.type, c.newest);
    ASSERT_NE(old_version, nullptr);
    ASSERT_NE(new_version, nullptr);
    ASSERT_EQ(old_version->field_count, c.in_newest.size());

    const Peer old_peer = Peer::newest_except(c.type, c.version);
    const Peer new_peer = Peer::newest_except(c.type, c.newest);
    RecordFiller filler(old_peer);
    void *record = filler.make(c.type);
    ASSERT_NE(record, nullptr);
    // The filler sets every truth value; alternate them so that two swapped ones differ.
    std::int32_t truths = 0;
    for (std::uint16_t i = 0; i < old_version->field_count; ++i) {
        const FieldDesc &f = old_version->fields[i];
        if (f.kind == FieldKind::Scalar && f.wire_type == 0x100b) {
            const std::int32_t truth = ++truths % 2;
            std::memcpy(static_cast<unsigned char *>(record) + f.offset, &truth, sizeof truth);
        }
    }
    const Bytes old_bytes = encode_ok(old_peer, c.type, record);
    const Bytes new_bytes = encode_ok(new_peer, c.type, record);
    const std::vector<std::size_t> old_at = field_positions(old_peer, *old_version, record, old_bytes);
    const std::vector<std::size_t> new_at = field_positions(new_peer, *new_version, record, new_bytes);

    std::set<int> mapped;
    for (std::size_t i = 0; i < c.in_newest.size(); ++i) {
        const int j = c.in_newest[i] - 1;
        ASSERT_TRUE(j >= 0 && j < new_version->field_count);
        mapped.insert(j);
        const Bytes old_field = field_bytes(old_bytes, old_at, i);
        const Bytes new_field = field_bytes(new_bytes, new_at, static_cast<std::size_t>(j));
        const std::uint16_t old_id = id_of(old_field);
        const std::uint16_t new_id = id_of(new_field);
        if (old_id == new_id) {
            EXPECT_EQ(to_hex(new_field), to_hex(old_field))
                << "field " << i + 1 << " of version " << c.version << " is field " << j + 1 << " of version "
                << c.newest;
        } else if (old_id == 0x1001 && (new_id == 0x1002 || new_id == 0x1003)) {
            // A member that an older version carries narrower keeps its value, sign included.
            EXPECT_EQ(integer_of(new_field), integer_of(old_field)) << "field " << i + 1;
        } else {
            // The one other retyping: a zero-terminated list that the newest version sends as a
            // counted array. Both must at least be present.
            EXPECT_NE(old_id, 0) << "field " << i + 1;
            EXPECT_NE(new_id, 0) << "field " << j + 1;
        }
    }
    // The fields only newer versions carry were never filled: absent, or a zero scalar.
    for (std::size_t j = 0; j < new_version->field_count; ++j) {
        if (mapped.count(static_cast<int>(j)) != 0) {
            continue;
        }
        const Bytes field = field_bytes(new_bytes, new_at, j);
        for (std::size_t k = 2; k < field.size(); ++k) {
            EXPECT_EQ(field[k], 0) << "field " << j + 1 << " of version " << c.newest << ", byte " << k;
        }
    }
    release_value(kxvp(), c.type, 0, 0, record);
}

// Version maps of the protocol's field lists.
const std::vector<OlderVersion> &older_versions() {
    static const std::vector<OlderVersion> all = {
        {0x2008, 1, 4, {1, 2, 4, 5, 6, 7, 8, 9, 10}},                            // calc defn
        {0x2008, 2, 4, range(1, 10)},
        {0x2008, 3, 4, range(1, 11)},
        {0x200a, 1, 6, join({range(1, 9), {11, 12}, range(14, 21), range(24, 28)})}, // colset
        {0x200a, 2, 6, join({range(1, 9), range(11, 28)})},
        {0x200a, 3, 6, join({range(1, 9), range(11, 29)})},
        {0x200a, 4, 6, range(1, 29)},
        {0x200a, 5, 6, range(1, 29)},
        {0x203b, 1, 2, {1, 2, 3, 5}},                                             // colsetpar
        {0x2009, 1, 4, {1, 2, 3, 6, 7}},                                          // column definition
        {0x2009, 2, 4, range(1, 7)},
        {0x2009, 3, 4, range(1, 8)},
        {0x2003, 1, 3, range(1, 7)},                                              // cs param
        {0x2003, 2, 3, range(1, 8)},
        {0x2001, 1, 2, range(1, 4)},                                              // dbset
        {0x2036, 1, 4, range(2, 5)},                                              // pellmark user meta info
        {0x2036, 2, 4, range(2, 7)},
        {0x2036, 3, 4, range(2, 14)},
        {0x2038, 1, 2, {2, 7, 4, 6}},                                             // filterpar
        {0x203a, 1, 2, range(1, 3)},                                              // filterpop
        {0x2037, 1, 2, range(1, 5)},                                              // mdlwrap
        {0x2000, 1, 2, join({range(1, 10), range(12, 21)})},                     // model
        {0x2015, 1, 2, range(1, 7)},                                              // name grp
        {0x200e, 1, 2, {1, 2, 3, 5, 6}},                                          // number format
        {0x2033, 1, 2, range(1, 4)},                                              // sondel param
        {0x201b, 1, 6, {1}},                                                      // ts var obj
        {0x201b, 2, 6, {1}},
        {0x201b, 3, 6, {1}},
        {0x201b, 4, 6, {1}},
        {0x201b, 5, 6, range(1, 7)},
        {0x201d, 1, 3, range(1, 10)},                                             // ts fromto obj
        {0x201d, 2, 3, range(1, 12)},
        {0x2023, 1, 2, {1, 2, 4, 5}},                                             // vmerge
        {0x200f, 1, 2, range(1, 3)},                                              // WCDEF
        {0x2005, 5, 10, join({range(1, 5), range(7, 33), {35, 36}})},            // view sub
        {0x2005, 6, 10, join({range(1, 5), range(7, 33), range(35, 37)})},
        {0x2005, 7, 10, join({range(1, 5), range(7, 37)})},
        {0x2005, 8, 10, join({range(1, 5), range(7, 39)})},
        {0x2005, 9, 10, join({range(1, 5), range(7, 40)})},
        {0x2006, 1, 4, join({{1}, range(3, 20), {22}})},                          // viewcol
        {0x2006, 2, 4, join({{1}, range(3, 22)})},
        {0x2006, 3, 4, range(1, 22)},
        {0x2012, 1, 3, range(1, 5)},                                              // WCOL
        {0x2012, 2, 3, range(1, 6)},
    };
    return all;
}

INSTANTIATE_TEST_SUITE_P(Kxvp, OlderVersions, testing::ValuesIn(older_versions()), name_of);

// Every older engine version of a multi-version type has a map above.
TEST(OlderVersionMaps, CoverEveryOlderVersionTheEngineRegisters) {
    std::set<std::pair<std::uint16_t, std::uint32_t>> listed;
    for (const OlderVersion &c : older_versions()) {
        listed.insert({c.type, c.version});
    }
    for (const RecordVersion *v : kxvp_record_versions()) {
        if (v->client_only) {
            continue;
        }
        std::uint32_t newest = 0;
        for (const RecordVersion *w : kxvp_record_versions()) {
            if (w->type == v->type && !w->client_only) {
                newest = std::max(newest, w->version);
            }
        }
        if (v->version != newest) {
            EXPECT_EQ(listed.count({v->type->type_id, v->version}), 1u)
                << v->type->name << " version " << v->version << " has no map";
        }
    }
}

} // namespace
} // namespace Vantrel::Protocol::Testing
