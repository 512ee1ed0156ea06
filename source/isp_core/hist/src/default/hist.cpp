// Histogram (Hist).
#include "isp_core/hist/src/default/hist.h"

#include <numeric>

#include "driver/shared/register_map.h"
#include "vpp_core/logger.h"

namespace algmod {
namespace {

// Measures a brightness histogram on one picture while passing another through untouched.
// decodeRegisters fills config_ with the sampling period, window and weights; compute hands these
// to the counting kernel together with the planes of secondInput_, then copies its own input to
// the output and stores the bins in the register file. The second input must therefore be set
// before compute runs. Results are written even when nothing could be measured.
constexpr uint32_t kHistDoneBit = 0x8000;

const StageProfile kHistProfile = {
    "===> IspHist::initMain finished",
    "===> IspHist::procMain finished",
    "",
    SizeLines::InputOutput,
    /*printRegistersOnConfigure=*/true,
};

}  // namespace

IspHist::IspHist(const std::string& name, globalRegiVari* registers) : IspStage(name, registers, kHistProfile, OutputWrites::EverySample) {}

void IspHist::decodeRegisters() {
    const globalRegiVari& r = registerFile();
    prop_ = registerBits(r, reg::ISP_HIST_PROP);
    // Bits 3 to 9 of the word; a value of 0x1D means mode 5 and period 3.
    config_.period = (prop_ >> 3) & 0x7Fu;
    config_.hOffs = registerBits(r, reg::ISP_HIST_H_OFFS);
    config_.vOffs = registerBits(r, reg::ISP_HIST_V_OFFS);
    // A size of 0 here or in vSize makes the window empty, so the kernel skips every position
    // before it would divide by the size.
    config_.hSize = registerBits(r, reg::ISP_HIST_H_SIZE);
    config_.vSize = registerBits(r, reg::ISP_HIST_V_SIZE);
    config_.weights = hist::decodeWeights(r, reg::ISP_HIST_WEIGHT_00TO30);
}

void IspHist::printRegisters() {
    if (!logger.isEnabled(LOG_INFO)) return;
    logger.print(LOG_INFO, "ISP_HIST_PROP   = 0x%08x (mode %u, period %u)", prop_, prop_ & 7u, config_.period);
    logger.print(LOG_INFO, "ISP_HIST_H_OFFS = %u", config_.hOffs);
    logger.print(LOG_INFO, "ISP_HIST_V_OFFS = %u", config_.vOffs);
    logger.print(LOG_INFO, "ISP_HIST_H_SIZE = %u", config_.hSize);
    logger.print(LOG_INFO, "ISP_HIST_V_SIZE = %u", config_.vSize);
    for (int j = 0; j < hist::kGridSize; ++j) {
        const hist::Weights& w = config_.weights;
        // Weights are indexed column first, so fixing j prints one row of sub-windows from left to
        // right.
        logger.print(LOG_INFO, "hist_weigth_sl row %d: %u %u %u %u %u", j, w[0][j], w[1][j], w[2][j], w[3][j], w[4][j]);
    }
}

void IspHist::checkInputFormat(const ImageInfo& info) {
    requireEqualBitRanges(info);
    requireLumaDepth(info, {8, 10, 12, 16});
}

void IspHist::compute(const Image& input, Image& output) {
    const int width = input.getInfo().width, height = input.getInfo().height;
    // Starts at zero so that the error path below still has defined bins to store.
    hist::Bins bins{};
    const RgbPlanes planes = secondInput_ ? rgbPlanesOf(*secondInput_) : RgbPlanes{};
    if (planes.width() < width || planes.height() < height) {
        // Reading past the measured picture's planes is never right: count nothing.
        logger.print(LOG_ERROR, "second input %s the %dx%d picture: no histogram",
                     secondInput_ ? "smaller than" : "missing for", width, height);
    } else {
        uint64_t counted = 0;
        bins = hist::calculateHistogram(config_, planes, width, height, &counted);
        // Widening before the multiplication keeps the product of width and height from
        // overflowing int.
        logger.print(LOG_INFO, "positions counted %llu, not counted %llu", static_cast<unsigned long long>(counted),
                     static_cast<unsigned long long>(static_cast<uint64_t>(width) * height - counted));
    }
    Image::assign(output, input);
    logger.print(LOG_INFO, "sum of bins = %u", std::accumulate(bins.begin(), bins.end(), 0u));
    // Runs on the error path too, replacing counts of an earlier frame with zeros.
    for (int k = 0; k < hist::kBinCount; ++k)
        storeRegister(registerFile(), reg::ISP_HIST_BIN_0 + 4u * static_cast<uint32_t>(k), static_cast<int32_t>(bins[k]));
    // Set after the bins are stored, and ORed in to keep the other status bits.
    orRegister(registerFile(), reg::ISP_MEAS_STATUS, kHistDoneBit);
}

}  // namespace algmod
