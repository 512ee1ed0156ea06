// Pipeline assembly: the stages of one frame by instance name, in chain order: the Bayer
// chain after the data reader, and the main output path.
#include "driver/pipeline_chain_table.h"

#include "driver/shared/register_file.h"
#include "isp_core/aem/src/default/aem.h"
#include "isp_core/afm/src/default/afm.h"
#include "isp_core/avs/src/default/avs.h"
#include "isp_core/awb_meas/src/default/awb_meas.h"
#include "isp_core/awb_meas64/src/default/awb_meas64.h"
#include "isp_core/cnr/src/default/cnr.h"
#include "isp_core/col_corr/src/default/col_corr.h"
#include "isp_core/conv422/src/default/conv422.h"
#include "isp_core/conv_rot/src/default/conv_rot.h"
#include "isp_core/cproc/src/default/cproc.h"
#include "isp_core/csm/src/default/csm.h"
#include "isp_core/filt/src/v2/filt.h"
#include "isp_core/gamma_out/src/default/gamma_out.h"
#include "isp_core/hist/src/default/hist.h"
#include "isp_core/hist64/src/default/hist64.h"
#include "isp_core/is/src/default/is.h"
#include "isp_core/mi_wr/src/default/mi_wr.h"
#include "isp_core/out_if/src/default/out_if.h"
#include "isp_core/passthrough/src/default/passthrough_stage.h"
#include "isp_core/self_resize/src/default/self_resize.h"
#include "isp_core/v3am/src/default/v3am.h"
#include "isp_core/vsm/src/default/vsm.h"

namespace {

using algmod::StandInOutput;

template <typename Stage>
std::unique_ptr<ProcessingModule> stage(const std::string& name, globalRegiVari* record) {
    return std::make_unique<Stage>(name, record);
}

template <typename Stage>
std::unique_ptr<ProcessingModule> mainPathStage(const std::string& name, globalRegiVari* record) {
    return std::make_unique<Stage>(name, record, kMiMainPath);
}

template <StandInOutput output = StandInOutput::Unchanged>
std::unique_ptr<ProcessingModule> standIn(const std::string& name, globalRegiVari* record) {
    return std::make_unique<algmod::PassThroughStage>(name, record, output);
}

// Formats along the chain: 20-bit Bayer from the data reader to "DrcBayer", 16-bit Bayer
// to "Filt", 16-bit RGB to "Csm", 16-bit P444, 16-bit P422 from "Conv422", 10-bit P422
// from "OUT_IF" and 8-bit P422 from "Cproc".
const std::vector<StageRow> kBayerChain = {
    {"Drc", standIn},
    {"Compand", standIn},
    {"3AM", stage<algmod::Isp64V3am>},
    {"Lsc", standIn},
    {"Awb_gain", standIn},
    {"DrcBayer", standIn<StandInOutput::Bayer16Bits>},
    {"Dpcc", standIn},
    {"Dpf", standIn},
    {"2DNR", standIn},
    {"Denoise3D", standIn},
    {"AFM", stage<algmod::Isp64Afm>},
    {"Filt", stage<algmod::Isp64Filt>},
    {"Cnr", stage<algmod::Isp64Cnr>},
    {"AwbMeas64", stage<algmod::Isp64AwbMeas64>},
    {"Vsm", stage<algmod::IspVsm>},
    {"Avs", stage<algmod::IspAvs>},
    {"ColCorr", stage<algmod::Isp64ColCorr>},
    {"AwbMeas", stage<algmod::Isp64AwbMeas>},
    {"AEM", stage<algmod::Isp64Aem>},
    {"Wdr", standIn},
    {"Gamma_Out", stage<algmod::Isp64Gamma_Out>},
    {"CNR2", standIn},
    {"EDGE_ENHANCEMENT", standIn},
    {"Csm", stage<algmod::Isp64Csm>},
    {"Conv422", stage<algmod::Isp64Conv422>},
    {"Hist", stage<algmod::IspHist>},
    {"Hist64", stage<algmod::Isp64Hist>},
    {"IS", stage<algmod::Isp64Is>},
    {"OUT_IF", stage<algmod::IspOutIF>},
    {"Cproc", stage<algmod::Isp64Cproc>},
};

const std::vector<StageRow> kMainPath = {
    {"MRESIZE", mainPathStage<algmod::IspSelfResize>},
    {"MCovRot", mainPathStage<algmod::IspConvRot>},
    {"MI_MP", mainPathStage<algmod::IspMi_Wr>},
};

}  // namespace

const std::vector<StageRow>& bayerChainRows() { return kBayerChain; }

const std::vector<StageRow>& mainPathRows() { return kMainPath; }

std::vector<std::string> standInNames() {
    std::vector<std::string> names;
    for (const StageRow& row : kBayerChain) {
        const std::unique_ptr<ProcessingModule> module = row.make(row.name, nullptr);
        if (dynamic_cast<const algmod::PassThroughStage*>(module.get()) != nullptr) names.emplace_back(row.name);
    }
    return names;
}
