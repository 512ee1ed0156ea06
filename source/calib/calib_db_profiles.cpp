// Calibration XML reader: the profile entries (lens shading, colour correction, black level,
// chromatic aberration, denoise pre-filter, defect pixels and its register cells).
#include <cstring>

#include "calib/calib_db.h"
#include "calib/calib_db_entries.h"

using namespace calibdb;
using tinyxml2::XMLElement;

namespace {

using Lsc = CalibDbLscProfile;
// The name is upper-cased, as are the entries of "LSC_PROFILE_LIST" in the white-balance cells, so
// the two agree whatever the case in the XML. The resolution stays as written, like the names of
// the resolutions themselves.
const FieldRule<Lsc> kLscFields[] = {
    {"name", Condition::Char, upperTextField<&Lsc::name>},
    {"resolution", Condition::Char, textField<&Lsc::resolution>},
    {"illumination", Condition::Char, upperTextField<&Lsc::illumination>},
    {"LSC_sectors", Condition::Double, numberField<&Lsc::LSC_sectors>},
    {"LSC_No", Condition::Double, numberField<&Lsc::LSC_No>},
    {"LSC_Xo", Condition::Double, numberField<&Lsc::LSC_Xo>},
    // quirk: "LSC_Yo" is read whatever its type and size.
    {"LSC_Yo", Condition::None, numberField<&Lsc::LSC_Yo>},
    {"LSC_SECT_SIZE_X", Condition::Double, numberField<&Lsc::LSC_SECT_SIZE_X>},
    {"LSC_SECT_SIZE_Y", Condition::Double, numberField<&Lsc::LSC_SECT_SIZE_Y>},
    {"vignetting", Condition::Double, numberField<&Lsc::vignetting>},
    {"LSC_SAMPLES_red", Condition::Double, numberField<&Lsc::LSC_SAMPLES_red>},
    {"LSC_SAMPLES_greenR", Condition::Double, numberField<&Lsc::LSC_SAMPLES_greenR>},
    {"LSC_SAMPLES_greenB", Condition::Double, numberField<&Lsc::LSC_SAMPLES_greenB>},
    {"LSC_SAMPLES_blue", Condition::Double, numberField<&Lsc::LSC_SAMPLES_blue>},
};

using Cc = CalibDbCcProfile;
// Upper-casing the name matters here too: "CC_PROFILE_LIST" is upper-cased before its names are
// split, so a mixed-case name kept here would not match.
const FieldRule<Cc> kCcFields[] = {
    {"name", Condition::Char, upperTextField<&Cc::name>},
    {"saturation", Condition::Double, numberField<&Cc::saturation>},
    {"ccMatrix", Condition::Double, numberField<&Cc::ccMatrix>},
    {"ccOffsets", Condition::Double, numberField<&Cc::ccOffsets>},
    {"wb", Condition::Double, numberField<&Cc::wb>},
};

using Bls = CalibDbBlsProfile;
const FieldRule<Bls> kBlsFields[] = {
    {"name", Condition::Char, upperTextField<&Bls::name>},
    {"resolution", Condition::Char, textField<&Bls::resolution>},
    {"blsData", Condition::Double, numberField<&Bls::blsData>},
};

using Cac = CalibDbCacProfile;
// The six shifts, factors and offsets are read with singleNumberField, the red and blue parameters
// with numberField like the values of the other profiles.
const FieldRule<Cac> kCacFields[] = {
    {"name", Condition::Char, upperTextField<&Cac::name>},
    {"resolution", Condition::Char, textField<&Cac::resolution>},
    {"x_normshift", Condition::Double, singleNumberField<&Cac::x_normshift>},
    {"x_normfactor", Condition::Double, singleNumberField<&Cac::x_normfactor>},
    {"y_normshift", Condition::Double, singleNumberField<&Cac::y_normshift>},
    {"y_normfactor", Condition::Double, singleNumberField<&Cac::y_normfactor>},
    {"x_offset", Condition::Double, singleNumberField<&Cac::x_offset>},
    {"y_offset", Condition::Double, singleNumberField<&Cac::y_offset>},
    {"red_parameters", Condition::Double, numberField<&Cac::red_parameters>},
    {"blue_parameters", Condition::Double, numberField<&Cac::blue_parameters>},
};

using Dpf = CalibDbDpfProfile;
// From "nll_coeff_n" on the rows ask for no condition, so the table puts no demand on the type or
// size of those elements; "NLL_SEGMENTATION" before them must meet the one for numbers.
const FieldRule<Dpf> kDpfFields[] = {
    {"name", Condition::Char, upperTextField<&Dpf::name>},
    {"resolution", Condition::Char, textField<&Dpf::resolution>},
    {"NLL_SEGMENTATION", Condition::Double, numberField<&Dpf::NLL_SEGMENTATION>},
    {"nll_coeff_n", Condition::None, numberField<&Dpf::nll_coeff_n>},
    {"SigmaGreen", Condition::None, numberField<&Dpf::SigmaGreen>},
    {"SigmaRedBlue", Condition::None, numberField<&Dpf::SigmaRedBlue>},
    {"Gradient", Condition::None, numberField<&Dpf::Gradient>},
    {"Offset", Condition::None, numberField<&Dpf::Offset>},
    {"NlGains", Condition::None, numberField<&Dpf::NlGains>},
};

using Dpcc = CalibDbDpccProfile;

// Runs the nested register list through parseEntryCell while the profile is still being filled.
// The profile goes along as user data and each cell writes its value straight into it. A failing
// register cell makes this reader fail as well.
bool readDpccRegisters(const XMLElement* element, Dpcc& profile) {
  return CalibDb::parseEntryCell(&calibDbHandle, element, cellCount(element),
                                 &CalibDb::parseEntryDpccRegisters, &profile);
}

// "register" is a list of cells instead of a value, so its row demands the cell type and a reader
// that walks the list.
const FieldRule<Dpcc> kDpccFields[] = {
    {"name", Condition::Char, upperTextField<&Dpcc::name>},
    {"resolution", Condition::Char, textField<&Dpcc::resolution>},
    {"register", Condition::Cell, readDpccRegisters},
};

// One register cell: a name and a decimal value.
struct RegisterCell {
  std::string name;
  // Stays 0 when the cell gives no value, and that 0 is then written to the named register.
  uint32_t value = 0;
};
// The two readers are captureless lambdas, which convert to the plain function form of the table's
// other readers. The value is demanded as text and converted by readDecimal, not read as a matrix
// of numbers.
const FieldRule<RegisterCell> kRegisterFields[] = {
    {"name", Condition::Char,
     [](const XMLElement* element, RegisterCell& cell) {
       if (!requireText(element)) return false;
       cell.name = xmlTagTextUpper(element);
       return true;
     }},
    {"value", Condition::Char,
     [](const XMLElement* element, RegisterCell& cell) {
       return readDecimal(element, &cell.value);
     }},
};

// Links a register's name in the XML to the member that holds its value, so that a cell can choose
// its target at run time.
struct DpccRegister {
  const char* name;
  uint32_t Dpcc::*field;
};
// The names must be in upper case, because the cell's name is upper-cased before the comparison; a
// row in mixed case would not be found. A new register needs its member in the profile and a row
// here.
const DpccRegister kDpccRegisters[] = {
    {"ISP_DPCC_MODE", &Dpcc::ISP_DPCC_MODE},
    {"ISP_DPCC_OUT_MODE", &Dpcc::ISP_DPCC_OUT_MODE},
    {"ISP_DPCC_SET_USE", &Dpcc::ISP_DPCC_SET_USE},
    {"ISP_DPCC_METHODS_SET1", &Dpcc::ISP_DPCC_METHODS_SET1},
    {"ISP_DPCC_METHODS_SET2", &Dpcc::ISP_DPCC_METHODS_SET2},
    {"ISP_DPCC_METHODS_SET3", &Dpcc::ISP_DPCC_METHODS_SET3},
    {"ISP_DPCC_LINE_THRESH_1", &Dpcc::ISP_DPCC_LINE_THRESH_1},
    {"ISP_DPCC_LINE_MAD_FAC_1", &Dpcc::ISP_DPCC_LINE_MAD_FAC_1},
    {"ISP_DPCC_PG_FAC_1", &Dpcc::ISP_DPCC_PG_FAC_1},
    {"ISP_DPCC_RND_THRESH_1", &Dpcc::ISP_DPCC_RND_THRESH_1},
    {"ISP_DPCC_RG_FAC_1", &Dpcc::ISP_DPCC_RG_FAC_1},
    {"ISP_DPCC_LINE_THRESH_2", &Dpcc::ISP_DPCC_LINE_THRESH_2},
    {"ISP_DPCC_LINE_MAD_FAC_2", &Dpcc::ISP_DPCC_LINE_MAD_FAC_2},
    {"ISP_DPCC_PG_FAC_2", &Dpcc::ISP_DPCC_PG_FAC_2},
    {"ISP_DPCC_RND_THRESH_2", &Dpcc::ISP_DPCC_RND_THRESH_2},
    {"ISP_DPCC_RG_FAC_2", &Dpcc::ISP_DPCC_RG_FAC_2},
    {"ISP_DPCC_LINE_THRESH_3", &Dpcc::ISP_DPCC_LINE_THRESH_3},
    {"ISP_DPCC_LINE_MAD_FAC_3", &Dpcc::ISP_DPCC_LINE_MAD_FAC_3},
    {"ISP_DPCC_PG_FAC_3", &Dpcc::ISP_DPCC_PG_FAC_3},
    {"ISP_DPCC_RND_THRESH_3", &Dpcc::ISP_DPCC_RND_THRESH_3},
    {"ISP_DPCC_RG_FAC_3", &Dpcc::ISP_DPCC_RG_FAC_3},
    {"ISP_DPCC_RO_LIMITS", &Dpcc::ISP_DPCC_RO_LIMITS},
    {"ISP_DPCC_RND_OFFS", &Dpcc::ISP_DPCC_RND_OFFS},
};

}  // namespace

