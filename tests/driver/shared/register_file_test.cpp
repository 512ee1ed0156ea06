// Register-file model: reset state, ISP_CTRL active copies, the data ports at their
// bounds and the refusal of writes outside the register file.
#include "driver/shared/register_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "driver/shared/default_register_table.h"
#include "driver/shared/register_map.h"

namespace {

// ---- The hardware's reset map, written out from the register list by hand ----

// Address runs that have a row in the default table (every multiple of 4 inside a run).
struct AddressRun {
    // Both ends are inclusive, so {0x0010, 0x0018} stands for the three registers 0x10, 0x14 and
    // 0x18, and a single register has first equal to last.
    uint32_t first, last;
};
// The runs must not overlap: definedAddresses() collects them in a set, where a repeated address
// would vanish and pull the total below the 1199 that the table test asserts.
const AddressRun kDefinedRuns[] = {
    {0x0000, 0x0000}, {0x0008, 0x0008}, {0x0010, 0x0018}, {0x0400, 0x04EC}, {0x0510, 0x052C},
    {0x0538, 0x0544}, {0x0570, 0x0664}, {0x0680, 0x068C}, {0x0700, 0x0720}, {0x0800, 0x0810},
    {0x0900, 0x0960}, {0x0980, 0x09B0}, {0x09D0, 0x0A34}, {0x0A3C, 0x0A3C}, {0x0C00, 0x0C6C},
    {0x1000, 0x106C}, {0x1100, 0x116C}, {0x1200, 0x1208}, {0x1280, 0x1288}, {0x1300, 0x1304},
    {0x1310, 0x1400}, {0x142C, 0x14B8}, {0x14E4, 0x1584}, {0x158C, 0x15E0}, {0x1600, 0x168C},
    {0x16C0, 0x16E4}, {0x1700, 0x173C}, {0x2000, 0x2038}, {0x2200, 0x2268}, {0x2300, 0x2330},
    {0x2400, 0x246C}, {0x2500, 0x2500}, {0x2528, 0x254C}, {0x2580, 0x2598}, {0x2600, 0x2674},
    {0x2680, 0x2690}, {0x2700, 0x2744}, {0x2800, 0x2870}, {0x2900, 0x2968}, {0x2A00, 0x2B30},
    {0x2C00, 0x2DA4}, {0x2E00, 0x2ED0}, {0x3200, 0x3288}, {0x3300, 0x3388}, {0x33A0, 0x33F4},
    {0x3500, 0x3610}, {0x3700, 0x3770}, {0x3E00, 0x3E68},
};

// Non-zero reset values: registers first..last hold value, value + step, ...
struct ValueRun {
    // With step 0 the whole run shares one value. Otherwise {0x0428, 0x0460, 0x100, 0x100} covers
    // 15 registers holding 0x100, 0x200, up to 0xF00.
    uint32_t first, last, value, step;
};
// A ramp is cut where its progression breaks: 0x0464 has its own row because it resets to 0xFFF,
// not to the 0x1000 that a sixteenth step would give. A register that resets to zero gets no row
// here, because the tests take a missing address to mean 0.
const ValueRun kNonZeroRuns[] = {
    {0x0008, 0x0008, 0x953017, 0}, {0x0010, 0x0010, 0x1FF7B, 0},
    {0x0410, 0x0410, 0x1000, 0}, {0x0414, 0x0414, 0xC00, 0}, {0x041C, 0x0420, 0x44444444, 0},
    {0x0428, 0x0460, 0x100, 0x100}, {0x0464, 0x0464, 0xFFF, 0},
    {0x046C, 0x04A4, 0x100, 0x100}, {0x04A8, 0x04A8, 0xFFF, 0},
    {0x04B0, 0x04E8, 0x100, 0x100}, {0x04EC, 0x04EC, 0xFFF, 0},
    {0x0528, 0x0528, 0x8080, 0}, {0x052C, 0x052C, 0xE9C01010, 0}, {0x0538, 0x053C, 0x1000100, 0},
    {0x0570, 0x0570, 0x21, 0}, {0x0574, 0x0574, 0x40, 0}, {0x0578, 0x0578, 0xD, 0},
    {0x057C, 0x057C, 0x1ED, 0}, {0x0580, 0x0580, 0x1DB, 0}, {0x0584, 0x0588, 0x38, 0},
    {0x058C, 0x058C, 0x1D1, 0}, {0x0590, 0x0590, 0x1F7, 0}, {0x059C, 0x059C, 0x1000, 0},
    {0x05A0, 0x05A0, 0xC00, 0}, {0x05A4, 0x05A4, 0x4, 0}, {0x05D0, 0x05D0, 0x80, 0},
    {0x05E0, 0x05E0, 0x80, 0}, {0x05F0, 0x05F0, 0x80, 0}, {0x05FC, 0x05FC, 0x49, 0},
    {0x0600, 0x0600, 0x89, 0}, {0x0604, 0x0604, 0xB7, 0}, {0x0608, 0x0608, 0xDF, 0},
    {0x060C, 0x060C, 0x11F, 0}, {0x0610, 0x0610, 0x154, 0}, {0x0614, 0x0614, 0x183, 0},
    {0x0618, 0x0618, 0x1AD, 0}, {0x061C, 0x061C, 0x1F6, 0}, {0x0620, 0x0620, 0x235, 0},
    {0x0624, 0x0624, 0x26F, 0}, {0x0628, 0x0628, 0x2D3, 0}, {0x062C, 0x062C, 0x32A, 0},
    {0x0630, 0x0630, 0x378, 0}, {0x0634, 0x0634, 0x3BF, 0}, {0x0638, 0x0638, 0x3FF, 0},
    {0x0804, 0x0804, 0x80, 0}, {0x080C, 0x080C, 0x80, 0},
    {0x0900, 0x0900, 0xC08802, 0}, {0x0914, 0x091C, 0x100, 0}, {0x0920, 0x092C, 0xFFFFFFFF, 0},
    {0x0930, 0x0930, 0x800000, 0}, {0x0938, 0x0938, 0x80, 0}, {0x0944, 0x0948, 0x800000, 0},
    {0x0950, 0x0950, 0x80, 0}, {0x095C, 0x095C, 0x800000, 0}, {0x0960, 0x0960, 0xFFFF, 0},
    {0x09B0, 0x09B0, 0xFFFF, 0},
    {0x0A00, 0x0A00, 0xD, 0}, {0x0A04, 0x0A04, 0x5, 0}, {0x0A08, 0x0A08, 0x1A, 0},
    {0x0A0C, 0x0A0C, 0x2C, 0}, {0x0A10, 0x0A10, 0x22040, 0}, {0x0A14, 0x0A14, 0x10, 0},
    {0x0A18, 0x0A18, 0xC, 0}, {0x0A1C, 0x0A1C, 0xA, 0}, {0x0A20, 0x0A20, 0x6, 0},
    {0x0A24, 0x0A24, 0x2, 0}, {0x0A28, 0x0A28, 0x10101010, 0}, {0x0A2C, 0x0A2C, 0x1010, 0},
    {0x0A30, 0x0A30, 0x1000, 0}, {0x0A34, 0x0A34, 0xC00, 0}, {0x0A3C, 0x0A3C, 0xC08802, 0},
    {0x2310, 0x2310, 0x1000, 0}, {0x2314, 0x2314, 0xC00, 0},
    {0x2454, 0x2468, 0x10101010, 0}, {0x246C, 0x246C, 0x10, 0},
    {0x2500, 0x2500, 0x100A04F2, 0}, {0x2528, 0x2528, 0xD, 0}, {0x252C, 0x252C, 0x5, 0},
    {0x2530, 0x2530, 0x1A, 0}, {0x2534, 0x2534, 0x2C, 0}, {0x2538, 0x2538, 0x22040, 0},
    {0x253C, 0x253C, 0x10, 0}, {0x2540, 0x2540, 0xC, 0}, {0x2544, 0x2544, 0xA, 0},
    {0x2548, 0x2548, 0x6, 0}, {0x254C, 0x254C, 0x2, 0}, {0x2584, 0x2584, 0x10001000, 0},
    {0x2594, 0x2598, 0x80010, 0},
    {0x2804, 0x280C, 0x40, 0}, {0x2810, 0x2810, 0x10101010, 0}, {0x2814, 0x2814, 0x1010, 0},
    {0x2818, 0x2818, 0x10101010, 0}, {0x281C, 0x281C, 0x1010, 0}, {0x2820, 0x2860, 0x3FF, 0},
    {0x2864, 0x2870, 0x100, 0},
    {0x2900, 0x2900, 0x4, 0}, {0x2908, 0x2908, 0x1, 0}, {0x290C, 0x290C, 0x1D1D, 0},
    {0x2A04, 0x2A10, 0x44444444, 0}, {0x2A18, 0x2A94, 0x80, 0x80}, {0x2A9C, 0x2A9C, 0x100000, 0},
    {0x2AA0, 0x2AAC, 0x44444444, 0}, {0x2AB4, 0x2B30, 0x80, 0x80},
    {0x2E08, 0x2E08, 0x1010000, 0}, {0x2E0C, 0x2E0C, 0x21, 0}, {0x2E10, 0x2E10, 0x40, 0},
    {0x2E14, 0x2E14, 0xD, 0}, {0x2E2C, 0x2E40, 0x10101010, 0}, {0x2E44, 0x2E44, 0x10, 0},
    {0x3304, 0x3308, 0x20, 0}, {0x330C, 0x330C, 0x3030303, 0}, {0x3310, 0x3310, 0x1D464D, 0},
    {0x3344, 0x3350, 0x400400, 0}, {0x3354, 0x3358, 0x19A0E66, 0}, {0x335C, 0x335C, 0x7FF000, 0},
    {0x3360, 0x3360, 0x40, 0}, {0x3364, 0x3368, 0x8, 0}, {0x3370, 0x3370, 0x80, 0},
    {0x3374, 0x3374, 0x20, 0}, {0x33C8, 0x33DC, 0x1000100, 0}, {0x33E0, 0x33E0, 0x7FF000, 0},
    {0x3E00, 0x3E00, 0x400080F, 0}, {0x3E08, 0x3E08, 0xF08, 0}, {0x3E0C, 0x3E0C, 0xFFFFFFFF, 0},
    {0x3E10, 0x3E10, 0x4010000, 0}, {0x3E14, 0x3E14, 0xE06028, 0}, {0x3E18, 0x3E18, 0xC968FA, 0},
    {0x3E1C, 0x3E1C, 0x32032, 0}, {0x3E20, 0x3E20, 0x3E83E8, 0}, {0x3E24, 0x3E24, 0x1A012, 0},
    {0x3E28, 0x3E28, 0x2201A, 0}, {0x3E2C, 0x3E2C, 0x4010000, 0}, {0x3E30, 0x3E30, 0x22018008, 0},
    {0x3E34, 0x3E34, 0x4010000, 0}, {0x3E38, 0x3E38, 0xA102102, 0}, {0x3E3C, 0x3E3C, 0x84084, 0},
    {0x3E40, 0x3E40, 0x388C, 0}, {0x3E4C, 0x3E4C, 0xFFF000, 0}, {0x3E54, 0x3E54, 0x10001000, 0},
    {0x3E64, 0x3E68, 0x80010, 0},
};

// Expands the inclusive runs into single addresses. The set gives the table test a quick
// membership check and an exact count.
std::set<uint32_t> definedAddresses() {
    std::set<uint32_t> addresses;
    for (const AddressRun& run : kDefinedRuns)
        for (uint32_t a = run.first; a <= run.last; a += 4) addresses.insert(a);
    return addresses;
}

// Expands the value runs into address and value pairs. The value advances together with the
// address, so 0x2A18 gets 0x80 and 0x2A94, 31 steps later, gets 0x1000.
std::map<uint32_t, uint32_t> nonZeroResetValues() {
    std::map<uint32_t, uint32_t> values;
    for (const ValueRun& run : kNonZeroRuns) {
        uint32_t v = run.value;
        for (uint32_t a = run.first; a <= run.last; a += 4, v += run.step) values[a] = v;
    }
    return values;
}

// A byte copy of the whole record (padding included), to prove what a write left alone.
struct Snapshot {
    // The record is copied as raw bytes into a heap allocation of its own, so later writes to the
    // original leave the copy alone. This depends on globalRegiVari staying plain data: a member
    // that owns memory would be duplicated as a bare pointer.
    explicit Snapshot(const globalRegiVari& record) : bytes(new globalRegiVari) {
        std::memcpy(bytes.get(), &record, sizeof record);
    }
    // A byte comparison covers the register file, the active copies, the tables and the indices at
    // once, so a new field in the record is covered without touching the tests.
    bool same(const globalRegiVari& record) const {
        return std::memcmp(bytes.get(), &record, sizeof record) == 0;
    }
    // Tests edit the copy through this reference: they apply the one change they expect and then
    // call same(), which fails if the write under test changed anything else or missed that
    // change.
    globalRegiVari& view() { return *bytes; }
    std::unique_ptr<globalRegiVari> bytes;
};

// Gives the register as unsigned bits, so that patterns such as 0xE9C01010 compare directly with
// unsigned literals. Where a test expects a signed word it calls registerValue instead.
uint32_t value(const globalRegiVari& record, uint32_t address) { return registerBits(record, address); }

// GoogleTest builds a new fixture object for each test, so every TEST_F starts from its own
// freshly reset record and no write leaks from one test into the next.
class RegisterFile : public ::testing::Test {
protected:
    // The record must be declared before the reference below, because members are initialised in
    // declaration order and r binds to what this pointer owns.
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    globalRegiVari& r = *record;
};

// ---------------------------------------------------------------- reset state

TEST(DefaultRegisterTable, HasOneRowPerDefinedRegisterWithTheResetValues) {
    // The hand-written lists are checked for their own size first. If an edit dropped or doubled
    // an address, the test stops here instead of blaming the driver's table.
    const std::set<uint32_t> expectedAddresses = definedAddresses();
    const std::map<uint32_t, uint32_t> nonZero = nonZeroResetValues();
    ASSERT_EQ(expectedAddresses.size(), 1199u);
    ASSERT_EQ(nonZero.size(), 303u);

    std::set<uint32_t> seen;
    size_t nonZeroRows = 0;
    for (const DefaultRegisterRow& row : defaultRegisterTable) {
        EXPECT_EQ(row.flag, 1) << std::hex << row.address;
        // A row must be new and must also be expected. Together with the final count of 1199 this
        // proves that the table and the list hold exactly the same addresses, in whatever order
        // the rows stand.
        EXPECT_TRUE(seen.insert(row.address).second) << "duplicate row 0x" << std::hex << row.address;
        EXPECT_TRUE(expectedAddresses.count(row.address)) << "unexpected row 0x" << std::hex << row.address;
        const auto it = nonZero.find(row.address);
        // An address absent from the non-zero map has to reset to 0, so rows holding zero are
        // checked as strictly as the others.
        const uint32_t expected = it == nonZero.end() ? 0u : it->second;
        EXPECT_EQ(row.value, expected) << "reset value of 0x" << std::hex << row.address;
        if (row.value != 0) ++nonZeroRows;
    }
    EXPECT_EQ(seen.size(), 1199u);
    // Since each row already matched its expected value, this count shows that every address in
    // the non-zero map really has a row. A value listed for an undefined register would leave the
    // count short.
    EXPECT_EQ(nonZeroRows, 303u);
}

TEST_F(RegisterFile, ResetLoadsTheTableAndZeroesEveryOtherRegister) {
    const std::map<uint32_t, uint32_t> nonZero = nonZeroResetValues();
    // Walks the whole register file, including the entries without a table row. The entry number
    // is the address divided by 4, so the last entry, 65535, is address 0x3FFFC.
    for (uint32_t entry = 0; entry < static_cast<uint32_t>(kRegisterCount); ++entry) {
        const uint32_t address = entry * 4;
        const auto it = nonZero.find(address);
        // ASSERT stops at the first mismatch. With tens of thousands of entries, a wrong reset
        // would otherwise bury the useful message.
        ASSERT_EQ(static_cast<uint32_t>(r.registerFile[entry].value), it == nonZero.end() ? 0u : it->second)
            << "register 0x" << std::hex << address;
        // The flag must be 1 even for registers that the default table does not list.
        ASSERT_EQ(r.registerFile[entry].flag, 1) << "register 0x" << std::hex << address;
    }
    // Spot checks of values later stages rely on.
    EXPECT_EQ(value(r, 0x2A94), 0x1000u);
    // The top bit is set here, so the comparison goes through the unsigned view; the stored
    // int32_t is negative.
    EXPECT_EQ(value(r, 0x052C), 0xE9C01010u);
    EXPECT_EQ(value(r, 0x0464), 0xFFFu);
    EXPECT_EQ(value(r, 0x2E08), 0x01010000u);
    EXPECT_EQ(value(r, reg::ISP_CTRL), 0u);
    EXPECT_EQ(value(r, 0x3E0C), 0xFFFFFFFFu);
}

TEST_F(RegisterFile, ResetSetsTheRecordFields) {
    // These active points agree with the programmed registers from 0x2A14 on: point 0 is 0 and
    // point 32 is 0x1000, the reset value of 0x2A94.
    for (int k = 0; k < kWdrCurvePointCount; ++k) EXPECT_EQ(r.wdrCurveActive[k], 0x80 * k) << k;
    for (int32_t dy : r.wdrDyActive) EXPECT_EQ(static_cast<uint32_t>(dy), 0x44444444u);
    // Active copies do not simply mirror the programmed registers after reset. Registers 0x2820 to
    // 0x2860 reset to 0x3FF, yet their active points hold -1 until a write to ISP_CTRL with bit 9
    // copies them. The dpfActive gains likewise stay 0 although 0x2864 to 0x2870 reset to 0x100.
    for (int32_t point : r.dpfNllActive) EXPECT_EQ(point, -1);
    for (int32_t gain : r.dpfActive) EXPECT_EQ(gain, 0);
    for (int32_t word : r.cacActive) EXPECT_EQ(word, 0);
    EXPECT_EQ(r.lscCtrlActive, 0);
    for (int32_t index : r.lscTableIndex) EXPECT_EQ(index, 0);
    EXPECT_EQ(r.compandTables[kCompandExpandY].index, 0);
    EXPECT_EQ(r.compandTables[kCompandCompressY].index, 0);
    // The X tables start at entry 1 and the Y tables at entry 0, so the first data write after
    // reset lands there even when no address port was written.
    EXPECT_EQ(r.compandTables[kCompandExpandX].index, 1);
    EXPECT_EQ(r.compandTables[kCompandCompressX].index, 1);
    EXPECT_EQ(r.awbGainCalcBits, 20);
    EXPECT_EQ(r.awbGainOutBits, 20);
    EXPECT_EQ(r.lscCalcBits, 20);
    EXPECT_EQ(r.compandBits, 20);
    EXPECT_EQ(r.drcBayerInBits, 20);
    EXPECT_EQ(r.drcBayerOutBits, 12);
    for (int64_t count : r.drcBayerFrameCount) EXPECT_EQ(count, -1);
    EXPECT_EQ(r.denoise3dFrameCount, -1);
    EXPECT_EQ(r.ispId, 0);
    EXPECT_EQ(r.miUpdateFlags.initRequest[kMiMainPath], 0);
}

TEST(RegisterReset, ResetRegisterRecordClearsADirtyRecordButKeepsTheProjectionHistory) {
    auto record = makeResetRegisterRecord();
    // This puts 0x123 into entry 0 of the red table and into register 0x2214, so both places have
    // something to clear.
    writeRegister(record.get(), reg::ISP_LSC_R_TABLE_DATA, 0x123);
    // Bit 9 copies 0x2860, which resets to 0x3FF, into dpfNllActive[16]. The -1 expected further
    // down can therefore only come from the reset.
    writeRegister(record.get(), reg::ISP_CTRL, 0x200);
    record->vsmRowSums[1][7] = 42;
    record->sensorFrameCount[2] = 5;
    resetRegisterRecord(record.get());
    EXPECT_EQ(record->lscTables[kLscRed][0], 0);
    EXPECT_EQ(record->dpfNllActive[16], -1);
    EXPECT_EQ(record->sensorFrameCount[2], 0);
    EXPECT_EQ(record->registerFile[0x2214 / 4].value, 0);
    // The flag drops to 0 although 0x2214 has a row in the default table. resetRegisterRecord
    // therefore clears the register file without loading that table, whereas a record from
    // makeResetRegisterRecord has every flag at 1.
    EXPECT_EQ(record->registerFile[0x2214 / 4].flag, 0);
    // The row sums are the one field checked here that must survive, so replacing the reset by a
    // plain clear of the whole record would fail this line.
    EXPECT_EQ(record->vsmRowSums[1][7], 42);
}

TEST(RegisterReset, NullRecord) {
    resetRegisterRecord(nullptr);  // ignored
    testing::internal::CaptureStdout();
    // Unlike the silent call above, resetRegisters returns -1 and prints to standard output, not
    // standard error. The text is compared whole, including the blank before the newline.
    EXPECT_EQ(resetRegisters(nullptr), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "error: global register and var point is NULL! \n");
}

// ---------------------------------------------------------------- ISP_CTRL

// Programmed -> active copies inside the register file, as the hardware lists them.
struct Copy {
    // Both addresses name the first register of a block and count is in registers: {0x2308,
    // 0x2324, 4} copies 0x2308 to 0x2314 onto 0x2324 to 0x2330.
    uint32_t from, to;
    int count;
};
// No destination in this list is also a source, so the order of the rows does not affect the
// result and each active copy can be traced back to one programmed register.
const Copy kExpectedRegisterCopies[] = {
    {0x2308, 0x2324, 4}, {0x0594, 0x05AC, 4}, {0x3514, 0x3608, 3}, {0x2604, 0x2678, 4},
    {0x26A4, 0x26B4, 3}, {0x3A00, 0x3AC8, 2}, {0x3A08, 0x3A68, 24}, {0x3AD4, 0x3ADC, 1},
    {0x3AD0, 0x3AD8, 1}, {0x3700, 0x3774, 1}, {0x3704, 0x3754, 7},  {0x3778, 0x3780, 1},
    {0x377C, 0x3784, 1}, {0x3900, 0x390C, 3}, {0x0900, 0x0A3C, 1},  {0x0930, 0x0948, 6},
};

// Gives every programmed double-buffered register a value of its own: 0x5A000000 | address.
void programEveryDoubleBufferedRegister(globalRegiVari& r) {
    // The tag keeps the address in its low bits, so a failed comparison shows which register the
    // wrong value was taken from. Equal values would hide a copy from the wrong source.
    auto program = [&](uint32_t first, int count) {
        for (int k = 0; k < count; ++k) {
            const uint32_t a = first + 4u * static_cast<uint32_t>(k);
            writeRegister(&r, a, static_cast<int32_t>(0x5A000000u | a));
        }
    };
    for (const Copy& copy : kExpectedRegisterCopies) program(copy.from, copy.count);
    // From here on the sources do not go to another register: their active copies are arrays in
    // the record, which the bit 9 test checks field by field.
    program(0x2804, 3);
    program(0x2820, 17);
    program(0x2864, 4);
    program(0x3E50, 7);
    program(0x2A04, 4);
    program(0x2A14, 33);
    // The copy puts this register into lscCtrlActive, a single field, so it is programmed apart
    // from the blocks.
    writeRegister(&r, reg::ISP_LSC_TABLE_SEL, 0x5A002264);
}

// Builds the same tag that programEveryDoubleBufferedRegister writes, as a signed word, so
// expectations can be phrased by source address.
constexpr int32_t tagged(uint32_t address) { return static_cast<int32_t>(0x5A000000u | address); }

TEST_F(RegisterFile, IspCtrlWithoutBit9OnlyStoresTheValue) {
    programEveryDoubleBufferedRegister(r);
    // Taken after the programming, so the only difference left to explain is the ISP_CTRL write
    // itself.
    Snapshot before(r);
    // Clearing bit 9 turns 0x20A97 into 0x20897. The other bits stay as in the next test, which
    // ties the copying to bit 9 alone.
    EXPECT_EQ(writeRegister(&r, reg::ISP_CTRL, 0x20A97 & ~0x200), 1);
    before.view().registerFile[0x0400 / 4].value = 0x20A97 & ~0x200;
    EXPECT_TRUE(before.same(r));
    for (int32_t point : r.dpfNllActive) EXPECT_EQ(point, -1);
}

TEST_F(RegisterFile, IspCtrlWithBit9CopiesEveryProgrammedRegisterToItsActiveCopy) {
    programEveryDoubleBufferedRegister(r);
    EXPECT_EQ(writeRegister(&r, reg::ISP_CTRL, 0x20A97), 1);
    EXPECT_EQ(value(r, reg::ISP_CTRL), 0x20A97u);

    // Checks the copies that stay inside the register file; the record's own arrays follow below.
    for (const Copy& copy : kExpectedRegisterCopies) {
        for (int k = 0; k < copy.count; ++k) {
            const uint32_t offset = 4u * static_cast<uint32_t>(k);
            EXPECT_EQ(registerValue(r, copy.to + offset), tagged(copy.from + offset))
                << "active copy 0x" << std::hex << copy.to + offset;
        }
    }
    // The active array does not follow address order: elements 0 to 3 come from 0x2864 to 0x2870
    // and elements 4 to 6 from 0x2804 to 0x280C.
    const uint32_t dpfSources[] = {0x2864, 0x2868, 0x286C, 0x2870, 0x2804, 0x2808, 0x280C};
    for (int k = 0; k < kDpfActiveCount; ++k) EXPECT_EQ(r.dpfActive[k], tagged(dpfSources[k])) << k;
    for (int k = 0; k < kDpfNllPointCount; ++k) EXPECT_EQ(r.dpfNllActive[k], tagged(0x2820 + 4 * k)) << k;
    for (int k = 0; k < kCacActiveCount; ++k) EXPECT_EQ(r.cacActive[k], tagged(0x3E50 + 4 * k)) << k;
    for (int k = 0; k < kWdrCurvePointCount; ++k) EXPECT_EQ(r.wdrCurveActive[k], tagged(0x2A14 + 4 * k)) << k;
    for (int k = 0; k < kWdrDyWordCount; ++k) EXPECT_EQ(r.wdrDyActive[k], tagged(0x2A04 + 4 * k)) << k;
    EXPECT_EQ(r.lscCtrlActive, tagged(0x2264));
}

TEST_F(RegisterFile, IspCtrlCopyWorksOnTheValuesBeforeTheStore) {
    // The output window reaches its active copy by the same write that stores ISP_CTRL.
    writeRegister(&r, reg::ISP_OUT_H_OFFS, 1);
    writeRegister(&r, reg::ISP_OUT_V_OFFS, 3);
    writeRegister(&r, reg::ISP_OUT_H_SIZE, 640);
    writeRegister(&r, reg::ISP_OUT_V_SIZE, 480);
    // ISP_CTRL is still 0 from the reset at this point. A copy that looked at the previously
    // stored value instead of the one being written would miss this first write and leave the
    // window at its old values.
    writeRegister(&r, reg::ISP_CTRL, 0x200);
    EXPECT_EQ(value(r, reg::ISP_OUT_H_OFFS_SHD), 1u);
    EXPECT_EQ(value(r, reg::ISP_OUT_V_OFFS_SHD), 3u);
    EXPECT_EQ(value(r, reg::ISP_OUT_H_SIZE_SHD), 640u);
    EXPECT_EQ(value(r, reg::ISP_OUT_V_SIZE_SHD), 480u);
}

TEST_F(RegisterFile, IspCtrlCopyComposesTheLensShadingStatus) {
    struct Case {
        int32_t tableSel, lscCtrl;
        uint32_t status;
    };
    // Bit 0 of the table select becomes status bit 1 and bit 0 of the control becomes status bit
    // 0, so 1 and 1 give 3. In the last row all higher bits are set where possible, yet only the
    // control's bit 0 counts and the status is 1.
    const Case cases[] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 2}, {1, 1, 3}, {0x7FFFFFFE, -1, 1}};
    for (const Case& c : cases) {
        writeRegister(&r, reg::ISP_LSC_TABLE_SEL, c.tableSel);
        writeRegister(&r, reg::ISP_LSC_CTRL, c.lscCtrl);
        writeRegister(&r, reg::ISP_CTRL, 0x200);
        EXPECT_EQ(value(r, reg::ISP_LSC_STATUS), c.status) << c.tableSel << " " << c.lscCtrl;
    }
}

