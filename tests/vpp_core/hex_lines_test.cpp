// Hexadecimal text dumps: the two line shapes, text that crosses the chunk buffer in
// order, and the checked file the lines go to.
#include "vpp_core/hex_lines.h"
#include "vpp_core/output/output_target.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../planned_outputs.h"
#include "driver/output_kinds.h"
#include "vpp_core/output/output_file.h"

namespace {

// A value line (address < 0) or an address/value line, with its text by printf.
struct Line {
    // Signed 64 bits hold the whole unsigned 32-bit address range, up to 0xffffffff, and still
    // leave negative numbers free as the "no address" mark.
    int64_t address;
    uint32_t value;
    std::string text() const {
        // The longer shape takes 8 + 1 + 8 + 1 = 18 characters plus the terminating zero, so 32
        // bytes hold either line without truncation.
        char out[32];
        if (address < 0) std::snprintf(out, sizeof out, "%08x\n", value);
        else std::snprintf(out, sizeof out, "%08x %08x\n", static_cast<uint32_t>(address), value);
        return out;
    }
};

std::string formatted(const std::vector<Line>& lines) {
    std::string text;
    {
        // The inner scope ends the writer's life before the text is returned. No flush is called
        // here, so the tail still held in the buffer reaches the sink through the destructor;
        // returning from inside the scope would lose it.
        HexLines out([&](const char* t, size_t n) { text.append(t, n); });
        for (const Line& l : lines) {
            if (l.address < 0) out.put(l.value);
            else out.put(static_cast<uint32_t>(l.address), l.value);
        }
    }
    return text;
}

std::string expected(const std::vector<Line>& lines) {
    std::string text;
    for (const Line& l : lines) text += l.text();
    return text;
}

TEST(HexLines, BothLineShapesMatchPrintf) {
    // The values cover zero padding, the top bit set (0x80000000 must not print as negative) and
    // address 0, which is a real address and therefore takes the two-column shape.
    const std::vector<Line> lines = {
        {-1, 0}, {-1, 0xffffffff}, {-1, 0x3ff}, {0x1234abcd, 0xff}, {0, 0}, {0xffffffff, 0x7}, {-1, 0x80000000},
    };
    EXPECT_EQ(formatted(lines), "00000000\nffffffff\n000003ff\n1234abcd 000000ff\n00000000 00000000\n"
                                "ffffffff 00000007\n80000000\n");
}

TEST(HexLines, TextCrossingTheChunkBufferStaysInOrder) {
    // About 2.4 chunks of mixed 9- and 18-byte lines: neither length divides the chunk.
    std::vector<Line> lines;
    // Each turn adds 9 + 18 = 27 bytes, 1,350,000 in all. The multiplication wraps modulo 2^32 and
    // varies all eight digits, so a lost or swapped piece shows up in the comparison.
    for (uint32_t i = 0; i < 50000; ++i) {
        lines.push_back({-1, i * 2654435761u});
        lines.push_back({i, i & 0xFF});
    }
    EXPECT_EQ(formatted(lines), expected(lines));
}

TEST(HexLines, NothingBeforeTheFlushAndAnEmptySinkOnlyCounts) {
    std::string text;
    HexLines out([&](const char* t, size_t n) { text.append(t, n); });
    out.put(5);
    EXPECT_EQ(text, "") << "a single line stays in the buffer";
    out.flush();
    EXPECT_EQ(text, "00000005\n");
    // With a null sink there is nothing to hand text to, yet the line still counts. An address and
    // its value make one line, not two.
    HexLines counted(nullptr);
    counted.put(1, 2);
    counted.flush();
    EXPECT_EQ(counted.lines(), 1u);
}

class HexLineFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/hex_lines_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // The failure count and the run's file list outlive a single test, so they are cleared on
        // both sides of it; the exact counts expected below depend on that.
        resetOutputFailures();
        clearRunFiles();
    }
    void TearDown() override {
        resetOutputFailures();
        clearRunFiles();
        (void)std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static bool exists(const std::string& path) {
        // lstat does not follow symbolic links, so a dangling link also counts as an existing
        // file.
        struct stat info {};
        return lstat(path.c_str(), &info) == 0;
    }
    std::string dir_;
};

TEST_F(HexLineFileTest, LinesReachTheFileUnderItsFinalNameAtTheClose) {
    const std::string path = dir_ + "/d.txt";
    test_outputs::plan(output_kinds::kMemoryDump, {path});
    HexLineFile file;
    ASSERT_TRUE(file.open(path));
    file.lines().put(0x10, 0x20);
    file.lines().put(0xabc);
    // Until the close the final name must not exist, so a reader cannot pick up a half-written
    // dump. After it the temporary name must be gone as well.
    EXPECT_FALSE(exists(path));
    EXPECT_TRUE(file.close());
    EXPECT_EQ(read(path), "00000010 00000020\n00000abc\n");
    EXPECT_FALSE(exists(temporaryNameOf(path, 0)));
    EXPECT_EQ(outputFailureCount(), 0);
}

TEST_F(HexLineFileTest, FilesThatCannotBeWrittenAreCountedAndLeaveNoFile) {
    struct Case {
        const char* name;
        std::string path;
        bool opens;
    };
    // The two rows fail at different moments. A path in an absent directory fails at the open,
    // while /dev/full opens normally and refuses the data with "no space" once it is written,
    // which surfaces at the close.
    const Case cases[] = {
        {"missing directory", dir_ + "/missing/d.txt", false},
        {"full device", "/dev/full", true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        resetOutputFailures();
        test_outputs::plan(output_kinds::kMemoryDump, {row.path});
        HexLineFile file;
        EXPECT_EQ(file.open(row.path), row.opens);
        file.lines().put(1);  // dropped when the file is not open
        // Both cases must report false here and count exactly one failure: a failed open is not
        // counted a second time by the close.
        EXPECT_FALSE(file.close());
        EXPECT_EQ(outputFailureCount(), 1);
        EXPECT_FALSE(exists(temporaryNameOf(row.path, 0)));
    }
    EXPECT_FALSE(exists(dir_ + "/missing"));
}

}  // namespace
