// Output-path resizer (MRESIZE path 0: MRSZ_CTRL_SHD 0x0C30, MRSZ_SCALE_*_SHD 0x0C34-0x0C44; the self
// paths' blocks at 0x1030 and 0x1130).
#include "isp_core/self_resize/src/default/self_resize.h"

#include <cstdio>

#include "driver/shared/register_map.h"

namespace algmod {
namespace {

// Resize block of each path; the active registers follow MRSZ_CTRL_SHD word by word.
constexpr uint32_t kPathCtrlShd[3] = {reg::MRSZ_CTRL_SHD, 0x1030, 0x1130};
// The offsets are measured on the main path and added to each path's base, so the three blocks
// must share one layout. Scales at 0x0C34 to 0x0C44 against control at 0x0C30 give offsets 4 to
// 0x14; path 1 therefore reads 0x1034 to 0x1044.
constexpr uint32_t kScaleHyOffset = reg::MRSZ_SCALE_HY_SHD - reg::MRSZ_CTRL_SHD;
constexpr uint32_t kScaleHcbOffset = reg::MRSZ_SCALE_HCB_SHD - reg::MRSZ_CTRL_SHD;
constexpr uint32_t kScaleHcrOffset = reg::MRSZ_SCALE_HCR_SHD - reg::MRSZ_CTRL_SHD;
constexpr uint32_t kScaleVyOffset = reg::MRSZ_SCALE_VY_SHD - reg::MRSZ_CTRL_SHD;
constexpr uint32_t kScaleVcOffset = reg::MRSZ_SCALE_VC_SHD - reg::MRSZ_CTRL_SHD;

// initMain stores the geometry's format code in the image info without translating it, so the two
// sets of constants have to agree.
static_assert(resize::kFormatP444 == P_COLOR_P444 && resize::kFormatP422 == P_COLOR_P422 &&
                  resize::kFormatP420 == P_COLOR_P420 && resize::kFormatP411 == P_COLOR_P411,
              "the geometry's format codes are the colour formats");

int validPath(int path) { return path >= 0 && path < 3 ? path : 0; }

bool isPlanarYcbcr(int format) {
    return format == P_COLOR_P444 || format == P_COLOR_P422 || format == P_COLOR_P420 || format == P_COLOR_P411;
}

// The result describes the component's own samples without owning them, so it must not outlive the
// image. Plane is named by the caller and Component is deduced, which lets one helper serve input
// and output planes.
template <typename Plane, typename Component>
Plane planeOf(Component& component) {
    return {component.getPixel(0, 0), component.getStride(), component.getWidth(), component.getHeight()};
}

}  // namespace

// Returns a snapshot: later register writes have no effect on a Config already decoded. The
// coefficient array holds 64 entries, which the table size must not exceed.
resize::Config decodeResizeRegisters(const globalRegiVari& registers, int path) {
    path = validPath(path);
    const uint32_t base = kPathCtrlShd[path];
    resize::Config config;
    config.ctrl = registerBits(registers, base);
    config.scaleHY = registerBits(registers, base + kScaleHyOffset);
    config.scaleHCb = registerBits(registers, base + kScaleHcbOffset);
    config.scaleHCr = registerBits(registers, base + kScaleHcrOffset);
    config.scaleVY = registerBits(registers, base + kScaleVyOffset);
    config.scaleVC = registerBits(registers, base + kScaleVcOffset);
    for (int i = 0; i < kResizeScaleTableSize; ++i) config.coeffs[i] = registers.resizeScaleTables[path][i];
    return config;
}

// Decodes the registers afresh instead of using a stage's stored set-up, so it works before any
// stage has been configured.
std::string checkResizeSetUp(const globalRegiVari& registers, int path, int inWidth, int inHeight) {
    return resize::checkConfig(decodeResizeRegisters(registers, path), inWidth, inHeight);
}

IspSelfResize::IspSelfResize(const std::string& name, globalRegiVari* registers, int path)
    : ProcessingModule(name), registers_(registers), path_(validPath(path)), resizeLogger_("IspResize", defaultLogLevel) {}

IspSelfResize::~IspSelfResize() { releaseOutputImage(); }

// Has to run before initMain, which checks and sizes from config_. A default Config has ctrl = 0,
// so every scaling step would count as disabled.
void IspSelfResize::configure() {
    if (registers_ == nullptr) resizeLogger_.fatal("stage constructed without a register record");
    config_ = decodeResizeRegisters(*registers_, path_);
}

// On entry info describes the input picture, on return the scaled output. The limits and the
// geometry are therefore worked out before any field is overwritten, and the output image is
// created from the updated record.
void IspSelfResize::initMain(ImageInfo& info) {
    resizeLogger_.configure();
    moduleRegistry.insert(resizeLogger_.getName());
    requiredInfo.window = false;
    requiredInfo.windowDontCare = false;
    if (!isPlanarYcbcr(info.colorFormat)) resizeLogger_.fatal("color format not supported. Support only planar YCbCr.");
    const std::string refused = resize::checkConfig(config_, info.width, info.height);
    if (!refused.empty()) resizeLogger_.fatal("%s", refused.c_str());

    const resize::Geometry geometry = resize::outputGeometry(config_, info.width, info.height);
    info.width = geometry.width;
    info.height = geometry.height;
    info.colorFormat = geometry.colorFormat;
    // The pointer is about to be replaced, so an image left from an earlier initialisation is
    // released first.
    releaseOutputImage();
    outputImage = Image::create(info);
    if (outputImage == nullptr) resizeLogger_.fatal("cannot create an output image of format %s", info.toString().c_str());
    resizeLogger_.print(LOG_INFO, "===> IspSelfResize::initMain finished");
}

// With no input or no output image, it logs an error and returns before touching the recorded
// plane sizes or pushing any output.
void IspSelfResize::procMain(Image* input) {
    if (input == nullptr || outputImage == nullptr) {
        resizeLogger_.print(LOG_ERROR, "%s", input == nullptr ? "no input image to process" : "stage has no output image");
        return;
    }
    resizeLogger_.print(LOG_INFO, "input image size = %d x %d", input->getInfo().width, input->getInfo().height);

    using resize::InPlane;
    using resize::OutPlane;
    // The kernel repeats the limit check against the luma plane actually passed in, which need not
    // have the size initMain saw. Its error also reports a row that overran a line buffer during
    // scaling.
    const resize::ResizeResult result = resizer_.run(
        config_, planeOf<InPlane>(*input->getPlane(0)), planeOf<InPlane>(*input->getPlane(1)),
        planeOf<InPlane>(*input->getPlane(2)), planeOf<OutPlane>(*outputImage->getPlane(0)),
        planeOf<OutPlane>(*outputImage->getPlane(1)), planeOf<OutPlane>(*outputImage->getPlane(2)));
    if (!result.error.empty()) resizeLogger_.fatal("%s", result.error.c_str());
    // The block's console line for each chroma row that ended in the end repetition.
    for (int i = 0; i < result.endRepetitions; ++i) std::fputs("condition match!\n", stdout);

    const resize::ProducedSizes& s = result.sizes;
    // These are the sizes the scaler produced, which can differ from the output planes because the
    // writer crops or pads to fit. Cb and Cr share one row count, as they are scaled vertically as
    // a single interleaved row.
    const int32_t sizes[6] = {s.lumaWidth, s.lumaRows, s.cbWidth, s.chromaRows, s.crWidth, s.chromaRows};
    for (int i = 0; i < 6; ++i) registers_->spPlaneSize[i] = sizes[i];

    resizeLogger_.print(LOG_INFO, "===> IspSelfResize::procMain finished");
    // Comes last, so the picture is handed on only after its planes are filled and its sizes
    // recorded.
    pushOutput();
}

void IspSelfResize::releaseMain() { releaseOutputImage(); }

}  // namespace algmod
