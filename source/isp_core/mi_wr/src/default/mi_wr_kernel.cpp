// Memory-interface writer (MI_MP, 0x1300-0x1390): row packing and the walk through the buffers.
#include "isp_core/mi_wr/src/default/mi_wr_kernel.h"

#include <algorithm>
#include <vector>

namespace algmod::mi {
namespace {

const int32_t* planeRow(const PlaneRef& plane, int y) {
    // Rows past the plane repeat its last row. The product is 64-bit so that a large plane cannot
    // overflow int.
    return plane.data + static_cast<int64_t>(std::min(y, plane.height - 1)) * plane.stride;
}

int32_t sampleAt(const PlaneRef& plane, const int32_t* row, int x) {
    return row[std::min(x, plane.width - 1)];
}

// Writes one packed row of `bytes` and moves the walk to the next line.
void writeRow(const std::vector<uint8_t>& bytes, uint32_t count, uint32_t lineLength, BufferWalk& walk,
              HexLines& lines) {
    // Rounds up to whole bursts: a count of 20 gives 32, so 12 zero bytes follow the samples,
    // while a count of 0 writes nothing.
    const uint32_t padded = (count + kBurstBytes - 1) / kBurstBytes * kBurstBytes;
    for (uint32_t i = 0; i < padded; ++i) {
        lines.put(walk.address(), i < count ? bytes[i] : 0u);
        walk.step();
    }
    // Line padding is skipped, not written.
    if (padded < lineLength) walk.skip(lineLength - padded);
}

// Guards the clamps above, which would index row or column -1 in an empty plane.
bool usable(const PlaneRef& plane) { return plane.data && plane.width > 0 && plane.height > 0; }

}  // namespace

void reduceRow(const int32_t* in, int32_t* out, int count) {
    // Each sample is read before its slot is written, so in and out may be the same row. 1023
    // becomes 255.
    for (int i = 0; i < count; ++i) out[i] = static_cast<int32_t>(static_cast<uint32_t>(in[i]) >> 2);
}

DumpEnd writePicture(const BufferRegs& luma, const BufferRegs& chroma, uint32_t lineLength, const Picture& picture,
                     HexLines& lumaLines, HexLines& chromaLines) {
    DumpEnd end;
    // Must come before the walks are built: skip() takes a remainder by the size. The returned end
    // has written false, which tells the caller to keep its offsets.
    if (luma.size == 0 || chroma.size == 0) return end;
    end.written = true;
    const int width = std::max(picture.width, 0);
    const int height = std::max(picture.height, 0);
    // Shared by both passes: a chroma row needs 2 * (width >> 1) bytes, never more than width.
    std::vector<uint8_t> bytes(static_cast<size_t>(width) + kBurstBytes);

    BufferWalk lumaWalk(luma);
    for (int y = 0; y < height && usable(picture.y); ++y) {
        const int32_t* row = planeRow(picture.y, y);
        for (int x = 0; x < width; ++x) bytes[x] = static_cast<uint8_t>(sampleAt(picture.y, row, x));
        writeRow(bytes, static_cast<uint32_t>(width), lineLength, lumaWalk, lumaLines);
    }
    // With no usable luma rows this is still the start address, base plus the wrapped offset.
    end.lumaAddress = lumaWalk.address();

    // 4:2:2: one chroma row per picture row, (w >> 1) Cb/Cr pairs, Cb first.
    BufferWalk chromaWalk(chroma);
    // An odd width loses its last chroma sample: width 5 gives 2 pairs, so 4 bytes padded to 16.
    const int pairs = width >> 1;
    for (int y = 0; y < height && usable(picture.cb) && usable(picture.cr); ++y) {
        const int32_t* cb = planeRow(picture.cb, y);
        const int32_t* cr = planeRow(picture.cr, y);
        for (int k = 0; k < pairs; ++k) {
            bytes[2 * k] = static_cast<uint8_t>(sampleAt(picture.cb, cb, k));
            bytes[2 * k + 1] = static_cast<uint8_t>(sampleAt(picture.cr, cr, k));
        }
        writeRow(bytes, static_cast<uint32_t>(2 * pairs), lineLength, chromaWalk, chromaLines);
    }
    end.chromaAddress = chromaWalk.address();
    return end;
}

}  // namespace algmod::mi
