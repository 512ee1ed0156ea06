// DataReaderModule: format parsing, set-up and the frame reading loop.
#include "vpp_core/data_reader_module/data_reader_module.h"

#include "vpp_core/string_format.h"

namespace {

// Reads raw frames from a memory buffer that it does not own, so the buffer must outlive the
// module. configure turns the format name and depth into sourceInfo_, from which initSource
// creates the one output image that is refilled for every frame. run then reads, numbers and
// pushes frames until readFrame refuses one, or returns after a single frame once procMain has
// been used. Planar reads advance cursor_ as they go, and frameCounter_ carries the position from
// one call to the next.
constexpr int kMaxRgbBits = 16;  // each RGB component is read as at most two bytes

// There is no three-byte size: 10 bits take 2 bytes and 17 bits already take 4.
int bytesPerSample(int bits) { return bits <= 8 ? 1 : (bits <= 16 ? 2 : 4); }

// Little-endian sample of 1, 2 or 4 bytes; four bytes are taken as a 32-bit int.
int32_t readSample(const uint8_t* bytes, int size) {
    // Assembled as unsigned so that the fourth byte can be shifted into the top bit. The bytes
    // 0x34 0x12 give 0x1234.
    uint32_t value = bytes[0];
    if (size >= 2) value |= static_cast<uint32_t>(bytes[1]) << 8;
    if (size == 4) value |= static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return static_cast<int32_t>(value);
}

// Uses the plane's own size, so subsampled chroma counts for less. A 4x2 plane of 10 bits takes 4
// * 2 * 2 = 16 bytes.
size_t planeBytes(const ImageComponent& plane) {
    return static_cast<size_t>(plane.getWidth()) * static_cast<size_t>(plane.getHeight()) *
           static_cast<size_t>(bytesPerSample(plane.getBits()));
}

int rgbPixelBytes(const ImageInfo& info) {
    // A negative alpha depth counts as no alpha. For 10-bit colour with 8-bit alpha a pixel takes
    // 3 * 2 + 1 = 7 bytes.
    const int alphaBits = info.alphaBits > 0 ? info.alphaBits : 0;
    return 3 * ((info.lumaBits + 7) / 8) + (alphaBits + 7) / 8;
}

}  // namespace

// A null buffer forces the capacity to 0, so the size check in readFrame turns away any frame that
// needs bytes.
DataReaderModule::DataReaderModule(const std::string& name, const std::string& formatName, int bits, int width,
                                   int height, const uint8_t* buffer, size_t capacity)
    : ProcessingModule(name),
      frameWidth_(width),
      bits_(bits),
      formatName_(formatName),
      frameHeight_(height),
      bufferStart_(buffer),
      cursor_(buffer),
      capacity_(buffer != nullptr ? capacity : 0) {}

DataReaderModule::~DataReaderModule() { releaseOutputImage(); }

// Compares whole grey names first, because the letter scan would reject them: "gray" starts with
// 'g', which is out of order. Other names are scanned character by character, so "4:2:0p" collects
// the number 420 and the layout 'p'. Without a layout letter the format is planar. A grey name
// leaves `alpha` as the caller set it.
int DataReaderModule::parseFormatName(const std::string& name, bool& alpha) {
    const std::string text = lowerCase(name);
    static const char* const kGrayNames[] = {"y", "bayer", "gray", "grayscale", "grey", "greyscale"};
    for (const char* grayName : kGrayNames)
        if (text == grayName) return P_COLOR_GRAY;

    alpha = false;
    enum { kRgbBroken = -1 };
    int rgbState = 0;     // r, g, b in this order move it 0 -> 1 -> 2 -> 3
    char layout = '\0';   // the first 'i' or 'p'
    long long number = 0;
    for (char c : text) {
        if (c == ':') continue;
        if (c == 'a') {
            alpha = true;
        } else if (c == 'r' || c == 'g' || c == 'b') {
            const int expectedState = c == 'r' ? 0 : (c == 'g' ? 1 : 2);
            // No letter expects the state -1, so a broken order cannot recover: "bgr" and "rgbr"
            // both end as broken.
            rgbState = rgbState == expectedState ? rgbState + 1 : kRgbBroken;
        } else if (c == 'i' || c == 'p') {
            if (layout == '\0') layout = c;
        } else if (c >= '0' && c <= '9') {
            number = number * 10 + (c - '0');
            // The cap prevents overflow on long digit strings and can never fall back to a valid
            // three-digit number.
            if (number > 1000000) number = 1000000;  // no format has more digits
        } else {
            return P_COLOR_INVALID;
        }
    }
    // RGB takes neither a number nor a layout letter, so "rgb8" and "rgbp" are invalid while
    // "rgba" is accepted.
    if (rgbState == 3) return number == 0 && layout == '\0' ? P_COLOR_RGB : P_COLOR_INVALID;
    // Catches incomplete sequences such as "rg" as well as broken ones.
    if (rgbState != 0) return P_COLOR_INVALID;
    // Interleaved layouts exist for 420 and 422 only; "i444" is invalid.
    if (layout == 'i') return number == 420 ? P_COLOR_I420 : (number == 422 ? P_COLOR_I422 : P_COLOR_INVALID);
    switch (number) {
        case 411: return P_COLOR_P411;
        case 420: return P_COLOR_P420;
        case 422: return P_COLOR_P422;
        case 444: return P_COLOR_P444;
        default: return P_COLOR_INVALID;
    }
}

