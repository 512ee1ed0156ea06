// Dump case: the memory-interface set-up lines, the block list, and the directory the run
// makes for it.
#include "driver/dump_case.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "../../planned_outputs.h"
#include "driver/output_kinds.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values.h"
#include "frame_test_support.h"
#include "vpp_core/output/ending_signals.h"

namespace {

// The block list of a register file just after reset, line by line.
const std::vector<std::string> kResetBlockList = {
    "isp_stitching0_\t\t0", "isp_lsc_\t\t0",         "isp_awb_gain_\t\t1",       "isp_cc_\t\t1",
    "isp_acq_\t\t1",        "isp_out_\t\t1",         "isp_demosaic_\t\t1",       "isp_filt_\t\t1",
    "isp_cac_\t\t0",        "isp_csm_\t\t1",         "isp_out_if_\t\t1",         "isp_conv422_\t\t1",
    "isp_tpg_\t\t0",        "mcm_reg_\t\t1",         "isp_compand_expand_\t\t0", "isp_compand_compress_\t\t0",
    "isp_compand_bls_\t\t0", "isp_dpcc_\t\t0",       "isp_cnr_\t\t0",            "isp_wdr_\t\t0",
    "isp_wdr3_\t\t0",       "isp_gamma_out_\t\t0",   "isp_gamma_d\t\t0",         "isp_gamma_r_\t\t0",
    "isp_gamma_g_\t\t0",    "isp_gamma_b_\t\t0",     "isp_awb_meas_\t\t0",       "isp_afm_\t\t0",
    "isp_exp_\t\t0",        "cproc_\t\t0",           "isp_hist_\t\t0",           "isp_hist64_\t\t0",
    "isp_is_reg_\t\t0",     "mi_mp_\t\t0",           "mi_sp1_\t\t0",             "mi_sp2_\t\t0",
    "isp_expv2_\t\t0",      "isp_vsm_\t\t0",         "mrsz_\t\t1",               "srsz_\t\t0",
    "isp_dpf_\t\t0",        "isp_ee_\t\t0",          "isp_tdnr_\t\t0",           "isp_nlm_\t\t0",
};

// Finds a block's line in kResetBlockList by a linear scan; the result is an index into any copy
// of that list, or -1 when no line carries the name.
int lineIndex(const std::string& name) {
    for (size_t i = 0; i < kResetBlockList.size(); ++i)
        if (kResetBlockList[i].compare(0, name.size() + 2, name + "\t\t") == 0) return static_cast<int>(i);
    return -1;
}

// The comparison covers order as well as content, so a block added, moved or renamed in
// blockListText needs the same change in kResetBlockList.
TEST(BlockList, ReflectsTheRegistersAtReset) {
    auto record = makeResetRegisterRecord();
    EXPECT_EQ(frame_test::splitLines(blockListText(*record)), kResetBlockList);
}

// Each row makes one register write on a fresh reset record and compares the whole list, so a
// write that turns the right line but also disturbs another one fails.
TEST(BlockList, ReadsEachBlockFromItsBits) {
    struct Case {
        const char* line;       // the block whose line turns to 1
        uint32_t address;
        uint32_t value;
        // The digit expected on the line after the write. The lines named in the table are all 0
        // at reset, so a false row expects the list to stay exactly as it was.
        bool enabled;
    };
    // The false rows pin which bit is read. For example, 0x8 in ISP_COMPAND_CTRL turns
    // isp_compand_bls_ to 1 while 0x4 leaves it 0, and at 0x0510 the value 0x2 counts for
    // isp_awb_meas_ but 0x4 does not.
    const Case cases[] = {
        {"isp_lsc_", reg::ISP_LSC_CTRL, 1, true},
        {"isp_cac_", reg::ISP_CAC_CTRL, 1, true},
        {"isp_compand_expand_", reg::ISP_COMPAND_CTRL, 0x1, true},
        {"isp_compand_compress_", reg::ISP_COMPAND_CTRL, 0x2, true},
        {"isp_compand_bls_", reg::ISP_COMPAND_CTRL, 0x8, true},
        {"isp_compand_bls_", reg::ISP_COMPAND_CTRL, 0x4, false},
        {"isp_dpcc_", reg::ISP_DPCC_MODE, 0xFFFFFFFF, false},  // always 0
        {"isp_cnr_", reg::ISP_CTRL, 1u << 17, true},
        {"isp_gamma_out_", reg::ISP_CTRL, 1u << 11, true},
        {"isp_wdr_", reg::ISP_WDR_CTRL, 3, true},
        {"isp_wdr3_", reg::ISP_WDR3_CTRL, 1, true},
        {"isp_wdr3_", reg::ISP_WDR3_CTRL, 2, false},
        {"isp_awb_meas_", 0x0510, 0x2, true},
        {"isp_awb_meas_", 0x0510, 0x4, false},
        {"isp_afm_", reg::ISP_AFM_CTRL, 1, true},
        {"isp_exp_", reg::AEM_CONF, 0x80000001u, true},
        {"cproc_", reg::ISP_CPROC_CTRL, 1, true},
        {"isp_hist_", reg::ISP_HIST_PROP, 0x4, true},
        {"isp_hist_", reg::ISP_HIST_PROP, 0x8, false},
        {"isp_hist64_", reg::ISP_HIST64_PROP, 0x1, true},
        {"isp_is_reg_", reg::IS_CTRL, 1, true},
        {"mi_mp_", reg::ISP_SENSOR_CTRL, 1u << 12, true},
        {"mi_sp1_", reg::ISP_SENSOR_CTRL, 1u << 13, true},
        {"mi_sp2_", reg::ISP_SENSOR_CTRL, 1u << 14, true},
        {"isp_expv2_", reg::ISP_EXPV2_CTRL, 1, true},
        {"isp_vsm_", reg::ISP_VSM_MODE, 1, true},
        {"isp_dpf_", reg::ISP_DPF_MODE, 0x81, true},
        {"isp_ee_", reg::ISP_EE_CTRL, 1, true},
        {"isp_tdnr_", reg::ISP_DENOISE3D_CTRL_SHD, 1, true},
        {"isp_tdnr_", reg::ISP_DENOISE3D_CTRL, 1, false},  // the active copy counts
        {"isp_nlm_", reg::ISP_DENOISE2D_CTRL_SHD, 1, true},
        {"isp_nlm_", reg::ISP_DENOISE2D_CTRL, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto record = makeResetRegisterRecord();
        // The table holds unsigned values so that patterns with the top bit set can be written
        // plainly; the cast keeps the bits, 0xFFFFFFFF becoming -1.
        storeRegister(*record, c.address, static_cast<int32_t>(c.value));
        std::vector<std::string> expected = kResetBlockList;
        const int index = lineIndex(c.line);
        // Stops the test on a misspelt name, since -1 used as an index below would reach outside
        // the vector.
        ASSERT_GE(index, 0);
        expected[index] = std::string(c.line) + "\t\t" + (c.enabled ? "1" : "0");
        // ISP_SENSOR_CTRL and ISP_CTRL carry several blocks; only the named one changes here.
        EXPECT_EQ(frame_test::splitLines(blockListText(*record)), expected);
    }
}

// The line is 1 only when both bits of 0x300 are set in the sensor control and bit 0 is set in the
// stitching control. 0x100 or 0x200 alone fails the first condition, and a stitching value of 2
// fails the second.
TEST(BlockList, StitchingNeedsHdrModeThree) {
    struct Case {
        uint32_t sensorCtrl, stitchingCtrl;
        const char* line;
    };
    const Case cases[] = {
        {0x300, 1, "isp_stitching0_\t\t1"},
        {0x100, 1, "isp_stitching0_\t\t0"},
        {0x200, 1, "isp_stitching0_\t\t0"},
        {0x300, 2, "isp_stitching0_\t\t0"},
    };
    for (const Case& c : cases) {
        auto record = makeResetRegisterRecord();
        storeRegister(*record, reg::ISP_SENSOR_CTRL, static_cast<int32_t>(c.sensorCtrl));
        storeRegister(*record, reg::ISP_STITCHING0_CTRL, static_cast<int32_t>(c.stitchingCtrl));
        // Stitching is the first line of the list; the other lines are not checked here.
        EXPECT_EQ(frame_test::splitLines(blockListText(*record))[0], c.line);
    }
}

// Gives each test its own case directory, a simulator and an open register log. These are reached
// through globals that outlive the fixture, so whatever SetUp switches on, TearDown must put back,
// or later tests in the same process would inherit it.
class DumpCaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedDirectory_ = case_directory;
        case_directory = dir_.path();
        sim_ = createIspSim(0, 64);
        ASSERT_NE(sim_, nullptr);
        registerLogOn = 1;
        test_outputs::plan(output_kinds::kRegisterLog, {dir_.file("log.txt")});
        // Planning the block list does not create it: the frame 1 test relies on the file being
        // absent although its path is planned here.
        test_outputs::plan(output_kinds::kBlockList, {dir_.file(kBlockListFileName)});
        ASSERT_TRUE(openRegisterLog(dir_.file("log.txt")));
    }
    void TearDown() override {
        closeRegisterLog();
        registerLogOn = 0;
        registerLogPath.clear();
        clearRunFiles();
        destroyIspSim(sim_);
        case_directory = savedDirectory_;
    }
    std::vector<std::string> logLines() {
        // The log is still open while it is read back by path, so lines held in the stdio buffer
        // would be missing without this flush.
        std::fflush(registerLogFile);
        return frame_test::splitLines(frame_test::readOpenFile(dir_.file("log.txt")));
    }
    frame_test::ScratchDir dir_;
    std::string savedDirectory_;
    IspSim* sim_ = nullptr;
};

