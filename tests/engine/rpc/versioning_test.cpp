// Version negotiation: which versions are agreed for an offer under a reference.
#include "engine/base/err_obj.hpp"
#include "engine/rpc/rpcdl_versioning.hpp"
#include "rpc_test_util.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace Vantrel::Rpc::Testing {
namespace {

using namespace Base;

// Offers as in memory: {type id, versions}.
class Offers {
public:
    Offers(std::initializer_list<rpc_version_offer> offers) {
        for (const rpc_version_offer &s : offers) {
            _versions.push_back(s.versions);
            _offers.push_back(rpc_type_offer{static_cast<std::int16_t>(s.type_id),
                                             static_cast<std::int32_t>(s.versions.size()), nullptr});
        }
        for (std::size_t i = 0; i < _offers.size(); ++i) {
            _offers[i].versions = _versions[i].data();
            _pointers.push_back(&_offers[i]);
        }
    }
    std::int32_t count() const { return static_cast<std::int32_t>(_pointers.size()); }
    rpc_type_offer *const *array() const { return _pointers.data(); }

private:
    std::vector<std::vector<std::uint8_t>> _versions;
    std::vector<rpc_type_offer> _offers;
    std::vector<rpc_type_offer *> _pointers;
};

using Agreed = std::vector<std::pair<std::uint16_t, std::uint64_t>>;

Agreed negotiate(const rpc_protocol *p, std::int32_t reference, const Offers &offers, int *rc = nullptr) {
    rpc_negotiated_list list;
    ErrorObject err;
    const int result = negotiate_type_encodings(p, reference, offers.count(), offers.array(), &list, err);
    if (rc != nullptr) *rc = result;
    Agreed agreed;
    if (list)
        for (const rpc_negotiated_type &n : *list) agreed.push_back({n.type_id, n.entry->version});
    return agreed;
}

TEST(Negotiation, AgreesOnTheHighestCommonSelectableVersion) {
    ProtocolCopy p;
    struct Case {
        const char *what;
        std::int32_t reference;
        Offers offers;
        Agreed agreed;
    } cases[] = {
        {"colset 6..2 under reference 1", 1, {{0x200a, {6, 5, 4, 3, 2}}}, {{0x200a, 6}}},
        {"colset 7, 2: 7 unknown, 2 not selectable for reference 1", 1, {{0x200a, {7, 2}}}, {}},
        {"colset 2 under reference 0", 0, {{0x200a, {2}}}, {{0x200a, 2}}},
        {"model 2, 1", 1, {{0x2000, {2, 1}}}, {{0x2000, 2}}},
        {"model 1 only: version 1 adds nothing", 1, {{0x2000, {1}}}, {}},
        {"number format is not selectable under reference 1", 1, {{0x200e, {2}}}, {}},
        {"order on the wire does not matter", 1, {{0x2005, {5, 9, 7}}}, {{0x2005, 9}}},
        {"obj and ofile under reference 0, listed in reverse", 0, {{0x1006, {3, 2}}, {0x1007, {3, 2}}},
         {{0x1007, 3}, {0x1006, 3}}},
        {"family-0 and unknown families are skipped", 7, {{0x0004, {2}}, {0x9001, {2}}}, {}},
    };
    for (const Case &c : cases) {
        int rc = -1;
        EXPECT_EQ(negotiate(p, c.reference, c.offers, &rc), c.agreed) << c.what;
        EXPECT_EQ(rc, 0) << c.what;
    }
}

TEST(Negotiation, UnknownReferenceIsRefused) {
    ProtocolCopy p;
    int rc = 0;
    EXPECT_TRUE(negotiate(p, 7, Offers{{0x200a, {6}}}, &rc).empty());
    EXPECT_EQ(rc, 100148);
}

TEST(Negotiation, BaselineStillGivesNumberFormatVersionTwo) {
    ProtocolCopy p;
    rpc_peer_encodings peer;
    peer.reference = 1;
    peer.list = std::make_shared<std::vector<rpc_negotiated_type>>();
    const rpc_type_version *v = nullptr;
    ErrorObject err;
    ASSERT_EQ(rpcdl_find_codec(p, 0x200e, &peer, &v, nullptr, err), 0);
    EXPECT_EQ(v->version, 2u);
}

TEST(PeerTable, ChannelsKeepTheirOwnEncodingsAndForgettingClearsThem) {
    ProtocolCopy p;
    ErrorObject err;
    auto six = std::make_shared<std::vector<rpc_negotiated_type>>(
        std::vector<rpc_negotiated_type>{{0x200a, rpcdl_find_type_version(p, 0x200a, 6)}});
    ASSERT_EQ(rpcdl_store_peer_encodings(p, 11, six, 1, err), 0);
    EXPECT_EQ(rpcdl_peer_encodings(p, 11).reference, 1);
    ASSERT_NE(rpcdl_peer_encodings(p, 11).list, nullptr);
    EXPECT_EQ(rpcdl_peer_encodings(p, 12).list, nullptr);
    EXPECT_EQ(rpcdl_peer_encodings(p, 12).reference, 0);

    // A copy taken before a new handshake stays valid and unchanged.
    const rpc_peer_encodings before = rpcdl_peer_encodings(p, 11);
    ASSERT_EQ(rpcdl_store_peer_encodings(p, 11, std::make_shared<std::vector<rpc_negotiated_type>>(), 0, err), 0);
    EXPECT_EQ(before.list->size(), 1u);
    EXPECT_EQ(rpcdl_peer_encodings(p, 11).list->size(), 0u);

    rpcdl_forget_peer_encodings(p, 11);
    EXPECT_EQ(rpcdl_peer_encodings(p, 11).reference, 0);
    EXPECT_EQ(rpcdl_peer_encodings(p, 11).list, nullptr);

    rpcdl_store_peer_encodings(p, 11, six, 1, err);
    rpcdl_set_thread_channel(p, 11);
    EXPECT_EQ(rpcdl_thread_encodings(p).reference, 1);
    rpcdl_set_thread_channel(p, 12);
    EXPECT_EQ(rpcdl_thread_encodings(p).reference, 0);
}

TEST(DefaultOffers, CoverEverySelectableTypeWithVersionOne) {
    ProtocolCopy p;
    const std::vector<rpc_version_offer> offers = rpc_default_offers(p, 1);
    bool colset = false;
    for (const rpc_version_offer &o : offers) {
        if (o.type_id != 0x200a) continue;
        colset = true;
        EXPECT_EQ(o.versions, (std::vector<std::uint8_t>{6, 5, 4, 3, 1}));
    }
    EXPECT_TRUE(colset);
}

} // namespace
} // namespace Vantrel::Rpc::Testing