void DataReaderModule::configure() {
    bool alpha = false;
    const int format = parseFormatName(formatName_, alpha);
    if (format == P_COLOR_INVALID) logger.fatal("unknown raw input format `%s'", formatName_.c_str());
    if (bits_ < 1 || bits_ > 32) {
        Logger(name).print(LOG_ERROR, "raw input requires 1 <= 'bits' <= 32 (got %d)", bits_);
        return;
    }
    // The cast turns a negative depth into a very large number, so one comparison covers both ends
    // of the range.
    if (alpha && static_cast<unsigned>(alphaBits_) > 16u) {
        Logger(name).print(LOG_ERROR, "raw input requires 0 <= 'alphaBits' <= 16");
        return;
    }
    if (format == P_COLOR_RGB && bits_ > kMaxRgbBits)
        logger.fatal("raw RGB input supports at most %d bits per component (got %d)", kMaxRgbBits, bits_);
    sourceInfo_.width = frameWidth_;
    sourceInfo_.height = frameHeight_;
    sourceInfo_.colorFormat = format;
    sourceInfo_.lumaBits = bits_;
    sourceInfo_.chromaBits = bits_;
    // Without an 'a' in the format name the alpha depth is 0, whatever alphaBits_ holds.
    sourceInfo_.alphaBits = alpha ? alphaBits_ : 0;
    sourceInfo_.window = false;
    sourceInfo_.windowDontCare = false;
    sourceInfo_.interlaced = false;
    sourceInfo_.interlacedDontCare = false;
}

void DataReaderModule::initSource() {
    // Frames count from 1, which the numbering in run and the limit in readFrame rely on.
    frameCounter_ = 1;
    logger.configure();
    moduleRegistry.insert(name);
    // Has to come before Image::create, which takes its format from sourceInfo_.
    configure();
    releaseOutputImage();
    outputImage = Image::create(sourceInfo_);
    // init takes a modifiable reference, so it gets a copy and sourceInfo_ keeps describing the
    // raw data.
    ImageInfo info = sourceInfo_;
    ProcessingModule::init(info);
}

// The passed info is ignored, since a source defines its own format.
void DataReaderModule::init(ImageInfo&) { initSource(); }

void DataReaderModule::process(Image*) { run(); }

// Switches to one frame per call. The flag stays set after this call, so a later run also stops
// after one frame.
void DataReaderModule::procMain(Image*) {
    singleStep_ = true;
    run();
}

void DataReaderModule::shutdown() {
    if (initialized) ProcessingModule::shutdown();
}

void DataReaderModule::run() {
    if (outputImage == nullptr) {
        logger.print(LOG_ERROR, "no image to read into: initSource has not run");
        return;
    }
    while (repeatCount_ > 0) {
        while (readFrame(*outputImage)) {
            const bool progressive = !outputImage->getInfo().interlaced || outputImage->getInfo().interlacedDontCare;
            // In the progressive case the first image gets the number firstFrame_. For fields the
            // counter counts fields, and frame n starts at field 2n - 1: with firstFrame_ 5 the
            // first image gets 1 + 2 * 4 = 9.
            if (counterIsFrameNumber_)
                outputImage->ImageNumber = frameCounter_;
            else if (progressive)
                outputImage->ImageNumber = firstFrame_ - 1 + frameCounter_;
            else
                outputImage->ImageNumber = frameCounter_ + 2 * (firstFrame_ - 1);
            pushOutput();
            // Advanced before the single-step return, so that the next call continues with the
            // following frame. That return also leaves repeatCount_ untouched, as the pass is not
            // finished.
            ++frameCounter_;
            if (singleStep_) return;
        }
        --repeatCount_;
    }
}

