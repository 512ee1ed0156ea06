// Defect-pixel cluster correction (instance "Dpcc", registers 0x2900-0x2968).
#include "isp_core/dpcc/src/default/dpcc.h"

#include <algorithm>
#include <cstring>

#include "isp_core/dpcc/src/default/dpcc_kernel.h"
#include "isp_core/dpcc/src/default/dpcc_line_images.h"
#include "vpp_core/parameters.h"

namespace algmod {
namespace {

// Corrects defect pixels in a single-plane frame and delivers the result as a set of delayed line
// images, leaving the regular output image unwritten. Configuration decodes the registers and the
// bad-pixel table; format setup then records the frame size and adds two rows before the images
// are created. For each frame, compute fills the leading line images from the input, puts
// corrected or copied samples into line image 2, and derives the last two from it. A gain image,
// when present, is forwarded afterwards with the same two extra rows.
const StageProfile kDpccProfile = {
    "===> IspDpcc::initMain finished",
    "===> IspDpcc::procMain finished",
    "DPCC disabled. Just copying input channel to all five output components.",
    SizeLines::None,
    /*printRegistersOnConfigure=*/false,
    /*copyImageNumbers=*/false,
};

// Copies the numbering and the optional side planes only; the picture samples are filled
// separately by the dpcc fill and forward functions.
void stampLike(Image& image, const Image& source) {
    image.ImageNumber = source.ImageNumber;
    image.fieldNumber = source.fieldNumber;
    copyOptionalPlane(source.alphaPlane, image.alphaPlane);
    copyOptionalPlane(source.skinProtPlane, image.skinProtPlane);
    copyOptionalPlane(source.windowPlane, image.windowPlane);
}

}  // namespace

// The table gets its full capacity once, here, and decodeRegisters copies into it without
// resizing. A null register record is accepted at this point and reported only when the registers
// are decoded.
IspDpcc::IspDpcc(const std::string& name, globalRegiVari* registers)
    : IspStage(name, registers, kDpccProfile), badPixelTable_(dpcc::kMaxTableEntries, 0), record_(registers) {}

// Released here because virtual calls made from the base destructor would no longer reach this
// class's overrides.
IspDpcc::~IspDpcc() { releaseMain(); }

void IspDpcc::configure() { configureForImage(-1); }

// A negative number selects the general section "DPCC" and reads the data file name; image 3
// selects "DPCC_3" and keeps the name read before. Both paths decode the registers again, so
// config_ and the table follow the current record.
void IspDpcc::configureForImage(int imageNumber) {
    if (imageNumber < 0) {
        Parameters::selectSection("DPCC");
        Parameters::getValue("dp_data_fileName", dpDataFileName_);
    } else {
        Parameters::selectSection("DPCC_" + std::to_string(imageNumber));
    }
    decodeRegisters();
    printRegisters();
}

void IspDpcc::decodeRegisters() {
    if (record_ == nullptr) logger.fatal("stage constructed without a register record");
    dpcc::decodeRegisters(*record_, bayerPatternCode(), config_);
    // The size is that of the record's array, not the configured entry count, so an excessive
    // count cannot lengthen this copy. The count is checked afterwards because compute passes it
    // on together with the table pointer.
    std::memcpy(badPixelTable_.data(), record_->dpccBadPixelTable, sizeof record_->dpccBadPixelTable);
    if (config_.isp_dpcc_bp_number > dpcc::kMaxTableEntries)
        logger.fatal("isp_dpcc_bp_number = %d exceeds maximum of 2048!", config_.isp_dpcc_bp_number);
}

void IspDpcc::printRegisters() {
    dpcc::printRegisters(logger, config_, badPixelTable_.data(), static_cast<int>(badPixelTable_.size()));
}

// Stage 1 needs the main enable bit as well, but table correction alone is enough even with that
// bit at 0. The answer comes from config_, so it reflects the last decodeRegisters.
bool IspDpcc::isEnabled() const {
    return (config_.isp_dpcc_dpcc_enable != 0 && config_.isp_dpcc_stage1_enable != 0) ||
           config_.isp_dpcc_bpt_cor_en != 0;
}

void IspDpcc::checkInputFormat(const ImageInfo& info) {
    requireGrayscale(info);
    if (info.width < 1 || info.height < 1)
        logger.fatal("a frame of %d x %d samples cannot be corrected", info.width, info.height);
}

void IspDpcc::rewriteOutputFormat(ImageInfo& info) {
    // The input size must be saved before the height grows: a 1080-row input leaves frameHeight_
    // at 1080 and gives an output format of 1082 rows. prepareImages compares each frame with
    // these saved values.
    frameWidth_ = info.width;
    frameHeight_ = info.height;
    info.height += 2;  // two rows of line-buffer delay
    info.colorFormat = P_COLOR_GRAY;
    info.lumaBits = 16;
    info.chromaBits = 16;
}

void IspDpcc::createOwnedImages(const ImageInfo& outputFormat) {
    // Every frame writes every sample of the line images (see prepareImages).
    for (std::unique_ptr<Image>& line : lineImages_) line.reset(Image::create(outputFormat, PlaneFill::PictureUncleared));
    // An existing gain output is kept, while the line images are replaced on every call.
    if (gainOutput_ == nullptr) gainOutput_.reset(Image::create(outputFormat));
}

void IspDpcc::releaseOwnedImages() {
    for (std::unique_ptr<Image>& line : lineImages_) line.reset();
    gainOutput_.reset();
    planes_.release();
    // Assigning a fresh object puts every member of the work planes back to its initial state
    // after the release.
    planes_ = dpcc::WorkPlanes();
}

// Gives null for an index out of range, and also before the images are created or after they are
// released.
const Image* IspDpcc::getLineImage(int index) const {
    return index >= 0 && index < kLineImageCount ? lineImages_[static_cast<size_t>(index)].get() : nullptr;
}

// Slot 0 is the gain image and slot n is line image n - 1, so slot 1 gives line image 0. A
// negative slot ends in the range check of getLineImage and gives null.
const Image* IspDpcc::getPrefilterInput(int slot) const {
    return slot == 0 ? getGainOutputImage() : getLineImage(slot - 1);
}

void IspDpcc::procMain(Image* input) {
    // Testing the first line image stands for all of them, since they are created and released
    // together. On failure nothing is pushed.
    if (input == nullptr || outputImage == nullptr || lineImages_[0] == nullptr) {
        logger.print(LOG_ERROR, "%s", input == nullptr ? "no input image to process" : "stage has no output image");
        return;
    }
    compute(*input, *outputImage);
    pushOutput();
}

void IspDpcc::prepareImages(const Image& input) {
    const ImageInfo& info = input.getInfo();
    // The row helpers work from frameHeight_ and the line images were sized from it, so a frame of
    // another size must not get past this point.
    if (info.width != frameWidth_ || info.height != frameHeight_)
        logger.fatal("input image of %d x %d samples does not match the %d x %d the stage was set up for", info.width,
                     info.height, frameWidth_, frameHeight_);
    // The line images need no clearing: every frame rewrites all their rows, and their borders
    // keep the zeros of their creation (rows, borders included, are only ever copied between
    // line images).
    for (std::unique_ptr<Image>& line : lineImages_) stampLike(*line, input);
}

void IspDpcc::printSizeLines(const Image& input) const {
    if (!logger.isEnabled(LOG_INFO)) return;
    logger.print(LOG_INFO, "input          wxh = %d x %d", input.getInfo().width, input.getInfo().height);
    logger.print(LOG_INFO, "dummy   output wxh = %d x %d", outputImage->getInfo().width,
                 outputImage->getInfo().height);
    for (int i = 0; i < kLineImageCount; ++i) {
        const ImageInfo& line = lineImages_[static_cast<size_t>(i)]->getInfo();
        logger.print(LOG_INFO, "Image %d output wxh = %d x %d", i, line.width, line.height);
    }
}

void IspDpcc::compute(const Image& input, Image& output) {
    (void)output;  // the carrier image is never written
    prepareImages(input);
    printSizeLines(input);
    const ImageComponent& in = *input.getPlane(0);
    ImageComponent* line[kLineImageCount];
    for (int i = 0; i < kLineImageCount; ++i) line[i] = lineImages_[static_cast<size_t>(i)]->getPlane(0);

    // Runs ahead of the branch because the disabled path also uses line image 1.
    dpcc::fillLeadingLineImages(in, frameHeight_, *line[0], *line[1]);
    if (isEnabled()) {
        // Derived anew for each frame, so a configureForImage call between two frames takes effect
        // on the next one.
        const dpcc::Settings settings = dpcc::deriveSettings(config_);
        if (settings.grayscale) {
            logger.print(LOG_DEBUG, "1. Copy grayscale input channel to intermediate buffers.");
        } else {
            logger.print(LOG_DEBUG,
                         "1. Split input channel to all three output components putting 0 to not matching component "
                         "positions.");
        }
        logger.print(LOG_DEBUG, "1a. pad by 2 lines.");
        dpcc::loadPlanes(in, frameHeight_, planes_);
        const dpcc::BadPixelTable table{badPixelTable_.data(), config_.isp_dpcc_bp_number};
        // planes_ carries the samples through the three steps: loaded from the input, corrected
        // here, then copied to line image 2. The logger is passed only when debug output is on.
        dpcc::correctFrame(settings, table, planes_, logger.isEnabled(LOG_DEBUG) ? &logger : nullptr);
        dpcc::fillCorrectedLineImage(planes_, *line[2]);
    } else {
        logger.print(LOG_DEBUG, "DPCC disabled. Just copying input channel to all five output components.");
        dpcc::fillUncorrectedLineImage(in, frameHeight_, *line[1], *line[2]);
    }
    // Has to come last, since line images 3 and 4 build on line image 2, which either branch has
    // filled by now.
    dpcc::fillTrailingLineImages(in, frameHeight_, *line[2], *line[3], *line[4]);
    logger.print(LOG_INFO, "===> IspDpcc::procMain finished");
    forwardGainImage();
}

void IspDpcc::forwardGainImage() {
    if (gainInput_ == nullptr) {
        logger.print(LOG_INFO, "no gain input image or gain output module -> not processing gain image");
        return;
    }
    // Created on first need from the gain image's own format, so its size and depth may differ
    // from those of the line images.
    if (gainOutput_ == nullptr) {
        ImageInfo info = gainInput_->getInfo();
        info.height += 2;
        gainOutput_.reset(Image::create(info));
        if (gainOutput_ == nullptr) logger.fatal("cannot create a gain output image of format %s", info.toString().c_str());
    }
    // One plane each in a run; planes only one of the two images has are left alone.
    const int planes = std::min(gainInput_->getPlaneCount(), gainOutput_->getPlaneCount());
    for (int i = 0; i < planes; ++i) dpcc::forwardGainRows(*gainInput_->getPlane(i), *gainOutput_->getPlane(i));
    // Numbers and side planes come from the gain input, not from the frame being corrected.
    stampLike(*gainOutput_, *gainInput_);
}

}  // namespace algmod
