// Auto-exposure measurement (AEM).
#include "isp_core/aem/src/default/aem.h"

#include "driver/shared/register_map.h"
#include "vpp_core/logger.h"

namespace algmod {
namespace {

constexpr uint32_t kMeasureBit = 1u << 0;
constexpr uint32_t kSideInputBit = 1u << 2;
constexpr uint32_t kAemDoneBit = 0x40000;

// Logs the registers on configuring, so the aem_conf in use shows in the log even for a frame that
// is not measured.
const StageProfile kAemProfile = {
    "===> Isp64Aem::initMain finished",
    "===> Isp64Aem::procMain finished",
    "",
    SizeLines::ImageSize,
    /*printRegistersOnConfigure=*/true,
};

}  // namespace

Isp64Aem::Isp64Aem(const std::string& name, globalRegiVari* registers) : IspStage(name, registers, kAemProfile, OutputWrites::EverySample) {}

// Fills conf_ and grid_ from the register file; measures() and compute() work on these copies.
void Isp64Aem::decodeRegisters() {
    const globalRegiVari& r = registerFile();
    conf_ = registerBits(r, reg::AEM_CONF);
    // Offsets keep 13 bits (up to 8191) and block sizes 11 bits (up to 2047); higher bits of the
    // words are ignored.
    grid_.ox = registerBits(r, reg::ISP_EXP_H_OFFS_SHD) & 0x1FFFu;
    grid_.oy = registerBits(r, reg::ISP_EXP_V_OFFS_SHD) & 0x1FFFu;
    grid_.bw = registerBits(r, reg::ISP_EXP_H_SIZE_SHD) & 0x7FFu;
    grid_.bh = registerBits(r, reg::ISP_EXP_V_SIZE_SHD) & 0x7FFu;
}

void Isp64Aem::printRegisters() {
    logger.print(LOG_INFO, "%s", logger.getName().c_str());
    logger.print(LOG_INFO, "aem_conf = 0x%x", conf_);
}

// The checks run from cheap to specific: enable, block size, then the side image, which matters
// only when bit 2 selects it. A false result leaves the mean registers and the done bit as they
// were.
bool Isp64Aem::measures(const ImageInfo& info) const {
    // Bit 31 is set with bit 0 in every run; the measurement follows bit 0 alone.
    if ((conf_ & kMeasureBit) == 0) return false;
    // Block width and height are divisors in the kernel. The kernel would answer an empty grid
    // with zeros; stopping here keeps such zeros out of the mean registers.
    if (grid_.bw == 0 || grid_.bh == 0) {
        logger.print(LOG_WARNING, "exposure block size %ux%u is empty: no exposure means", grid_.bw, grid_.bh);
        return false;
    }
    if ((conf_ & kSideInputBit) == 0) return true;
    const ImageComponent* plane = sideInput_ != nullptr ? sideInput_->getPlane(0) : nullptr;
    // The kernel reads the side image at the picture's coordinates and over the picture's width,
    // so a larger plane is accepted and a smaller one would be read past its end.
    if (plane == nullptr || plane->getWidth() < info.width || plane->getHeight() < info.height) {
        logger.print(LOG_ERROR, "side image %s the %dx%d picture: no exposure means",
                     plane != nullptr ? "smaller than" : "missing for", info.width, info.height);
        return false;
    }
    return true;
}

void Isp64Aem::compute(const Image& input, Image& output) {
    // Copied before any check, so the picture is handed on even when nothing is measured.
    Image::assign(output, input);
    const ImageInfo& info = input.getInfo();
    if (!measures(info)) return;
    aem::Means means{};
    if ((conf_ & kSideInputBit) != 0) {
        means = aem::measureSide(grid_, *sideInput_->getPlane(0), sideInput_->getInfo().lumaBits, info.width,
                                 info.height);
    } else {
        const RgbPlanes planes = rgbPlanesOf(input);
        // The RGB kernel reads all three planes over the full picture size without checks of its
        // own.
        if (planes.width() < info.width || planes.height() < info.height) {
            logger.print(LOG_ERROR, "picture of %dx%d without three full planes: no exposure means", info.width,
                         info.height);
            return;
        }
        // Worked example for a uniform brightness of 100 and blocks of 64 x 48 inside the picture:
        // a row pair sums to 12800 and adds 4 * 12800 / 128 = 400; 24 pairs make 9600, and 9600 /
        // 96 = 100.
        means = aem::measureRgb(grid_, planes, info.width, info.height);
    }
    logger.print(LOG_INFO, "exposure means measured on the %s", (conf_ & kSideInputBit) != 0 ? "side image" : "picture");
    // One 32-bit word per block, row by row: block row 1, column 2 is index 7 and lands 28 bytes
    // after ISP_EXP_MEAN_00.
    for (size_t i = 0; i < means.size(); ++i)
        storeRegister(registerFile(), reg::ISP_EXP_MEAN_00 + 4u * static_cast<uint32_t>(i), static_cast<int32_t>(means[i]));
    // Set only after all means are stored, so the bit marks a complete set; the OR keeps the other
    // status bits.
    orRegister(registerFile(), reg::ISP_MEAS_STATUS, kAemDoneBit);
}

}  // namespace algmod
