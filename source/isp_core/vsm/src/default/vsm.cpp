// Video-stabilisation measurement (Vsm).
#include "isp_core/vsm/src/default/vsm.h"

#include "driver/shared/register_map.h"
#include "vpp_core/logger.h"

namespace algmod {
namespace {

// Runs the stabilisation measurement as a pipeline stage that leaves the picture unchanged.
// Decoding the registers fills the mode and the window configuration; compute then measures if
// mode bit 0 is set, copies the input to the output and stores the two shifts. The row and column
// sums of earlier frames live in the register record, separately for each sensor, so the result
// depends on the frames processed before.
constexpr uint32_t kVsmDoneBit = 0x80000;
constexpr uint32_t kDeltaMask = 0xFFF;  // 12-bit two's complement

const StageProfile kVsmProfile = {
    "===> IspVsm::initMain finished",
    "===> IspVsm::procMain finished",
    "",
    SizeLines::InputOutput,
    /*printRegistersOnConfigure=*/true,
};

// Takes bits 20 and 21, giving 0..3; a register value of 0x200000 selects sensor 2. The result
// indexes the history arrays.
int sensorId(const globalRegiVari& registers) {
    return static_cast<int>((registerBits(registers, reg::ISP_SENSOR_CTRL) >> 20) & 3u);
}

}  // namespace

IspVsm::IspVsm(const std::string& name, globalRegiVari* registers) : IspStage(name, registers, kVsmProfile, OutputWrites::EverySample) {}

void IspVsm::decodeRegisters() {
    const globalRegiVari& r = registerFile();
    mode_ = registerBits(r, reg::ISP_VSM_MODE);
    measureOn_ = (mode_ & 1u) != 0;
    // Bit 1 is the flag handed to the kernel as search; printRegisters shows the same bit as
    // vsm_meas_irq_enable.
    config_.search = (mode_ & 2u) != 0;
    config_.ox = registerBits(r, reg::ISP_VSM_H_OFFS);
    config_.oy = registerBits(r, reg::ISP_VSM_V_OFFS);
    config_.ww = registerBits(r, reg::ISP_VSM_H_SIZE);
    config_.wh = registerBits(r, reg::ISP_VSM_V_SIZE);
    config_.sh = registerBits(r, reg::ISP_VSM_H_SEGMENTS);
    config_.sv = registerBits(r, reg::ISP_VSM_V_SEGMENTS);
}

void IspVsm::printRegisters() {
    if (!logger.isEnabled(LOG_INFO)) return;
    logger.print(LOG_INFO, "isp_vsm_mode       = 0x%x", mode_);
    logger.print(LOG_INFO, "isp_vsm_h_offs     = 0x%x", config_.ox);
    logger.print(LOG_INFO, "isp_vsm_v_offs     = 0x%x", config_.oy);
    logger.print(LOG_INFO, "isp_vsm_h_size     = 0x%x", config_.ww);
    logger.print(LOG_INFO, "isp_vsm_v_size     = 0x%x", config_.wh);
    logger.print(LOG_INFO, "isp_vsm_h_segments = 0x%x", config_.sh);
    logger.print(LOG_INFO, "isp_vsm_v_segments = 0x%x", config_.sv);
    logger.print(LOG_INFO, "vsm_meas_en = %d, vsm_meas_irq_enable = %d", measureOn_ ? 1 : 0, config_.search ? 1 : 0);
}

void IspVsm::checkInputFormat(const ImageInfo& info) {
    requireEqualBitRanges(info);
    requireLumaDepth(info, {8, 10, 12, 16});
}

vsm::Shifts IspVsm::measure(const Image& input) {
    const ImageInfo& info = input.getInfo();
    // The history holds one sum per picture row and per column, so neither dimension may exceed
    // its length. Returning here leaves the history as it was.
    if (info.width > kVsmHistoryLength || info.height > kVsmHistoryLength) {
        logger.print(LOG_WARNING, "picture of %dx%d exceeds the projection history of %d: no stabilisation shifts",
                     info.width, info.height, kVsmHistoryLength);
        return {};
    }
    const RgbPlanes planes = rgbPlanesOf(input);
    // The kernel is given the size from the image info, so all planes must cover it before any
    // sample is read.
    if (planes.width() < info.width || planes.height() < info.height) {
        logger.print(LOG_ERROR, "picture of %dx%d without three full planes: no stabilisation shifts", info.width,
                     info.height);
        return {};
    }
    logger.print(LOG_INFO, "measuring the stabilisation shifts");
    globalRegiVari& r = registerFile();
    const int s = sensorId(r);
    // Picking the arrays by sensor keeps interleaved frames of several sensors from being compared
    // with each other.
    const vsm::History history{r.vsmRowSums[s], r.vsmColumnSums[s], r.vsmPrevRowSums[s], r.vsmPrevColumnSums[s],
                               kVsmHistoryLength};
    return vsm::calculateVsm(config_, planes, info.width, info.height, history);
}

void IspVsm::compute(const Image& input, Image& output) {
    // The measurement picture is computed on the fly; the output is the input copied.
    const vsm::Shifts shifts = measureOn_ ? measure(input) : vsm::Shifts{};
    Image::assign(output, input);
    // The mask keeps the low 12 bits of a signed shift: -3 is stored as 0xFFD and 5 as 0x005.
    // Going through unsigned makes the masking independent of the sign.
    storeRegister(registerFile(), reg::ISP_VSM_DELTA_H, static_cast<int32_t>(static_cast<uint32_t>(shifts.deltaH) & kDeltaMask));
    storeRegister(registerFile(), reg::ISP_VSM_DELTA_V, static_cast<int32_t>(static_cast<uint32_t>(shifts.deltaV) & kDeltaMask));
    // ORed in so that the other status bits survive. The bit is set after every frame, also when
    // measuring is off or the picture was refused.
    orRegister(registerFile(), reg::ISP_MEAS_STATUS, kVsmDoneBit);
}

}  // namespace algmod
