// 2-D block-matching denoise (2DNR): the block filter, kBlockLanes blocks side by side.
#include "isp_core/denoise_2d/src/v3/denoise_2d_block_filter.h"

#include <cstring>
#include <vector>

// The lane helpers pass vectors by value; they are inlined into each variant of the filter,
// so the argument-passing convention the compiler warns about never applies (it reports it
// at the end of the file, so the warning stays off for the whole file).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace algmod::dnr2d {

WeightLookup::WeightLookup(const WeightCurve& curve) {
    for (int v = 0; v <= kLargestDifference; ++v) byDifference[v] = static_cast<uint16_t>(candidateWeight(curve, v));
}

namespace {

// One value per block of a group: vector types of the compiler.
typedef uint16_t Lanes16 __attribute__((vector_size(kBlockLanes * sizeof(uint16_t))));
typedef int16_t SignedLanes16 __attribute__((vector_size(kBlockLanes * sizeof(int16_t))));

template <typename Vector>
inline Vector load(const void* p) {
    Vector v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// |o - c| of 12-bit values, through their 16-bit signed difference.
inline Lanes16 absoluteDifference(const Lanes16& o, const Lanes16& c) {
    const SignedLanes16 delta = reinterpret_cast<SignedLanes16>(o - c);
    const SignedLanes16 sign = delta >> 15;
    return reinterpret_cast<Lanes16>((delta ^ sign) - sign);
}

}  // namespace

#if defined(__SSE2__)

// 256-bit registers, for processors with AVX2.
namespace avx2 {
#pragma GCC push_options
#pragma GCC target("avx2")
constexpr int kRegisterLanes = 16;
typedef uint16_t Reg16 __attribute__((vector_size(32)));
typedef uint32_t RegU32 __attribute__((vector_size(32)));
typedef short Signed16 __attribute__((vector_size(32)));
constexpr Reg16 kPairsLow = {0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23};
constexpr Reg16 kPairsHigh = {8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31};
inline RegU32 multiplyAddPairs(Reg16 a, Reg16 b) {
    return reinterpret_cast<RegU32>(
        __builtin_ia32_pmaddwd256(reinterpret_cast<Signed16>(a), reinterpret_cast<Signed16>(b)));
}
#include "isp_core/denoise_2d/src/v3/denoise_2d_block_lanes.inc"
#pragma GCC pop_options
}  // namespace avx2

// 128-bit registers: every x86-64 processor has SSE2.
namespace sse2 {
constexpr int kRegisterLanes = 8;
typedef uint16_t Reg16 __attribute__((vector_size(16)));
typedef uint32_t RegU32 __attribute__((vector_size(16)));
typedef short Signed16 __attribute__((vector_size(16)));
constexpr Reg16 kPairsLow = {0, 8, 1, 9, 2, 10, 3, 11};
constexpr Reg16 kPairsHigh = {4, 12, 5, 13, 6, 14, 7, 15};
inline RegU32 multiplyAddPairs(Reg16 a, Reg16 b) {
    return reinterpret_cast<RegU32>(
        __builtin_ia32_pmaddwd128(reinterpret_cast<Signed16>(a), reinterpret_cast<Signed16>(b)));
}
#include "isp_core/denoise_2d/src/v3/denoise_2d_block_lanes.inc"
}  // namespace sse2

std::vector<BlockFilterKernel> blockFilterKernels() {
    std::vector<BlockFilterKernel> kernels{sse2::filterBlocksVariant};
    if (__builtin_cpu_supports("avx2")) kernels.insert(kernels.begin(), avx2::filterBlocksVariant);
    return kernels;
}

#else

// Other processors: the same arithmetic written lane by lane.
namespace portable {
constexpr int kRegisterLanes = 8;
typedef uint16_t Reg16 __attribute__((vector_size(16)));
typedef uint32_t RegU32 __attribute__((vector_size(16)));
constexpr Reg16 kPairsLow = {0, 8, 1, 9, 2, 10, 3, 11};
constexpr Reg16 kPairsHigh = {4, 12, 5, 13, 6, 14, 7, 15};
inline RegU32 multiplyAddPairs(Reg16 a, Reg16 b) {
    RegU32 sum;
    for (int e = 0; e < kRegisterLanes / 2; ++e)
        sum[e] = static_cast<uint32_t>(int32_t{static_cast<int16_t>(a[2 * e])} * static_cast<int16_t>(b[2 * e]) +
                                       int32_t{static_cast<int16_t>(a[2 * e + 1])} * static_cast<int16_t>(b[2 * e + 1]));
    return sum;
}
#include "isp_core/denoise_2d/src/v3/denoise_2d_block_lanes.inc"
}  // namespace portable

std::vector<BlockFilterKernel> blockFilterKernels() { return {portable::filterBlocksVariant}; }

#endif

void filterBlocks(const PassInputs& pass, int first, const WeightLookup& weights, FilteredRows& out) {
    static const BlockFilterKernel widest = blockFilterKernels().front();
    widest(pass, first, weights, out);
}

void normaliseRow(const FilteredRows& rows, int lane, int32_t out[kRowSamples]) {
    const uint64_t divisor = rows.weightSum[lane] > 0 ? rows.weightSum[lane] : 1;
    for (int t = 0; t < kRowSamples; ++t) out[t] = static_cast<int32_t>((rows.sums[t][lane] * 4) / divisor);
}

}  // namespace algmod::dnr2d
