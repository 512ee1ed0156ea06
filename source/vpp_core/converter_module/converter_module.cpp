// ConverterModule: target settings, chain building at init and the runner that
// passes each image through the steps.
#include "vpp_core/converter_module/converter_module.h"

#include <cctype>

#include "vpp_core/converter_module/bit_conversion.h"
#include "vpp_core/converter_module/chroma_format_steps.h"
#include "vpp_core/converter_module/color_space_steps.h"
#include "vpp_core/converter_module/field_steps.h"
#include "vpp_core/parameters.h"
#include "vpp_core/string_format.h"

namespace {


// Builds a chain of conversion steps at init and sends each incoming image through it. Targets
// come from the setters or the configuration section; initMain compares them with the input
// format, appends the needed steps and rewrites the passed info so that it describes the chain's
// output. Step k reads images_[k] and writes images_[k + 1], where slot 0 borrows the caller's
// image and the other slots are owned here. procMain fills slot 0 and runChain walks the steps
// recursively, pushing the last step's output. initMain has to run before procMain, and
// releaseMain drops the steps and owned images.
bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Whether BitConversion can take `from` to the target depths: the luma planes
// (all of RGB, the single plane of grey) and, for YUV, the chroma planes.
bool canConvertBits(const ImageInfo& from, int toLuma, int toChroma) {
    // Every format other than RGB and grey counts as having chroma planes, so for those two a
    // chroma depth without a conversion does not block the step.
    const bool hasChromaPlanes = from.colorFormat != P_COLOR_RGB && from.colorFormat != P_COLOR_GRAY;
    return BitConversion::canConvert(from.lumaBits, toLuma) &&
           (!hasChromaPlanes || BitConversion::canConvert(from.chromaBits, toChroma));
}

// Points the plane's owner at the image that now holds it; an image without that optional plane
// passes null and is skipped.
void setOwned(Image& image, ImageComponent* plane) {
    if (plane != nullptr) plane->setOwner(&image);
}

}  // namespace

ConverterModule::ConverterModule(const std::string& name, bool skipConfig)
    : ProcessingModule(name), skipConfig_(skipConfig) {}

// The step outputs are raw pointers, so they have to be deleted here; the members would not free
// them on their own.
ConverterModule::~ConverterModule() { releaseMain(); }

// The flag marks the target as explicitly requested. Without it initMain takes the value from each
// new input format, so a module initialised again for another format follows that format.
void ConverterModule::setTargetFormat(int format) {
    targetFormat_ = format;
    formatSet_ = true;
}

// Without the flag neither field step is added and the input's frame or field layout is kept.
void ConverterModule::setTargetInterlaced(bool interlaced) {
    targetInterlaced_ = interlaced;
    interlacedSet_ = true;
}

void ConverterModule::setTargetLumaBits(int bits) {
    targetLumaBits_ = bits;
    lumaBitsSet_ = true;
}

void ConverterModule::setTargetChromaBits(int bits) {
    targetChromaBits_ = bits;
    chromaBitsSet_ = true;
}

