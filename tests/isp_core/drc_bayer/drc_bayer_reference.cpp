// Bayer block tone mapping: the plain reference of the kernel tests.
#include "drc_bayer_reference.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace drcbayer_reference {
namespace {

using algmod::drcbayer::Wdr4Tuning;

const int64_t E[20] = {0,     64,    128,   256,    512,    1024,   2048,   4096,   8192,   16384,
                       32768, 65536, 98304, 131072, 196608, 262144, 383216, 524288, 786432, 1048575};
const int64_t SH[20] = {0, 6, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15, 15, 16, 16, 17, 17, 18, 18};
const int64_t SN[20] = {0, 0, 0, 0, 0, 0, 1, 2, 2, 3, 4, 5, 5, 5, 6, 6, 7, 7, 8, 8};
const int64_t ENT[20] = {0, 0, 0, 2, 3, 6, 11, 22, 39, 67, 111, 177, 227, 266, 321, 355, 377, 355, 221, 0};
const int64_t TARGET[20] = {0,      314572, 367001, 419430, 471858, 524288, 576717,  629156,  681574, 734003,
                            786445, 838874, 869544, 891304, 921973, 943734, 972454, 996163, 1026833, 1048575};
const int64_t GLOBAL[20] = {0,     32,    64,    128,    256,    512,    1024,   2048,   4096,    8192,
                            16384, 32768, 51200, 102400, 256000, 440320, 686320, 972800, 1003520, 1048575};

struct Tables {
    int64_t e10[20], pre[20], up[20], down[20], il[20], ic[20], dw[20], df[20];
};

Tables tables() {
    Tables t{};
    for (int k = 0; k < 20; ++k) {
        t.e10[k] = E[k] >> 10;
        t.pre[k] = std::min<int64_t>(0xFFFFF, static_cast<int64_t>(TARGET[k] * 0.1 + E[k] * 0.9));
        t.up[k] = std::min<int64_t>(0xFFFFF, static_cast<int64_t>(TARGET[k] * 0.9 + E[k] * 0.1));
        t.down[k] = static_cast<int64_t>(std::pow(E[k] / 1048575.0, 2.0) * 1024.0);
        t.il[k] = k == 0 ? 0x40000 : static_cast<int64_t>(262144.0 / ((E[k] >> 10) + 1));
        t.ic[k] = k == 0 ? (GLOBAL[1] << 10) / E[1] : (GLOBAL[k] << 10) / E[k];
        const double fraction = (E[k] >> 10) * 0.0009765625;
        t.dw[k] = k == 19 ? 0 : 64 - static_cast<int64_t>(std::min(64.0, fraction * 64.0 + 0.5));
        t.df[k] = k == 19 ? 0 : 64 - static_cast<int64_t>(std::min(64.0, std::pow(fraction, 0.45) * 64.0 + 0.5));
    }
    return t;
}

int segment(const int64_t* edges, int64_t x) {
    for (int i = 1; i < 20; ++i)
        if (x <= edges[i]) return i;
    return 19;
}

int64_t interp(const int64_t* table, const int64_t* edges, const int64_t* shifts, int64_t x) {
    const int i = segment(edges, x);
    const int64_t f = ((x - edges[i - 1]) * 1024) >> shifts[i];
    return (table[i - 1] * (1024 - f) + table[i] * f) >> 10;
}

int64_t interp10(const Tables& t, const int64_t* table, int64_t x) { return interp(table, t.e10, SN, x); }
int64_t clamp1023(int64_t x) { return std::max<int64_t>(0, std::min<int64_t>(1023, x)); }

// Block starts of one axis: block i is `nominal` long plus one for i < length - 32 nominal.
std::vector<int> blockStarts(int length) {
    const int nominal = length / 32;
    std::vector<int> starts(33);
    starts[0] = 0;
    for (int i = 0; i < 32; ++i) starts[i + 1] = starts[i] + nominal + (i < length - 32 * nominal ? 1 : 0);
    return starts;
}

int blockOf(const std::vector<int>& starts, int p) {
    int b = 0;
    while (b < 31 && p >= starts[b + 1]) ++b;
    return b;
}

int64_t greyAt(const Frame& f, int x, int y) {
    const int x0 = x == f.width - 1 ? f.width - 2 : x;
    const int y0 = y == f.height - 1 ? y - 1 : y;
    int64_t s[4];
    int n = 0;
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            const uint32_t raw = static_cast<uint32_t>(f.at(std::min(x0 + dx, f.width - 1), std::min(y0 + dy, f.height - 1)));
            s[n++] = f.bits > 20 ? raw >> (f.bits - 20) : raw << (20 - f.bits);
        }
    std::sort(s, s + 4, std::greater<int64_t>());
    return (16 * s[0] + 5 * s[1] + 5 * s[2] + 6 * s[3]) >> 5;
}

