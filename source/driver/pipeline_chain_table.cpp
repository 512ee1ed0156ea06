// Pipeline assembly: the stages of one frame by instance name, in chain order: the Bayer
// chain after the data reader, and the main output path.
#include "driver/pipeline_chain_table.h"

#include "driver/shared/register_file.h"
#include "isp_core/aem/src/default/aem.h"
#include "isp_core/afm/src/default/afm.h"
#include "isp_core/avs/src/default/avs.h"
#include "isp_core/awb_gain/src/default/awb_gain.h"
#include "isp_core/awb_meas/src/default/awb_meas.h"
#include "isp_core/awb_meas64/src/default/awb_meas64.h"
#include "isp_core/cnr/src/default/cnr.h"
#include "isp_core/cnr2/src/default/cnr2.h"
#include "isp_core/col_corr/src/default/col_corr.h"
#include "isp_core/conv422/src/default/conv422.h"
#include "isp_core/compand/src/default/compand.h"
#include "isp_core/conv_rot/src/default/conv_rot.h"
#include "isp_core/cproc/src/default/cproc.h"
#include "isp_core/csm/src/default/csm.h"
#include "isp_core/denoise_2d/src/v3/denoise_2d.h"
#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d.h"
#include "isp_core/dpcc/src/default/dpcc.h"
#include "isp_core/dpf/src/default/dpf.h"
#include "isp_core/drc/src/default/drc.h"
#include "isp_core/drc_bayer/src/default/drc_bayer.h"
#include "isp_core/edge_enhancement/src/obxmu/edge_enhancement.h"
#include "isp_core/filt/src/v2/filt.h"
#include "isp_core/gamma_out/src/default/gamma_out.h"
#include "isp_core/hist/src/default/hist.h"
#include "isp_core/hist64/src/default/hist64.h"
#include "isp_core/is/src/default/is.h"
#include "isp_core/lsc/src/default/lsc.h"
#include "isp_core/mi_wr/src/default/mi_wr.h"
#include "isp_core/out_if/src/default/out_if.h"
#include "isp_core/self_resize/src/default/self_resize.h"
#include "isp_core/v3am/src/default/v3am.h"
#include "isp_core/vsm/src/default/vsm.h"
#include "isp_core/wdr/src/default/wdr.h"

namespace {

// Two ordered tables describe a frame's stages, each row pairing an instance name with the
// function that builds that stage. The functions are instantiations of two small templates, so
// stages of unrelated classes share one plain function-pointer type and come back as owned
// base-class pointers. The tables hold no stage objects: nothing is constructed until a caller
// walks the rows in order and calls each factory with a name and the frame's register record.
template <typename Stage>
std::unique_ptr<ProcessingModule> stage(const std::string& name, globalRegiVari* record) {
    // The name comes from the caller, not from the row, so the row's own name has to be passed in
    // for the stage to carry it.
    return std::make_unique<Stage>(name, record);
}

// For stages whose constructor also takes an output path. Binding the path here keeps the
// signature equal to that of the Bayer factories, so both tables can use the same row type.
template <typename Stage>
std::unique_ptr<ProcessingModule> mainPathStage(const std::string& name, globalRegiVari* record) {
    return std::make_unique<Stage>(name, record, kMiMainPath);
}

// Formats along the chain: 20-bit Bayer from the data reader to "DrcBayer", 16-bit Bayer
// to "Filt", 16-bit RGB to "Csm", 16-bit P444, 16-bit P422 from "Conv422", 10-bit P422
// from "OUT_IF" and 8-bit P422 from "Cproc".
const std::vector<StageRow> kBayerChain = {
    {"Drc", stage<algmod::IspDrc>},
    {"Compand", stage<algmod::Isp64Compand>},
    {"3AM", stage<algmod::Isp64V3am>},
    {"Lsc", stage<algmod::IspLsc4>},
    {"Awb_gain", stage<algmod::Isp64AwbGain>},
    {"DrcBayer", stage<algmod::IspDrcBayer>},
    {"Dpcc", stage<algmod::IspDpcc>},
    {"Dpf", stage<algmod::Isp64Dpf>},
    {"2DNR", stage<algmod::IspDenoise2D>},
    {"Denoise3D", stage<algmod::IspDenoise3D>},
    {"AFM", stage<algmod::Isp64Afm>},
    {"Filt", stage<algmod::Isp64Filt>},
    {"Cnr", stage<algmod::Isp64Cnr>},
    {"AwbMeas64", stage<algmod::Isp64AwbMeas64>},
    {"Vsm", stage<algmod::IspVsm>},
    {"Avs", stage<algmod::IspAvs>},
    {"ColCorr", stage<algmod::Isp64ColCorr>},
    {"AwbMeas", stage<algmod::Isp64AwbMeas>},
    {"AEM", stage<algmod::Isp64Aem>},
    {"Wdr", stage<algmod::Isp64Wdr>},
    {"Gamma_Out", stage<algmod::Isp64Gamma_Out>},
    {"CNR2", stage<algmod::IspCNR2>},
    {"EDGE_ENHANCEMENT", stage<algmod::IspEdgeEnhancement>},
    {"Csm", stage<algmod::Isp64Csm>},
    {"Conv422", stage<algmod::Isp64Conv422>},
    {"Hist", stage<algmod::IspHist>},
    {"Hist64", stage<algmod::Isp64Hist>},
    {"IS", stage<algmod::Isp64Is>},
    {"OUT_IF", stage<algmod::IspOutIF>},
    {"Cproc", stage<algmod::Isp64Cproc>},
};

// Row order is processing order: the resizer comes first and the stage that ends the table last. A
// row moved here changes what its neighbours receive as input.
const std::vector<StageRow> kMainPath = {
    {"MRESIZE", mainPathStage<algmod::IspSelfResize>},
    {"MCovRot", mainPathStage<algmod::IspConvRot>},
    {"MI_MP", mainPathStage<algmod::IspMi_Wr>},
};

}  // namespace

// The reference stays valid until the program's static objects are destroyed. The table is a
// vector filled during static initialisation, so a static initialiser in another source file must
// not rely on it being filled yet.
const std::vector<StageRow>& bayerChainRows() { return kBayerChain; }

// The same lifetime and start-up rule holds as for the Bayer rows.
const std::vector<StageRow>& mainPathRows() { return kMainPath; }
