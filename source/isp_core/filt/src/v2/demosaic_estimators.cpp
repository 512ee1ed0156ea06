// Demosaic filter v2.2: per-window estimators (cross average, activity, gradients,
// decision, demoire, moire interpolation, depurple, sharpener).
#include "isp_core/filt/src/v2/demosaic_estimators.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "vpp_core/fixed_point.h"

namespace dmsc {
namespace {

int32_t absDiff(int32_t a, int32_t b) { return std::abs(a - b); }
int32_t halfAbsDiff(int32_t a, int32_t b) { return std::abs(a - b) / 2; }

// Offsets (dy, dx) of the two samples of one diagonal pair of greens.
struct DiagonalPair {
    int dy0, dx0, dy1, dx1;
};
using PairTable = std::array<DiagonalPair, 16>;

// Every pair of green positions of the central 5x5 that are diagonal neighbours.
// Greens sit where dy + dx is odd around a red or blue site, even around a green site.
constexpr PairTable greenDiagonalPairs(int parity) {
    PairTable pairs{};
    int n = 0;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            if (((dy + dx) & 1) != parity) continue;
            for (int step : {1, -1}) {
                const int dy1 = dy + 1;
                const int dx1 = dx + step;
                if (dy1 <= 2 && dx1 >= -2 && dx1 <= 2) pairs[n++] = {dy, dx, dy1, dx1};
            }
        }
    }
    return pairs;
}
constexpr PairTable kPairsAroundRedBlue = greenDiagonalPairs(1);
constexpr PairTable kPairsAroundGreen = greenDiagonalPairs(0);

// Mean of n estimates from their sum, with the hardware's reciprocals (n = 1..8).
int32_t meanOfEstimates(int32_t sum, int n) {
    switch (n) {
        case 1: return sum;
        case 2: return sum >> 1;
        case 3: return (sum * 341 + 512) >> 10;
        case 4: return sum >> 2;
        case 5: return (sum * 205 + 512) >> 10;
        case 6: return (sum * 171 + 512) >> 10;
        case 7: return (sum * 73 + 256) >> 9;
        default: return sum >> 3;
    }
}

// round(1024 / n) for n = 2..30, the blend's reciprocal of l + m.
constexpr int32_t kReciprocal[31] = {0,  0,  512, 341, 256, 205, 171, 146, 128, 114, 102,
                                     93, 85, 79,  73,  68,  64,  60,  57,  54,  51,  49,
                                     47, 45, 43,  41,  39,  38,  37,  35,  34};

// Sum and count of the estimates whose gradient equals `level`.
struct EstimateSum {
    int32_t sum = 0;
    int count = 0;
};
EstimateSum estimatesAt(const Directional& gradient, const Directional& estimate, int32_t level) {
    EstimateSum s;
    for (int k = 0; k < 8; ++k) {
        if (gradient[k] == level) {
            s.sum += estimate[k];
            ++s.count;
        }
    }
    return s;
}

// Weighted 5x5 sum sum(k * P) over a kernel given row by row, dy = -2..2, dx = -2..2.
int32_t kernel5x5(const Window& p, const int8_t (&k)[25]) {
    int32_t sum = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) sum += k[(dy + 2) * 5 + (dx + 2)] * p(dy, dx);
    return sum;
}

constexpr int8_t kDemoireRedBlueA[25] = {0,  1, 0,  1, 0,  -1, 0, -6, 0, -1, 0, 6, 0,
                                         6,  0, -1, 0, -6, 0,  -1, 0, 1, 0, 1, 0};
constexpr int8_t kDemoireRedBlueB[25] = {0,  -1, 0, -1, 0,  -1, 0, 2, 0, -1, 0, 2, 0,
                                         2,  0,  -1, 0, 2, 0,  -1, 0, -1, 0, -1, 0};
