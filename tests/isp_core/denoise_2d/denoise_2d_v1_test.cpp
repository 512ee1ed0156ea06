// 2-D denoise of the earlier build ("2DNR"): the frame filter against a naive one written
// from the description (four-channel quad image, one mirrored 31 x 31 window copied per
// pixel) on random frames of every size from 1x1 to 20x17, serial and parallel; the
// stage's edge cases as one table; the weight words.
#include "isp_core/denoise_2d/src/v1/denoise_2d.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "../../vpp_core/test_support.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "isp_core/drc_bayer/src/shared/interpolate_curve.h"
#include "vpp_core/processing_module.h"

namespace algmod::v1 {
namespace {

using nlm::Weights;

// ---- the naive filter ----

int reflect(int u, int n) {
    // With one sample the mirror step would give -u, so the loop below would flip the sign for
    // ever: 3, -3, 3 and so on.
    if (n == 1) return 0;
    while (u < 0 || u >= n) u = u < 0 ? -u : 2 * n - 2 - u;
    // One mirror step may land beyond the other end, so the fold repeats: -15 in 5 goes to 15, -7,
    // 7 and then 1. Both steps keep u odd or even, so a mirrored position still carries the
    // channel of the place it stands for.
    return u;
}

using Quad = std::array<int32_t, 4>;  // the four channels of one position

// Gives the expected output for a whole frame. Samples go to 12 bits, through pregamma if set,
// into an average weighted by patch similarity, back through the inverse curve, into a blend with
// the unfiltered value and finally back to the depth of the frame.
std::vector<int32_t> naiveDenoise(const std::vector<int32_t>& in, int W, int H, const nlm::FrameSettings& s) {
    // Position (0, 0) of each 2 x 2 site is channel 0, (1, 0) is 1, (0, 1) is 2 and (1, 1) is 3. A
    // position fills only its own channel in Q; the other three stay 0.
    const auto channel = [](int x, int y) { return (x & 1) + 2 * (y & 1); };
    const int d = s.depth;
    std::vector<Quad> Q(static_cast<size_t>(W * H), Quad{0, 0, 0, 0});
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint32_t v = static_cast<uint32_t>(in[y * W + x]);
            // Above 12 bits the low bits are dropped here and cannot come back: at depth 16,
            // 0x1237 becomes 0x123.
            Q[y * W + x][channel(x, y)] = static_cast<int32_t>(d > 12 ? v >> (d - 12) : v << (12 - d));
        }
    std::vector<Quad> P = Q;
    if (s.pregamma)
        for (Quad& q : P)
            for (int32_t& v : q)
                v = std::min(interpolateCurve(nlm::kPregammaX, nlm::kPregammaY, static_cast<uint32_t>(v), 33, 12), 4095);
    std::vector<Quad> D(P.size(), Quad{0, 0, 0, 0});
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int c = channel(x, y);
            // The window, window[row][column] with the pixel at (15, 15).
            static Quad window[31][31];
            for (int r = 0; r < 31; ++r)
                for (int k = 0; k < 31; ++k) window[r][k] = P[reflect(y - 15 + r, H) * W + reflect(x - 15 + k, W)];
            const auto sum = [](const Quad& q) { return q[0] + q[1] + q[2] + q[3]; };
            // A grey value of 2 x 2 positions in 10 bits. The sorted sums get weights 77, 75, 75
            // and 29 from largest to smallest, 256 in total, and the shift by 10 also divides by
            // 4. Four samples of 4095 would round to 1024, hence the upper limit.
            const auto gray = [&](int u, int v) {
                int32_t t[4] = {sum(window[v][u]), sum(window[v][u + 1]), sum(window[v + 1][u]), sum(window[v + 1][u + 1])};
                std::sort(t, t + 4);
                return std::clamp((77 * t[3] + 75 * t[2] + 75 * t[1] + 29 * t[0] + 512) >> 10, 0, 1023);
            };
            // Patch cell (r, k) is the rounded mean of four neighbouring grey values. The five
            // cells each way, with the extra column and row that gray reads, span cx - 5 to cx +
            // 5, so a candidate offset may be at most 10 either way to stay inside the 31 x 31
            // window.
            const auto patch = [&](int cx, int cy, int r, int k) {
                const int u = cx - 5 + 2 * k, v = cy - 5 + 2 * r;
                return std::min((gray(u, v) + gray(u + 1, v) + gray(u, v + 1) + gray(u + 1, v + 1) + 2) >> 2, 1023);
            };
            // The pixel itself starts the sums with weight 4095. S is therefore never 0, and with
            // all table weights 0 the quotient is exactly the pixel's value.
            int64_t S = 4095, V = 4095 * int64_t{window[15][15][c]};
            for (int i = 0; i < 6; ++i)
                for (int j = 0; j < 6; ++j) {
                    if (!nlm::kCandidateUsed[i][j]) continue;
                    const int dy = nlm::kCandidateOffsets[i], dx = nlm::kCandidateOffsets[j];
                    int sad = 0;
                    for (int r = 0; r < 5; ++r)
                        for (int k = 0; k < 5; ++k) sad += std::abs(patch(15, 15, r, k) - patch(15 + dx, 15 + dy, r, k));
                    // The index is roughly the patch difference divided by 100: 400 gives 100 *
                    // 164 = 16400, shifted by 12 to 4. The largest difference, 25 * 1023 = 25575,
                    // would give 255, so everything past the table shares its last entry.
                    const int idx = std::min(((sad >> 2) * 164) >> 12, 59);
                    S += s.weights[idx];
                    V += s.weights[idx] * int64_t{window[15 + dy][15 + dx][c]};
                }
            D[y * W + x][c] = static_cast<int32_t>(V / S);
        }
    // Both the average and the unfiltered value leave the curve before they are blended, so the
    // blend is done on linear samples. Even at strength 0 a sample has then passed through both
    // curves.
    if (s.pregamma)
        for (std::vector<Quad>* plane : {&D, &P})
            for (Quad& q : *plane)
                for (int32_t& v : q) v = interpolateCurve(nlm::kInverseX, nlm::kInverseY, static_cast<uint32_t>(v), 33, 12);
    std::vector<int32_t> out(in.size());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int c = channel(x, y);
            // The strength counts in 128ths: 1000 unfiltered, 1200 filtered and strength 80 give
            // (48000 + 96000) >> 7 = 1125. At 127 one part in 128 of the unfiltered value remains.
            const uint32_t v = static_cast<uint32_t>(
                std::min((P[y * W + x][c] * (128 - s.strength) + D[y * W + x][c] * s.strength) >> 7, 4095));
            out[y * W + x] = static_cast<int32_t>(d > 12 ? v << (d - 12) : v >> (12 - d));
        }
    return out;
}

