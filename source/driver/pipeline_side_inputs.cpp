// Pipeline assembly: the second inputs of the stages, wired after the chain is initialised
// and before the frame is pushed (each a borrowed image of another stage).
#include "driver/pipeline_side_inputs.h"

#include "isp_core/aem/src/default/aem.h"
#include "isp_core/hist/src/default/hist.h"
#include "isp_core/hist64/src/default/hist64.h"
#include "isp_core/out_if/src/default/out_if.h"
#include "isp_core/passthrough/src/default/passthrough_stage.h"
#include "isp_core/v3am/src/default/v3am.h"

namespace {

const Image* outputImage(ProcessingModule& source) { return source.getOutputImage(); }

// Images that only the real block has; its stand-in hands over none.
const Image* noImageYet(ProcessingModule&) { return nullptr; }

void attachToStandIn(ProcessingModule& receiver, int slot, const Image* image) {
    if (auto* standIn = dynamic_cast<algmod::PassThroughStage*>(&receiver)) standIn->setSideInput(slot, image);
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

void attachOutIfRaw(ProcessingModule& receiver, int, const Image* image) {
    if (auto* outIf = dynamic_cast<algmod::IspOutIF*>(&receiver)) outIf->setRawInput(image);
}

void attachOutIfSecond(ProcessingModule& receiver, int, const Image* image) {
    if (auto* outIf = dynamic_cast<algmod::IspOutIF*>(&receiver)) outIf->setSecondInput(image);
}

const std::vector<SideInputRow> kSideInputs = {
    {"Dpcc", 0, "Lsc", noImageYet, attachToStandIn},     // lens-shading gain image
    {"Dpf", 0, "Dpcc", noImageYet, attachToStandIn},     // defect-pixel gain output
    {"Dpf", 1, "Dpcc", noImageYet, attachToStandIn},     // ... and its five line images
    {"Dpf", 2, "Dpcc", noImageYet, attachToStandIn},
    {"Dpf", 3, "Dpcc", noImageYet, attachToStandIn},
    {"Dpf", 4, "Dpcc", noImageYet, attachToStandIn},
    {"Dpf", 5, "Dpcc", noImageYet, attachToStandIn},
    {"Hist", 0, "ColCorr", outputImage, attachHist},
    {"Hist64", 0, "Compand", outputImage, attachHist64},
    {"AEM", 0, "DrcBayer", noImageYet, attachAem},        // grey image of the tone mapping
    {"3AM", 0, "Compand", outputImage, attachV3amInput},
    {"OUT_IF", 0, "dataReader", outputImage, attachOutIfRaw},
    {"OUT_IF", 1, "Dpf", outputImage, attachOutIfSecond},
};

}  // namespace

const std::vector<SideInputRow>& sideInputRows() { return kSideInputs; }

std::vector<std::string> wireSideInputs(const std::function<ProcessingModule*(const std::string&)>& stageNamed) {
    std::vector<std::string> unwired;
    for (const SideInputRow& row : kSideInputs) {
        ProcessingModule* receiver = stageNamed(row.receiver);
        ProcessingModule* source = stageNamed(row.source);
        if (receiver == nullptr || source == nullptr) {
            unwired.push_back(std::string(row.receiver) + " <- " + row.source);
            continue;
        }
        row.attach(*receiver, row.slot, row.image(*source));
    }
    return unwired;
}