// This parser and the next five differ in table, wording and store function; readProfileCell does
// the work. It fills a zeroed record by the table, fails on a bad child, and then hands the record
// to the given function. A refusal by the store becomes a warning, so the following profiles are
// still read.
bool CalibDb::parseEntryLsc(CalibDbStore** handle, const XMLElement* cell, void*) {
  return readProfileCell(handle, cell, "CalibDb::parseEntryLsc", kLscFields,
                         "parse error in LSC section (unknow tag: ", &calibDbAddLscProfile,
                         "lens-shading profile");
}

bool CalibDb::parseEntryCc(CalibDbStore** handle, const XMLElement* cell, void*) {
  return readProfileCell(handle, cell, "CalibDb::parseEntryCc", kCcFields,
                         "parse error in CC section (unknow tag: ", &calibDbAddCcProfile,
                         "colour-correction profile");
}

bool CalibDb::parseEntryBls(CalibDbStore** handle, const XMLElement* cell, void*) {
  return readProfileCell(handle, cell, "CalibDb::parseEntryBls", kBlsFields,
                         "parse error in BLS section (unknow tag: ", &calibDbAddBlsProfile,
                         "black-level profile");
}

bool CalibDb::parseEntryCac(CalibDbStore** handle, const XMLElement* cell, void*) {
  return readProfileCell(handle, cell, "CalibDb::parseEntryCac", kCacFields,
                         "parse error in CAC section (unknow tag: ", &calibDbAddCacProfile,
                         "chromatic-aberration profile");
}

