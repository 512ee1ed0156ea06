// Memory-interface writer (MI_MP, 0x1300-0x1390): the main path's YCbCr 4:2:2 picture packed into its
// memory buffers, semi-planar (a Y buffer and one interleaved CbCr buffer), 8 bits per sample.
#pragma once

#include <cstdint>

#include "vpp_core/hex_lines.h"

namespace algmod::mi {

// Masks of the active buffer registers as the block loads them.
constexpr uint32_t kBaseMask = 0xFFFFFFF0u;
constexpr uint32_t kLumaSizeMask = 0x1FFFFFF0u;    // Y size and offset
constexpr uint32_t kChromaSizeMask = 0x0FFFFFF0u;  // Cb and Cr sizes and offsets

// Bursts are 16 bytes: a packed row is padded with zero bytes to a multiple of 16.
constexpr uint32_t kBurstBytes = 16;

// One buffer's active registers (already masked).
struct BufferRegs {
    uint32_t base = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
};

// One plane of 32-bit samples: sample (x, y) at data[x + y * stride].
struct PlaneRef {
    const int32_t* data = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
};

// The picture the buffers receive. width and height are chosen by the caller (at most
// the main path's output picture); the planes are read inside their own sizes, the
// nearest edge sample standing in beyond them.
struct Picture {
    PlaneRef y;
    PlaneRef cb;
    PlaneRef cr;
    int width = 0;
    int height = 0;
};

// Where the walk through a buffer ended: the address after the last byte written or
// skipped, for the offset write-back.
struct DumpEnd {
    bool written = false;  // false: a zero Y or Cb buffer size, nothing written
    uint32_t lumaAddress = 0;
    uint32_t chromaAddress = 0;
};

// Addresses inside one buffer: the first is base + (offset mod size); each byte written
// or skipped advances by one and wraps back to the base at base + size (unsigned 32-bit).
class BufferWalk {
public:
    explicit BufferWalk(const BufferRegs& regs)
        : base_(regs.base), size_(regs.size), rel_(regs.size ? regs.offset % regs.size : 0) {}
    uint32_t address() const { return base_ + rel_; }
    void step() {
        if (++rel_ == size_) rel_ = 0;
    }
    void skip(uint32_t count) { rel_ = static_cast<uint32_t>((uint64_t{rel_} + count) % size_); }

private:
    uint32_t base_;
    uint32_t size_;
    uint32_t rel_;
};

// Every sample >> 2 on the unsigned word: 10-bit samples to the programmed 8 bits.
void reduceRow(const int32_t* in, int32_t* out, int count);

// Writes the picture: Y rows into the Y buffer (lines to `lumaLines`), then the rows
// of Cb/Cr pairs into the Cb buffer (lines to `chromaLines`). Each row's samples give
// one byte each (low 8 bits), padded with zero bytes to a multiple of 16 and written
// byte by byte; when shorter than `lineLength` the walk then skips to the line length.
// Nothing is written when the Y or the Cb buffer size is 0.
DumpEnd writePicture(const BufferRegs& luma, const BufferRegs& chroma, uint32_t lineLength, const Picture& picture,
                     HexLines& lumaLines, HexLines& chromaLines);

}  // namespace algmod::mi