// Tries exact names first, then places a looser name by the parts it contains. When it returns
// false, `format` has not been written, so the caller's value survives.
bool ConverterModule::parseColorFormat(const std::string& name, int& format, bool* ownName) {
    // Each format's short name; with "p_color_" before it, its enumerator.
    static const struct {
        const char* name;
        int format;
    } kOwnNames[] = {{"gray", P_COLOR_GRAY}, {"i422", P_COLOR_I422}, {"i420", P_COLOR_I420}, {"p444", P_COLOR_P444},
                     {"p422", P_COLOR_P422}, {"p420", P_COLOR_P420}, {"rgb", P_COLOR_RGB}};
    const std::string lower = lowerCase(name);
    if (ownName != nullptr) *ownName = false;
    for (const auto& entry : kOwnNames) {
        if (lower == entry.name || lower == std::string("p_color_") + entry.name) {
            format = entry.format;
            if (ownName != nullptr) *ownName = true;
            return true;
        }
    }

    std::string text = name;
    // The leading "P_" has to go before words are examined, or its 'p' would count as planar.
    // "P_COLOR_422" becomes "color 422" after the next line.
    if (text.size() >= 2 && (text[0] == 'P' || text[0] == 'p') && text[1] == '_') text.erase(0, 2);
    // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values,
    // for which its behaviour is undefined.
    for (char& c : text) c = c == '_' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    static const struct {
        const char* part;
        int format;
    } kWholeFormats[] = {{"no color", P_COLOR_GRAY}, {"gray", P_COLOR_GRAY}, {"grey", P_COLOR_GRAY},
                         {"rgb", P_COLOR_RGB},       {"444", P_COLOR_P444},  {"4:4:4", P_COLOR_P444}};
    // The first matching part wins, so "rgb 444" is placed as RGB although it also contains "444".
    for (const auto& entry : kWholeFormats) {
        if (contains(text, entry.part)) {
            format = entry.format;
            return true;
        }
    }

    const bool is420 = contains(text, "420") || contains(text, "4:2:0");
    // From here on the name is 4:2:0 or 4:2:2, and only the choice between planar and interleaved
    // is left.
    if (!is420 && !contains(text, "422") && !contains(text, "4:2:2")) return false;

    // A word starts at the beginning and after every character that is not a letter.
    bool planar = false;
    bool interleaved = false;
    for (size_t i = 0; i < text.size(); ++i) {
        // Digits and spaces also end a word, so both "422p" and "4:2:2 planar" are recognised as
        // planar, while the 'p' inside a word such as "sample" is ignored.
        const bool wordStart = i == 0 || !std::isalpha(static_cast<unsigned char>(text[i - 1]));
        if (wordStart && text[i] == 'p') planar = true;
        if (wordStart && text[i] == 'i') interleaved = true;
    }
    // A bare "color 4..." name without a layout letter means interleaved: "color 422" gives
    // P_COLOR_I422.
    if (!planar && !interleaved) interleaved = contains(text, "color 4");
    // Equal flags mean that the name gives no layout ("420") or both ("i420p"), and neither can be
    // placed.
    if (planar == interleaved) return false;
    format = planar ? (is420 ? P_COLOR_P420 : P_COLOR_P422) : (is420 ? P_COLOR_I420 : P_COLOR_I422);
    return true;
}

void ConverterModule::configure() {
    if (skipConfig_ || !Parameters::hasSection(name)) return;
    Parameters::selectSection(name);

    std::string formatName;
    if (Parameters::getValue("format", formatName)) {
        int format = P_COLOR_INVALID;
        if (parseColorFormat(formatName, format))
            setTargetFormat(format);
        else
            logger.print(LOG_ERROR, "invalid color format `%s'", formatName.c_str());
    }
    if (Parameters::hasKey("interlaced")) {
        // Starts from the current target, which stays in force when the value cannot be read.
        bool interlaced = targetInterlaced_;
        if (Parameters::getBool("interlaced", interlaced)) targetInterlaced_ = interlaced;
        interlacedSet_ = true;
    }
    // The common key is read first so that the specific ones can override it: `bits` 10 with
    // `chromaBits` 8 ends as 10/8.
    readBitsKey("bits", true, true);
    readBitsKey("lumaBits", true, false);
    readBitsKey("chromaBits", false, true);
}

void ConverterModule::readBitsKey(const char* key, bool luma, bool chroma) {
    int bits = 0;
    if (!Parameters::getInt(key, bits)) return;  // absent, or reported as invalid: the target stays
    if (bits < kMinBits || bits > kMaxBits)
        parametersLogger.print(LOG_ERROR, "value %d for key `%s' out of range (%d..%d)", bits, key, kMinBits, kMaxBits);
    // Going through the setters also raises the flags that make initMain treat these depths as
    // requested.
    if (luma) setTargetLumaBits(bits);
    if (chroma) setTargetChromaBits(bits);
}