constexpr int8_t kDemoireGreenA[25] = {0, 0, 1, 0, 0, 0, -2, 0, -2, 0, 1, 0, 4,
                                       0, 1, 0, -2, 0, -2, 0, 0, 0, 1, 0, 0};
constexpr int8_t kDemoireGreenB[25] = {0, 0, -1, 0, 0, 0, 0, 0, 0, 0, -1, 0, 4,
                                       0, -1, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0};

// Colour inconsistency of a red or blue site: the largest of eight mismatches between
// the greens on one side and those of the opposite side.
int32_t inconsistencyRedBlue(const Window& p) {
    const int32_t N = p(-1, 0), S = p(1, 0), W = p(0, -1), E = p(0, 1);
    const int32_t terms[8] = {
        std::abs((p(-1, 2) + p(1, 2)) / 2 + mean3(p(-2, 1), E, p(2, 1)) - N - S) / 2,
        std::abs((p(-1, -2) + p(1, -2)) / 2 + mean3(p(-2, -1), W, p(2, -1)) - N - S) / 2,
        std::abs((p(-2, -1) + p(-2, 1)) / 2 + mean3(p(-1, -2), N, p(-1, 2)) - W - E) / 2,
        std::abs((p(2, -1) + p(2, 1)) / 2 + mean3(p(1, -2), S, p(1, 2)) - W - E) / 2,
        std::abs((p(-1, 2) + p(-2, 1)) / 4 + (N + E) / 4 - (W + S) / 2),
        std::abs((p(-1, -2) + p(-2, -1)) / 4 + (W + N) / 4 - (E + S) / 2),
        std::abs((W + S) / 4 + (p(1, -2) + p(2, -1)) / 4 - (N + E) / 2),
        std::abs((E + S) / 4 + (p(1, 2) + p(2, 1)) / 4 - (W + N) / 2),
    };
    return *std::max_element(std::begin(terms), std::end(terms));
}

int32_t inconsistencyGreen(const Window& p) {
    const int32_t C = p(0, 0);
    // Twice the mean of three (x 682 / 1024, rounded).
    const int32_t cv = ((C + p(-2, 0) + p(2, 0)) * 341 + 256) >> 9;
    const int32_t ch = ((C + p(0, -2) + p(0, 2)) * 341 + 256) >> 9;
    const int32_t terms[8] = {
        std::abs((p(-1, 1) + p(1, 1)) / 2 + mean3(p(-2, 2), p(0, 2), p(2, 2)) - cv) / 2,
        std::abs((p(-1, -1) + p(1, -1)) / 2 + mean3(p(-2, -2), p(0, -2), p(2, -2)) - cv) / 2,
        std::abs((p(-1, -1) + p(-1, 1)) / 2 + mean3(p(-2, -2), p(-2, 0), p(-2, 2)) - ch) / 2,
        std::abs((p(1, -1) + p(1, 1)) / 2 + mean3(p(2, -2), p(2, 0), p(2, 2)) - ch) / 2,
        std::abs((p(-2, 2) + p(-1, 1)) / 2 - C),
        std::abs((p(-1, -1) + p(-2, -2)) / 2 - C),
        std::abs((p(1, -1) + p(2, -2)) / 2 - C),
        std::abs((p(2, 2) + p(1, 1)) / 2 - C),
    };
    return *std::max_element(std::begin(terms), std::end(terms));
}

// A far candidate limited against the centre difference x of its colour: none when the
// signs differ, the centre difference when the candidate is larger, else shrunk (x/8).
int32_t limitCandidate(int32_t candidate, int32_t x, int32_t satShrink) {
    if (candidate * x < 0) return 0;
    if (std::abs(x) < std::abs(candidate)) return x;
    return (satShrink * candidate) >> 3;
}

// Response of a line of five values from the centre outward: |sum k_i * line_i| >> 6,
// k = (-2, -1, 0, 1, 2), clipped to 0..255.
int32_t lineResponse(int32_t l0, int32_t l1, int32_t /*l2*/, int32_t l3, int32_t l4) {
    return std::min<int32_t>(std::abs(-2 * l0 - l1 + l3 + 2 * l4) >> 6, 255);
}

