// Defect-pixel cluster correction (Dpcc, 0x2900-0x2960): per-pixel detection and replacement.
#include "isp_core/dpcc/src/default/dpcc_kernel.h"

#include <algorithm>

#include "vpp_core/logger.h"

namespace algmod::dpcc {
namespace {

// Judges one pixel at a time from its 5x5 window, keeping no state between calls. judgePixel picks
// nine neighbours of the pixel's class, keeps them at 12 bits for the output and at 8 bits for
// detection, and ranks the 8-bit values once. runTests and replacementValue both work from that
// ranking, the first to flag the pixel by three configurable sets and a fixed one, the second to
// choose a substitute. The substitute is worked out even for a pixel that passes, so the caller
// decides whether to use it. deriveSettings must run beforehand to turn register fields into the
// flags and sets read here.
struct Offset {
    int dx, dy;
};

// Neighbours N0 ... N8 per pixel class (green, red/blue, grayscale); N4 is the pixel itself.
constexpr Offset kNeighbours[3][9] = {
    {{1, 1}, {0, 2}, {-1, 1}, {2, 0}, {0, 0}, {-2, 0}, {1, -1}, {0, -2}, {-1, -1}},
    {{2, 2}, {0, 2}, {-2, 2}, {2, 0}, {0, 0}, {-2, 0}, {2, -2}, {0, -2}, {-2, -2}},
    {{1, 1}, {0, 1}, {-1, 1}, {1, 0}, {0, 0}, {-1, 0}, {1, -1}, {0, -1}, {-1, -1}},
};
// Peak-gradient estimates: the eight same-colour positions two steps out, the four direct
// neighbours, and the eight knight-move positions (green sites around a red or blue pixel).
constexpr Offset kOuterRing[8] = {{2, 2}, {0, 2}, {-2, 2}, {2, 0}, {-2, 0}, {2, -2}, {0, -2}, {-2, -2}};
constexpr Offset kAxial[4] = {{0, 1}, {1, 0}, {-1, 0}, {0, -1}};
constexpr Offset kKnightRing[8] = {{1, 2}, {-1, 2}, {2, 1}, {-2, 1}, {2, -1}, {-2, -1}, {1, -2}, {-1, -2}};

// Indices into N0 ... N8, not offsets: in each of the three layouts 0, 2, 6, 8 are the corners,
// and Ni and N(8 - i) lie opposite each other around N4.
constexpr int kDiagonals[4] = {0, 2, 6, 8};
// The remaining four neighbours, straight across and straight up and down from the pixel.
constexpr int kAxes[4] = {1, 3, 5, 7};

// The DEBUG line of each step, per pixel class.
struct StepTexts {
    const char *lc, *ro, *rnd, *rg, *pg, *value, *classification;
};
// Indexed by the numeric value of PixelClass, like kNeighbours, so both tables must keep the order
// green, red/blue, grayscale.
constexpr StepTexts kStepTexts[3] = {
    {"Line Convolution check for Green Pixel", "Rank Order Check for Green Pixel",
     "Rank Neighbor Difference Check (rnd)", "Rank Gradient Check (rg) for Green Pixel",
     "Peak Gradient Check (pg) for Green Pixel", "calculate 12Bit (c_dw_si=12) output median for correction value",
     "final defect pixel classification for Green Pixel"},
    {"Line Convolution check for R/B Pixel", "Rank Order Check for R/B Pixel",
     "Rank Neighbor Difference Check (rnd) for R/B Pixel", "Rank Gradient Check (rg) for R/B Pixel",
     "Peak Gradient Check (pg) for R/B Pixel",
     "calculate 12Bit (c_dw_si=12) output median for correction value for R/B Pixel",
     "final defect pixel classification for R/B Pixel"},
    {"Line Convolution check for BW Pixel", "Rank Order Check for BW Pixel", "Rank Neighbor Difference Check (rnd)",
     "Rank Gradient Check (rg) for BW Pixel", "Peak Gradient Check (pg) for BW Pixel",
     "calculate 12Bit (c_dw_si=12) output median for correction value",
     "final defect pixel classification for Grayscale Pixel"},
};

// A null logger makes this a no-op, which is how the parallel pass of the frame walk runs. The
// text goes in as an argument, not as the format, so a percent sign in it would print as it is.
void announce(const Logger* debug, const char* text) {
    if (debug != nullptr) debug->print(LOG_DEBUG, "%s", text);
}

void announceStart(const Logger* debug, PixelClass pixelClass, const PixelSite& site) {
    if (debug == nullptr) return;
    // Position only separates red from blue here: the frame walk classes positions 1 and 2 as
    // green, so what is left besides 0 is 3.
    const char* kind = pixelClass == PixelClass::Green       ? "GREEN"
                       : pixelClass == PixelClass::Grayscale ? "GRAYSCALE"
                       : site.position == 0                  ? "RED"
                                                             : "BLUE";
    debug->print(LOG_DEBUG, "*** processing %s pixel at x=%d, y=%d ***", kind, site.x, site.y);
}

// Absolute difference as the hardware folds it: a negative d becomes -d - 1 (one's complement).
int64_t fold(int64_t d) { return d >= 0 ? d : -d - 1; }

// Compare-exchange by masks: the compiler turns a minimum / maximum pair into jumps that the
// data of a noisy picture mispredicts.
inline void orderPair(int32_t& a, int32_t& b) {
    // The comparison gives 1 or 0, negated to all ones or all zeros, so the XORs either exchange
    // the two values or change nothing. With a = 9, b = 4 the mask keeps 9 ^ 4 = 13, and a becomes
    // 4, b becomes 9.
    const int32_t swap = (a ^ b) & -static_cast<int32_t>(a > b);
    a ^= swap;
    b ^= swap;
}

// Mean of the middle pair (ranks 1 and 2) of four values: the sum without the extremes.
int32_t middlePairMean4(int32_t a, int32_t b, int32_t c, int32_t d) {
    // Summed in 64 bits so four large values cannot overflow. For 10, 20, 30, 200 the sum is 260,
    // less 10 and 200 leaves 50, and the result is 25: a single outlier does not pull the
    // estimate.
    const int64_t sum = int64_t{a} + b + c + d;
    const int32_t lo = std::min(std::min(a, b), std::min(c, d)), hi = std::max(std::max(a, b), std::max(c, d));
    return static_cast<int32_t>((sum - lo - hi) >> 1);
}

// Mean of the middle pair (ranks 3 and 4) of eight values, by a 19-comparator sorting network
// (written out so the values stay in registers).
int32_t middlePairMean8(int32_t (&v)[8]) {
    // Sorts the caller's array in place. The pairs within one line are disjoint and may be
    // reordered, but the lines must stay in sequence, or v[3] and v[4] need not end up as the
    // middle pair.
    orderPair(v[0], v[2]), orderPair(v[1], v[3]), orderPair(v[4], v[6]), orderPair(v[5], v[7]);
    orderPair(v[0], v[4]), orderPair(v[1], v[5]), orderPair(v[2], v[6]), orderPair(v[3], v[7]);
    orderPair(v[0], v[1]), orderPair(v[2], v[3]), orderPair(v[4], v[5]), orderPair(v[6], v[7]);
    orderPair(v[2], v[4]), orderPair(v[3], v[5]);
    orderPair(v[1], v[4]), orderPair(v[3], v[6]);
    orderPair(v[1], v[2]), orderPair(v[3], v[4]), orderPair(v[5], v[6]);
    return static_cast<int32_t>((int64_t{v[3]} + v[4]) >> 1);
}

// The window holds 12-bit samples; the shift brings them to the 8-bit scale of n, with which the
// results are compared and averaged.
int32_t middlePairAt(const Window& window, const Offset (&offsets)[8]) {
    int32_t values[8];
    for (int i = 0; i < 8; ++i) values[i] = window.at(offsets[i].dx, offsets[i].dy) >> 4;
    return middlePairMean8(values);
}

int32_t middlePairAt(const Window& window, const Offset (&offsets)[4]) {
    const auto at = [&](int i) { return window.at(offsets[i].dx, offsets[i].dy) >> 4; };
    return middlePairMean4(at(0), at(1), at(2), at(3));
}

// Takes indices into the nine detection values, which are 8-bit already, so there is no shift
// here.
int32_t middlePairOf(const int32_t n[9], const int (&members)[4]) {
    return middlePairMean4(n[members[0]], n[members[1]], n[members[2]], n[members[3]]);
}

// A value with its index in the low four bits: equal values order by index, as in
// rankValues (the detection values are at most 28 bits >> 4, so a key stays positive).
inline int32_t rankKey(const int32_t n[9], int i) {
    // A value of 200 at index 4 gives 3204 and the same value at index 2 gives 3202, so the lower
    // index sorts first. Masking a sorted key with 15 gives the index back.
    return static_cast<int32_t>((static_cast<uint32_t>(n[i]) << 4) | static_cast<uint32_t>(i));
}

// The members of ranks 1 and 2 among four (a 5-comparator network), and the middle one of
// five (9 comparators).
struct MiddlePair {
    // Indices into N0 ... N8 rather than values, so that the choice made on 8-bit data can fetch
    // the matching 12-bit samples.
    int lower, upper;
};
MiddlePair middleMembers(const int32_t n[9], const int (&members)[4]) {
    int32_t k[4];
    for (int a = 0; a < 4; ++a) k[a] = rankKey(n, members[a]);
    // After these five exchanges k[0] is the smallest and k[3] the largest; the last exchange puts
    // the two middle keys in order.
    orderPair(k[0], k[1]), orderPair(k[2], k[3]), orderPair(k[0], k[2]), orderPair(k[1], k[3]), orderPair(k[1], k[2]);
    return {k[1] & 15, k[2] & 15};
}
int middleMember(const int32_t n[9], const int (&members)[5]) {
    int32_t k[5];
    for (int a = 0; a < 5; ++a) k[a] = rankKey(n, members[a]);
    orderPair(k[0], k[1]), orderPair(k[3], k[4]), orderPair(k[2], k[4]), orderPair(k[2], k[3]), orderPair(k[0], k[3]);
    orderPair(k[0], k[2]), orderPair(k[1], k[4]), orderPair(k[1], k[3]), orderPair(k[1], k[2]);
    return k[2] & 15;
}

// mad measures the activity among the neighbours, diff how far the pixel departs from the line
// through it that fits best.
struct LineMeasure {
    int64_t mad, diff;
};

LineMeasure lineMeasure(const int32_t n[9]) {
    // Three differences across and three down, none using the centre, so a defective pixel does
    // not raise the activity it is measured against. Each is capped at 255 below, which keeps the
    // sum within 1530 and mad within 382.
    const int64_t differences[6] = {n[2] - n[0], n[6] - n[0], n[7] - n[1], n[8] - n[2], n[5] - n[3], n[8] - n[6]};
    int64_t sum = 0;
    for (int64_t d : differences) sum += std::min<int64_t>(fold(d), 255);
    const int pairs[4][2] = {{0, 8}, {1, 7}, {2, 6}, {3, 5}};
    int64_t diff = INT64_MAX;
    // Compares the centre with the mean of each opposite pair and keeps the smallest result, so a
    // pixel on a real edge or thin line scores low along that direction. Centre 100 between 20 and
    // 30 gives (200 - 50) >> 1 = 75.
    for (const auto& pair : pairs) diff = std::min(diff, fold(2 * int64_t{n[4]} - n[pair[0]] - n[pair[1]]) >> 1);
    return {std::min<int64_t>(sum, 2047) >> 2, std::min<int64_t>(diff, 255)};
}

// Rank-neighbour threshold, lowered in dark surroundings (M: value of the median neighbour).
int64_t scaledRndThreshold(int64_t threshold, int32_t m) {
    // Both m and the limits are on the 8-bit scale. A threshold of 40 becomes 15 at m = 90, 20 at
    // m = 100, 30 at m = 130 and stays 40 from m = 160 up.
    if (m < 96) return (threshold * 3) >> 3;
    if (m < 128) return threshold >> 1;
    if (m < 160) return (threshold * 3) >> 2;
    return threshold;
}

// Inner and outer estimates, reference and the two side flags of the peak-gradient test.
struct PeakEstimates {
    int64_t inner, outer, reference;
    bool aboveInner, aboveOuter;
};

// The inner estimate comes from positions nearer the pixel than the outer one, so their difference
// tells how the surroundings change towards it. The flags use strict comparisons: an estimate
// equal to the centre counts as not below it.
PeakEstimates peakEstimates(PixelClass pixelClass, const Window& window, const int32_t n[9]) {
    switch (pixelClass) {
        case PixelClass::Green: {
            const int32_t dm = middlePairOf(n, kDiagonals);
            const int32_t om = middlePairAt(window, kOuterRing);
            return {dm, om, dm, dm < n[4], om < n[4]};
        }
        case PixelClass::RedBlue: {
            const int32_t co = middlePairOf(n, kDiagonals);
            const int32_t ax = middlePairOf(n, kAxes);
            const int32_t g4 = middlePairAt(window, kAxial);
            const int32_t g8 = middlePairAt(window, kKnightRing);
            // Green samples (g4, g8) enter only the inner and outer estimates, each averaged with
            // a red/blue one. The reference and both flags use ax and co alone, so the centre is
            // compared only with its own colour.
            return {(int64_t{g4} + ax) >> 1, (int64_t{co} + g8) >> 1, ax, ax < n[4], co < n[4]};
        }
        case PixelClass::Grayscale:
        default: {
            const int32_t ax = middlePairOf(n, kAxes);
            const int32_t k8 = middlePairAt(window, kKnightRing);
            return {ax, k8, ax, ax < n[4], k8 < n[4]};
        }
    }
}

// The 12-bit replacement: median of the 3x3-type set, or of the four candidates (with or
// without the centre).
int32_t replacementValue(const Settings& s, PixelClass pixelClass, const Ranks& ranks, const int32_t n[9],
                         const int32_t n12[9], bool tableHit) {
    const bool redBlue = pixelClass == PixelClass::RedBlue;
    // Slot 0 serves green and grayscale, slot 1 red/blue. In grayscale mode the median switch is
    // the exception: either slot turns it on.
    const int fields = redBlue ? 1 : 0;
    const bool* median3x3 = tableHit ? s.tableMedian3x3 : s.stage1Median3x3;
    const bool useMedian = pixelClass == PixelClass::Grayscale ? (median3x3[0] || median3x3[1]) : median3x3[fields];
    if (useMedian) {
        // Rank 4 is the middle of the nine. The ranking is on 8-bit values, so samples that differ
        // only in their low four bits are ordered by index, not by their 12-bit value.
        const int median = ranks.find(4);
        if (median != 4) return n12[median];
        // quirk: a listed red/blue pixel that is its own median takes the value at (+2, +2).
        return redBlue && tableHit ? n12[0] : n12[4];
    }
    // Green takes its diagonal neighbours because they are its nearest same-colour samples; for
    // red/blue the nearest are two steps along the axes, and in grayscale the direct neighbours.
    const int(&candidates)[4] = pixelClass == PixelClass::Green ? kDiagonals : kAxes;
    const bool includeCentre = tableHit ? s.tableIncludeCentre[fields] : s.stage1IncludeCentre[fields];
    if (includeCentre) {
        // With the centre added the count is odd, so one existing sample is taken as the median
        // and nothing is averaged.
        const int members[5] = {candidates[0], candidates[1], candidates[2], candidates[3], 4};
        return n12[middleMember(n, members)];
    }
    const MiddlePair middle = middleMembers(n, candidates);
    // The pair is chosen on 8-bit values but averaged at 12 bits, rounding down: 1600 and 1605
    // give 1602.
    return (n12[middle.lower] + n12[middle.upper]) >> 1;
}

// Computes every test whether or not a set enables it; the enable flags matter only where the sets
// are combined at the end. The order of the steps sets the order of the debug lines.
TestResults runTests(const Settings& s, PixelClass pixelClass, const Window& window, const int32_t n[9],
                     const Ranks& ranks, const Logger* debug) {
    const StepTexts& texts = kStepTexts[static_cast<int>(pixelClass)];
    // Grayscale pixels share the green parameter sets.
    const MethodSet* sets = s.sets[pixelClass == PixelClass::RedBlue ? 1 : 0];
    TestResults t;

    announce(debug, texts.lc);
    const LineMeasure line = lineMeasure(n);
    // With mad = 20, a factor of 8 and a threshold of 10, the limit is (160 >> 4) + 10 = 20 and
    // diff must exceed it. For the same mad the fixed limits are 38 for lcA and 34 for lcB.
    for (int k = 0; k < 3; ++k) t.lc[k] = line.diff > ((line.mad * sets[k].lineMadFac) >> 4) + sets[k].lineThr;
    t.lcA = line.diff > ((3 * line.mad) >> 1) + 8;
    t.lcB = line.diff > (line.mad >> 3) + 32;

    announce(debug, texts.ro);
    const int centreRank = ranks.full[4];
    const int r = centreRank % 8;  // a rank of 8 reads as 0
    // Folding rank 8 to 0 makes the test symmetric: a limit of 1 accepts ranks 0 and 8, a limit of
    // 2 also accepts 1 and 7, and a limit of 0 accepts none. roA and roB match limits 2 and 1.
    for (int k = 0; k < 3; ++k) t.ro[k] = r > 8 - sets[k].roLimit || r < sets[k].roLimit;
    t.roA = r == 7 || r < 2;
    t.roB = r == 0;

    announce(debug, texts.rnd);
    // Decides which side the pixel is tested on here and in the gradient check. A centre that is
    // itself the median counts as low.
    const bool high = centreRank > 4;
    const int32_t medianNeighbour = n[ranks.find(4)];
    for (int k = 0; k < 3; ++k) {
        // The offset counts inwards from the pixel's own end of the ranking. For a centre of 200
        // at rank 8 and an offset of 2, the value at rank 6, say 120, is used and d = 80. If the
        // target is the centre's own rank, d is 0.
        const int target = high ? 8 - sets[k].rndOffs : sets[k].rndOffs;
        const int64_t v = n[ranks.find(target)];
        const int64_t d = high ? n[4] - v : v - n[4];
        t.rnd[k] = d > scaledRndThreshold(sets[k].rndThr, medianNeighbour);
    }

    announce(debug, texts.rg);
    // The low side mirrors the high side, each target t becoming 8 - t. The first and third are
    // the values the pixel's distance is taken from; the second and fourth are the far ends of the
    // two gradients.
    const int targets[4] = {high ? 5 : 3, high ? 2 : 6, high ? 6 : 2, high ? 1 : 7};
    int64_t v[4];
    for (int i = 0; i < 4; ++i) v[i] = n[ranks.find(targets[i])];
    const int64_t sign = high ? 1 : -1;  // distances and gradients point away from the pixel
    const int64_t d1 = sign * (n[4] - v[0]), d3 = sign * (n[4] - v[2]);
    const int64_t g12 = sign * (v[0] - v[1]), g34 = sign * (v[2] - v[3]);
    // Halved before the multiplication, so an odd gradient loses its last unit: 7 counts as 3.
    // Moving the division would change verdicts near the limit.
    const int64_t halfG34 = g34 / 2;
    for (int k = 0; k < 3; ++k) {
        const int64_t factor = sets[k].rgFac;
        // The outer pair uses 11/8 of the factor, rounded down: 8 becomes 11. With g12 = 10 and
        // g34 = 12, d1 must then exceed 40 or d3 must exceed (11 * 6) / 4 = 16.
        const int64_t outerFactor = static_cast<int64_t>((static_cast<uint32_t>(factor) * 11u) >> 3);
        t.rg[k] = d1 > (g12 * factor) / 2 || d3 > (outerFactor * halfG34) / 4;
    }

    announce(debug, texts.pg);
    const PeakEstimates e = peakEstimates(pixelClass, window, n);
    // The test needs both estimates on the same side of the pixel; a pixel lying between them is
    // part of a slope and fails all the peak checks.
    const bool same = e.aboveInner == e.aboveOuter;
    const bool above = e.aboveInner && e.aboveOuter;
    // span is the rise of the surroundings towards the pixel, lift the pixel's own step beyond the
    // reference. Inner 110, outer 100 and centre 200 give span 10 and lift 90, which passes pgA
    // (80) but not pgB (240). A span of 0 or less leaves almost any lift enough, while a flat area
    // has lift 0 and does not pass.
    const int64_t span = above ? e.inner - e.outer : e.outer - e.inner;
    const int64_t lift = above ? n[4] - e.reference : e.reference - n[4];
    for (int k = 0; k < 3; ++k) t.pg[k] = same && lift > span * sets[k].pgFac;
    t.pgA = same && lift > 8 * span;
    t.pgB = same && lift > 24 * span;

    for (int k = 0; k < 3; ++k) {
        const MethodSet& m = sets[k];
        // A test that is switched off counts as passed, so the enabled ones must all agree. A set
        // with all five off therefore accepts every pixel.
        t.set[k] = (!m.lc || t.lc[k]) && (!m.pg || t.pg[k]) && (!m.ro || t.ro[k]) && (!m.rnd || t.rnd[k]) &&
                   (!m.rg || t.rg[k]);
    }
    // Two alternatives: the first is looser on rank and peak, the second demands an extreme rank
    // and a much steeper peak. The rank-neighbour and rank-gradient tests take no part.
    t.fixed = (t.lcA && t.pgA && t.roA) || (t.lcB && t.pgB && t.roB);
    return t;
}

// One accepting set is enough. With nothing selected the answer is false, whatever the tests
// found.
bool anySelected(const bool (&use)[3], bool useFixed, const TestResults& t) {
    return (use[0] && t.set[0]) || (use[1] && t.set[1]) || (use[2] && t.set[2]) || (useFixed && t.fixed);
}

}  // namespace

// Returns the ranking in both directions: full gives the rank of each index, firstWithRank the
// index at a rank. full keeps 8 as 8, which runTests relies on to tell the high side from the low.
Ranks rankValues(const int32_t n[9]) {
    // Each value carries its index (rankKey), so equal values order by index (a lower index
    // ranks lower) and the nine keys are distinct; a 25-comparator sorting network orders
    // them without a branch.
    int32_t key[9];
    for (int i = 0; i < 9; ++i) key[i] = rankKey(n, i);
    // Written out so the keys stay in registers.
    orderPair(key[0], key[3]), orderPair(key[1], key[7]), orderPair(key[2], key[5]), orderPair(key[4], key[8]);
    // Each of these lines works on disjoint pairs, but builds on the order left by the line
    // before, so the lines cannot be swapped.
    orderPair(key[0], key[7]), orderPair(key[2], key[4]), orderPair(key[3], key[8]), orderPair(key[5], key[6]);
    orderPair(key[0], key[2]), orderPair(key[1], key[3]), orderPair(key[4], key[5]), orderPair(key[7], key[8]);
    orderPair(key[1], key[4]), orderPair(key[3], key[6]), orderPair(key[5], key[7]);
    orderPair(key[0], key[1]), orderPair(key[2], key[4]), orderPair(key[3], key[5]), orderPair(key[6], key[8]);
    orderPair(key[2], key[3]), orderPair(key[4], key[5]), orderPair(key[6], key[7]);
    orderPair(key[1], key[2]), orderPair(key[3], key[4]), orderPair(key[5], key[6]);
    Ranks ranks;
    for (int rank = 0; rank < 9; ++rank) ranks.full[key[rank] & 15] = rank;
    // find(t) for t = 1 .. 7 is the value of rank t (the centre's own rank reads as "not
    // found", which is the centre again); rank 0 and rank 8 both read as 0, and the lower
    // index among them that is no centre is found first.
    for (int t = 1; t < 8; ++t) ranks.firstWithRank[t] = key[t] & 15;
    const int lowest = key[0] & 15, highest = key[8] & 15;
    // With the smallest value at index 7 and the largest at index 2, slot 0 holds 2, the largest.
    // If index 2 were the centre's instead, that is 4, slot 0 would hold 7.
    ranks.firstWithRank[0] = lowest == 4 ? highest : (highest == 4 ? lowest : std::min(lowest, highest));
    return ranks;
}

// Any nonzero switch field counts as on. In the two-element arrays slot 0 is green, also used for
// grayscale, and slot 1 red/blue.
Settings deriveSettings(const Config& c) {
    Settings s;
    // Taken over unmasked; the frame walk masks the position after combining it with this value,
    // but compares the value itself when it picks grayscale columns.
    s.bayerPattern = c.isp_dpcc_regs_bayer_pat;
    s.grayscale = c.isp_dpcc_grayscale_mode != 0;
    s.stage1Enable = c.isp_dpcc_stage1_enable != 0;
    s.stage1UseSet[0] = c.isp_dpcc_stage1_use_set_1 != 0;
    s.stage1UseSet[1] = c.isp_dpcc_stage1_use_set_2 != 0;
    s.stage1UseSet[2] = c.isp_dpcc_stage1_use_set_3 != 0;
    s.stage1UseFixSet = c.isp_dpcc_stage1_use_fix_set != 0;
    // The table selection feeds only PixelVerdict::detected, while the stage 1 selection above
    // decides PixelVerdict::stage1.
    s.tableUseSet[0] = c.isp_dpcc_bpt_use_set_1 != 0;
    s.tableUseSet[1] = c.isp_dpcc_bpt_use_set_2 != 0;
    s.tableUseSet[2] = c.isp_dpcc_bpt_use_set_3 != 0;
    s.tableUseFixSet = c.isp_dpcc_bpt_use_fix_set != 0;
    s.stage1Median3x3[0] = c.isp_dpcc_stage1_g_3x3 != 0;
    s.stage1Median3x3[1] = c.isp_dpcc_stage1_rb_3x3 != 0;
    // The table variants of the median and centre switches replace the stage 1 ones whenever the
    // pixel is listed in the table, even if stage 1 flags it too.
    s.tableMedian3x3[0] = c.isp_dpcc_g_3x3 != 0;
    s.tableMedian3x3[1] = c.isp_dpcc_rb_3x3 != 0;
    s.stage1IncludeCentre[0] = c.isp_dpcc_stage1_incl_gr_center != 0;
    s.stage1IncludeCentre[1] = c.isp_dpcc_stage1_incl_rb_center != 0;
    s.tableIncludeCentre[0] = c.isp_dpcc_bpt_incl_green_center != 0;
    s.tableIncludeCentre[1] = c.isp_dpcc_bpt_incl_rb_center != 0;
    s.tableCorrection = c.isp_dpcc_bpt_cor_en != 0;

    const int32_t roG[3] = {c.isp_dpcc_ro_1_g, c.isp_dpcc_ro_2_g, c.isp_dpcc_ro_3_g};
    const int32_t roRb[3] = {c.isp_dpcc_ro_1_rb, c.isp_dpcc_ro_2_rb, c.isp_dpcc_ro_3_rb};
    const int32_t offsG[3] = {c.isp_dpcc_rnd_offs_1_g, c.isp_dpcc_rnd_offs_2_g, c.isp_dpcc_rnd_offs_3_g};
    const int32_t offsRb[3] = {c.isp_dpcc_rnd_offs_1_rb, c.isp_dpcc_rnd_offs_2_rb, c.isp_dpcc_rnd_offs_3_rb};
    // Filled by position: the enables for line, rank order, rank neighbour, rank gradient and
    // peak, then line threshold and factor, peak factor, rank-neighbour threshold, gradient
    // factor, rank limit and rank offset. Neighbouring fields share a type, so a swapped pair
    // would still compile.
    s.sets[0][0] = {c.isp_dpcc_lc_green1_enable != 0, c.isp_dpcc_ro_green1_enable != 0,
                    c.isp_dpcc_rnd_green1_enable != 0, c.isp_dpcc_rg_green1_enable != 0,
                    c.isp_dpcc_pg_green1_enable != 0, c.isp_dpcc_line_thr1_g, c.isp_dpcc_line_mad_fac_1_g,
                    c.isp_dpcc_pg_fac_1_g, c.isp_dpcc_rnd_thr1_g, c.isp_dpcc_rg_fac_1_g, roG[0], offsG[0]};
    s.sets[0][1] = {c.isp_dpcc_lc_green2_enable != 0, c.isp_dpcc_ro_green2_enable != 0,
                    c.isp_dpcc_rnd_green2_enable != 0, c.isp_dpcc_rg_green2_enable != 0,
                    c.isp_dpcc_pg_green2_enable != 0, c.isp_dpcc_line_thr2_g, c.isp_dpcc_line_mad_fac_2_g,
                    c.isp_dpcc_pg_fac_2_g, c.isp_dpcc_rnd_thr2_g, c.isp_dpcc_rg_fac_2_g, roG[1], offsG[1]};
    s.sets[0][2] = {c.isp_dpcc_lc_green3_enable != 0, c.isp_dpcc_ro_green3_enable != 0,
                    c.isp_dpcc_rnd_green3_enable != 0, c.isp_dpcc_rg_green3_enable != 0,
                    c.isp_dpcc_pg_green3_enable != 0, c.isp_dpcc_line_thr3_g, c.isp_dpcc_line_mad_fac_3_g,
                    c.isp_dpcc_pg_fac_3_g, c.isp_dpcc_rnd_thr3_g, c.isp_dpcc_rg_fac_3_g, roG[2], offsG[2]};
    // The same layout for red/blue, from its own register fields.
    s.sets[1][0] = {c.isp_dpcc_lc_red_blue1_enable != 0, c.isp_dpcc_ro_red_blue1_enable != 0,
                    c.isp_dpcc_rnd_red_blue1_enable != 0, c.isp_dpcc_rg_red_blue1_enable != 0,
                    c.isp_dpcc_pg_red_blue1_enable != 0, c.isp_dpcc_line_thr1_rb, c.isp_dpcc_line_mad_fac_1_rb,
                    c.isp_dpcc_pg_fac_1_rb, c.isp_dpcc_rnd_thr1_rb, c.isp_dpcc_rg_fac_1_rb, roRb[0], offsRb[0]};
    s.sets[1][1] = {c.isp_dpcc_lc_red_blue2_enable != 0, c.isp_dpcc_ro_red_blue2_enable != 0,
                    c.isp_dpcc_rnd_red_blue2_enable != 0, c.isp_dpcc_rg_red_blue2_enable != 0,
                    c.isp_dpcc_pg_red_blue2_enable != 0, c.isp_dpcc_line_thr2_rb, c.isp_dpcc_line_mad_fac_2_rb,
                    c.isp_dpcc_pg_fac_2_rb, c.isp_dpcc_rnd_thr2_rb, c.isp_dpcc_rg_fac_2_rb, roRb[1], offsRb[1]};
    s.sets[1][2] = {c.isp_dpcc_lc_red_blue3_enable != 0, c.isp_dpcc_ro_red_blue3_enable != 0,
                    c.isp_dpcc_rnd_red_blue3_enable != 0, c.isp_dpcc_rg_red_blue3_enable != 0,
                    c.isp_dpcc_pg_red_blue3_enable != 0, c.isp_dpcc_line_thr3_rb, c.isp_dpcc_line_mad_fac_3_rb,
                    c.isp_dpcc_pg_fac_3_rb, c.isp_dpcc_rnd_thr3_rb, c.isp_dpcc_rg_fac_3_rb, roRb[2], offsRb[2]};
    return s;
}

// Depends on its arguments alone and writes nothing but debug lines, so rows can be judged in
// parallel and a pixel can be judged again once the rows above it are final.
PixelVerdict judgePixel(const Settings& settings, PixelClass pixelClass, const Window& window, bool tableHit,
                        const PixelSite& site, const Logger* debug) {
    announceStart(debug, pixelClass, site);
    const Offset* offsets = kNeighbours[static_cast<int>(pixelClass)];
    int32_t n12[9], n[9];
    for (int i = 0; i < 9; ++i) {
        // Both arrays share one index order, so an index found by ranking n also addresses n12;
        // index 4 is the pixel itself.
        n12[i] = window.at(offsets[i].dx, offsets[i].dy);
        n[i] = n12[i] >> 4;  // 8-bit detection value
    }
    const Ranks ranks = rankValues(n);

    PixelVerdict verdict;
    verdict.tests = runTests(settings, pixelClass, window, n, ranks, debug);
    // Only the debug line belongs here: the caller has already looked the pixel up and passes the
    // answer as tableHit.
    announce(debug, "Check Bad Pixel Table");
    announce(debug, kStepTexts[static_cast<int>(pixelClass)].value);
    // Uses the table switches or the stage 1 switches according to tableHit. The frame walk writes
    // this value only for a table hit or a stage 1 verdict, and otherwise keeps the original
    // sample.
    verdict.value = replacementValue(settings, pixelClass, ranks, n, n12, tableHit);
    announce(debug, kStepTexts[static_cast<int>(pixelClass)].classification);
    verdict.stage1 =
        settings.stage1Enable && anySelected(settings.stage1UseSet, settings.stage1UseFixSet, verdict.tests);
    // Not tied to stage1Enable, and a table hit does not change it. The frame walk corrects a
    // listed pixel whatever this flag says.
    verdict.detected = anySelected(settings.tableUseSet, settings.tableUseFixSet, verdict.tests);
    return verdict;
}

}  // namespace algmod::dpcc