TEST_F(RegisterFile, SideEffectsCompareTheExactAddress) {
    // quirk: 0x0401 stores into ISP_CTRL's entry but is not ISP_CTRL for the side effect.
    writeRegister(&r, reg::ISP_OUT_H_OFFS, 7);
    Snapshot before(r);
    EXPECT_EQ(writeRegister(&r, 0x0401, 0x200), 1);
    // The entry is found by integer division: 0x0401 / 4 and 0x0400 / 4 both give 256.
    before.view().registerFile[0x0400 / 4].value = 0x200;
    EXPECT_TRUE(before.same(r));
    // The programmed offset is 7, so a copy would have shown up here as a non-zero value.
    EXPECT_EQ(value(r, reg::ISP_OUT_H_OFFS_SHD), 0u);
}

TEST_F(RegisterFile, MiMpInitBit3RaisesTheMainPathRequest) {
    writeRegister(&r, reg::MI_MP_INIT, 0x37);  // bit 3 clear
    EXPECT_EQ(r.miUpdateFlags.initRequest[kMiMainPath], 0);
    // 0x3A has bit 3 set while 0x37 does not. The request must appear for the main path only, and
    // the register keeps the full written value.
    writeRegister(&r, reg::MI_MP_INIT, 0x3A);
    EXPECT_EQ(r.miUpdateFlags.initRequest[kMiMainPath], 1);
    EXPECT_EQ(r.miUpdateFlags.initRequest[kMiSelfPath1], 0);
    EXPECT_EQ(value(r, reg::MI_MP_INIT), 0x3Au);
}

