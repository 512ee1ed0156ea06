// 3A firmware simulation (3AM): quad gains on the picture.
#include "isp_core/v3am/src/default/v3am_simulation.h"

#include <algorithm>

#include "isp_core/v3am/src/default/v3am_statistics.h"

namespace v3am {
namespace {

// Turns the white-balance and exposure gains into one factor per Bayer quad position and
// multiplies the picture by them. The factors are computed first and then applied sample by sample
// at 12 bits, with sums taken before and after so that the effect can be reported. No state is
// kept between calls.
constexpr int32_t kMaxResult = 0xFFF;

// (int)(sample x gain) within 0..0xFFF; the bounds are applied to the float product.
int32_t gainedSample(int32_t sample, float gain) {
    const float product = static_cast<float>(sample) * gain;
    // Written as a negated comparison because NaN compares false with everything and so also ends
    // here, before the cast.
    if (!(product > 0.0f)) return 0;  // also an undefined product
    if (product >= static_cast<float>(kMaxResult)) return kMaxResult;
    return static_cast<int32_t>(product);
}

}  // namespace

QuadValues quadGains(int patternCode, const Gains& gains, float exposureGain) {
    enum { r = 0, gr = 1, gb = 2, b = 3 };
    static constexpr int kQuadOrder[4][4] = {{r, gr, gb, b}, {gr, r, b, gb}, {gr, b, r, gb}, {b, gr, gb, r}};
    QuadValues quad{};
    // Pattern 1 starts with gr, so the top-left factor is gains[1] x exposureGain. The mask keeps
    // the row index within 0..3.
    for (int p = 0; p < 4; ++p) quad[p] = gains[kQuadOrder[patternCode & 3][p]] * exposureGain;
    return quad;
}

SimulationSums applyQuadGains(const ImageComponent& input, int bits, const QuadValues& gains, ImageComponent& output) {
    SimulationSums sums;
    const int quadRows = std::min(input.getHeight(), output.getHeight()) / 2;
    const int quadColumns = std::min(input.getWidth(), output.getWidth()) / 2;
    for (int q = 0; q < quadRows; ++q)
        for (int half = 0; half < 2; ++half) {
            const int y = 2 * q + half;
            const int32_t* in = input.getPixel(0, y);
            int32_t* out = output.getPixel(0, y);
            for (int c = 0; c < quadColumns; ++c)
                for (int side = 0; side < 2; ++side) {
                    const int x = 2 * c + side;
                    const int position = 2 * half + side;
                    // Example for 10 bits and gain 1.5: 500 becomes 2000, then 3000, and is stored
                    // as 750; 1000 becomes 4000, is limited to 4095 and is stored as 1023.
                    const int32_t sample = toDepth(in[x], bits, kSimulationBits);
                    const int32_t result = gainedSample(sample, gains[position]);
                    sums.before[position] += static_cast<float>(sample);
                    sums.after[position] += static_cast<float>(result);
                    out[x] = toDepth(result, kSimulationBits, bits);
                }
        }
    return sums;
}

}  // namespace v3am
