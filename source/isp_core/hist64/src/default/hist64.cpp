// Weighted histogram (Hist64).
#include "isp_core/hist64/src/default/hist64.h"

#include <cstdint>
#include <string>

#include "driver/shared/register_map.h"
#include "isp_core/hist/src/default/hist_kernel.h"

namespace algmod {
namespace {

// Stands in the pipeline as a histogram block that reports its settings but counts nothing.
// decodeRegisters collects the register fields, the 25 sub-window weights and the Bayer pattern
// into fields_, which printRegisters lists, and writeResults stores zero bins and raises the done
// bit. The weights share their packing with the other histogram, so its kernel's decoder is reused
// with this block's base address.
constexpr uint32_t kBinsBase = 0x2E54;
constexpr int kBinCount = 32;
constexpr uint32_t kHistDoneBit = 0x8000;
constexpr uint32_t kWeightsBase = 0x2E2C;

const IdleBlock kHist64Block = {
    {"===> Isp64Hist::initMain finished", "===> Isp64Hist::procMain finished", "", SizeLines::InputOutput,
     /*printRegistersOnConfigure=*/true},
    "bitrange luma and chroma not equal",
    /*grayOutput=*/false,
};

struct WordField {
    const char* name;
    uint32_t address;
    unsigned shift;
    unsigned width;
};

// Some words appear both whole and split into fields, so the listing shows the raw value beside
// its parts. A word of 0x03000010 at 0x2E08 gives h_step_inc_sl = 16 and v_stepsize_sl = 3.
constexpr WordField kFields[] = {
    {"isp_hist_prop", 0x2E04, 0, 32},        {"hist_mode_sl", 0x2E04, 0, 3},
    {"channel_select_sl", 0x2E04, 3, 3},     {"isp_hist_subsampling", 0x2E08, 0, 32},
    {"h_step_inc_sl", 0x2E08, 0, 17},        {"v_stepsize_sl", 0x2E08, 24, 7},
    {"isp_hist_coeff_r", 0x2E0C, 0, 32},     {"isp_hist_coeff_g", 0x2E10, 0, 32},
    {"isp_hist_coeff_b", 0x2E14, 0, 32},     {"isp_hist_h_offs", 0x2E18, 0, 32},
    {"isp_hist_v_offs", 0x2E1C, 0, 32},      {"isp_hist_h_size", 0x2E20, 0, 32},
    {"isp_hist_v_size", 0x2E24, 0, 32},      {"isp_hist_sample_range", 0x2E28, 0, 32},
    {"sample_offset_sl", 0x2E28, 0, 10},     {"sample_shift_sl", 0x2E28, 16, 3},
    {"isp_hist_vstart_status", 0x2E50, 0, 32},
};

}  // namespace

Isp64Hist::Isp64Hist(const std::string& name, globalRegiVari* registers) : IdleStage(name, registers, kHist64Block) {}

void Isp64Hist::decodeRegisters() {
    const globalRegiVari& r = registerFile();
    // The list is built by appending, so without this a second decode would double it.
    fields_.clear();
    for (const WordField& f : kFields)
        fields_.push_back({f.name, fieldValue(registerBits(r, f.address), f.shift, f.width, false), FieldFormat::Hex});
    const hist::Weights w = hist::decodeWeights(r, kWeightsBase);
    // Rows outside and columns inside give the order in which the weights are packed in the
    // registers.
    for (int j = 0; j < hist::kGridSize; ++j)
        for (int i = 0; i < hist::kGridSize; ++i)
            fields_.push_back({"hist_weigth_sl[" + std::to_string(i) + "][" + std::to_string(j) + "]",
                               static_cast<int32_t>(w[i][j]), FieldFormat::Unsigned});
    fields_.push_back({"bayerPattern", bayerPatternCode(), FieldFormat::Unsigned});
}

void Isp64Hist::printRegisters() { printFieldLines(logger, "HIST64", fields_); }

// Writes 32 words from 0x2E54 to 0x2ED0; kBinCount is this block's own constant, not the 16 of
// hist::kBinCount.
void Isp64Hist::writeResults() {
    // The mode stays 0 in this system: the bins stay empty.
    for (int k = 0; k < kBinCount; ++k) storeRegister(registerFile(), kBinsBase + 4u * static_cast<uint32_t>(k), 0);
    // The same bit of the same status word that IspHist sets, so the bit alone does not tell which
    // block has finished.
    orRegister(registerFile(), reg::ISP_MEAS_STATUS, kHistDoneBit);
}

}  // namespace algmod