TEST_F(RegisterFile, EveryOtherDefinedRegisterOnlyStoresItsValue) {
    // Among them MRSZ_CTRL with bit 9, the resize coefficient port and stitching bit 18.
    const std::set<uint32_t> withSideEffect = {
        0x0400, 0x1310, 0x2204, 0x2208, 0x220C, 0x2210, 0x2214, 0x2218, 0x221C, 0x2220,
        0x326C, 0x3270, 0x3274, 0x3278, 0x327C, 0x3280, 0x3284, 0x3288};
    std::set<uint32_t> addresses = definedAddresses();
    // Some of these already lie in a defined run and the set ignores them. 0x3A68 and 0x3FFFC do
    // not, so they extend the check to registers without a default row.
    for (uint32_t extra : {0x1000u, 0x1100u, 0x102Cu, 0x112Cu, 0x3A68u, 0x3FFFCu}) addresses.insert(extra);
    Snapshot before(r);
    for (uint32_t address : addresses) {
        if (withSideEffect.count(address)) continue;
        const int32_t old = before.view().registerFile[address / 4].value;
        // Writing all ones sets every bit, so a side effect tied to any single bit would fire and
        // show in the comparison.
        ASSERT_EQ(writeRegister(&r, address, static_cast<int32_t>(0xFFFFFFFFu)), 1);
        before.view().registerFile[address / 4].value = -1;
        ASSERT_TRUE(before.same(r)) << "side effect at 0x" << std::hex << address;
        // Both sides get the old value back, which lets one snapshot serve the whole loop and
        // keeps each address tested against the same starting state. The restore bypasses
        // writeRegister so that it cannot trigger anything itself.
        before.view().registerFile[address / 4].value = old;
        r.registerFile[address / 4].value = old;
    }
    // A set drops duplicates, so this catches an address typed twice in the exception list.
    EXPECT_EQ(withSideEffect.size(), 18u);
}