void ConverterModule::initMain(ImageInfo& info) {
    if (!skipConfig_) {
        logger.configure();
        moduleRegistry.insert(name);
    }
    // A repeated init must start from an empty chain, or the new steps would be appended to the
    // old ones.
    releaseMain();
    // Saved before info is modified below, because procMain compares incoming images with the
    // input format, not with the chain's output.
    inputInfo_ = info;
    const int lumaIn = info.lumaBits;
    const int chromaIn = info.chromaBits;
    const int formatIn = info.colorFormat;
    const bool debug = logger.isEnabled(LOG_DEBUG);

    // Splitting comes first and weaving last, so the colour and depth steps between them work on
    // fields in both cases. The two cannot occur together, as they need opposite targets.
    if (!info.interlaced && !info.interlacedDontCare && interlacedSet_ && targetInterlaced_) {
        if (debug) logger.print(LOG_DEBUG, "converting frames to fields");
        info.interlaced = true;
        // Each frame yields two fields, so the rates double. Info has to be updated before
        // addStep, which creates the step's output image from it.
        info.frameRate *= 2;
        info.rateFactor *= 2;
        addStep(info, P_COLOR_DONT_CARE, std::make_unique<FrameToField>());
    }

    if (!lumaBitsSet_) targetLumaBits_ = lumaIn;
    if (!chromaBitsSet_) targetChromaBits_ = chromaIn;
    const bool convertFormatAndBits = formatSet_ || lumaBitsSet_ || chromaBitsSet_;
    if (!formatSet_) targetFormat_ = formatIn;

    if (convertFormatAndBits) {
        const bool inRGB = formatIn == P_COLOR_RGB;
        const bool outRGB = targetFormat_ == P_COLOR_RGB;
        // Only a change within RGB or within YUV needs a separate depth step; RGBtoYUV and
        // YUVtoRGB change the depth themselves.
        const bool depthChange =
            inRGB == outRGB && (lumaIn != targetLumaBits_ || chromaIn != targetChromaBits_);
        const auto setTargetBits = [&] {
            info.lumaBits = targetLumaBits_;
            info.chromaBits = targetChromaBits_;
        };
        // Reads the source depths from info, so it has to run before setTargetBits overwrites
        // them.
        const auto checkBits = [&] {
            if (!canConvertBits(info, targetLumaBits_, targetChromaBits_))
                logger.fatal("cannot convert samples of %d/%d bits to %d/%d bits", info.lumaBits, info.chromaBits,
                             targetLumaBits_, targetChromaBits_);
        };

        if (inRGB && !outRGB) {
            if (debug)
                logger.print(LOG_DEBUG, "converting RGB (%d bits) to YUV (%d/%d bits)", lumaIn, targetLumaBits_,
                             targetChromaBits_);
            if (!RGBtoYUV::canConvert(lumaIn, targetLumaBits_, targetChromaBits_))
                logger.fatal("cannot convert RGB of %d bits to YUV of %d/%d bits", lumaIn, targetLumaBits_,
                             targetChromaBits_);
            setTargetBits();
            addStep(info, P_COLOR_P444, std::make_unique<RGBtoYUV>(lumaIn, targetLumaBits_, targetChromaBits_));
        } else if (depthChange && targetLumaBits_ >= lumaIn) {
            if (debug)
                logger.print(LOG_DEBUG, "upconverting from %d/%d bits to %d/%d bits", lumaIn, chromaIn,
                             targetLumaBits_, targetChromaBits_);
            checkBits();
            setTargetBits();
            addStep(info, P_COLOR_DONT_CARE, std::make_unique<BitConversion>());
        }

        // RGB is reached only through P444, so YUV input bound for RGB is brought to P444 first.
        // RGB input is already P444 at this point, and RGB to RGB needs no format step.
        if (!(inRGB && outRGB) && !addYuvFormatStep(info, outRGB ? P_COLOR_P444 : targetFormat_))
            logger.fatal("no suitable YUV pixel format converter found");

        if (outRGB && !inRGB) {
            if (debug)
                logger.print(LOG_DEBUG, "converting YUV (%d/%d bits) to RGB (%d bits)", lumaIn, chromaIn,
                             targetLumaBits_);
            if (!YUVtoRGB::canConvert(info.lumaBits, info.chromaBits, targetLumaBits_))
                logger.fatal("cannot convert YUV of %d/%d bits to RGB of %d bits", info.lumaBits, info.chromaBits,
                             targetLumaBits_);
            // Built before info is overwritten, since the step needs the depths of its YUV input.
            auto step = std::make_unique<YUVtoRGB>(info.lumaBits, info.chromaBits, targetLumaBits_);
            info.lumaBits = info.chromaBits = targetLumaBits_;
            addStep(info, P_COLOR_RGB, std::move(step));
        } else if (depthChange && targetLumaBits_ < lumaIn) {
            if (debug)
                logger.print(LOG_DEBUG, "downconverting from %d/%d bits to %d/%d bits", lumaIn, chromaIn,
                             targetLumaBits_, targetChromaBits_);
            checkBits();
            setTargetBits();
            addStep(info, P_COLOR_DONT_CARE, std::make_unique<BitConversion>());
        }
    }

    if (!info.interlacedDontCare && info.interlaced && interlacedSet_ && !targetInterlaced_) {
        if (debug) logger.print(LOG_DEBUG, "converting fields to frames");
        info.interlaced = false;
        info.frameRate *= 0.5;
        info.rateFactor *= 0.5;
        addStep(info, P_COLOR_DONT_CARE, std::make_unique<FieldToFrame>(logger));
    }
}