enum Side : int { kSideE = 0, kSideN = 1, kSideW = 2, kSideS = 3 };

// Far blue, red and green of one side.
struct FarColours {
    int32_t blue, red, green;
};

// Line responses of the four sides (E, N, W, S) of a red or blue site.
void lineResponsesRedBlue(const Window& p, int32_t (&response)[4]) {
    const int32_t N = p(-1, 0), S = p(1, 0), W = p(0, -1), E = p(0, 1);
    response[kSideE] = lineResponse((N + S) / 2, E, (p(-1, 2) + p(1, 2)) / 2, p(0, 3), (p(-1, 4) + p(1, 4)) / 2);
    response[kSideN] = lineResponse((W + E) / 2, N, (p(-2, -1) + p(-2, 1)) / 2, p(-3, 0), (p(-4, -1) + p(-4, 1)) / 2);
    response[kSideW] = lineResponse((N + S) / 2, W, (p(-1, -2) + p(1, -2)) / 2, p(0, -3), (p(-1, -4) + p(1, -4)) / 2);
    response[kSideS] = lineResponse((W + E) / 2, S, (p(2, -1) + p(2, 1)) / 2, p(3, 0), (p(4, -1) + p(4, 1)) / 2);
}

void lineResponsesGreen(const Window& p, int32_t (&response)[4]) {
    const int32_t C = p(0, 0);
    response[kSideE] = lineResponse(C, (p(-1, 1) + p(1, 1)) / 2, p(0, 2), (p(-1, 3) + p(1, 3)) / 2, p(0, 4));
    response[kSideN] = lineResponse(C, (p(-1, -1) + p(-1, 1)) / 2, p(-2, 0), (p(-3, -1) + p(-3, 1)) / 2, p(-4, 0));
    response[kSideW] = lineResponse(C, (p(-1, -1) + p(1, -1)) / 2, p(0, -2), (p(-1, -3) + p(1, -3)) / 2, p(0, -4));
    response[kSideS] = lineResponse(C, (p(1, -1) + p(1, 1)) / 2, p(2, 0), (p(3, -1) + p(3, 1)) / 2, p(4, 0));
}

// Far colours of one side of a red or blue site: at a red site the diagonal pairs at
// distance 3 are blue and the straight samples at distance 4 red; at a blue site the reverse.
FarColours farColoursRedBlue(const Window& p, int type, int side) {
    int32_t pair = 0, straight = 0, green = 0;
    switch (side) {
        case kSideE:
            pair = (p(1, 3) + p(-1, 3)) / 2, straight = p(0, 4), green = mean3(p(1, 4), p(0, 3), p(-1, 4));
            break;
        case kSideN:
            pair = (p(-3, 1) + p(-3, -1)) / 2, straight = p(-4, 0), green = mean3(p(-3, 0), p(-4, 1), p(-4, -1));
            break;
        case kSideW:
            pair = (p(1, -3) + p(-1, -3)) / 2, straight = p(0, -4), green = mean3(p(1, -4), p(0, -3), p(-1, -4));
            break;
        default:
            pair = (p(3, 1) + p(3, -1)) / 2, straight = p(4, 0), green = mean3(p(4, 1), p(4, -1), p(3, 0));
            break;
    }
    return type == kRedSite ? FarColours{pair, straight, green} : FarColours{straight, pair, green};
}