// ---- helpers ----

// The Gaussian weights the frame start writes for sigma 2 (4095, 3614, 2484, ...), and a
// slowly falling table that lets far candidates count too.
Weights sigma2Weights() {
    // Entries 9 to 59 stay 0, so a candidate whose patch difference is 900 or more adds nothing.
    Weights w{};
    const int32_t head[9] = {4095, 3614, 2484, 1329, 554, 180, 45, 9, 1};
    std::copy(head, head + 9, w.begin());
    return w;
}
Weights wideWeights() {
    Weights w{};
    // The last entry is 4095 - 60 * 59 = 555, so even the worst match keeps a share in the
    // average.
    for (int i = 0; i < nlm::kWeightCount; ++i) w[i] = 4095 - 60 * i;
    return w;
}

// The same seed always gives the same frame. The sum before scaling is at most 1999 + 599 = 2598,
// so dividing by 2600 keeps each sample below the maximum of the depth; at 12 bits the largest is
// 4091.
std::vector<int32_t> randomFrame(int W, int H, int depth, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<int32_t> f(static_cast<size_t>(W * H));
    // A gradient with noise, so some candidates match well and others do not.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            f[y * W + x] = static_cast<int32_t>(((x * 97 + y * 53) % 2000 + random() % 600) * ((1u << depth) - 1) / 2600);
    return f;
}

