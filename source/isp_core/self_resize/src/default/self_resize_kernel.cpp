// Output-path resizer (MRESIZE): luma and chroma planes through the horizontal and vertical steps.
#include "isp_core/self_resize/src/default/self_resize_kernel.h"

#include <algorithm>

#include "isp_core/self_resize/src/default/resize_line.h"
#include "isp_core/self_resize/src/default/resize_vertical.h"

namespace algmod::resize {
namespace {

// Stores produced rows into an output plane (rows arrive in order). What a row or the
// production leaves short is filled from the nearest produced sample, so no sample of
// the plane stays unset and nothing is stored beyond it.
class PlaneWriter {
public:
    explicit PlaneWriter(const OutPlane& plane) : plane_(plane) {}

    template <typename T>
    void write(int k, const T* samples, int count, int step = 1) {
        if (k < 0 || k >= plane_.height || plane_.width <= 0) return;
        int32_t* dst = plane_.row(k);
        const int n = std::min(count, plane_.width);
        for (int j = 0; j < n; ++j) dst[j] = samples[static_cast<int64_t>(j) * step];
        // The right edge repeats the last produced sample (a short up-scaled chroma row).
        const int32_t fill = n > 0 ? dst[n - 1] : 0;
        std::fill(dst + n, dst + plane_.width, fill);
        rows_ = k + 1;
    }

    // Rows no produced row reached repeat the last produced row (0 when none was).
    void finish() {
        for (int y = rows_; y < plane_.height; ++y) {
            int32_t* dst = plane_.row(y);
            if (rows_ == 0) {
                std::fill(dst, dst + plane_.width, 0);
            } else {
                const int32_t* src = plane_.row(rows_ - 1);
                std::copy(src, src + plane_.width, dst);
            }
        }
    }

private:
    OutPlane plane_;
    int rows_ = 0;
};

class LumaSink : public RowSink {
public:
    explicit LumaSink(PlaneWriter& writer) : writer_(writer) {}
    void row(int k, const int32_t* samples, int count) override { writer_.write(k, samples, count); }

private:
    PlaneWriter& writer_;
};

// Splits an interleaved chroma row: even entries to Cb, odd entries to Cr.
class ChromaSink : public RowSink {
public:
    ChromaSink(PlaneWriter& cb, PlaneWriter& cr) : cb_(cb), cr_(cr) {}
    void row(int k, const int32_t* samples, int count) override { split(k, samples, count); }