bool CalibDb::parseEntryDpf(CalibDbStore** handle, const XMLElement* cell, void*) {
  return readProfileCell(handle, cell, "CalibDb::parseEntryDpf", kDpfFields,
                         "parse error in DPF section (unknow tag: ", &calibDbAddDpfProfile,
                         "denoise profile");
}

// By the time the profile is added, its registers are complete: readDpccRegisters has run the
// nested cells while the table was being applied.
bool CalibDb::parseEntryDpcc(CalibDbStore** handle, const XMLElement* cell, void*) {
  return readProfileCell(handle, cell, "CalibDb::parseEntryDpcc", kDpccFields,
                         "parse error in DPCC section (unknow tag: ", &calibDbAddDpccProfile,
                         "defect-pixel profile");
}

// Called by parseEntryCell for each cell of a "register" list. It does not use the store handle,
// since its result belongs to the profile in the user data, which the caller adds later.
bool CalibDb::parseEntryDpccRegisters(CalibDbStore**, const XMLElement* cell, void* userData) {
  const char* step = "CalibDb::parseEntryDpccRegisters";
  traceEnter(step);
  auto* profile = static_cast<Dpcc*>(userData);
  // Without a profile there is no target for the value, so the list fails at once.
  if (!profile) return false;
  RegisterCell registerCell;
  if (!readCellFields(cell, kRegisterFields, registerCell,
                      "parse error in DPCC register section (unknow tag: ")) {
    return false;
  }
  // The name and value are both read before the search, so their order in the cell does not
  // matter. For example, "isp_dpcc_mode" with the value 5 becomes "ISP_DPCC_MODE", matches the
  // first row and sets that member to 5.
  const DpccRegister* found = nullptr;
  for (const DpccRegister& known : kDpccRegisters) {
    if (registerCell.name == known.name) found = &known;
  }
  if (found) {
    profile->*found->field = registerCell.value;
  } else {
    // An unknown register is reported without failing the cell, so the other registers and the
    // profile itself are kept.
    message(cell, "unknown DPCC register (" + registerCell.name + ")");
  }
  traceExit(step);
  return true;
}