std::vector<int32_t> runFrame(const std::vector<int32_t>& in, int W, int H, const nlm::FrameSettings& s) {
    // No expected sample is negative, so a position the filter fails to write keeps -1 and shows
    // up as a difference.
    std::vector<int32_t> out(in.size(), -1);
    nlm::denoiseFrame(in.data(), W, out.data(), W, W, H, s);
    return out;
}

// "" when equal, else the first differing sample and the largest difference.
std::string compareFrames(const std::vector<int32_t>& got, const std::vector<int32_t>& want, int W) {
    int first = -1, largest = 0;
    // The loop runs over got, so want must be at least as long.
    for (size_t i = 0; i < got.size(); ++i) {
        const int diff = std::abs(got[i] - want[i]);
        if (diff != 0 && first < 0) first = static_cast<int>(i);
        largest = std::max(largest, diff);
    }
    if (first < 0) return "";
    std::ostringstream text;
    text << "first difference at (" << first % W << ", " << first / W << "): " << got[first] << " vs " << want[first]
         << ", largest " << largest;
    return text.str();
}

// ---- tests ----

TEST(Denoise2dV1Frame, MatchesTheNaiveFilterOnEverySizeSerialAndParallel) {
    struct Setting {
        int depth, strength;
        bool pregamma;
        Weights weights;
    };
    const Setting settings[] = {
        {16, 127, false, wideWeights()}, {12, 80, true, sigma2Weights()}, {10, 100, true, wideWeights()},
        {20, 64, false, sigma2Weights()},
    };
    const int saved = omp_get_max_threads();
    int k = 0;
    for (int H = 1; H <= 17; ++H)
        for (int W = 1; W <= 20; ++W) {
            // Each size gets one setting, taken in turn: width 1 the first, width 2 the second,
            // width 5 the first again.
            const Setting& set = settings[k++ % 4];
            const nlm::FrameSettings s{set.depth, set.strength, set.pregamma, set.weights};
            const std::vector<int32_t> in = randomFrame(W, H, set.depth, static_cast<uint32_t>(W * 100 + H));
            const std::vector<int32_t> want = naiveDenoise(in, W, H, s);
            // The naive result is computed once, and both the serial and the parallel run must
            // match it exactly.
            for (int threads : {1, 3}) {
                omp_set_num_threads(threads);
                EXPECT_EQ(compareFrames(runFrame(in, W, H, s), want, W), "")
                    << W << "x" << H << " depth " << set.depth << ", " << threads << " threads";
            }
        }
    // The thread count outlives the test, so it is put back for the tests that follow.
    omp_set_num_threads(saved);
}

TEST(Denoise2dV1Frame, SameBytesForAnyThreadCountOnALargerFrame) {
    // The frame is larger than the 31 x 31 window, so pixels at least 15 from every border use no
    // mirrored samples, unlike on the small sizes above.
    const int W = 67, H = 45;
    const nlm::FrameSettings s{16, 100, true, wideWeights()};
    const std::vector<int32_t> in = randomFrame(W, H, 16, 7);
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    // The serial output is the yardstick here, so this test checks only that the thread count has
    // no effect on the result.
    const std::vector<int32_t> serial = runFrame(in, W, H, s);
    for (int threads : {2, 3, 8}) {
        omp_set_num_threads(threads);
        EXPECT_EQ(compareFrames(runFrame(in, W, H, s), serial, W), "") << threads << " threads";
    }
    omp_set_num_threads(saved);
}