// ---------------------------------------------------------------- data ports

struct LscPort {
    uint32_t addressPort, dataPort;
    LscTableId table;
};
// Each row joins an address port, which sets the running index, with the data port that fills the
// table from that index on.
const LscPort kLscPorts[] = {
    {0x2204, 0x2214, kLscRed},
    {0x2208, 0x2218, kLscGreenRed},
    {0x220C, 0x221C, kLscBlue},
    {0x2210, 0x2220, kLscGreenBlue},
};

// A data word with distinct halves: low half a, high half b (12 bits each).
constexpr int32_t lscWord(int a, int b) { return static_cast<int32_t>((static_cast<uint32_t>(b) << 12) | static_cast<uint32_t>(a)); }

TEST_F(RegisterFile, LscPortFillsARowOfSeventeenInNineWrites) {
    for (const LscPort& port : kLscPorts) {
        SCOPED_TRACE(port.dataPort);
        writeRegister(&r, port.addressPort, 0);
        // Eight writes store two entries each and the ninth stores only its low half: for w = 8
        // the word holds 116 and 117, entry 16 takes 116 and 117 is dropped. The bits above the
        // two 12-bit halves are set to show that they never reach the table.
        for (int w = 0; w < 9; ++w) writeRegister(&r, port.dataPort, lscWord(100 + 2 * w, 101 + 2 * w) | 0x7F000000);
        const int32_t* table = r.lscTables[port.table];
        for (int e = 0; e <= 16; ++e) EXPECT_EQ(table[e], 100 + e) << "entry " << e;
        EXPECT_EQ(table[17], 0);
        EXPECT_EQ(r.lscTableIndex[port.table], 17);
        writeRegister(&r, port.dataPort, lscWord(0xABC, 0xDEF));  // the tenth write starts row 1
        EXPECT_EQ(table[17], 0xABC);
        EXPECT_EQ(table[18], 0xDEF);
        // The register itself keeps the complete word, independent of how the table splits it.
        EXPECT_EQ(value(r, port.dataPort), static_cast<uint32_t>(lscWord(0xABC, 0xDEF)));
    }
    // Each port fills its own table only.
    EXPECT_EQ(r.lscTables[kLscGreenRed][19], 0);
}

