// Bulk copies on the thread team: several buffers in one pass, their chunks cut across the
// buffers' ends, copy every sample of each buffer and nothing after it, on any team size.
#include "vpp_core/bulk_samples.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cstdint>
#include <vector>

namespace {

TEST(BulkSamples, ManyBuffersInOnePassCopyEachWholeAndNothingMore) {
    // Sizes around the 65536-sample chunk: empty, one sample, chunk ends inside a buffer,
    // and enough in all for the team.
    const std::vector<std::size_t> sizes = {0, 70001, 1, 131073, 5, 65536, 0, 3};
    const int savedThreads = omp_get_max_threads();
    for (const int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        omp_set_num_threads(threads);
        std::vector<std::vector<int32_t>> from, to;
        std::vector<bulk_samples::Copy> copies;
        for (std::size_t b = 0; b < sizes.size(); ++b) {
            from.emplace_back(sizes[b]);
            for (std::size_t i = 0; i < sizes[b]; ++i) from[b][i] = static_cast<int32_t>(b * 1000003 + i);
            to.emplace_back(sizes[b] + 1, -1);  // one guard sample after the copy
        }
        for (std::size_t b = 0; b < sizes.size(); ++b) copies.push_back({from[b].data(), sizes[b], to[b].data()});
        bulk_samples::copyAll(copies);
        for (std::size_t b = 0; b < sizes.size(); ++b) {
            for (std::size_t i = 0; i < sizes[b]; ++i)
                ASSERT_EQ(to[b][i], from[b][i]) << "buffer " << b << ", sample " << i;
            EXPECT_EQ(to[b][sizes[b]], -1) << "buffer " << b << ": written past its end";
        }
    }
    omp_set_num_threads(savedThreads);
}

}  // namespace