TEST(Denoise2dV1Frame, ReflectionRepeatsUntilInside) {
    struct Case {
        int u, n, want;
    };
    // The pair 19 in 5 folds at both ends: -11, 11, -3, 3. With n = 2 only odd or even matters,
    // and with n = 1 every u gives 0.
    const Case cases[] = {{-1, 5, 1}, {5, 5, 3}, {-2, 5, 2}, {-15, 5, 1}, {19, 5, 3}, {-15, 2, 1},
                          {16, 2, 0}, {7, 1, 0},  {-3, 1, 0}, {0, 1, 0},   {-4, 3, 0}};
    for (const Case& c : cases) EXPECT_EQ(nlm::mirrorCoordinate(c.u, c.n), c.want) << c.u << " in " << c.n;
}

TEST(Denoise2dV1Frame, WeightWordsUnpackInTheirPairLayout) {
    // Words as the frame start packs them: w[5k+2] split into its high six bits in the
    // first word and its low six in the second.
    Weights want{};
    // The values run 11, 8, 5, 2, 4095, 4092 and so on, all different, so swapped weights or
    // mixed-up halves show in the comparison.
    for (int i = 0; i < nlm::kWeightCount; ++i) want[i] = (i * 4093 + 11) & 0xFFF;
    uint32_t words[24];
    for (int k = 0; k < 12; ++k) {
        words[2 * k] = static_cast<uint32_t>(want[5 * k] | want[5 * k + 1] << 12 | (want[5 * k + 2] >> 6) << 24);
        words[2 * k + 1] = static_cast<uint32_t>(want[5 * k + 3] | want[5 * k + 4] << 12 | (want[5 * k + 2] & 0x3F) << 24);
    }
    words[0] |= 0xC0000000u;  // bits 30-31 are no weight's
    EXPECT_EQ(nlm::decodeWeights(words), want);
}

// The stage on a frame of the chain: registers in the active words.
struct StageRun {
    // The stage keeps a plain pointer to this record, so the record is declared first and
    // destroyed after it.
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    std::unique_ptr<IspDenoise2D> stage;
    std::unique_ptr<Image> input;
    CountingModule counter{"counter"};

    StageRun(int W, int H, int depth) {
        input.reset(Image::create(ImageInfo::frame(W, H, P_COLOR_GRAY, depth, depth)));
        input->ImageNumber = 1;
    }
    void program(bool enable, int strength, int pregamma, const Weights& w) {
        storeRegister(*record, reg::ISP_DENOISE2D_CTRL_SHD, enable ? 1 : 0);
        // The strength takes the low seven bits and must not exceed 127, or it would run into the
        // pregamma field: pregamma 3 with strength 80 is 3 * 128 + 80 = 464.
        storeRegister(*record, reg::ISP_DENOISE2D_STRENGTH_SHD, pregamma << 7 | strength);
        for (int k = 0; k < 12; ++k) {
            const uint32_t a = static_cast<uint32_t>(w[5 * k] | w[5 * k + 1] << 12 | (w[5 * k + 2] >> 6) << 24);
            const uint32_t b = static_cast<uint32_t>(w[5 * k + 3] | w[5 * k + 4] << 12 | (w[5 * k + 2] & 0x3F) << 24);
            storeRegister(*record, reg::ISP_DENOISE2D_WEIGHT_0_SHD + 8 * k, static_cast<int32_t>(a));
            storeRegister(*record, reg::ISP_DENOISE2D_WEIGHT_0_SHD + 8 * k + 4, static_cast<int32_t>(b));
        }
    }
    // Call program() and fill the input first: the stage is built, connected, initialised and run
    // on one frame here, with the registers as they stand.
    void run() {
        stage = std::make_unique<IspDenoise2D>("2DNR", record.get());
        stage->connectOutput(&counter);
        ImageInfo info = input->getInfo();
        testing::internal::CaptureStdout();
        stage->init(info);
        stage->process(input.get());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the stage prints nothing to the console";
    }
};