// Info must already describe the step's output apart from the colour format, which
// P_COLOR_DONT_CARE leaves unchanged.
void ConverterModule::addStep(ImageInfo& info, int format, std::unique_ptr<ConversionFunction> step) {
    if (stepCount_ >= kMaxSteps) logger.fatal("conversion chain longer than %d steps", kMaxSteps);
    steps_[static_cast<size_t>(stepCount_)] = std::move(step);
    ++stepCount_;
    if (format != P_COLOR_DONT_CARE) info.colorFormat = format;
    // The counter has already advanced, so the first step, steps_[0], gets images_[1]. The plane
    // fill follows what the step declares it writes.
    images_[static_cast<size_t>(stepCount_)] =
        Image::create(info, planeFillFor(steps_[static_cast<size_t>(stepCount_ - 1)]->outputWrites()));
}

bool ConverterModule::addYuvFormatStep(ImageInfo& info, int targetFormat) {
    if (info.colorFormat == targetFormat) return true;
    // Grey has no chroma planes of its own, so the new ones take the luma depth.
    if (info.colorFormat == P_COLOR_GRAY) info.chromaBits = info.lumaBits;
    if (logger.isEnabled(LOG_DEBUG)) logger.print(LOG_DEBUG, "converting YUV pixel format");
    std::unique_ptr<ConversionFunction> step = makeYuvFormatStep(info.colorFormat, targetFormat);
    if (step == nullptr) return false;
    // Grey to YUV fills chroma with its mid value 2^(bits - 1).
    if (info.colorFormat == P_COLOR_GRAY && (info.chromaBits < 1 || info.chromaBits > 32))
        logger.fatal("cannot give chroma of %d bits a mid value", info.chromaBits);
    addStep(info, targetFormat, std::move(step));
    return true;
}

void ConverterModule::procMain(Image* image) {
    if (image == nullptr) {
        logger.print(LOG_ERROR, "no image to convert");
        return;
    }
    // The steps' images are sized for the format the chain was built for.
    if (!ImageInfo::compatible(image->getInfo(), inputInfo_)) {
        logger.print(LOG_ERROR, "incoming image (%s) does not match the initialized format (%s)",
                     image->getInfo().toString().c_str(), inputInfo_.toString().c_str());
        return;
    }
    if (stepCount_ == 0) {
        // With an empty chain the caller's image is passed on itself, without a copy.
        pushImage(image);
        return;
    }
    images_[0] = image;
    runChain(0);
    // The input is only borrowed for this call; clearing the slot leaves no pointer to an image
    // the caller may free.
    images_[0] = nullptr;
}

// Runs one step and, through recursion, all steps behind it. With FrameToField first, the top
// field passes through the rest of the chain before the loop produces the bottom field into the
// same output image.
void ConverterModule::runChain(int depth) {
    const size_t d = static_cast<size_t>(depth);
    ConversionFunction* step = steps_[d].get();
    // Ends the recursion behind the last step. steps_ has one slot more than kMaxSteps, so this
    // read stays in range for a full chain.
    if (step == nullptr) return;
    Image& input = *images_[d];
    Image& output = *images_[d + 1];
    do {
        // Done before convert, so a step can still replace what was copied. Steps that set their
        // own numbering, such as the field steps, opt out.
        if (step->copiesFrameInfo()) {
            output.ImageNumber = input.ImageNumber;
            output.fieldNumber = input.fieldNumber;
            copyOptionalPlane(input.alphaPlane, output.alphaPlane);
            copyOptionalPlane(input.windowPlane, output.windowPlane);
            copyOptionalPlane(input.skinProtPlane, output.skinProtPlane);
            setOwned(output, output.alphaPlane);
            setOwned(output, output.windowPlane);
            setOwned(output, output.skinProtPlane);
        }
        step->convert(input, output);
        // The step keeps its partial result in its output image, and a later procMain call
        // completes it; FieldToFrame stops here after the first of two fields.
        if (step->needsMoreInput()) return;
        if (steps_[d + 1] == nullptr) pushImage(&output);
        runChain(depth + 1);
    } while (step->hasMoreOutput());
}

void ConverterModule::releaseMain() {
    // Starts at 1 because slot 0 is not owned. Cleared pointers make a second call harmless, which
    // matters as deinit, a new init and the destructor all come here.
    for (size_t k = 1; k < images_.size(); ++k) {
        delete images_[k];
        images_[k] = nullptr;
    }
    for (auto& step : steps_) step.reset();
    stepCount_ = 0;
}