// Must count the same planes that readFrame reads, alpha included, because this sum is the bounds
// check for those reads.
size_t DataReaderModule::planarFrameBytes(const Image& image) const {
    size_t bytes = 0;
    for (int i = 0; i < image.getPlaneCount(); ++i) bytes += planeBytes(*image.getPlane(i));
    if (image.getInfo().alphaBits > 0 && image.alphaPlane != nullptr) bytes += planeBytes(*image.alphaPlane);
    return bytes;
}

bool DataReaderModule::readFrame(Image& image) {
    // A limit of 0 means no limit; otherwise the frame numbered maxFrames_ is the last one read.
    if (maxFrames_ != 0 && frameCounter_ > maxFrames_) return false;
    const ImageInfo& info = image.getInfo();
    const size_t used = getBytesRead();
    const bool rgb = info.colorFormat == P_COLOR_RGB;
    const size_t needed = rgb ? static_cast<size_t>(info.width) * static_cast<size_t>(info.height) *
                                    static_cast<size_t>(rgbPixelBytes(info))
                              : planarFrameBytes(image);
    const size_t available = rgb ? capacity_ : capacity_ - used;
    // Checked before the first sample is read, so a frame that does not fit leaves the image and
    // the cursor unchanged.
    if (needed > available) {
        logger.print(LOG_ERROR, "frame %d does not fit the input buffer (%zu bytes needed, %zu available)",
                     frameCounter_, needed, available);
        return false;
    }
    if (rgb) {
        readInterleavedRgb(image);
        return true;
    }
    // The planes lie one after another in the buffer in list order, with alpha last.
    for (int i = 0; i < image.getPlaneCount(); ++i) readPlane(*image.getPlane(i));
    if (info.alphaBits > 0 && image.alphaPlane != nullptr) readPlane(*image.alphaPlane);
    return true;
}

// Rows are packed without padding, so the cursor runs straight from one row into the next. Each
// sample is widened to a 32-bit value in the plane.
void DataReaderModule::readPlane(ImageComponent& plane) {
    const int size = bytesPerSample(plane.getBits());
    for (int y = 0; y < plane.getHeight(); ++y) {
        int32_t* row = plane.getPixel(0, y);
        for (int x = 0; x < plane.getWidth(); ++x, cursor_ += size) row[x] = readSample(cursor_, size);
    }
}

void DataReaderModule::readInterleavedRgb(Image& image) {
    const ImageInfo& info = image.getInfo();
    // Agrees with the rounding in rgbPixelBytes only up to 16 bits: a 20-bit component would be 4
    // bytes here but 3 there. The limit in configure keeps the two in step.
    const int componentBytes = bytesPerSample(info.lumaBits);
    const bool hasAlpha = info.alphaBits > 0 && image.alphaPlane != nullptr;
    const int alphaBytes = hasAlpha ? bytesPerSample(info.alphaBits) : 0;
    const size_t rowBytes = static_cast<size_t>(info.width) * static_cast<size_t>(rgbPixelBytes(info));
    for (int y = 0; y < info.height; ++y) {
        // Each row start is computed from y, with no padding between rows.
        const uint8_t* pixel = bufferStart_ + static_cast<size_t>(y) * rowBytes;
        for (int x = 0; x < info.width; ++x) {
            // The three components go to planes 0, 1 and 2 in stored order, which leaves `pixel`
            // on the alpha sample, if there is one.
            for (int p = 0; p < 3; ++p, pixel += componentBytes)
                *image.getPlane(p)->getPixel(x, y) = readSample(pixel, componentBytes);
            if (hasAlpha) {
                *image.alphaPlane->getPixel(x, y) = readSample(pixel, alphaBytes);
                pixel += alphaBytes;
            }
        }
    }
}
