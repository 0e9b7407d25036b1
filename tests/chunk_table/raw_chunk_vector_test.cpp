#include "chunk_table/raw_chunk_vector.hpp"

#include "chunk_test_support.hpp"

#include <gtest/gtest.h>

#include <numeric>

using namespace Vantrel::ChunkTable;
using chunk_test::message_of;
using chunk_test::Released;
using chunk_test::ScratchDirectory;

namespace {

template <class T>
void fill(RawChunkVector<T> &v, std::uint64_t n, std::uint64_t start = 0) {
    for (std::uint64_t i = start; i < start + n; ++i) v.push_back(static_cast<T>(i));
}

template <class T>
std::vector<T> release(RawChunkVector<T> &v, std::vector<unsigned> *sizes = nullptr) {
    Released released;
    v.release_raw(released.sink());
    if (sizes) *sizes = released.sizes;
    return released.cells<T>();
}

template <class T>
bool counts_up(const std::vector<T> &cells) {
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i] != static_cast<T>(i)) return false;
    return true;
}

TEST(RawChunkVector, NewVectorIsEmpty) {
    RawChunkVector<std::int64_t> v;
    EXPECT_EQ(v.size(), 0u);
    EXPECT_EQ(v.chunk_count(), 0u);
    v.shrink_to_fit();
    int calls = 0;
    v.for_all_chunks([&](const void *, unsigned) { return ++calls, true; });
    v.release_raw([&](void *, unsigned) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST(RawChunkVector, FirstChunkGrowsByDoublingThenLaterChunksStartFull) {
    RawChunkVector<std::int64_t> v;
    EXPECT_EQ(v.chunk_elements(), 131072u);
    EXPECT_EQ(v.capacity(), 128u);
    fill(v, 127);
    EXPECT_EQ(v.chunk_count(), 1u);
    EXPECT_EQ(v.fill(), 127u);
    EXPECT_EQ(v.capacity(), 128u);
    v.push_back(127);
    EXPECT_EQ(v.fill(), 128u);
    EXPECT_EQ(v.capacity(), 256u);
    fill(v, 131072 - 128, 128);
    EXPECT_EQ(v.chunk_count(), 1u);
    EXPECT_EQ(v.fill(), 0u);
    EXPECT_EQ(v.size(), 131072u);
    v.push_back(131072);
    EXPECT_EQ(v.chunk_count(), 2u);
    EXPECT_EQ(v.size(), 131073u);
    EXPECT_EQ(v.capacity(), 131072u);
}

TEST(RawChunkVector, ReleaseHandsOverWholeChunksThenTheFilledPart) {
    RawChunkVector<std::int64_t> v;
    fill(v, 131073);
    std::vector<unsigned> sizes;
    const auto cells = release(v, &sizes);
    EXPECT_EQ(sizes, (std::vector<unsigned>{1048576, 8}));
    EXPECT_EQ(cells.size(), 131073u);
    EXPECT_TRUE(counts_up(cells));
    EXPECT_EQ(v.chunk_count(), 0u);
    EXPECT_EQ(v.size(), 0u);
}

TEST(RawChunkVector, DefaultGeometryPerWidth) {
    EXPECT_EQ(RawChunkVector<std::uint8_t>().chunk_elements(), 1048576u);
    EXPECT_EQ(RawChunkVector<std::uint8_t>().capacity(), 1024u);
    EXPECT_EQ(RawChunkVector<std::int16_t>().chunk_elements(), 524288u);
    EXPECT_EQ(RawChunkVector<std::int16_t>().capacity(), 512u);
    EXPECT_EQ(RawChunkVector<std::uint32_t>().chunk_elements(), 262144u);
    EXPECT_EQ(RawChunkVector<std::uint32_t>().capacity(), 256u);
}

TEST(RawChunkVector, BudgetZeroSpillsTheFirstChunkWhenTheSecondStarts) {
    ScratchDirectory dir;
    RawChunkVector<std::uint32_t> v;
    v.setup_cache({dir.string(), 0, 0});
    EXPECT_EQ(v.chunk_elements(), 262144u);
    EXPECT_EQ(v.capacity(), 256u);
    EXPECT_EQ(v.chunk_limit(), 1u);
    fill(v, 262144);
    EXPECT_TRUE(dir.files().empty());
    EXPECT_EQ(v.cache().chunks_written(), 0u);
    v.push_back(262144);
    EXPECT_EQ(v.cache().chunks_written(), 1u);
    EXPECT_EQ(v.chunks_in_memory(), 1u);
    ASSERT_EQ(dir.files().size(), 1u);

    std::vector<unsigned> sizes;
    const auto cells = release(v, &sizes);
    EXPECT_EQ(sizes, (std::vector<unsigned>{1048576, 4}));
    EXPECT_EQ(cells.size(), 262145u);
    EXPECT_TRUE(counts_up(cells));
    // The file stays until the owner removes the cache.
    EXPECT_EQ(dir.files().size(), 1u);
    v.remove_cache();
    EXPECT_TRUE(dir.files().empty());
}

TEST(RawChunkVector, DestroyingASpilledVectorRemovesItsFile) {
    ScratchDirectory dir;
    {
        RawChunkVector<std::uint8_t> v;
        v.setup_cache({dir.string(), 64, 0});
        fill(v, 1000);
        EXPECT_EQ(dir.files().size(), 1u);
    }
    EXPECT_TRUE(dir.files().empty());
}

TEST(RawChunkVector, SetupAfterAValueIsRefused) {
    RawChunkVector<std::int32_t> v;
    v.push_back(1);
    EXPECT_EQ(message_of<Vantrel::InternalError>([&] { v.setup_cache({}); }), "values already added");
}

TEST(RawChunkVector, VisitingStopsWhenTheVisitorSaysSo) {
    ScratchDirectory dir;
    for (const std::uint64_t budget : {std::uint64_t(0), std::uint64_t(1) << 20}) {
        RawChunkVector<std::uint16_t> v;
        v.setup_cache({dir.string(), 64, budget});
        fill(v, 200);
        int calls = 0;
        v.for_all_chunks([&](const void *, unsigned) { return ++calls, false; });
        EXPECT_EQ(calls, 1) << budget;
    }
}

TEST(RawChunkVector, SpilledChunksCanBeVisitedAgainAndThenReleased) {
    ScratchDirectory dir;
    RawChunkVector<std::uint16_t> v;
    v.setup_cache({dir.string(), 64, 0}); // 32 cells per chunk, one chunk in memory
    fill(v, 100);
    EXPECT_EQ(v.cache().chunks_written(), 3u);
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::uint16_t> seen;
        std::vector<unsigned> counts;
        v.for_all_chunks([&](const void *cells, unsigned count) {
            counts.push_back(count);
            const auto *c = static_cast<const std::uint16_t *>(cells);
            seen.insert(seen.end(), c, c + count);
            return true;
        });
        EXPECT_EQ(counts, (std::vector<unsigned>{32, 32, 32, 4}));
        EXPECT_TRUE(counts_up(seen));
    }
    // Adding after a complete visit appends to the file again.
    fill(v, 100, 100);
    const auto cells = release(v);
    EXPECT_EQ(cells.size(), 200u);
    EXPECT_TRUE(counts_up(cells));
}

TEST(RawChunkVector, ChunkSizesAreCutToWholeCellsAndRaisedToTwoCells) {
    RawChunkVector<std::int64_t> odd;
    odd.setup_cache({"", 20, 0});
    EXPECT_EQ(odd.chunk_elements(), 2u);
    EXPECT_EQ(odd.cache().chunk_size(), 16u);
    RawChunkVector<std::int64_t> tiny;
    tiny.setup_cache({"", 3, 0});
    EXPECT_EQ(tiny.chunk_elements(), 2u);
    EXPECT_EQ(tiny.capacity(), 2u);
    fill(tiny, 9);
    EXPECT_EQ(tiny.size(), 9u);
    EXPECT_TRUE(counts_up(release(tiny)));
}

TEST(RawChunkVector, MemoryBudgetSetsTheLimitFromTheNextChunkOn) {
    ScratchDirectory dir;
    RawChunkVector<std::uint8_t> v;
    v.setup_cache({dir.string(), 16, 64}); // four chunks of 16 cells in memory
    EXPECT_EQ(v.chunk_limit(), 4u);
    fill(v, 16 * 4);
    EXPECT_EQ(v.cache().chunks_written(), 0u);
    // A lower budget keeps the chunks already in memory until the next chunk starts, which
    // then brings the count down to the new limit.
    v.set_memory_budget(16);
    EXPECT_EQ(v.chunk_limit(), 1u);
    EXPECT_EQ(v.chunks_in_memory(), 4u);
    v.push_back(64);
    EXPECT_EQ(v.chunks_in_memory(), 1u);
    EXPECT_EQ(v.cache().chunks_written(), 4u);
    // A higher budget lets the chunks in memory grow again.
    v.set_memory_budget(48);
    fill(v, 16 * 3 - 1, 65);
    EXPECT_EQ(v.chunks_in_memory(), 3u);
    EXPECT_EQ(v.cache().chunks_written(), 4u);
    EXPECT_TRUE(counts_up(release(v)));
}

TEST(RawChunkVector, BudgetWithoutCacheChangesNothing) {
    RawChunkVector<std::uint8_t> v;
    v.set_memory_budget(0);
    EXPECT_EQ(v.chunk_limit(), 0u);
    fill(v, 3 * 1048576 + 5);
    EXPECT_EQ(v.cache().chunks_written(), 0u);
    EXPECT_EQ(v.chunk_count(), 4u);
}

TEST(RawChunkVector, ShrinkToFitKeepsTheValues) {
    RawChunkVector<std::int32_t> v;
    fill(v, 300000);
    v.shrink_to_fit();
    const auto cells = release(v);
    EXPECT_EQ(cells.size(), 300000u);
    EXPECT_TRUE(counts_up(cells));
}

TEST(RawChunkVector, MovingTakesTheChunksAndTheCacheFile) {
    ScratchDirectory dir;
    RawChunkVector<std::uint8_t> source;
    source.setup_cache({dir.string(), 16, 0});
    fill(source, 40);
    RawChunkVector<std::uint8_t> target(std::move(source));
    EXPECT_EQ(source.size(), 0u);
    EXPECT_EQ(source.cache().chunks_written(), 0u);
    EXPECT_EQ(target.size(), 40u);
    EXPECT_TRUE(counts_up(release(target)));
}

TEST(RawChunkVector, LimitsBeyondThirtyTwoBitsOverflow) {
    RawChunkVector<std::uint8_t> v;
    EXPECT_THROW(v.setup_cache({"", 16, std::uint64_t(16) << 32}), boost::numeric::positive_overflow);
    RawChunkVector<std::uint8_t> w;
    w.setup_cache({"", 16, 0});
    EXPECT_THROW(w.set_memory_budget(std::uint64_t(16) << 32), boost::numeric::positive_overflow);
}

} // namespace