// Far colours of one side of a green site: the sample at distance 3 along the side and the
// pair at distance 4 across it. Around a green of a red row red lies along the row (E, W)
// and blue along the column (N, S); around a green of a blue row the reverse.
FarColours farColoursGreen(const Window& p, int type, int side) {
    int32_t along = 0, across = 0, green = 0;
    switch (side) {
        case kSideE:
            along = p(0, 3), across = (p(1, 4) + p(-1, 4)) / 2, green = mean3(p(1, 3), p(0, 4), p(-1, 3));
            break;
        case kSideN:
            along = p(-3, 0), across = (p(-4, 1) + p(-4, -1)) / 2, green = mean3(p(-3, 1), p(-3, -1), p(-4, 0));
            break;
        case kSideW:
            along = p(0, -3), across = (p(1, -4) + p(-1, -4)) / 2, green = mean3(p(1, -3), p(0, -4), p(-1, -3));
            break;
        default:
            along = p(3, 0), across = (p(4, 1) + p(4, -1)) / 2, green = mean3(p(4, 0), p(3, 1), p(3, -1));
            break;
    }
    const bool eastWest = side == kSideE || side == kSideW;
    const bool redAlong = (type == kGreenInRedRow) == eastWest;
    return redAlong ? FarColours{across, along, green} : FarColours{along, across, green};
}

}  // namespace

int32_t rampWeight(const Ramp& ramp, int32_t x) {
    if (x <= ramp.threshold) return ramp.r1;
    if (x < ramp.threshold + (int32_t{1} << ramp.shift))
        return ramp.r1 + (((x - ramp.threshold) * (ramp.r2 - ramp.r1)) >> ramp.shift);
    return ramp.r2;
}

int32_t crossAverage(const Window& p, int type) {
    if (isGreenSite(type)) return 0;
    return (p(-1, 0) + p(1, 0) + p(0, 1) + p(0, -1)) >> 2;
}

int32_t activity(const Window& p, int type) {
    const PairTable& pairs = isGreenSite(type) ? kPairsAroundGreen : kPairsAroundRedBlue;
    int32_t sum = 0;
    for (const DiagonalPair& q : pairs) sum += absDiff(p(q.dy0, q.dx0), p(q.dy1, q.dx1));
    return fixp::clip<int32_t>(sum >> 4, 0, 2047);
}

Directional gradients(const Window& p, int type) {
    const int32_t C = p(0, 0), N = p(-1, 0), S = p(1, 0), W = p(0, -1), E = p(0, 1);
    Directional g{};
    g[kEast] = absDiff(C, p(0, 2)) + absDiff(E, W) + halfAbsDiff(N, p(-1, 2)) + halfAbsDiff(S, p(1, 2)) +
               halfAbsDiff(p(1, 1), p(1, -1)) + halfAbsDiff(p(-1, 1), p(-1, -1));
    g[kNorth] = absDiff(C, p(-2, 0)) + absDiff(N, S) + halfAbsDiff(p(1, 1), p(-1, 1)) +
                halfAbsDiff(p(-1, -1), p(1, -1)) + halfAbsDiff(p(-2, -1), W) + halfAbsDiff(p(-2, 1), E);
    g[kWest] = absDiff(C, p(0, -2)) + absDiff(E, W) + halfAbsDiff(p(-1, -2), N) + halfAbsDiff(p(1, 1), p(1, -1)) +
               halfAbsDiff(p(-1, 1), p(-1, -1)) + halfAbsDiff(p(1, -2), S);
    g[kSouth] = absDiff(C, p(2, 0)) + absDiff(S, N) + halfAbsDiff(p(1, 1), p(-1, 1)) +
                halfAbsDiff(p(1, -1), p(-1, -1)) + halfAbsDiff(W, p(2, -1)) + halfAbsDiff(E, p(2, 1));
    if (!isGreenSite(type)) {
        g[kNorthEast] = absDiff(C, p(-2, 2)) + absDiff(p(-1, 1), p(1, -1)) + halfAbsDiff(p(-2, 1), N) +
                        halfAbsDiff(p(-1, 2), E) + halfAbsDiff(E, S) + halfAbsDiff(N, W);
        g[kNorthWest] = absDiff(C, p(-2, -2)) + absDiff(p(-1, -1), p(1, 1)) + halfAbsDiff(N, E) +
                        halfAbsDiff(p(-2, -1), N) + halfAbsDiff(W, S) + halfAbsDiff(p(-1, -2), W);
        g[kSouthWest] = absDiff(C, p(2, -2)) + absDiff(p(1, -1), p(-1, 1)) + halfAbsDiff(W, N) +
                        halfAbsDiff(S, E) + halfAbsDiff(p(2, -1), S) + halfAbsDiff(p(1, -2), W);
        g[kSouthEast] = absDiff(C, p(2, 2)) + absDiff(p(1, 1), p(-1, -1)) + halfAbsDiff(W, S) +
                        halfAbsDiff(E, p(1, 2)) + halfAbsDiff(S, p(2, 1)) + halfAbsDiff(N, E);
    }
    for (int32_t& v : g) v = std::min<int32_t>(v, 4096);  // 4096, not 4095: the hardware's limit
    return g;
}