int64_t mixOf(const Wdr4Tuning& tuning) {
    const int64_t mix = tuning.lowStrength + tuning.exposureRatio;
    return mix > 256 ? (tuning.exposureRatio < 256 ? 240 : 256) : mix;
}

int64_t mixedAt(const Tables& t, const Frame& f, const Wdr4Tuning& tuning, int x, int y) {
    const int64_t v = greyAt(f, x, y);
    const int64_t gp = interp(t.pre, E, SH, std::min<int64_t>(v, 0xFFFFF));
    const int64_t mix = mixOf(tuning);
    return (gp * (256 - mix) + v * mix) >> 8;
}

}  // namespace

Statistics statistics(const Frame& f, const Wdr4Tuning& tuning) {
    const Tables t = tables();
    Statistics r;
    r.grey.assign(static_cast<size_t>(f.width) * f.height, 0);
    const int bw = f.width / 32, bh = f.height / 32;
    const int64_t af = 0x100000 / (bw * bh);
    const std::vector<int> cols = blockStarts(f.width), rows = blockStarts(f.height);
    std::vector<int64_t> count(1024), sum(1024);
    std::vector<std::vector<int64_t>> hist(1024, std::vector<int64_t>(20));
    int64_t frameSum = 0, frameSquares = 0;
    for (int m = 0; m < 32; ++m)
        for (int y = rows[m]; y < rows[m + 1]; ++y)
            for (int n = 0; n < 32; ++n)
                for (int x = cols[n]; x < cols[n + 1]; ++x) {
                    r.grey[static_cast<size_t>(y) * f.width + x] = greyAt(f, x, y) >> 10;
                    if (y >= rows[m] + bh || x >= cols[n] + bw) continue;
                    const int64_t ym = mixedAt(t, f, tuning, x, y);
                    const int b = 32 * m + n;
                    sum[b] += ym >> 10;
                    count[b] += 1;
                    frameSum += ym >> 10;
                    frameSquares += (ym >> 10) * (ym >> 10);
                    hist[b][segment(E, ym)] += 1;
                }
    r.average = frameSum >> 10;
    r.deviation = frameSquares >> 20;

    std::vector<int64_t> entropy(1024);
    std::vector<std::vector<int64_t>> H(1024, std::vector<int64_t>(20));
    for (int b = 0; b < 1024; ++b) {
        r.blockAverage[b] = (sum[b] * af) >> 20;
        for (int k = 0; k < 20; ++k) entropy[b] += interp10(t, ENT, clamp1023((hist[b][k] * af) >> 10));
        for (int k = 1; k < 20; ++k) hist[b][k] += hist[b][k - 1];
        int64_t hs[20];
        for (int k = 0; k < 20; ++k) hs[k] = std::min<int64_t>(1023, (hist[b][k] * af) >> 10);
        int low = 0;
        while (!(hs[low] > 1)) ++low;
        int high = 19;
        while (!(hs[high] < 1021)) --high;
        high += 1;
        for (int k = 0; k < 20; ++k) H[b][k] = hs[k];
        for (int k = 1; k < 19; ++k)
            H[b][k] = high - low > tuning.flatThreshold
                          ? (hs[k - 1] + 2 * hs[k] + hs[k + 1]) >> 2
                          : (hs[k] * tuning.flatStrength + 4 * (hs[k - 1] + hs[k + 1])) / (tuning.flatStrength + 8);
    }
    for (int m = 0; m < 32; ++m)
        for (int n = 0; n < 32; ++n) {
            int64_t S[20] = {}, ES = 0;
            for (int mm = m - 1; mm <= m + 1; ++mm)
                for (int nn = n - 1; nn <= n + 1; ++nn) {
                    const int idx = 32 * std::max(0, std::min(31, mm)) + std::max(0, std::min(31, nn));
                    for (int k = 0; k < 20; ++k) S[k] += H[idx][k];
                    ES += entropy[idx];
                }
            const int b = 32 * m + n;
            const int64_t w = 128;
            int64_t large[20];
            for (int k = 0; k < 20; ++k) large[k] = (S[k] * 14) >> 7;
            const int64_t mergedEntropy = ((128 - w) * entropy[b] + w * ((ES * 14) >> 7)) >> 7;
            for (int k = 1; k < 20; ++k) large[k] = (H[b][k] * (128 - w) + w * large[k]) >> 7;
            const int64_t factor = 716 - ((r.blockAverage[b] * 204) >> 10);
            const int64_t e = clamp1023((mergedEntropy * factor) >> 10);
            const int64_t strength = std::min<int64_t>(1024, interp10(t, t.down, e) + tuning.contrast);
            for (int k = 0; k < 20; ++k) r.curve[b][k] = ((large[k] << 10) * strength + (1024 - strength) * t.up[k]) >> 10;
        }
    return r;
}

