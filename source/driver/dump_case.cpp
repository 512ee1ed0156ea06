// Dump case of a frame: memory-interface set-up and block list.
#include "driver/dump_case.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "driver/frame_files.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values.h"
#include "vpp_core/output/ending_signals.h"
#include "vpp_core/fixed_point.h"
#include "vpp_core/output/temporary_files.h"

// Sets up the main-path memory interface for a frame through logged register writes and, for frame
// 0, writes a text list marking blocks as 1 or 0. The list comes from a fixed table whose rows
// give a constant or name a register field to test in the simulator's record. Separately, the file
// creates the dump case directory and later removes it; the two functions share the remembered
// path, so a directory that already existed is left alone.
const char* const kBlockListFileName = "feature_list.txt";

namespace {

// The directory this run made for its dump case; empty when it made none.
std::string madeCaseDirectory;

constexpr uint32_t kMiImscRegister = 0x1200;     // memory-interface interrupt mask
constexpr uint32_t kMiMpFormatRegister = 0x131C;  // main-path burst and format word
constexpr uint32_t kMiMpInitUpdate = 0x3A;        // init request (bit 3) with the offset and base updates

void writeMemoryInterfaceSetup(IspSim* sim, int width, int height) {
    // Planes of 16-bit samples: Y at 0, Cb at 4*w*h, Cr at 8*w*h, each 2*w*h bytes. The
    // products wrap in 32 bits like the registers.
    const uint32_t w = static_cast<uint32_t>(width);
    // Unsigned arithmetic gives the products defined wrapping, where int could overflow.
    const uint32_t h = static_cast<uint32_t>(height);
    // For 1920x1080 a plane is 4147200 bytes, with Cb based at 8294400 and Cr at 16588800. The
    // bases are two plane sizes apart, so a gap of one plane follows Y and Cb.
    const uint32_t plane = 2u * w * h;
    // The rows are written from top to bottom, so their order is the register write order. MI_CTRL
    // appears twice on purpose of sequence, before and after MI_MP_INIT. The line length is
    // rounded up to a multiple of 16: a width of 1912 gives 1920, and 1920 stays as it is.
    const struct {
        uint32_t address;
        uint32_t value;
    } writes[] = {
        {kMiImscRegister, 1},
        {kMiMpFormatRegister, 0x01800100},
        {reg::MI_MP_CTRL, 4},
        {reg::MI_MP_Y_BASE, 0},
        {reg::MI_MP_Y_SIZE, plane},
        {reg::MI_MP_CB_BASE, 4u * w * h},
        {reg::MI_MP_CB_SIZE, plane},
        {reg::MI_MP_CR_BASE, 8u * w * h},
        {reg::MI_MP_CR_SIZE, plane},
        {reg::MI_MP_Y_LLENGTH, (w + 15u) & ~15u},
        {reg::MI_MP_Y_PIC_WIDTH, w},
        {reg::MI_MP_Y_PIC_HEIGHT, h},
        {reg::MI_MP_Y_PIC_SIZE, w * h},
        {reg::MI_CTRL, 1},
        {reg::MI_MP_INIT, kMiMpInitUpdate},
        {reg::MI_CTRL, 1},
    };
    for (const auto& write : writes) writeRegisterLogged(sim, write.address, write.value);
}

enum class BlockValue {
    Fixed,      // the row's fixed value
    AnyBit,     // 1 when any bit of the field is set
    Stitching,  // bit 0 of ISP_STITCHING0_CTRL while ISP_SENSOR_CTRL bits 8-9 are both set
};

// `kind` decides which members count: Fixed uses `fixed`, AnyBit uses the address, shift and
// width, and Stitching uses the address with its bit positions set in blockValue. Members a kind
// does not use are 0 in the table.
struct BlockLine {
    const char* name;
    BlockValue kind;
    uint32_t address;
    unsigned shift;
    unsigned width;
    int fixed;
};

constexpr uint32_t kIspAwbMeasProp = 0x0510;  // isp64_awb_meas_regs_awb_prop

// Row order is the order of the lines in the file. Several rows may test one register: the three
// compand blocks read bits 0, 1 and 3 of ISP_COMPAND_CTRL.
constexpr BlockLine kBlockLines[] = {
    {"isp_stitching0_", BlockValue::Stitching, reg::ISP_STITCHING0_CTRL, 0, 1, 0},
    {"isp_lsc_", BlockValue::AnyBit, reg::ISP_LSC_CTRL, 0, 1, 0},
    {"isp_awb_gain_", BlockValue::Fixed, 0, 0, 0, 1},
    {"isp_cc_", BlockValue::Fixed, 0, 0, 0, 1},
    {"isp_acq_", BlockValue::Fixed, 0, 0, 0, 1},
    {"isp_out_", BlockValue::Fixed, 0, 0, 0, 1},
    {"isp_demosaic_", BlockValue::Fixed, 0, 0, 0, 1},
    {"isp_filt_", BlockValue::Fixed, 0, 0, 0, 1},
    {"isp_cac_", BlockValue::AnyBit, reg::ISP_CAC_CTRL, 0, 1, 0},
    {"isp_csm_", BlockValue::Fixed, 0, 0, 0, 1},
    {"isp_out_if_", BlockValue::Fixed, 0, 0, 0, 1},
    {"isp_conv422_", BlockValue::Fixed, 0, 0, 0, 1},
    {"isp_tpg_", BlockValue::Fixed, 0, 0, 0, 0},
    {"mcm_reg_", BlockValue::Fixed, 0, 0, 0, 1},
    {"isp_compand_expand_", BlockValue::AnyBit, reg::ISP_COMPAND_CTRL, 0, 1, 0},
    {"isp_compand_compress_", BlockValue::AnyBit, reg::ISP_COMPAND_CTRL, 1, 1, 0},
    {"isp_compand_bls_", BlockValue::AnyBit, reg::ISP_COMPAND_CTRL, 3, 1, 0},
    {"isp_dpcc_", BlockValue::Fixed, 0, 0, 0, 0},
    {"isp_cnr_", BlockValue::AnyBit, reg::ISP_CTRL, 17, 1, 0},
    {"isp_wdr_", BlockValue::AnyBit, reg::ISP_WDR_CTRL, 0, 1, 0},
    {"isp_wdr3_", BlockValue::AnyBit, reg::ISP_WDR3_CTRL, 0, 1, 0},
    {"isp_gamma_out_", BlockValue::AnyBit, reg::ISP_CTRL, 11, 1, 0},
    {"isp_gamma_d", BlockValue::Fixed, 0, 0, 0, 0},  // quirk: the only name without a trailing '_'
    {"isp_gamma_r_", BlockValue::Fixed, 0, 0, 0, 0},
    {"isp_gamma_g_", BlockValue::Fixed, 0, 0, 0, 0},
    {"isp_gamma_b_", BlockValue::Fixed, 0, 0, 0, 0},
    {"isp_awb_meas_", BlockValue::AnyBit, kIspAwbMeasProp, 0, 2, 0},
    {"isp_afm_", BlockValue::AnyBit, reg::ISP_AFM_CTRL, 0, 1, 0},
    {"isp_exp_", BlockValue::AnyBit, reg::AEM_CONF, 0, 1, 0},
    {"cproc_", BlockValue::AnyBit, reg::ISP_CPROC_CTRL, 0, 1, 0},
    {"isp_hist_", BlockValue::AnyBit, reg::ISP_HIST_PROP, 0, 3, 0},
    {"isp_hist64_", BlockValue::AnyBit, reg::ISP_HIST64_PROP, 0, 3, 0},
    {"isp_is_reg_", BlockValue::AnyBit, reg::IS_CTRL, 0, 1, 0},
    {"mi_mp_", BlockValue::AnyBit, reg::ISP_SENSOR_CTRL, 12, 1, 0},
    {"mi_sp1_", BlockValue::AnyBit, reg::ISP_SENSOR_CTRL, 13, 1, 0},
    {"mi_sp2_", BlockValue::AnyBit, reg::ISP_SENSOR_CTRL, 14, 1, 0},
    {"isp_expv2_", BlockValue::AnyBit, reg::ISP_EXPV2_CTRL, 0, 1, 0},
    {"isp_vsm_", BlockValue::AnyBit, reg::ISP_VSM_MODE, 0, 1, 0},
    {"mrsz_", BlockValue::Fixed, 0, 0, 0, 1},
    {"srsz_", BlockValue::Fixed, 0, 0, 0, 0},
    {"isp_dpf_", BlockValue::AnyBit, reg::ISP_DPF_MODE, 0, 1, 0},
    {"isp_ee_", BlockValue::AnyBit, reg::ISP_EE_CTRL, 0, 1, 0},
    {"isp_tdnr_", BlockValue::AnyBit, reg::ISP_DENOISE3D_CTRL_SHD, 0, 1, 0},
    {"isp_nlm_", BlockValue::AnyBit, reg::ISP_DENOISE2D_CTRL_SHD, 0, 1, 0},
};

int blockValue(const globalRegiVari& record, const BlockLine& line) {
    switch (line.kind) {
        case BlockValue::Fixed:
            return line.fixed;
        case BlockValue::AnyBit:
            // The whole field is compared with zero, so a two-bit field holding 2 also gives 1.
            // With ISP_CTRL at 0x20800, bits 17 and 11 are set and both isp_cnr_ and
            // isp_gamma_out_ give 1.
            return fixp::field(registerBits(record, line.address), line.shift, line.width) != 0;
        case BlockValue::Stitching: {
            // Both bits are required: 0x300 in ISP_SENSOR_CTRL gives 3 and lets the stitching bit
            // through, while 0x100 gives 1 and forces the result to 0.
            const bool hdrMode = fixp::field(registerBits(record, reg::ISP_SENSOR_CTRL), 8, 2) == 3;
            return hdrMode && fixp::field(registerBits(record, line.address), 0, 1) != 0;
        }
    }
    return 0;
}

}  // namespace