Directional greenEstimates(const Window& p) {
    const int32_t C = p(0, 0), N = p(-1, 0), S = p(1, 0), W = p(0, -1), E = p(0, 1);
    Directional e{};
    e[kEast] = (C - p(0, 2)) / 2 + E;
    e[kNorth] = (C - p(-2, 0)) / 2 + N;
    e[kWest] = (C - p(0, -2)) / 2 + W;
    e[kSouth] = (C - p(2, 0)) / 2 + S;
    e[kNorthEast] = (C - (C + p(-2, 2) + p(-2, 0) + p(0, 2)) / 4) / 2 + (N + E) / 2;
    e[kNorthWest] = (C - (C + p(-2, -2) + p(-2, 0) + p(0, -2)) / 4) / 2 + (N + W) / 2;
    e[kSouthWest] = (C - (C + p(2, -2) + p(2, 0) + p(0, -2)) / 4) / 2 + (W + S) / 2;
    e[kSouthEast] = (C - (C + p(2, 2) + p(2, 0) + p(0, 2)) / 4) / 2 + (S + E) / 2;
    for (int32_t& v : e) v = fixp::clip<int32_t>(v, 0, kMaxSample);
    return e;
}

int32_t directionThreshold(int32_t crossAverage, int32_t thrMin, int32_t thrMax) {
    if (crossAverage < 10) return thrMin;
    return thrMin + (((thrMax - thrMin) * (crossAverage - 10)) >> 12);
}

int32_t decideGreen(const Directional& gradient, const Directional& estimate) {
    // The two smallest of the eight, as a sort would give them: second == best when the
    // minimum occurs more than once.
    int32_t best = gradient[0], second = INT32_MAX;
    for (int k = 1; k < 8; ++k) {
        if (gradient[k] < best) {
            second = best;
            best = gradient[k];
        } else if (gradient[k] < second) {
            second = gradient[k];
        }
    }
    if (best == second) {
        const EstimateSum s = estimatesAt(gradient, estimate, best);
        return meanOfEstimates(s.sum, s.count);
    }
    const EstimateSum bestSum = estimatesAt(gradient, estimate, best);  // a single direction
    if (best == 0) return bestSum.sum;
    const EstimateSum secondSum = estimatesAt(gradient, estimate, second);
    const int32_t d = meanOfEstimates(secondSum.sum, secondSum.count);
    // The best direction is weighted by the second-best gradient, the second-best
    // directions by the best gradient times their count; both weights to 4 bits.
    int32_t wm = fixp::clip<int32_t>(second, 1, 1023);
    int32_t wd = fixp::clip<int32_t>(best * secondSum.count, 1, 1023);
    unsigned shift = 0;
    if (wm > 511 || wd > 511)
        shift = 6;
    else if (wm > 255 || wd > 255)
        shift = 5;
    else if (wm > 127 || wd > 127)
        shift = 4;
    wm >>= shift;
    wd >>= shift;
    const int32_t l = fixp::clip<int32_t>(wd, 1, 15);
    const int32_t m = fixp::clip<int32_t>(wm, 1, 15);
    const int64_t blend = static_cast<int64_t>(d) * l + static_cast<int64_t>(bestSum.sum) * m;
    return static_cast<int32_t>((blend * kReciprocal[l + m] + 512) >> 10);
}