TEST_F(RegisterFile, LscPortStopsAfterTheLastEntry) {
    for (const LscPort& port : kLscPorts) {
        SCOPED_TRACE(port.dataPort);
        writeRegister(&r, port.addressPort, 0);
        // The table has 34 rows of 17 entries, 578 in all, and each row takes 9 writes, which
        // makes 306. The words start at 1, so an entry that is still zero was never filled.
        for (int w = 0; w < 306; ++w) writeRegister(&r, port.dataPort, lscWord(1 + w % 4000, 2 + w % 4000));
        const int32_t* table = r.lscTables[port.table];
        int filled = 0;
        for (int e = 0; e < kLscTableSize; ++e) filled += table[e] != 0;
        EXPECT_EQ(filled, kLscTableSize);
        EXPECT_EQ(r.lscTableIndex[port.table], kLscTableSize);
        Snapshot before(r);
        EXPECT_EQ(writeRegister(&r, port.dataPort, lscWord(0x111, 0x222)), 1);  // the 307th write
        // The index must stay at the end as well. If it moved or wrapped on the extra write, the
        // whole-record comparison would fail.
        before.view().registerFile[port.dataPort / 4].value = lscWord(0x111, 0x222);
        EXPECT_TRUE(before.same(r)) << "only the register itself takes the dropped write";
    }
}