// Builds one line per table row from the record's current register values, so the text depends on
// when it is called. A row becomes the name, two tabs, the digit and a newline.
std::string blockListText(const globalRegiVari& record) {
    std::string text;
    for (const BlockLine& line : kBlockLines) {
        text += line.name;
        text += "\t\t";
        text += blockValue(record, line) ? '1' : '0';
        text += '\n';
    }
    return text;
}

void writeDumpCase(IspSim* sim, int width, int height, int frameIndex) {
    writeMemoryInterfaceSetup(sim, width, height);
    // The register set-up runs for every frame, but the list is written for frame 0 alone and so
    // shows the register state at that point, after the set-up writes.
    if (frameIndex == 0) writeTextFile(dumpCaseFilePath(kBlockListFileName), blockListText(*sim->regiVari));
}

void makeCaseDirectory(const std::string& directory) {
    if (directory.empty()) return;
    // Listed before it exists, in a window: a signal as mkdir returns takes it away, and
    // none ever takes away a directory that was there before.
    const NamingWindow window;
    recordMadeDirectory(directory);
    // mkdir also fails when the directory already exists or its parent is missing. The early
    // record is then dropped and `madeCaseDirectory` stays unchanged, so removeMadeCaseDirectory
    // will not touch this directory.
    if (mkdir(directory.c_str(), 0777) != 0) {
        forgetMadeDirectory();
        return;
    }
    madeCaseDirectory = directory;
}

void removeMadeCaseDirectory() {
    forgetMadeDirectory();
    // rmdir removes a directory only when it is empty, so a dump case that still holds files stays
    // on disk. Clearing the path afterwards makes a second call harmless.
    if (!madeCaseDirectory.empty()) rmdir(madeCaseDirectory.c_str());
    madeCaseDirectory.clear();
}