int32_t demoireMeasure(const Window& p, int type, int32_t areaThreshold) {
    int32_t responseA, responseB, inconsistency;
    if (isGreenSite(type)) {
        responseA = std::abs(kernel5x5(p, kDemoireGreenA)) >> 2;
        responseB = std::abs(kernel5x5(p, kDemoireGreenB)) >> 2;
        inconsistency = inconsistencyGreen(p);
    } else {
        responseA = std::abs(kernel5x5(p, kDemoireRedBlueA)) >> 3;
        responseB = std::abs(kernel5x5(p, kDemoireRedBlueB)) >> 3;
        inconsistency = inconsistencyRedBlue(p);
    }
    return fixp::clip<int32_t>(responseA - ((areaThreshold * inconsistency) >> 4) - responseB, 0, 255);
}

MoireAlternative moireInterpolation(const Window& p, int type, const Ramp& edge) {
    const int32_t C = p(0, 0), N = p(-1, 0), S = p(1, 0), W = p(0, -1), E = p(0, 1);
    const int32_t NW = p(-1, -1), NE = p(-1, 1), SW = p(1, -1), SE = p(1, 1);
    // Low-pass sums over the cross ring (x 1/16) and the diagonal ring (x 455 / 8192 ~ 1/18).
    const int32_t l16 = (2 * (N + S + E + W) + p(-2, -1) + p(-2, 1) + p(-1, -2) + p(-1, 2) + p(1, -2) + p(1, 2) +
                         p(2, -1) + p(2, 1)) >> 4;
    const int32_t l18 = ((2 * (C + NW + NE + SW + SE) + p(-2, -2) + p(-2, 2) + p(2, -2) + p(2, 2) + p(-2, 0) +
                          p(2, 0) + p(0, -2) + p(0, 2)) * 455 + 420) >> 13;

    // Second differences across rows (H) and columns (V).
    const int32_t h = std::abs(2 * N - NW - NE) / 2 + std::abs(2 * S - SW - SE) / 2 + std::abs(2 * C - W - E);
    const int32_t v = std::abs(2 * W - NW - SW) / 2 + std::abs(2 * E - NE - SE) / 2 + std::abs(2 * C - N - S);
    int32_t h2, v2;
    if (isGreenSite(type)) {
        v2 = ((std::abs(2 * p(0, -2) - p(-2, -2) - p(2, -2)) + std::abs(2 * p(0, 2) - p(-2, 2) - p(2, 2)) +
               std::abs(2 * C - p(-2, 0) - p(2, 0))) * 341 + 512) >> 10;
        h2 = ((std::abs(2 * p(-2, 0) - p(-2, -2) - p(-2, 2)) + std::abs(2 * p(2, 0) - p(2, -2) - p(2, 2)) +
               std::abs(2 * C - p(0, -2) - p(0, 2))) * 341 + 512) >> 10;
    } else {
        v2 = (std::abs(2 * E - p(-2, 1) - p(2, 1)) + std::abs(2 * W - p(-2, -1) - p(2, -1))) / 2;
        h2 = (std::abs(2 * S - p(1, -2) - p(1, 2)) + std::abs(2 * N - p(-1, -2) - p(-1, 2))) / 2;
    }
    const int32_t e1 = std::abs(h - v) >> 4;
    const int32_t e2 = std::abs(h2 - v2) >> 4;
    const int32_t edgeStrength = fixp::clip<int32_t>(std::max(e1, e2), 0, 511);
    const bool vertical = e1 < e2 ? h2 > v2 : h > v;

    const int32_t vw = rampWeight(edge, edgeStrength);
    const int32_t wl = 256 - vw;

    int32_t delta1, along, centre;
    if (vertical) {
        const int32_t dv = ((SE + NE) / 2 + (SW + NW) / 2) / 2;
        const int32_t mv = (mean3(p(-2, -1), p(2, -1), W) + mean3(p(2, 1), p(-2, 1), E)) / 2;
        delta1 = dv - mv;
        along = (N + S) / 2;
        centre = mean3(p(-2, 0), p(2, 0), C);
    } else {
        const int32_t dh = ((SE + SW) / 2 + (NW + NE) / 2) / 2;
        const int32_t mh = (mean3(p(-1, -2), p(-1, 2), N) + mean3(p(1, 2), p(1, -2), S)) / 2;
        delta1 = dh - mh;
        along = (E + W) / 2;
        centre = mean3(p(0, -2), C, p(0, 2));
    }
    const int32_t delta2 = -delta1;
    const int32_t delta3 = along - centre;
    const int32_t q1 = (delta2 * vw + wl * (l16 - l18)) >> 8;
    const int32_t q2 = (delta3 * vw + wl * (l16 - l18)) >> 8;
    const int32_t q3 = (delta1 * vw + wl * (l18 - l16)) >> 8;

    MoireAlternative out;
    switch (type) {
        case kRedSite:
            out.green = (wl * l16 + vw * along) >> 8;
            out.blueMinusGreen = q3 + kDifferenceOffset;
            out.redMinusGreen = C - out.green + kDifferenceOffset;
            break;
        case kBlueSite:
            out.green = (wl * l16 + vw * along) >> 8;
            out.blueMinusGreen = C - out.green + kDifferenceOffset;
            out.redMinusGreen = q3 + kDifferenceOffset;
            break;
        default: {
            out.green = (wl * l18 + vw * centre) >> 8;
            // quirk: Q2 carries the colour of the neighbours along the interpolation and Q1
            // that of the neighbours across it, yet each goes to the other colour (around a
            // green of a red row, vertically, Q2 comes from the blue N and S and becomes R - G).
            // Kept as the hardware assigns them.
            const bool blueTakesQ1 = (type == kGreenInRedRow) == vertical;
            out.blueMinusGreen = (blueTakesQ1 ? q1 : q2) + kDifferenceOffset;
            out.redMinusGreen = (blueTakesQ1 ? q2 : q1) + kDifferenceOffset;
            break;
        }
    }
    return out;
}