TEST(Denoise2dV1Stage, EdgeCases) {
    // Input asks for the exact samples, InputAt12Bits for samples whose bits below the top 12 are
    // cleared, and ThroughBothCurves for pregamma followed by its inverse.
    enum class Want { Input, InputAt12Bits, ThroughBothCurves };
    struct Case {
        const char* name;
        int W, H, depth;
        bool enable;
        int strength, pregamma;
        bool flat, zeroWeights;
        Want want;
    };
    const Case cases[] = {
        {"disabled: a copy", 9, 8, 16, false, 127, 127, false, false, Want::Input},
        {"strength 0: the input through 12 bits", 9, 8, 16, true, 0, 0, false, false, Want::InputAt12Bits},
        {"strength 0: the input through pregamma and its inverse", 9, 8, 12, true, 0, 5, false, false,
         Want::ThroughBothCurves},
        {"all weights 0: every sample keeps its value", 20, 17, 16, true, 127, 0, false, true, Want::InputAt12Bits},
        {"flat frame", 21, 18, 12, true, 127, 0, true, false, Want::Input},
        {"flat, odd width and height: last column and row written", 7, 5, 12, true, 127, 0, true, false, Want::Input},
        {"flat 1x1", 1, 1, 16, true, 127, 0, true, false, Want::InputAt12Bits},
        {"flat 2x3, the window folded many times", 2, 3, 16, true, 127, 0, true, false, Want::InputAt12Bits},
        {"all weights 0, 3x1", 3, 1, 10, true, 127, 0, false, true, Want::Input},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageRun run(c.W, c.H, c.depth);
        // A fresh generator per case keeps its samples independent of the other cases and their
        // order.
        std::mt19937 random(3);
        // A flat frame holds 1234 on the 12-bit scale, which is 19744 at depth 16. Its lowest four
        // bits are 0, so it survives the trip through 12 bits unchanged.
        for (int y = 0; y < c.H; ++y)
            for (int x = 0; x < c.W; ++x)
                *run.input->getPlane(0)->getPixel(x, y) =
                    static_cast<int32_t>(c.flat ? 1234u << (c.depth - 12 > 0 ? c.depth - 12 : 0) >> (c.depth < 12 ? 12 - c.depth : 0)
                                                : random() % (1u << c.depth));
        run.program(c.enable, c.strength, c.pregamma, c.zeroWeights ? Weights{} : wideWeights());
        run.run();
        // The frame must be passed on once even when the stage is disabled.
        ASSERT_EQ(run.counter.getCount(), 1);
        // At depth 16 four bits are lost, so 0x1237 is expected back as 0x1230. At 12 bits or less
        // nothing is lost, as samples are only shifted up and back.
        const int lost = c.depth > 12 ? c.depth - 12 : 0;
        for (int y = 0; y < c.H; ++y)
            for (int x = 0; x < c.W; ++x) {
                const int32_t in = *run.input->getPlane(0)->getPixel(x, y);
                int32_t want = c.want == Want::Input ? in : (in >> lost) << lost;
                if (c.want == Want::ThroughBothCurves) {
                    const int32_t pre = interpolateCurve(nlm::kPregammaX, nlm::kPregammaY, in, 33, 12);
                    want = interpolateCurve(nlm::kInverseX, nlm::kInverseY, static_cast<uint32_t>(pre), 33, 12);
                }
                ASSERT_EQ(*run.stage->getOutputImage()->getPlane(0)->getPixel(x, y), want) << "(" << x << ", " << y << ")";
            }
    }
}

TEST(Denoise2dV1Stage, ReadsTheActiveWordsOnly) {
    StageRun run(4, 4, 12);
    run.program(true, 80, 3, sigma2Weights());
    storeRegister(*run.record, reg::ISP_DENOISE2D_CTRL, 0);  // the programmed words are not read
    storeRegister(*run.record, reg::ISP_DENOISE2D_STRENGTH, 0);
    run.run();
    // The programmed words hold 0, so reading them by mistake would turn these three values to 0.
    EXPECT_EQ(run.stage->config().enable, 1);
    EXPECT_EQ(run.stage->config().strength, 80);
    EXPECT_EQ(run.stage->config().pregammaStrength, 3);
    EXPECT_EQ(run.stage->config().weights, sigma2Weights());
}

}  // namespace
}  // namespace algmod::v1
