// Memory-interface writer (MI_MP): 16-byte row packing, line-length skips, address wrap.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "isp_core/mi_wr/src/default/mi_wr_kernel.h"

namespace {

using namespace algmod::mi;

struct Line {
    uint32_t address;
    uint32_t byte;
    bool operator==(const Line& o) const { return address == o.address && byte == o.byte; }
};

// Parses dump text back into lines (checking every line's exact form on the way).
std::vector<Line> parse(const std::string& text) {
    std::vector<Line> lines;
    EXPECT_EQ(text.size() % HexLines::kPairLineLength, 0u);
    for (size_t at = 0; at + HexLines::kPairLineLength <= text.size(); at += HexLines::kPairLineLength) {
        unsigned address = 0, byte = 0;
        char check[32];
        const std::string line = text.substr(at, HexLines::kPairLineLength);
        EXPECT_EQ(std::sscanf(line.c_str(), "%8x %8x", &address, &byte), 2) << line;
        std::snprintf(check, sizeof check, "%08x %08x\n", address, byte);
        EXPECT_EQ(line, check);
        lines.push_back({address, byte});
    }
    return lines;
}

// The registers the dump case programs for a w x h frame, masked as the block loads them.
struct Programmed {
    BufferRegs luma, chroma;
    uint32_t lineLength;
    Programmed(uint32_t w, uint32_t h) {
        luma = {0, (2 * w * h) & kLumaSizeMask, 0};
        chroma = {(4 * w * h) & kBaseMask, (2 * w * h) & kChromaSizeMask, 0};
        lineLength = (w + 15) & ~15u;
    }
};

// A 4:2:2 picture whose samples encode their position: Y = (x + 7 y) & 0xFF, Cb = 100 + k, Cr = 200 + k.
struct TestPicture {
    int w, h;
    std::vector<int32_t> y, cb, cr;
    TestPicture(int width, int height) : w(width), h(height), y(size_t(w) * h), cb(size_t(w / 2) * h), cr(size_t(w / 2) * h) {
        for (int r = 0; r < h; ++r) {
            for (int x = 0; x < w; ++x) y[size_t(r) * w + x] = (x + 7 * r) & 0xFF;
            for (int k = 0; k < w / 2; ++k) {
                cb[size_t(r) * (w / 2) + k] = 100 + k;
                cr[size_t(r) * (w / 2) + k] = 200 + k;
            }
        }
    }
    Picture picture() const {
        return {{y.data(), w, w, h}, {cb.data(), w / 2, w / 2, h}, {cr.data(), w / 2, w / 2, h}, w, h};
    }
};

struct Dump {
    std::string yText, cbText;
    DumpEnd end;
    Dump(const BufferRegs& luma, const BufferRegs& chroma, uint32_t lineLength, const Picture& picture) {
        HexLines yLines([this](const char* t, size_t n) { yText.append(t, n); });
        HexLines cbLines([this](const char* t, size_t n) { cbText.append(t, n); });
        end = writePicture(luma, chroma, lineLength, picture, yLines, cbLines);
        yLines.flush();
        cbLines.flush();
    }
};

TEST(MiWrKernel, WidthMultipleOf16GivesConsecutiveAddresses) {
    const TestPicture pic(32, 3);
    const Programmed regs(32, 3);
    const Dump dump(regs.luma, regs.chroma, regs.lineLength, pic.picture());
    const std::vector<Line> y = parse(dump.yText);
    ASSERT_EQ(y.size(), 32u * 3);
    for (int r = 0; r < 3; ++r)
        for (int x = 0; x < 32; ++x) {
            const Line expected{static_cast<uint32_t>(32 * r + x), static_cast<uint32_t>((x + 7 * r) & 0xFF)};
            ASSERT_EQ(y[32 * r + x], expected) << "x " << x << " row " << r;
        }
    // Chroma starts at (4 w h) & ~15 = 384, Cb before Cr in each pair.
    const std::vector<Line> c = parse(dump.cbText);
    ASSERT_EQ(c.size(), 32u * 3);
    EXPECT_EQ(c[0], (Line{384, 100}));
    EXPECT_EQ(c[1], (Line{385, 200}));
    EXPECT_EQ(c[31], (Line{415, 215}));
    EXPECT_EQ(c[32].address, 416u);
    EXPECT_TRUE(dump.end.written);
    EXPECT_EQ(dump.end.lumaAddress, 96u);   // 3 rows x 32 bytes into a 192-byte buffer
    EXPECT_EQ(dump.end.chromaAddress, 384u + 96u);
}

TEST(MiWrKernel, RowsArePaddedToSixteenBytesAndSkippedToTheLineLength) {
    // Width 100: 100 sample bytes and 12 zero bytes per row (P = 112 = L).
    {
        const TestPicture pic(100, 2);
        const Programmed regs(100, 2);
        const std::vector<Line> y = parse(Dump(regs.luma, regs.chroma, regs.lineLength, pic.picture()).yText);
        ASSERT_EQ(y.size(), 224u);
        for (int i = 100; i < 112; ++i) EXPECT_EQ(y[i], (Line{static_cast<uint32_t>(i), 0})) << i;
        EXPECT_EQ(y[112], (Line{112, 7}));
    }
    // Odd width 17: luma rows P = 32 = L; chroma rows 8 pairs, P = 16, then 16 skipped.
    {
        const TestPicture pic(17, 2);
        const Programmed regs(17, 2);  // chroma base 128, size 68 & ~15 = 64
        const Dump dump(regs.luma, regs.chroma, regs.lineLength, pic.picture());
        const std::vector<Line> y = parse(dump.yText);
        ASSERT_EQ(y.size(), 64u);
        EXPECT_EQ(y[16], (Line{16, 16}));
        EXPECT_EQ(y[17], (Line{17, 0}));
        const std::vector<Line> c = parse(dump.cbText);
        ASSERT_EQ(c.size(), 32u);
        EXPECT_EQ(c[15], (Line{143, 207}));
        EXPECT_EQ(c[16], (Line{160, 100}));  // 16 positions skipped
        EXPECT_EQ(dump.end.chromaAddress, 128u);  // 64 positions walked: wrapped to the base
    }
}

TEST(MiWrKernel, AddressesWrapInsideTheBuffer) {
    // w 7, h 4: L = 16, Y size 56 & 0x1FFFFFF0 = 48; 64 lines at 0..47 then 0..15.
    const TestPicture pic(7, 4);
    const Programmed regs(7, 4);
    const Dump dump(regs.luma, regs.chroma, regs.lineLength, pic.picture());
    const std::vector<Line> y = parse(dump.yText);
    ASSERT_EQ(y.size(), 64u);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(y[i].address, static_cast<uint32_t>(i % 48)) << i;
    EXPECT_EQ(y[48].byte, static_cast<uint32_t>(0 + 7 * 3));  // row 3 starts over the buffer's start
    EXPECT_EQ(dump.end.lumaAddress, 16u);
    const std::vector<Line> c = parse(dump.cbText);
    ASSERT_EQ(c.size(), 64u);
    EXPECT_EQ(c[0].address, 112u);
    EXPECT_EQ(c[47].address, 159u);
    EXPECT_EQ(c[48].address, 112u);

    // A start offset beyond the size starts at offset mod size.
    const BufferRegs offset{0x1000, 64, 64 + 40};
    const TestPicture wide(16, 3);
    const std::vector<Line> o = parse(Dump(offset, offset, 16, wide.picture()).yText);
    ASSERT_EQ(o.size(), 48u);
    EXPECT_EQ(o[0].address, 0x1000u + 40);
    EXPECT_EQ(o[23].address, 0x1000u + 63);
    EXPECT_EQ(o[24].address, 0x1000u);
}

TEST(MiWrKernel, ZeroBufferSizeWritesNothing) {
    // 2 w h below 16: both masked sizes are 0.
    const TestPicture pic(1, 4);
    const Programmed regs(1, 4);
    const Dump dump(regs.luma, regs.chroma, regs.lineLength, pic.picture());
    EXPECT_EQ(dump.yText, "");
    EXPECT_EQ(dump.cbText, "");
    EXPECT_FALSE(dump.end.written);
}

TEST(MiWrKernel, PictureSizeIsTheCallersAndReadsStayInsideThePlanes) {
    // A 20 x 2 picture dumped as 16 x 1: only that part is read and written.
    const TestPicture pic(20, 2);
    Picture p = pic.picture();
    p.width = 16;
    p.height = 1;
    const BufferRegs buffer{0, 1024, 0};
    const Dump small(buffer, buffer, 16, p);
    EXPECT_EQ(parse(small.yText).size(), 16u);
    EXPECT_EQ(parse(small.cbText).size(), 16u);
    // Asked for more than the planes hold, the edge samples stand in: no read beyond.
    p.width = 24;
    p.height = 3;
    const std::vector<Line> y = parse(Dump(buffer, buffer, 32, p).yText);
    ASSERT_EQ(y.size(), 96u);
    EXPECT_EQ(y[23].byte, static_cast<uint32_t>(19));              // column 19 repeated
    EXPECT_EQ(y[64].byte, static_cast<uint32_t>(0 + 7 * 1));       // row 1 repeated as row 2
}

TEST(MiWrKernel, ReductionToEightBits) {
    const std::vector<int32_t> in = {1023, 3, 4, 512};
    std::vector<int32_t> out(in.size());
    reduceRow(in.data(), out.data(), 4);
    EXPECT_EQ(out, (std::vector<int32_t>{255, 0, 1, 128}));
}

}  // namespace
