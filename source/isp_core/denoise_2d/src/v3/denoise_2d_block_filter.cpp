// 2-D block-matching denoise (2DNR): the block filter of one block over its window.
#include "isp_core/denoise_2d/src/v3/denoise_2d_block_filter.h"

namespace algmod::dnr2d {
namespace {

// sums += weight * samples over one block row: a 12-bit weight times a 16-bit sample. Kept
// out of line: inlined, the compiler widens the weight to 32 bits and gives up the 16 x 16
// -> 32-bit multiplies.
__attribute__((noinline)) void addWeightedRow(uint32_t* __restrict sums, const uint16_t* __restrict samples,
                                              uint16_t weight) {
    for (int t = 0; t < kRowSamples; ++t) sums[t] += uint32_t{weight} * uint32_t{samples[t]};
}

}  // namespace

FilteredRow filterBlock(const BlockWindow& window, const WeightCurve& curve) {
    constexpr int kOwnCell = kBlockOffsetInWindow / 2;
    int16_t own[4][4];
    for (int a = 0; a < 4; ++a)
        for (int e = 0; e < 4; ++e) own[a][e] = static_cast<int16_t>(window.cells[kOwnCell + a][kOwnCell + e]);

    FilteredRow row{};
    for (int dy = 0; dy < kCandidateSteps; ++dy) {
        // Sum of 16 absolute differences of 12-bit cells: at most 65520, a 16-bit value.
        uint16_t difference[kCandidateLanes] = {};
        for (int a = 0; a < 4; ++a)
            for (int e = 0; e < 4; ++e) {
                const int16_t o = own[a][e];
                const uint16_t* cells = &window.cells[dy + a][e];
                for (int dz = 0; dz < kCandidateLanes; ++dz) {
                    const int16_t delta = static_cast<int16_t>(o - static_cast<int16_t>(cells[dz]));
                    difference[dz] = static_cast<uint16_t>(difference[dz] + static_cast<uint16_t>(delta < 0 ? -delta : delta));
                }
            }
        // One candidate row in 32 bits: 13 weights of at most 4095 times 16-bit samples stay
        // below 2^32; the block's sums are 64-bit.
        uint32_t rowSums[kRowSamples] = {};
        const uint16_t* samples = window.centreRows[dy];
        for (int dz = 0; dz < kCandidateSteps; ++dz) {
            const int32_t weight = candidateWeight(curve, difference[dz] >> 4);
            if (weight == 0) continue;  // adds nothing
            row.weightSum += static_cast<uint64_t>(weight);
            addWeightedRow(rowSums, samples + 2 * dz * 3, static_cast<uint16_t>(weight));
        }
        for (int t = 0; t < kRowSamples; ++t) row.sums[t] += rowSums[t];
    }
    return row;
}

void normaliseRow(const FilteredRow& row, int32_t out[kRowSamples]) {
    const uint64_t divisor = row.weightSum > 0 ? row.weightSum : 1;
    for (int t = 0; t < kRowSamples; ++t) out[t] = static_cast<int32_t>((row.sums[t] * 4) / divisor);
}

}  // namespace algmod::dnr2d