DepurpleCandidate depurpleCandidates(const Window& p, int type, int32_t satShrink) {
    const int32_t C = p(0, 0), N = p(-1, 0), S = p(1, 0), W = p(0, -1), E = p(0, 1);
    const bool green = isGreenSite(type);
    int32_t xBlue, xRed;
    int32_t response[4];
    if (green) {
        const int32_t a = ((p(-1, -1) + p(-1, 1) + C + p(1, -1) + p(1, 1)) * 205 + 512) >> 10;
        const int32_t vertical = (N + S) / 2 - a;
        const int32_t horizontal = (W + E) / 2 - a;
        xBlue = type == kGreenInRedRow ? vertical : horizontal;
        xRed = type == kGreenInRedRow ? horizontal : vertical;
        lineResponsesGreen(p, response);
    } else {
        const int32_t a = (N + S + E + W) / 4;
        const int32_t diagonal = (p(-1, -1) + p(-1, 1) + p(1, -1) + p(1, 1)) / 4;
        xBlue = (type == kRedSite ? diagonal : C) - a;
        xRed = (type == kRedSite ? C : diagonal) - a;
        lineResponsesRedBlue(p, response);
    }
    // Steepest line, ties to the earlier of E, N (>=) and W, S (>); the candidates
    // come from the opposite side.
    int32_t steepest = response[kSideE];
    int from = kSideW;
    if (response[kSideN] >= steepest) {
        steepest = response[kSideN];
        from = kSideS;
    }
    if (response[kSideW] > steepest) {
        steepest = response[kSideW];
        from = kSideE;
    }
    if (response[kSideS] > steepest) {
        steepest = response[kSideS];
        from = kSideN;
    }
    const FarColours far = green ? farColoursGreen(p, type, from) : farColoursRedBlue(p, type, from);
    DepurpleCandidate out;
    out.purple = steepest;
    out.blueMinusGreen = limitCandidate(far.blue - far.green, xBlue, satShrink) + kDifferenceOffset;
    out.redMinusGreen = limitCandidate(far.red - far.green, xRed, satShrink) + kDifferenceOffset;
    return out;
}

