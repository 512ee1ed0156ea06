// Copy-only stages (AFM, AwbMeas64, Avs, Hist64): the picture passes sample for sample,
// only Hist64 writes registers (its 32 empty bins and the histogram done bit), the depth
// checks, and AFM's Bayer pattern.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../vpp_core/test_support.h"
#include "driver/shared/register_map.h"
#include "isp_core/afm/src/default/afm.h"
#include "isp_core/avs/src/default/avs.h"
#include "isp_core/awb_meas64/src/default/awb_meas64.h"
#include "isp_core/hist64/src/default/hist64.h"
#include "stage_harness.h"

namespace algmod {
namespace {

using stage_test::makeImage;

// Feeds one patterned picture through four stages that must copy it unchanged, and checks the
// registers they touch and the formats they refuse. kCases describes each stage with a factory, a
// colour format and the message expected for unequal depths, and the tests loop over it. IdleRun
// builds a fresh record, input and stage from one entry; registers are stored between its
// constructor and run(), which initialises the stage and processes the picture.
struct IdleCase {
    const char* name;
    std::function<std::unique_ptr<ProcessingModule>(globalRegiVari*)> make;
    int colorFormat;
    const char* depthMismatch;  // null: no depth check
};

template <typename Stage>
std::function<std::unique_ptr<ProcessingModule>(globalRegiVari*)> maker(const char* name) {
    // The lambda keeps only the pointer, so name must outlive the table; the string literals
    // passed below do.
    return [name](globalRegiVari* record) { return std::make_unique<Stage>(name, record); };
}

// AFM has to stay first: the Bayer pattern test takes kCases[0] and casts the stage to Isp64Afm&,
// which throws for another type.
const IdleCase kCases[] = {
    {"AFM", maker<Isp64Afm>("AFM"), P_COLOR_GRAY, nullptr},
    {"AwbMeas64", maker<Isp64AwbMeas64>("AwbMeas64"), P_COLOR_RGB, "bit depth of luma and chroma differs"},
    {"Avs", maker<IspAvs>("Avs"), P_COLOR_RGB, "bitrange luma and chroma not equal"},
    {"Hist64", maker<Isp64Hist>("Hist64"), P_COLOR_P422, "bitrange luma and chroma not equal"},
};

struct IdleRun {
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    std::unique_ptr<ProcessingModule> stage;
    std::unique_ptr<Image> input;
    CountingModule counter{"counter"};

    IdleRun(const IdleCase& c, int luma, int chroma) {
        // The factors differ for plane, column and row, so a swapped plane or a shifted row
        // changes the samples. Width and height are odd to include the edge cases of a copy.
        input = makeImage(ImageInfo::frame(13, 7, c.colorFormat, luma, chroma),
                          [](int p, int x, int y) { return (p * 7919 + x * 131 + y * 17) & 0xFFFF; });
        stage = c.make(record.get());
        stage->connectOutput(&counter);
    }
    void run() {
        ImageInfo info = input->getInfo();
        stage->init(info);
        stage->process(input.get());
    }
};

TEST(IdleStages, OutputEqualsInputAndOnlyHist64WritesRegisters) {
    for (const IdleCase& c : kCases) {
        SCOPED_TRACE(c.name);
        IdleRun run(c, 16, 16);
        // Enables and modes set in the blocks' own registers change nothing.
        for (uint32_t a : {reg::ISP_AFM_CTRL, 0x2C00u, reg::ISP_HIST64_PROP}) storeRegister(*run.record, a, 0x3F);
        // The 32 bins run from 0x2E54 to 0x2E54 + 4 * 31 = 0x2ED0. Seeding them with 9 makes a
        // later 0 proof that the stage wrote them.
        for (uint32_t k = 0; k < 32; ++k) storeRegister(*run.record, 0x2E54 + 4 * k, 9);
        // Taken after the seeding and before the run, so a difference found below comes from the
        // stage.
        const std::vector<RegisterEntry> before(run.record->registerFile, run.record->registerFile + kRegisterCount);
        run.run();
        EXPECT_EQ(stage_test::compareImages(*run.stage->getOutputImage(), *run.input), "");
        EXPECT_EQ(run.counter.getCount(), 1);
        const bool hist64 = std::string(c.name) == "Hist64";
        for (uint32_t a = 0; a <= kLastRegisterAddress; a += 4) {
            uint32_t expected = static_cast<uint32_t>(before[a >> 2].value);
            if (hist64 && a >= 0x2E54 && a <= 0x2ED0) expected = 0;
            // The bit is merged into the earlier value, so the other status bits must survive.
            if (hist64 && a == reg::ISP_MEAS_STATUS) expected |= 0x8000;
            ASSERT_EQ(registerBits(*run.record, a), expected) << std::hex << a;
        }
    }
}

TEST(IdleStages, DepthChecks) {
    for (const IdleCase& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.depthMismatch == nullptr) {
            IdleRun run(c, 14, 12);  // AFM checks nothing
            EXPECT_EQ(vpp_test::fatalLine([&] { run.run(); }), "");
            continue;
        }
        IdleRun mismatch(c, 16, 12);
        EXPECT_NE(vpp_test::fatalLine([&] { mismatch.run(); }).find(c.depthMismatch), std::string::npos);
        // Equal depths get past the mismatch check, so the refusal has to come from the list of
        // supported depths.
        IdleRun fourteen(c, 14, 14);
        EXPECT_NE(vpp_test::fatalLine([&] { fourteen.run(); }).find("bitrange of 14 not supported"), std::string::npos);
    }
}

TEST(IdleStages, AfmBayerPatternFollowsTheOutputOffsets) {
    struct Row {
        uint32_t acqProp, hOffs, vOffs;
        int pattern;
    };
    // An odd horizontal offset flips bit 0 of the acquisition pattern and an odd vertical one
    // flips bit 1: pattern 3 with both odd gives 3 ^ 3 = 0.
    for (const Row& row : {Row{0, 1, 0, 1}, Row{0, 0, 1, 2}, Row{3 << 3, 1, 1, 0}, Row{2 << 3, 0, 0, 2}}) {
        IdleRun run(kCases[0], 16, 16);
        storeRegister(*run.record, reg::ISP_ACQ_PROP, static_cast<int32_t>(row.acqProp));
        storeRegister(*run.record, reg::ISP_OUT_H_OFFS_SHD, static_cast<int32_t>(row.hOffs));
        storeRegister(*run.record, reg::ISP_OUT_V_OFFS_SHD, static_cast<int32_t>(row.vOffs));
        run.run();
        EXPECT_EQ(dynamic_cast<Isp64Afm&>(*run.stage).bayerPattern(), row.pattern);
        EXPECT_EQ(run.stage->getOutputImage()->getInfo().colorFormat, P_COLOR_GRAY);
    }
}

}  // namespace
}  // namespace algmod
