// Companding (Compand, 0x3200-0x3288): register decoding and the stage sequence.
#include "isp_core/compand/src/default/compand.h"

#include "driver/shared/register_map.h"
#include "vpp_core/fixed_point.h"

namespace algmod {
namespace {

// Runs the samples of plane 0 through an optional expand curve, an optional black-level
// subtraction and then a compress curve or a plain shift to the output depth. decodeRegisters
// fills config_ with switches, step codes, black levels and Bayer phase, and has to run before
// compute. The curve tables are not kept in config_: compute reads them from the register file.
// The output depth travels from compandBits through rewriteOutputFormat, and compute takes it from
// the output image's info.
const StageProfile kCompandProfile = {
    "===> Isp64Compand::initMain finished",
    "",  // procMain prints nothing
    "",  // no bypass
    SizeLines::None,
};

constexpr uint32_t kExpandBit = 1u << 0;
constexpr uint32_t kCompressBit = 1u << 1;
constexpr uint32_t kBlackLevelBit = 1u << 3;

// Output depths the curves and shifts can produce without leaving 32-bit samples.
constexpr int kMinOutputBits = 1;
// At 30 bits the shift path moves a 20-bit 0xFFFFF up by 10 to 0x3FFFFC00, still positive in
// int32_t.
constexpr int kMaxOutputBits = 30;

}  // namespace

Isp64Compand::Isp64Compand(const std::string& name, globalRegiVari* registers)
    : IspStage(name, registers, kCompandProfile, OutputWrites::EverySample) {}

void Isp64Compand::decodeRegisters() {
    const globalRegiVari& r = registerFile();
    uint32_t control = registerBits(r, reg::ISP_COMPAND_CTRL);
    // Only bits 0-3 survive: 0x1B becomes 0xB, which switches on expand, compress and black level.
    if (control > 15) control &= 0xFu;
    config_.control = static_cast<int32_t>(control);
    for (int k = 0; k < compand::kCodeWords; ++k) {
        config_.expandCodeWords[k] = registerBits(r, reg::ISP_COMPAND_EXPAND_PX_0 + 4u * k);
        config_.compressCodeWords[k] = registerBits(r, reg::ISP_COMPAND_COMPRESS_PX_0 + 4u * k);
    }
    // Only the parity of the offsets matters. Vertical 3 and horizontal 2 give phase 2, so sample
    // (0, 0) takes black level C.
    config_.phase = static_cast<int>(((registerBits(r, reg::ISP_OUT_V_OFFS_SHD) & 1u) << 1) |
                                     (registerBits(r, reg::ISP_OUT_H_OFFS_SHD) & 1u));
    for (int k = 0; k < 4; ++k)
        config_.blackLevel[k] = compand::decodeBlackLevel(registerBits(r, reg::ISP_COMPAND_BLS_A + 4u * k));
    config_.expandEnable = (control & kExpandBit) != 0;
    config_.compressEnable = (control & kCompressBit) != 0;
    config_.blackLevelEnable = (control & kBlackLevelBit) != 0;
}

// The check is on compandBits, the depth about to be produced, and not on the incoming format.
void Isp64Compand::checkInputFormat(const ImageInfo& info) {
    (void)info;
    const int bits = registerFile().compandBits;
    if (bits < kMinOutputBits || bits > kMaxOutputBits) logger.fatal("bitrange of %d not supported", bits);
}

void Isp64Compand::rewriteOutputFormat(ImageInfo& info) {
    info.lumaBits = registerFile().compandBits;
    info.chromaBits = registerFile().compandBits;
}

void Isp64Compand::procMain(Image* input) {
    if (input == nullptr || outputImage == nullptr) {
        logger.print(LOG_ERROR, "%s", input == nullptr ? "no input image to process" : "stage has no output image");
        return;
    }
    // Comes before compute, since clearing afterwards could erase finished samples.
    clearOutputUnlessSetUpFor(*input);
    compute(*input, *outputImage);
    pushOutput();
}

void Isp64Compand::compute(const Image& input, Image& output) {
    // The curves are rebuilt from the tables at every image.
    const globalRegiVari& r = registerFile();
    compand::Curve expand, compress;
    if (config_.expandEnable != 0)
        expand = compand::buildCurve(config_.expandCodeWords, r.compandTables[kCompandExpandX],
                                     r.compandTables[kCompandExpandY]);
    if (config_.compressEnable != 0)
        compress = compand::buildCurve(config_.compressCodeWords, r.compandTables[kCompandCompressX],
                                       r.compandTables[kCompandCompressY]);
    // A disabled curve must be passed as null: a default-built one has all codes and y values 0
    // and would turn every sample into 0. Without compress, a 12-bit output shifts right by 8, so
    // 0xFFFFF becomes 0xFFF.
    compand::compandPlane(config_, config_.expandEnable != 0 ? &expand : nullptr,
                          config_.compressEnable != 0 ? &compress : nullptr,
                          static_cast<unsigned>(output.getInfo().lumaBits), *input.getPlane(0), *output.getPlane(0));
}

}  // namespace algmod