TEST_F(DumpCaseTest, ProgramsTheMainPathMemoryInterface) {
    writeDumpCase(sim_, 20, 6, 1);
    // Planes of 2 * 20 * 6 = 240 (0xf0) bytes; line length rounded up to 16 samples (32).
    const std::vector<std::string> expected = {
        "0 00001200 00000001", "0 0000131c 01800100", "0 00001314 00000004", "0 00001324 00000000",
        "0 00001328 000000f0", "0 00001340 000001e0", "0 00001344 000000f0", "0 0000134c 000003c0",
        "0 00001350 000000f0", "0 00001330 00000020", "0 00001334 00000014", "0 00001338 00000006",
        "0 0000133c 00000078", "0 00001300 00000001", "0 00001310 0000003a", "0 00001300 00000001",
    };
    // The order of the writes is checked too. The values at 1324, 1340 and 134c are 0, 480 and
    // 960, steps of twice the 240-byte plane size, and 133c holds 20 * 6 = 120 (0x78).
    EXPECT_EQ(logLines(), expected);
    EXPECT_EQ(sim_->regiVari->miUpdateFlags.initRequest[0], 1);  // bit 3 of the MI_MP_INIT write
    EXPECT_FALSE(frame_test::fileExists(dir_.file("feature_list.txt"))) << "block list only on frame 0";
}