int32_t textureCurve(const FiltConfig& c, int32_t a) {
    const int32_t rampEnd1 = c.textureT1 + (int32_t{1} << c.textureS1);
    const int32_t rampEnd2 = c.textureT3 + (int32_t{1} << c.textureS2);
    if (a <= c.textureT1) return c.textureR1;
    if (a < rampEnd1) return c.textureR1 + (((c.textureR2 - c.textureR1) * (a - c.textureT1)) >> c.textureS1);
    if (a <= c.textureT3) return c.textureR2;
    if (a < rampEnd2) return c.textureR2 + (((c.textureR3 - c.textureR2) * (a - c.textureT3)) >> c.textureS2);
    return c.textureR3;
}

Sharpening sharpen(const Window& q, int32_t activityValue, int32_t vMean, int32_t hMean, const FiltConfig& c) {
    int32_t sum25 = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) sum25 += q(dy, dx);
    int32_t sum9 = 0, blurred = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            sum9 += q(dy, dx);
            blurred += c.blurKernel[(dy + 1) * 3 + (dx + 1)] * q(dy, dx);
        }
    }
    const int32_t m5 = (sum25 * 2621) >> 16;   // x 2621 / 65536 ~ 1/25
    const int32_t m3 = (sum9 * 455 + 420) >> 12;  // x 455 / 4096 ~ 1/9
    const int32_t b3 = (blurred * 241) >> 13;     // x 241 / 8192 ~ 1/34, the default kernel's sum

    // Large-scale detail x 21/64 ~ 1/3, rounded on the magnitude so it keeps its sign.
    const int32_t t1 = b3 > m5 ? ((b3 - m5) * 21 + 20) >> 6 : -(((m5 - b3) * 21 + 20) >> 6);
    const int32_t detail = (c.sharpenSize * t1 + (16 - c.sharpenSize) * (b3 - m3)) >> 4;

    const int32_t lineWeight = c.sharpenLineEnable ? rampWeight(c.line, std::abs(vMean - hMean) >> 3) : 0;
    int32_t vLine = 0, hLine = 0;
    for (int r = -2; r <= 2; ++r) {
        vLine += 2 * q(r, 0) - q(r, -1) - q(r, 1);
        hLine += 2 * q(0, r) - q(-1, r) - q(1, r);
    }
    const int32_t lambda = vMean > hMean ? hLine : vLine;
    const int32_t amount = ((256 - lineWeight) * detail + lineWeight * ((lambda * c.lineStrength) >> 9)) >> 8;

    const bool white = amount > 0;
    const int64_t factor = white ? c.sharpenFactorWhite : c.sharpenFactorBlack;
    const int64_t limit = white ? c.sharpenClipWhite : c.sharpenClipBlack;
    // f(a) * factor * A can leave 32 bits with line sharpening at high strength.
    const int64_t product = static_cast<int64_t>(textureCurve(c, activityValue)) * factor * amount;
    Sharpening out;
    out.value = static_cast<int32_t>(fixp::clip<int64_t>(product >> 12, -limit, limit));
    out.mean5 = m5;
    return out;
}

}  // namespace dmsc