std::vector<int64_t> apply(const Frame& f, const Wdr4Tuning& tuning, bool firstFrame, const int64_t (&lastAverage)[1024],
                           const int64_t (&lastCurve)[1024][20]) {
    const Tables t = tables();
    std::vector<int64_t> out(static_cast<size_t>(f.width) * f.height);
    const int bw = f.width / 32, bh = f.height / 32;
    // (Only the first-frame path runs for frames below 32 x 32.)
    const int64_t sigmaW = bw > 0 ? 0x100000 / bw : 0, sigmaH = bh > 0 ? 0x100000 / bh : 0;
    const std::vector<int> cols = blockStarts(f.width), rows = blockStarts(f.height);
    int64_t pow2 = 256;
    for (int64_t q = 1; q <= 128; q *= 2)
        if (q >= tuning.ratioLsvs) {
            pow2 = q;
            break;
        }
    const int64_t maxGain = std::min<int64_t>(256, tuning.linearLowStrength + 2 * tuning.exposureRatio) * 128;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const uint32_t raw = static_cast<uint32_t>(f.at(x, y));
            const int64_t p = f.bits > 20 ? raw >> (f.bits - 20) : raw << (20 - f.bits);
            int64_t o;
            if (firstFrame) {
                o = std::min<int64_t>(p >> 8, 4095);
            } else {
                const int m = blockOf(rows, y), n = blockOf(cols, x);
                const int64_t ym = mixedAt(t, f, tuning, x, y);
                const int j = segment(E, ym);
                const int64_t f2 = ((ym - E[j - 1]) << 10) >> SH[j];
                int64_t weightSum = 0, gainSum = 0, mapped[9];
                for (int mm = m - 1; mm <= m + 1; ++mm)
                    for (int nn = n - 1; nn <= n + 1; ++nn) {
                        const int k = 3 * (mm - m + 1) + (nn - n + 1);
                        const int idx = 32 * std::max(0, std::min(31, mm)) + std::max(0, std::min(31, nn));
                        const int64_t dV = std::llabs(y - (rows[m] + (mm - m) * bh + (bh >> 1)));
                        const int64_t dH = std::llabs(x - (cols[n] + (nn - n) * bw + (bw >> 1)));
                        mapped[k] = (lastCurve[idx][j] * f2 + lastCurve[idx][j - 1] * (1024 - f2)) >> 20;
                        const int64_t dv = std::llabs((ym >> 10) - lastAverage[idx]);
                        const int64_t wh = interp10(t, t.dw, clamp1023((dV * sigmaH) >> 10));
                        const int64_t ww = interp10(t, t.dw, clamp1023((dH * sigmaW) >> 10));
                        const int64_t wv = interp10(t, t.df, clamp1023((dv * 1025) >> 10));
                        const int64_t weight = (wh * ww * wv) >> 12;
                        weightSum += weight;
                        gainSum += weight * mapped[k];
                    }
                const int64_t w = std::min<int64_t>(weightSum, 256);
                const int64_t inv = w > 0 ? static_cast<int64_t>(((w >> 1) + 262144.0) / w) : 0;
                const int64_t gain = weightSum <= 0 ? mapped[4] : (inv * gainSum) >> 18;
                const int64_t localGain = ((t.il[j - 1] * (1024 - f2) + t.il[j] * f2) * gain) >> 18;
                const int64_t globalGain = (t.ic[j - 1] * (1024 - f2) + t.ic[j] * f2) >> 10;
                int64_t finalGain =
                    ((((globalGain - 1024) * tuning.globalStrength + 0x20000) >> 10) * ((localGain * 128) >> 10)) >> 7;
                finalGain = std::min(finalGain, maxGain);
                const int64_t lin = std::min<int64_t>((pow2 * p) >> 8, 4095);
                int64_t tone = ((((finalGain * p) >> 7) * (128 - tuning.highStrength)) + tuning.highStrength * p) >> 7;
                tone = std::min<int64_t>(tone, 0xFFFFF);
                int64_t u = (tuning.strength * tone + (128 - tuning.strength) * (lin << 8)) >> 7;
                u = std::min<int64_t>(static_cast<uint32_t>(u), 0xFFFFF);  // taken as unsigned 32-bit
                o = std::min<int64_t>(u >> 8, 4095);
            }
            out[static_cast<size_t>(y) * f.width + x] = o << 4;
        }
    return out;
}

}  // namespace drcbayer_reference
