// Pipeline assembly: the second inputs of the stages, wired after the chain is initialised
// and before the frame is pushed (each a borrowed image of another stage).
#include "driver/pipeline_side_inputs.h"

#include "isp_core/aem/src/default/aem.h"
#include "isp_core/dpcc/src/default/dpcc.h"
#include "isp_core/dpf/src/default/dpf.h"
#include "isp_core/drc_bayer/src/default/drc_bayer.h"
#include "isp_core/hist/src/default/hist.h"
#include "isp_core/hist64/src/default/hist64.h"
#include "isp_core/lsc/src/default/lsc.h"
#include "isp_core/out_if/src/default/out_if.h"
#include "isp_core/v3am/src/default/v3am.h"
#include "vpp_core/logger.h"

namespace {

const Image* outputImage(ProcessingModule& source, int) { return source.getOutputImage(); }

const Image* lensShadingGains(ProcessingModule& source, int) {
    auto* lsc = dynamic_cast<algmod::IspLsc4*>(&source);
    return lsc != nullptr ? lsc->getGainImage() : nullptr;
}

// Slot 0 the forwarded gain image, slots 1-5 the five line images. Without a gain input of
// its own the defect-pixel stage forwards no gains, so the pre-filter gets none either.
const Image* prefilterInput(ProcessingModule& source, int slot) {
    auto* dpcc = dynamic_cast<algmod::IspDpcc*>(&source);
    if (dpcc == nullptr || (slot == 0 && dpcc->getGainInputImage() == nullptr)) return nullptr;
    return dpcc->getPrefilterInput(slot);
}

const Image* toneMappingGrey(ProcessingModule& source, int) {
    auto* drcBayer = dynamic_cast<algmod::IspDrcBayer*>(&source);
    return drcBayer != nullptr ? drcBayer->getGreyImage() : nullptr;
}

void attachV3amInput(ProcessingModule& receiver, int, const Image* image) {
    if (auto* v3am = dynamic_cast<algmod::Isp64V3am*>(&receiver)) v3am->setSideInput(image);
}

void attachHist(ProcessingModule& receiver, int, const Image* image) {
    if (auto* hist = dynamic_cast<algmod::IspHist*>(&receiver)) hist->setSecondInput(image);
}

void attachHist64(ProcessingModule& receiver, int, const Image* image) {
    if (auto* hist = dynamic_cast<algmod::Isp64Hist*>(&receiver)) hist->setSecondInput(image);
}

void attachAem(ProcessingModule& receiver, int, const Image* image) {
    if (auto* aem = dynamic_cast<algmod::Isp64Aem*>(&receiver)) aem->setSideInput(image);
}

void attachDpccGains(ProcessingModule& receiver, int, const Image* image) {
    if (auto* dpcc = dynamic_cast<algmod::IspDpcc*>(&receiver)) dpcc->setGainInputImage(image);
}

void attachDpfInput(ProcessingModule& receiver, int slot, const Image* image) {
    if (auto* dpf = dynamic_cast<algmod::Isp64Dpf*>(&receiver)) dpf->setInputImage(slot, image);
}

void attachOutIfRaw(ProcessingModule& receiver, int, const Image* image) {
    if (auto* outIf = dynamic_cast<algmod::IspOutIF*>(&receiver)) outIf->setRawInput(image);
}

void attachOutIfSecond(ProcessingModule& receiver, int, const Image* image) {
    if (auto* outIf = dynamic_cast<algmod::IspOutIF*>(&receiver)) outIf->setSecondInput(image);
}

const std::vector<SideInputRow> kSideInputs = {
    {"Dpcc", 0, "Lsc", lensShadingGains, attachDpccGains},     // lens-shading gain image
    {"Dpf", 0, "Dpcc", prefilterInput, attachDpfInput},        // defect-pixel gain output
    {"Dpf", 1, "Dpcc", prefilterInput, attachDpfInput},        // ... and its five line images
    {"Dpf", 2, "Dpcc", prefilterInput, attachDpfInput},
    {"Dpf", 3, "Dpcc", prefilterInput, attachDpfInput},
    {"Dpf", 4, "Dpcc", prefilterInput, attachDpfInput},
    {"Dpf", 5, "Dpcc", prefilterInput, attachDpfInput},
    {"Hist", 0, "ColCorr", outputImage, attachHist},
    {"Hist64", 0, "Compand", outputImage, attachHist64},
    {"AEM", 0, "DrcBayer", toneMappingGrey, attachAem},        // grey image of the tone mapping
    {"3AM", 0, "Compand", outputImage, attachV3amInput},
    {"OUT_IF", 0, "dataReader", outputImage, attachOutIfRaw},
    {"OUT_IF", 1, "Dpf", outputImage, attachOutIfSecond},
};

// Why `image` cannot serve as a second input of a stage whose input is `input`, or null.
const char* unfitReason(const Image* image, const ImageInfo* input) {
    if (image == nullptr) return "the source offers no such image";
    if (input == nullptr) return nullptr;
    const ImageInfo& info = image->getInfo();
    if (info.width < input->width || info.height < input->height) return "the image is smaller than the frame";
    return nullptr;
}

}  // namespace

const std::vector<SideInputRow>& sideInputRows() { return kSideInputs; }

std::vector<std::string> wireSideInputs(const std::function<ProcessingModule*(const std::string&)>& stageNamed,
                                        const std::function<const ImageInfo*(const std::string&)>& inputOf) {
    std::vector<std::string> unwired;
    for (const SideInputRow& row : kSideInputs) {
        ProcessingModule* receiver = stageNamed(row.receiver);
        ProcessingModule* source = stageNamed(row.source);
        if (receiver == nullptr || source == nullptr) {
            unwired.push_back(std::string(row.receiver) + " <- " + row.source);
            continue;
        }
        const Image* image = row.image(*source, row.slot);
        const ImageInfo* input = inputOf ? inputOf(row.receiver) : nullptr;
        const char* unfit = unfitReason(image, input);
        if (unfit != nullptr) {
            // The receiver then runs as it does without that input.
            mainLogger.print(LOG_ERROR, "second input %d of %s from %s not wired: %s", row.slot, row.receiver,
                             row.source, unfit);
            image = nullptr;
        }
        row.attach(*receiver, row.slot, image);
    }
    return unwired;
}
