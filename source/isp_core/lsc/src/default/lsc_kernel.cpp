// Lens-shading correction (Lsc, 0x2200-0x2268): incremental bilinear gain and correction.
#include "isp_core/lsc/src/default/lsc_kernel.h"

#include <algorithm>
#include <cstdlib>

#include "isp_core/common/bayer.h"
#include "vpp_core/fixed_point.h"

namespace algmod::lsc {
namespace {

// Computes a gain per sample by bilinear interpolation in two steps and applies it to the plane.
// At the start of a line, factor() updates column_, the gains at the 17 grid columns; along the
// line it steps row_, one accumulator per colour, between two neighbouring entries of column_.
// Each call builds on the state left by the one before, so samples can be neither skipped nor
// asked twice. correctComponent supplies that order, stores the gain and multiplies the sample at
// the working depth.
constexpr int kLastSector = kSectors - 1;
constexpr int64_t kColumnMask = 0x3FFF;  // 14-bit support values (gain x 4)
constexpr unsigned kRowFractionBits = 10;
constexpr unsigned kGainFractionBits = 12;
constexpr int64_t kGainLimit = 0x3FFF;
constexpr uint32_t kGainImageMask = 0xFFC0;

// Table colour per colour position (bayer::Position order R, green on red rows, green on
// blue rows, B).
constexpr int kColourOfPosition[4] = {kR, kGr, kGb, kB};

// Depth change by a shift: left in unsigned arithmetic, right arithmetic, at most 63.
int64_t alignDepth(int64_t value, int from, int to) {
    if (from < to) return static_cast<int64_t>(static_cast<uint64_t>(value) << std::min(to - from, 63));
    return value >> std::min(from - to, 63);
}

}  // namespace

// The position has to be remapped because the grids store B before Gb, while positions count green
// on blue rows before B.
int bayerColour(int pattern, int x, int y) { return kColourOfPosition[bayer::colourAt(std::clamp(pattern, 0, 3), x, y)]; }

void Interpolator::logLine(const char* format, int y) const {
    if (!logging_) return;
    logger_->print(LOG_INFO, format, 0, y);
    logger_->print(LOG_INFO, "                                            sectYidx= %d, y_sect_nxt= %d", sY_,
                   static_cast<int>(nextY_));
}

void Interpolator::loadColumns() {
    const int64_t grad = sectors_.yGrad[sY_];
    for (int c = 0; c < kColours; ++c)
        for (int i = 0; i < kGridPoints; ++i) {
            const int64_t top = grids_[c][sY_][i];
            const int64_t bottom = grids_[c][sY_ + 1][i];
            column_[c][i] = top * 4;
            columnSign_[c][i] = top < bottom ? 1 : -1;
            // The increment counts 1/1024 of a column unit. For entries 1024 and 1124 with
            // gradient 512 it is (100 x 512 + 4) / 8 = 6400, or 6.25 per line, which covers the
            // 400 units between them in 64 lines. Equal entries get sign -1, but their increment
            // is 0.
            columnIncrement_[c][i] = (std::llabs(bottom - top) * grad + 4) / 8;
        }
}

void Interpolator::advanceColumns() {
    for (int c = 0; c < kColours; ++c)
        for (int i = 0; i < kGridPoints; ++i) {
            const int64_t step = (columnIncrement_[c][i] * line_ + 512) / 1024;
            const int64_t value = columnSign_[c][i] * step + int64_t{grids_[c][sY_][i]} * 4;
            column_[c][i] = static_cast<int64_t>(static_cast<uint64_t>(value) & kColumnMask);
        }
}

void Interpolator::loadRow(int sector) {
    const int64_t grad = sectors_.xGrad[sector];
    for (int c = 0; c < kColours; ++c) {
        const int64_t left = column_[c][sector];
        const int64_t right = column_[c][sector + 1];
        row_[c] = left << kRowFractionBits;
        rowSign_[c] = left < right ? 1 : -1;
        // Column values are already gain x 4, hence the divisor 32 against 8 in loadColumns. From
        // 4096 to 4496 with gradient 512 the increment is again 6400.
        rowIncrement_[c] = (std::llabs(right - left) * grad + 16) / 32;
    }
}

int64_t Interpolator::factor(int x, int y) {
    if (x == 0) {
        if (y == 0) {
            logging_ = logger_ != nullptr && logger_->isEnabled(LOG_INFO);
            sY_ = 0;
            nextY_ = sectors_.ySize[0];
            line_ = 0;
            logLine("===> IspLsc4::calculateLscCorrectionFactor(%d, %d): new image.", y);
            loadColumns();
        } else if (y == nextY_) {
            // Stopping at sector 15 keeps sY_ + 1 at 16, the last grid row, for lines beyond the
            // sum of the sector sizes.
            sY_ = std::min(sY_ + 1, kLastSector);
            nextY_ += sectors_.ySize[sY_];
            line_ = 0;
            // quirk: this log line has no closing parenthesis after y.
            logLine("===> IspLsc4::calculateLscCorrectionFactor(%d, %d: new Y sector.", y);
            loadColumns();
        } else {
            line_ += 1;
            logLine("===> IspLsc4::calculateLscCorrectionFactor(%d, %d): new line.", y);
            advanceColumns();
        }
        sX_ = 0;
        nextX_ = sectors_.xSize[0];
        loadRow(0);
    } else if (x == nextX_) {
        sX_ = std::min(sX_ + 1, kLastSector);
        nextX_ += sectors_.xSize[sX_];
        loadRow(sX_);
    } else {
        // All four colours advance on every sample, although only one is returned, because the
        // gradient is per column and not per sample of one colour.
        for (int c = 0; c < kColours; ++c) row_[c] += rowIncrement_[c] * rowSign_[c];
    }
    return (row_[bayerColour(pattern_, x, y)] + 512) / 1024;
}

void correctComponent(Interpolator& interpolator, const Depths& depths, const ImageComponent& input,
                      ImageComponent& output, ImageComponent& gain, const Logger* logger) {
    const int width = input.getWidth();
    const int height = input.getHeight();
    const int64_t calcMax = (int64_t{1} << depths.calc) - 1;
    for (int y = 0; y < height; ++y) {
        const int32_t* in = input.getPixel(0, y);
        int32_t* out = output.getPixel(0, y);
        int32_t* gainRow = gain.getPixel(0, y);
        for (int x = 0; x < width; ++x) {
            int64_t g = interpolator.factor(x, y);
            // quirk: only bit 14 is tested; a larger or negative gain goes through as it is.
            if ((static_cast<uint64_t>(g) >> 14) & 1u) g = kGainLimit;
            // The stored gain is coarser than the applied one: g = 5000 gives 20000, stored as
            // 19968, while the product below uses 5000.
            gainRow[x] = static_cast<int32_t>((static_cast<uint64_t>(g) * 4u) & kGainImageMask);
            const int64_t v = static_cast<int32_t>(alignDepth(in[x], depths.input, depths.calc));
            // (v g + 2048) / 4096 truncating toward zero; limited above only.
            int64_t c = (v * g + (int64_t{1} << (kGainFractionBits - 1))) / (int64_t{1} << kGainFractionBits);
            // At 20 bits, v = 1000000 with g = 8192 (2.0) gives 2000000 and is cut to 1048575,
            // which a 12-bit output receives as 4095.
            if (c > calcMax) c = calcMax;
            out[x] = static_cast<int32_t>(alignDepth(c, depths.calc, depths.output));
        }
    }
    if (logger != nullptr) logger->print(LOG_INFO, "===> IspLsc4::calculateLscCorrectedComponent finished.");
}

}  // namespace algmod::lsc
