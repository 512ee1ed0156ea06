// Chromatic-aberration firmware.
#include "calib/cac_firmware.h"

#include <cstdio>
#include <cstring>

#include "calib/calib_db_store.h"
#include "calib/firmware_registers.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "vpp_core/diagnostics.h"

namespace {

constexpr uint32_t kCacCountStart = reg::ISP_CAC_CTRL + 0x04;
constexpr uint32_t kCacA = reg::ISP_CAC_CTRL + 0x08;
constexpr uint32_t kCacB = reg::ISP_CAC_CTRL + 0x0C;
constexpr uint32_t kCacC = reg::ISP_CAC_CTRL + 0x10;
constexpr uint32_t kCacXNorm = reg::ISP_CAC_CTRL + 0x14;
constexpr uint32_t kCacYNorm = reg::ISP_CAC_CTRL + 0x18;

// The first record in list order wins when several share a size. The caller cuts both register
// values to 16 bits before the comparison, and a size without a record gives null.
const CalibDbResolution* resolutionOfSize(const CalibDbStore& store, uint16_t width, uint16_t height) {
    for (const CalibDbResolution* r = store.resolutions; r; r = r->next) {
        if (r->width == width && r->height == height) return r;
    }
    return nullptr;
}

const CalibDbCacProfile* profileOf(const CalibDbStore& store, const char* resolution) {
    for (const CalibDbCacProfile* p = store.cacProfiles; p; p = p->next) {
        // The bounded compare also handles a name that fills its whole field and has no
        // terminator.
        if (std::strncmp(p->resolution, resolution, kCalibResolutionNameLength) == 0) return p;
    }
    return nullptr;
}

// Blue goes to bits 16-24 and red to bits 0-8. Blue 1.0 codes as 0x010 and red -0.5 as 0x1F8,
// giving 0x001001F8.
uint32_t coefficientWord(const CalibDbCacProfile& p, int i) {
    return cacCoeffToFixed(p.blue_parameters[i]) << 16 | cacCoeffToFixed(p.red_parameters[i]);
}

}  // namespace

uint32_t cacCoeffToFixed(float x) {
    const float v = x * 16.0f;
    // Profiles hold small coefficients; larger magnitudes are limited before the conversion
    // so no float beyond an int reaches it (the 9-bit field keeps only the low bits anyway).
    const float limited = v > 65536.0f ? 65536.0f : (v < -65536.0f ? -65536.0f : v);
    // A NaN fails both tests below and so keeps this zero. The cast truncates toward zero, so half
    // is added to the magnitude and the sign put back afterwards: -0.1 becomes -1.6, then 2.1,
    // then -2, coded 0x1FE.
    int32_t code = 0;
    if (limited > 0.0f) code = static_cast<int32_t>(limited + 0.5f);
    else if (limited <= 0.0f) code = -static_cast<int32_t>(-limited + 0.5f);
    // quirk: 16.0 codes as 256 & 0x1FF = 0x100, which the 9-bit field reads as -256.
    return static_cast<uint32_t>(code) & 0x1FFu;
}

void cacDriver(int enable, IspSim* sim, const CalibDbStore* store, int sensorType) {
    if (!sim) return;
    if (enable == 0 || sensorType == 0) {
        writeRegisterLogged(sim, reg::ISP_CAC_CTRL, 0);
        return;
    }
    // The size is read back from the registers, so the output size must already be in them when
    // this runs.
    const uint32_t width = firmwareRegister(*sim, reg::ISP_OUT_H_SIZE_SHD);
    const uint32_t height = firmwareRegister(*sim, reg::ISP_OUT_V_SIZE_SHD);
    // A null store also ends as a null resolution, so the check below guards the later use of
    // *store.
    const CalibDbResolution* resolution =
        store ? resolutionOfSize(*store, static_cast<uint16_t>(width), static_cast<uint16_t>(height)) : nullptr;
    if (!resolution) {
        printWarning("cacDriver: no calibration resolution of %ux%u: chromatic-aberration correction off",
                     width & 0xFFFFu, height & 0xFFFFu);
        writeRegisterLogged(sim, reg::ISP_CAC_CTRL, 0);
        return;
    }
    // The extra zeroed byte terminates a name of full length, which the %s below relies on.
    char name[kCalibResolutionNameLength + 1] = {};
    std::memcpy(name, resolution->name, kCalibResolutionNameLength);
    const CalibDbCacProfile* profile = profileOf(*store, name);
    if (!profile) {
        std::printf("%s: CAC profile %s not available (%d)\n", "cacDriver", name, kCalibDbNotFound);
        writeRegisterLogged(sim, reg::ISP_CAC_CTRL, 0);
        return;
    }
    // The centre is half the output size plus the profile's offset, kept to 13 bits per axis. For
    // 1920x1080 with offsets 4 and 0, x is 964 and y is 540, so the word is 0x021C03C4.
    const uint32_t x = static_cast<uint32_t>(profile->x_offset + static_cast<int32_t>(width >> 1)) & 0x1FFFu;
    const uint32_t y = (static_cast<uint32_t>(profile->y_offset + static_cast<int32_t>(height >> 1)) << 16) & 0x1FFF0000u;
    writeRegisterLogged(sim, reg::ISP_CAC_CTRL, 1);
    writeRegisterLogged(sim, kCacCountStart, x | y);
    writeRegisterLogged(sim, kCacA, coefficientWord(*profile, 0));
    writeRegisterLogged(sim, kCacB, coefficientWord(*profile, 1));
    writeRegisterLogged(sim, kCacC, coefficientWord(*profile, 2));
    // The shift takes bits 16-19 and the factor bits 0-4; higher bits of either are dropped. Shift
    // 3 with factor 20 gives 0x00030014.
    writeRegisterLogged(sim, kCacXNorm, (profile->x_normshift & 0xFu) << 16 | (profile->x_normfactor & 0x1Fu));
    writeRegisterLogged(sim, kCacYNorm, (profile->y_normshift & 0xFu) << 16 | (profile->y_normfactor & 0x1Fu));
}