    template <typename T>
    void split(int k, const T* samples, int count) {
        cb_.write(k, samples, (count + 1) / 2, 2);
        cr_.write(k, samples + 1, count / 2, 2);
    }

private:
    PlaneWriter& cb_;
    PlaneWriter& cr_;
};

void fillZero(const OutPlane& plane) {
    for (int y = 0; y < plane.height; ++y) std::fill(plane.row(y), plane.row(y) + plane.width, 0);
}

// Sample (x, y) of a plane, the nearest edge sample standing in outside it.
int32_t clampedSample(const InPlane& plane, int x, int y) {
    if (plane.width <= 0 || plane.height <= 0) return 0;
    return plane.row(std::min(y, plane.height - 1))[std::min(x, plane.width - 1)];
}

const char kLineOverrun[] = "resized row overran the resizer's line buffer";

}  // namespace

Resizer::Resizer()
    : line_(kLineEntries), columns_(kLineEntries), split_(2 * kChromaEntries), entries_(kLineEntries) {}

ResizeResult Resizer::run(const Config& config, const InPlane& inY, const InPlane& inCb, const InPlane& inCr,
                          const OutPlane& outY, const OutPlane& outCb, const OutPlane& outCr) {
    ResizeResult result;
    result.error = checkConfig(config, inY.width, inY.height);
    if (!result.error.empty()) {
        fillZero(outY);
        fillZero(outCb);
        fillZero(outCr);
        return result;
    }
    std::fill(line_.begin(), line_.end(), 0);
    std::fill(columns_.begin(), columns_.end(), 0);
    std::fill(split_.begin(), split_.end(), 0);
    scaleLuma(config, inY, outY, result);
    std::fill(columns_.begin(), columns_.end(), 0);
    scaleChroma(config, inCb, inCr, outCb, outCr, inY.width, inY.height, result);
    return result;
}

void Resizer::scaleLuma(const Config& config, const InPlane& in, const OutPlane& out, ResizeResult& result) {
    const int width = in.width;
    const int height = in.height;
    const bool horizontal = config.has(kHyEnable);
    PlaneWriter writer(out);

    // Row y into the line buffer: scaled, or its low 16 bits copied.
    auto lumaLine = [&](int y) {
        const int32_t* src = in.row(y);
        LineOutput line(line_.data(), kLineEntries);
        if (horizontal) {
            scaleLumaRow(src, width, config.scaleHY, config.has(kHyUp), config.coeffs, line);
        } else {
            for (int x = 0; x < width; ++x) line.emit(static_cast<int16_t>(src[x]));
        }
        if (line.overflow()) result.error = kLineOverrun;
        return line.stored();
    };

    ProducedSizes& sizes = result.sizes;
    if (config.has(kVyEnable)) {
        VerticalScaler vertical(config.scaleVY, config.has(kVyUp), config.coeffs, columns_.data());
        LumaSink sink(writer);
        for (int y = 0; y < height; ++y) {
            sizes.lumaWidth = lumaLine(y);
            vertical.pushRow(line_.data(), sizes.lumaWidth, y, y == height - 1, sink);
        }
        sizes.lumaRows = vertical.rowsProduced();
    } else if (horizontal) {
        for (int y = 0; y < height; ++y) {
            sizes.lumaWidth = lumaLine(y);
            writer.write(y, line_.data(), sizes.lumaWidth);
        }
        sizes.lumaRows = height;
    } else {
        for (int y = 0; y < height; ++y) writer.write(y, in.row(y), width);
        sizes.lumaWidth = width;
        sizes.lumaRows = height;
    }
    writer.finish();
}

void Resizer::gatherChroma(const InPlane& inCb, const InPlane& inCr, int count, int y) {
    for (int i = 0; i < count; ++i) entries_[i] = clampedSample((i & 1) ? inCr : inCb, i >> 1, y);
}

int Resizer::chromaLine(const Config& config, int count, ResizeResult& result, int& cbCount, int& crCount) {
    if (!config.has(kHcEnable)) {
        LineOutput line(line_.data(), kLineEntries);
        for (int i = 0; i < count; ++i) line.emit(static_cast<int16_t>(entries_[i]));
        if (line.overflow()) result.error = kLineOverrun;
        cbCount = (count >> 1) + (count & 1);
        crCount = count >> 1;
        return line.stored();
    }
    LineOutput cb(split_.data(), kChromaEntries);
    LineOutput cr(split_.data() + kChromaEntries, kChromaEntries);
    result.endRepetitions += scaleChromaRow(entries_.data(), count, config.scaleHCb, config.scaleHCr,
                                            config.has(kHcUp), config.coeffs, cb, cr);
    if (cb.overflow() || cr.overflow()) result.error = kLineOverrun;
    cbCount = cb.stored();
    crCount = cr.stored();
    // Interleaved back for as many entries as both produced together; when the two
    // counts differ the shorter component's entries come from the split buffer as it is.
    const int total = cbCount + crCount;
    for (int m = 0; m < total; ++m) line_[m] = split_[(m & 1) * kChromaEntries + (m >> 1)];
    return total;
}

void Resizer::scaleChroma(const Config& config, const InPlane& inCb, const InPlane& inCr, const OutPlane& outCb,
                          const OutPlane& outCr, int width, int height, ResizeResult& result) {
    PlaneWriter cbWriter(outCb);
    PlaneWriter crWriter(outCr);
    ChromaSink sink(cbWriter, crWriter);
    ProducedSizes& sizes = result.sizes;
    // 4:2:2 row: (W + 1) / 2 Cb and W / 2 Cr samples, W entries interleaved.
    const int count = std::min(width, kLineEntries);
    if (width > kLineEntries && (config.has(kHcEnable) || config.has(kVcEnable))) result.error = kLineOverrun;

    if (config.has(kVcEnable)) {
        VerticalScaler vertical(config.scaleVC, config.has(kVcUp), config.coeffs, columns_.data());
        for (int y = 0; y < height; ++y) {
            gatherChroma(inCb, inCr, count, y);
            const int n = chromaLine(config, count, result, sizes.cbWidth, sizes.crWidth);
            vertical.pushRow(line_.data(), n, y, y == height - 1, sink);
        }
        sizes.chromaRows = vertical.rowsProduced();
    } else if (config.has(kHcEnable)) {
        for (int y = 0; y < height; ++y) {
            gatherChroma(inCb, inCr, count, y);
            const int n = chromaLine(config, count, result, sizes.cbWidth, sizes.crWidth);
            sink.split(y, line_.data(), n);
        }
        sizes.chromaRows = height;
    } else {
        for (int y = 0; y < std::min(height, inCb.height); ++y) cbWriter.write(y, inCb.row(y), inCb.width);
        for (int y = 0; y < std::min(height, inCr.height); ++y) crWriter.write(y, inCr.row(y), inCr.width);
        sizes.cbWidth = (width >> 1) + (width & 1);
        sizes.crWidth = width >> 1;
        sizes.chromaRows = height;
    }
    cbWriter.finish();
    crWriter.finish();
}

}  // namespace algmod::resize
