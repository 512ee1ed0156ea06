// 2-D block-matching denoise (2DNR): the block filter, kBlockLanes blocks side by side.
#include "isp_core/denoise_2d/src/v3/denoise_2d_block_filter.h"

#include <cstring>

// The lane helpers pass vectors by value; they are inlined into both clones of the filter,
// so the argument-passing convention the compiler warns about never applies (it reports it
// at the end of the file, so the warning stays off for the whole file).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace algmod::dnr2d {

WeightLookup::WeightLookup(const WeightCurve& curve) {
    for (int v = 0; v <= kLargestDifference; ++v) byDifference[v] = static_cast<uint16_t>(candidateWeight(curve, v));
}

namespace {

// One value per block of a group, or of half a group: vector types of the compiler, no
// wider than two of the target's registers.
typedef uint16_t Lanes16 __attribute__((vector_size(kBlockLanes * sizeof(uint16_t))));
typedef int16_t SignedLanes16 __attribute__((vector_size(kBlockLanes * sizeof(int16_t))));
constexpr int kHalf = kBlockLanes / 2;
typedef uint16_t Half16 __attribute__((vector_size(kHalf * sizeof(uint16_t))));
typedef uint32_t Half32 __attribute__((vector_size(kHalf * sizeof(uint32_t))));

template <typename Vector>
inline Vector load(const void* p) {
    Vector v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// |o - c| of 12-bit values, through their 16-bit signed difference.
inline Lanes16 absoluteDifference(Lanes16 o, Lanes16 c) {
    const SignedLanes16 delta = reinterpret_cast<SignedLanes16>(o - c);
    const SignedLanes16 sign = delta >> 15;
    return reinterpret_cast<Lanes16>((delta ^ sign) - sign);
}

// A 64-bit sum kept as two 32-bit halves, so the lanes stay 32 bits wide.
struct WideSum {
    Half32 low = {}, high = {};
    void add(Half32 v) {
        low += v;
        high -= reinterpret_cast<Half32>(low < v);  // a carry compares as all ones, -1
    }
};

}  // namespace

// The AVX2 clone is picked at run time where the processor has it; integer arithmetic gives
// the same results on either path.
__attribute__((target_clones("avx2", "default"))) void filterBlocks(const PassInputs& pass, int first,
                                                                    const WeightLookup& weights, FilteredRows& out) {
    constexpr int kOwnCell = kBlockOffsetInWindow / 2;
    Lanes16 own[4][4];
    for (int a = 0; a < 4; ++a)
        for (int e = 0; e < 4; ++e) {
            const int n = kOwnCell + e;
            own[a][e] = load<Lanes16>(pass.cells[kOwnCell + a][n & 1] + first + n / 2);
        }

    WideSum sums[kRowSamples][2];
    Half32 weightSum[2] = {};
    for (int dy = 0; dy < kCandidateSteps; ++dy) {
        Half32 weight[kCandidateSteps][2];
        int weighted[kCandidateSteps];  // the dz whose weight is not 0 in some lane
        int weightedCount = 0;
        for (int dz = 0; dz < kCandidateSteps; ++dz) {
            // Sum of 16 absolute differences of 12-bit cells: at most 65520, a 16-bit value.
            Lanes16 difference = {};
            for (int a = 0; a < 4; ++a)
                for (int e = 0; e < 4; ++e) {
                    const int n = dz + e;
                    difference +=
                        absoluteDifference(own[a][e], load<Lanes16>(pass.cells[dy + a][n & 1] + first + n / 2));
                }
            uint16_t index[kBlockLanes];
            uint32_t w[kBlockLanes];
            std::memcpy(index, &difference, sizeof index);
            uint32_t any = 0;
            for (int l = 0; l < kBlockLanes; ++l) {
                w[l] = weights.byDifference[index[l] >> 4];
                any |= w[l];
            }
            for (int h = 0; h < 2; ++h) {
                weight[dz][h] = load<Half32>(w + h * kHalf);
                weightSum[h] += weight[dz][h];
            }
            if (any != 0) weighted[weightedCount++] = dz;
        }
        // One candidate row in 32 bits: 13 weights of at most 4095 times 16-bit samples stay
        // below 2^32; the block's sums are 64-bit (169 weights fit 32 bits).
        for (int t = 0; t < kRowSamples; ++t) {
            const int j = t / 3, channel = t % 3;
            for (int h = 0; h < 2; ++h) {
                Half32 rowSum = {};
                for (int i = 0; i < weightedCount; ++i) {
                    const int dz = weighted[i];
                    const int column = 2 * dz + j;  // window column of the tap
                    const uint16_t* samples =
                        pass.centreRows[dy][channel][column & 3] + first + column / 4 + h * kHalf;
                    rowSum += weight[dz][h] * __builtin_convertvector(load<Half16>(samples), Half32);
                }
                sums[t][h].add(rowSum);
            }
        }
    }
    for (int t = 0; t < kRowSamples; ++t)
        for (int h = 0; h < 2; ++h)
            for (int l = 0; l < kHalf; ++l)
                out.sums[t][h * kHalf + l] = (uint64_t{sums[t][h].high[l]} << 32) | sums[t][h].low[l];
    std::memcpy(out.weightSum, weightSum, sizeof out.weightSum);
}

void normaliseRow(const FilteredRows& rows, int lane, int32_t out[kRowSamples]) {
    const uint64_t divisor = rows.weightSum[lane] > 0 ? rows.weightSum[lane] : 1;
    for (int t = 0; t < kRowSamples; ++t) out[t] = static_cast<int32_t>((rows.sums[t][lane] * 4) / divisor);
}

}  // namespace algmod::dnr2d