TEST_F(DumpCaseTest, WritesTheBlockListOnFrameZero) {
    writeDumpCase(sim_, 16, 16, 0);
    EXPECT_EQ(logLines()[9], "0 00001330 00000010");  // 16 stays 16
    std::vector<std::string> expected = kResetBlockList;
    expected[lineIndex("isp_afm_")] = "isp_afm_\t\t0";
    // The set-up writes leave the list as at reset: mi_mp_ stays 0 because it follows bit 12 of
    // ISP_SENSOR_CTRL, not the memory interface registers.
    EXPECT_EQ(frame_test::splitLines(frame_test::readFile(dir_.file("feature_list.txt"))), expected);
}

// The directory the run made is the signal's to take away until the run takes it away
// itself: a directory of that name made afterwards (by another run) stays.
TEST(CaseDirectory, ASignalTakesAwayOnlyTheDirectoryTheRunStillHolds) {
    struct Case {
        const char* name;
        bool takenAwayAndMadeAgain;
        bool left;  // the directory is there after the signal
    };
    const Case cases[] = {
        {"made by the run", false, false},
        {"taken away by the run, then made by another", true, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const frame_test::ScratchDir dir;
        const std::string made = dir.file("case");
        // The signal has to end a process, so each row runs in a child; the handlers and the
        // record of the made directory change only there, and the next row starts without them.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            installOutputSignalHandling();
            makeCaseDirectory(made);
            if (row.takenAwayAndMadeAgain) {
                removeMadeCaseDirectory();
                // The same path is made again without makeCaseDirectory, so the run holds no claim
                // to it, just as if another run had made it.
                if (mkdir(made.c_str(), 0777) != 0) _exit(2);
            }
            std::raise(SIGTERM);
            // Reached only if the signal did not end the child. _exit skips the destructors, so
            // the child cannot remove the scratch directory the parent is about to inspect.
            _exit(3);
        }
        int status = 0;
        // Waiting first ensures the child's signal handling is over before the directory is looked
        // for.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The child must die of SIGTERM itself; a handler that cleaned up and then exited normally
        // would fail here.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        struct stat info {};
        EXPECT_EQ(stat(made.c_str(), &info) == 0, row.left);
    }
}

}  // namespace
