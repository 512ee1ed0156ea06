// Image stabilisation (IS).
#include "isp_core/is/src/default/is.h"

#include <algorithm>

#include "driver/shared/register_map.h"
#include "vpp_core/logger.h"

namespace algmod {
namespace {

const StageProfile kIsProfile = {
    "===> Isp64Is::initMain finished",
    "===> Isp64Is::procMain finished",
    "",
    SizeLines::ImageSize,
    /*printRegistersOnConfigure=*/true,
};

int low14(const globalRegiVari& registers, uint32_t address) {
    return static_cast<int>(registerBits(registers, address) & 0x3FFFu);
}

// The part of [offset, offset + size) inside [0, extent): its size, 0 when empty.
int sizeInside(int offset, int size, int extent) { return offset >= extent ? 0 : std::min(size, extent - offset); }

}  // namespace

Isp64Is::Isp64Is(const std::string& name, globalRegiVari* registers) : IspStage(name, registers, kIsProfile) {}

void Isp64Is::decodeRegisters() {
    const globalRegiVari& r = registerFile();
    isCtrl_ = static_cast<int>(registerBits(r, reg::IS_CTRL) & 1u);
    window_ = {low14(r, reg::ISP_IS_H_OFFS_SHD), low14(r, reg::ISP_IS_V_OFFS_SHD), low14(r, reg::ISP_IS_H_SIZE_SHD),
               low14(r, reg::ISP_IS_V_SIZE_SHD)};
}

void Isp64Is::printRegisters() {
    logger.print(LOG_INFO, "%s", logger.getName().c_str());
    logger.print(LOG_INFO, "is_ctrl = 0x%x", isCtrl_);
}

void Isp64Is::rewriteOutputFormat(ImageInfo& info) {
    // The driver programs the frame's size, which for an odd width is one column more than
    // the chain carries: the window is limited to the picture, never cut past it.
    cut_ = window_;
    cut_.width = sizeInside(window_.ox, window_.width, info.width);
    cut_.height = sizeInside(window_.oy, window_.height, info.height);
    if (cut_.width == 0 || cut_.height == 0) {
        cut_ = {0, 0, info.width, info.height};
        logger.print(LOG_WARNING, "stabilisation window %dx%d at (%d, %d) leaves nothing of the %dx%d picture: passed on",
                     window_.width, window_.height, window_.ox, window_.oy, info.width, info.height);
    }
    info.width = cut_.width;
    info.height = cut_.height;
    info.colorFormat = P_COLOR_P422;
}

void Isp64Is::compute(const Image& input, Image& output) {
    const ImageInfo& in = input.getInfo();
    if (cut_.ox == 0 && cut_.oy == 0 && cut_.width == in.width && cut_.height == in.height) {
        Image::assign(output, input);
        return;
    }
    const int planes = std::min(input.getPlaneCount(), output.getPlaneCount());
    for (int p = 0; p < planes; ++p) {
        const ImageComponent& from = *input.getPlane(p);
        ImageComponent& to = *output.getPlane(p);
        // Chroma planes of 4:2:2 are half as wide: output column c/2 from input column (ox + c)/2.
        const bool halfWidth = p > 0 && to.getWidth() < cut_.width;
        const int rows = std::min(to.getHeight(), from.getHeight() - cut_.oy);
        for (int r = 0; r < rows; ++r) {
            const int32_t* src = from.getPixel(0, cut_.oy + r);
            int32_t* dst = to.getPixel(0, r);
            if (!halfWidth) {
                std::copy(src + cut_.ox, src + cut_.ox + std::min(to.getWidth(), from.getWidth() - cut_.ox), dst);
                continue;
            }
            for (int c = 0; c < cut_.width && c / 2 < to.getWidth(); c += 2) {
                const int x = (cut_.ox + c) / 2;
                if (x < from.getWidth()) dst[c / 2] = src[x];
            }
        }
    }
}

}  // namespace algmod
