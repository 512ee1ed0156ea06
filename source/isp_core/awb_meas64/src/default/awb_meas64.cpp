// Ellipse white-balance measurement (AwbMeas64).
#include "isp_core/awb_meas64/src/default/awb_meas64.h"

#include <cstdint>

#include "vpp_core/fixed_point.h"

namespace algmod {
namespace {

// Reads the block's registers, from 0x2C00 up, into a list of labelled values and prints that
// list; no measurement is computed here. decodeRegisters rebuilds fields_ from the table and then
// the ellipse loop, and printRegisters shows what the latest decode left there, in the same order.
constexpr uint32_t kBase = 0x2C00;
constexpr int kEllipseCount = 8;

const IdleBlock kAwbMeas64Block = {
    {"===> Isp64AwbMeas64::initMain finished", "===> Isp64AwbMeas64::procMain finished", "",
     SizeLines::ImageSize, /*printRegistersOnConfigure=*/true},
    "bit depth of luma and chroma differs",
    /*grayOutput=*/false,
};

// One bit field of a register word: offset is relative to kBase and shift is the lowest bit. With
// offset 0x14, shift 8 and width 8, a word of 0xF010 yields 0xF0. isSigned is passed to the
// extraction and also selects signed or hex printing.
struct WordField {
    const char* name;
    uint32_t offset;
    unsigned shift;
    unsigned width;
    bool isSigned;
};

// The single fields of the block; the eight ellipses follow them in decodeRegisters.
constexpr WordField kFields[] = {
    {"awb_meas_ctrl", 0x00, 0, 32, false},
    {"awb_meas_en", 0x00, 0, 1, false},
    {"awb_meas_pre_filt_en", 0x00, 1, 1, false},
    {"awb_meas_irq_en", 0x00, 2, 1, false},
    {"awb_meas_chrom_switch", 0x00, 3, 1, false},
    {"awb_meas_unite_0", 0x00, 4, 1, false},
    {"awb_meas_unite_1", 0x00, 5, 1, false},
    {"awb_meas_unite_2", 0x00, 6, 1, false},
    {"awb_meas_unite_3", 0x00, 7, 1, false},
    {"awb_meas_unite_4", 0x00, 8, 1, false},
    {"awb_meas_unite_5", 0x00, 9, 1, false},
    {"awb_meas_h_offs", 0x04, 0, 13, false},
    {"awb_meas_v_offs", 0x08, 0, 13, false},
    {"awb_meas_h_size", 0x0C, 0, 14, false},
    {"awb_meas_v_size", 0x10, 0, 14, false},
    {"awb_meas_r_min", 0x14, 0, 8, false},
    {"awb_meas_r_max", 0x14, 8, 8, false},
    {"awb_meas_g_min", 0x18, 0, 8, false},
    {"awb_meas_g_max", 0x18, 8, 8, false},
    {"awb_meas_b_min", 0x1C, 0, 8, false},
    {"awb_meas_b_max", 0x1C, 8, 8, false},
    {"awb_meas_div_min", 0x20, 0, 16, false},
    {"awb_meas_coeff_0", 0x24, 0, 12, true},
    {"awb_meas_coeff_1", 0x28, 0, 12, true},
    {"awb_meas_coeff_2", 0x2C, 0, 12, true},
    {"awb_meas_coeff_3", 0x30, 0, 12, true},
    {"awb_meas_coeff_4", 0x34, 0, 12, true},
    {"awb_meas_coeff_5", 0x38, 0, 12, true},
    {"awb_meas_coeff_6", 0x3C, 0, 12, true},
    {"awb_meas_coeff_7", 0x40, 0, 12, true},
    {"awb_meas_coeff_8", 0x44, 0, 12, true},
};

}  // namespace

Isp64AwbMeas64::Isp64AwbMeas64(const std::string& name, globalRegiVari* registers)
    : IdleStage(name, registers, kAwbMeas64Block) {}

void Isp64AwbMeas64::decodeRegisters() {
    // Without this, each further decode would append a second set of entries.
    fields_.clear();
    const auto add = [&](const std::string& label, uint32_t address, unsigned shift, unsigned width, bool isSigned) {
        fields_.push_back({label, fieldValue(registerBits(registerFile(), address), shift, width, isSigned),
                           isSigned ? FieldFormat::Signed : FieldFormat::Hex});
    };
    for (const WordField& f : kFields) add(f.name, kBase + f.offset, f.shift, f.width, f.isSigned);
    // The ellipse registers form three adjoining ranges: centres at 0x48-0x84, coefficients at
    // 0x88-0x104 and radii at 0x108-0x124. Raising kEllipseCount alone would make them overlap, as
    // a ninth centre would land on 0x88, the first coefficient.
    for (int k = 0; k < kEllipseCount; ++k) {
        // Labels count from 1 while addresses count from 0: k = 2 gives awb_meas_ellipse_3, with
        // its x at 0x2C58 and y at 0x2C5C.
        const std::string n = "awb_meas_ellipse_" + std::to_string(k + 1);
        add(n + "_x", kBase + 0x48 + 8 * k, 0, 12, true);
        add(n + "_y", kBase + 0x4C + 8 * k, 0, 12, true);
        // Four words per ellipse, hence the stride of 16 bytes: k = 1, c = 2 reads 0x2CA0.
        for (int c = 0; c < 4; ++c)
            add(n + "_coeff_" + std::to_string(c), kBase + 0x88 + 16 * k + 4 * c, 0, 16, true);
        // The one unsigned ellipse field, so it prints in hex unlike the centre and coefficients.
        add(n + "_max_radius", kBase + 0x108 + 4 * k, 0, 24, false);
    }
}

void Isp64AwbMeas64::printRegisters() { printFieldLines(logger, "AWB_MEAS64", fields_); }

}  // namespace algmod