TEST_F(RegisterFile, LscPortAtItsIndexBounds) {
    struct Case {
        int32_t index;
        int32_t expectedNextIndex;
        bool stores;
    };
    const Case cases[] = {
        {575, 577, true},   // a pair: entries 575, 576
        {577, 578, true},   // the last entry of the last row takes a single write
        {578, 578, false},  // past the end: nothing
        {-1, -1, false},    // a negative index: nothing
        {16, 17, true},     // the last entry of row 0: single
    };
    const LscPort& port = kLscPorts[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Without this clear, entries stored by an earlier case would be counted in nonZero below.
        std::memset(r.lscTables, 0, sizeof r.lscTables);
        writeRegister(&r, port.addressPort, c.index);
        // The address port takes any index as it is, even -1 or 578. The range is checked only
        // when data arrives.
        EXPECT_EQ(r.lscTableIndex[kLscRed], c.index);
        writeRegister(&r, port.dataPort, lscWord(0x321, 0x654));
        EXPECT_EQ(r.lscTableIndex[kLscRed], c.expectedNextIndex);
        int nonZero = 0;
        for (int e = 0; e < kLscTableSize; ++e) nonZero += r.lscTables[kLscRed][e] != 0;
        // Leaving early also keeps -1 and 578 from being used as array subscripts further down.
        if (!c.stores) {
            EXPECT_EQ(nonZero, 0);
            continue;
        }
        EXPECT_EQ(r.lscTables[kLscRed][c.index], 0x321);
        // An advance of 2 means that both halves were stored; an advance of 1 means that the row
        // ended and the high half was dropped.
        if (c.expectedNextIndex == c.index + 2) {
            EXPECT_EQ(r.lscTables[kLscRed][c.index + 1], 0x654);
            EXPECT_EQ(nonZero, 2);
        } else {
            EXPECT_EQ(nonZero, 1);
        }
    }
}

struct CompandPort {
    uint32_t addressPort, dataPort;
    CompandTableId table;
    int firstIndex;
};
const CompandPort kCompandPorts[] = {
    {0x326C, 0x3270, kCompandExpandY, 0},
    {0x3274, 0x3278, kCompandCompressY, 0},
    {0x327C, 0x3280, kCompandExpandX, 1},  // quirk: the X tables start at entry 1
    {0x3284, 0x3288, kCompandCompressX, 1},
};

TEST_F(RegisterFile, CompandPortsFillTheirTableUpToEntry64) {
    for (const CompandPort& port : kCompandPorts) {
        SCOPED_TRACE(port.dataPort);
        // Moves the index away from its start, so the restart caused by the address port becomes
        // visible.
        r.compandTables[port.table].index = 40;
        writeRegister(&r, port.addressPort, 0x55);  // any value restarts the table
        EXPECT_EQ(r.compandTables[port.table].index, port.firstIndex);
        // A table has 65 entries. The Y tables accept 65 writes, while the X tables accept 64
        // because entry 0 is skipped.
        const int storable = kCompandTableSize - port.firstIndex;
        for (int w = 0; w < storable; ++w) writeRegister(&r, port.dataPort, 0x10000 + w);
        const int32_t* values = r.compandTables[port.table].values;
        if (port.firstIndex == 1) {
            EXPECT_EQ(values[0], 0);
        }
        // Write number w lands in entry firstIndex + w, so in an X table entry 64 holds 0x10000 +
        // 63.
        for (int e = port.firstIndex; e < kCompandTableSize; ++e) EXPECT_EQ(values[e], 0x10000 + e - port.firstIndex);
        Snapshot before(r);
        writeRegister(&r, port.dataPort, -7);  // one write too many
        before.view().registerFile[port.dataPort / 4].value = -7;
        EXPECT_TRUE(before.same(r));
    }
}

TEST_F(RegisterFile, CompandPortsAfterResetStartAtTheirFirstEntry) {
    for (const CompandPort& port : kCompandPorts) {
        // No address port is written first, so this relies on the start index left by the reset.
        // Bits 31 and 0 are both set to reveal any masking or shifting, in contrast to the 12-bit
        // halves of the lens shading ports.
        writeRegister(&r, port.dataPort, static_cast<int32_t>(0x80000001u));  // all 32 bits kept
        EXPECT_EQ(static_cast<uint32_t>(r.compandTables[port.table].values[port.firstIndex]), 0x80000001u);
    }
}

TEST_F(RegisterFile, CompandPortWithAnIndexOutsideTheTableStoresNothing) {
    for (int32_t index : {-1, 65, 1000}) {
        // The field is set directly because the address ports only ever restart at the first entry
        // and could not produce these indices. 65 is the first index past the end.
        r.compandTables[kCompandExpandY].index = index;
        Snapshot before(r);
        writeRegister(&r, reg::ISP_COMPAND_EXPAND_Y_DATA, 9);
        before.view().registerFile[reg::ISP_COMPAND_EXPAND_Y_DATA / 4].value = 9;
        EXPECT_TRUE(before.same(r)) << index;
    }
}

// ---------------------------------------------------------------- refused writes

TEST_F(RegisterFile, WritesOutsideTheRegisterFileAreRefusedAndReported) {
    // 0x3FFFD would still divide down to the last entry, but it lies above 0x3FFFC and is refused.
    // An unaligned address is thus accepted inside the range, as 0x0401 is, and rejected beyond
    // the last register. The two largest values guard against a range check done in signed or
    // wrapped arithmetic.
    for (uint32_t address : {0x3FFFDu, 0x40000u, 0x7FFFFFFCu, 0xFFFFFFFCu}) {
        Snapshot before(r);
        testing::internal::CaptureStderr();
        // The return value is 0 for a refused write and 1 for an accepted one. The caller gets
        // this in addition to the message on standard error.
        EXPECT_EQ(writeRegister(&r, address, 0x200), 0);
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find("outside the register file"), std::string::npos) << message;
        EXPECT_TRUE(before.same(r)) << std::hex << address;
        // Reading outside the file yields 0 instead of touching memory beyond the array.
        EXPECT_EQ(registerValue(r, address), 0);
    }
    // The last register is still writable.
    EXPECT_EQ(writeRegister(&r, 0x3FFFC, 0x1234), 1);
    EXPECT_EQ(r.registerFile[kRegisterCount - 1].value, 0x1234);
}

TEST(RegisterWrite, NullRecordIsRefusedAndReported) {
    testing::internal::CaptureStderr();
    // A missing record is treated like a bad address, with 0 returned and a message printed, so
    // the caller sees a refusal and not a crash.
    EXPECT_EQ(writeRegister(nullptr, reg::ISP_CTRL, 0x200), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no register record"), std::string::npos);
}

TEST_F(RegisterFile, DirectAccessHasNoSideEffects) {
    Snapshot before(r);
    // Through writeRegister this value would copy the programmed registers to their active copies;
    // storeRegister must change the one entry only.
    storeRegister(r, reg::ISP_CTRL, 0x200);
    orRegister(r, reg::ISP_MEAS_STATUS, 0x10);
    // The second call must keep the bit set by the first, so the status register ends at 0x10 |
    // 0x8000 = 0x8010.
    orRegister(r, reg::ISP_MEAS_STATUS, 0x8000);
    before.view().registerFile[0x0400 / 4].value = 0x200;
    before.view().registerFile[0x05C4 / 4].value = 0x8010;
    EXPECT_TRUE(before.same(r));
    storeRegister(r, 0x40000, 5);  // ignored
    EXPECT_TRUE(before.same(r));
}

}  // namespace
