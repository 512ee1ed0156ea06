// A small calibration store for the white-balance firmware tests, built through the store's
// add operations. Each knob makes one thing wrong (or different) so a test can show the
// reaction to exactly that.
#pragma once

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "calib/calib_db_store.h"

namespace awb_test {

// Describes and builds a complete in-memory calibration store for a single image size. The
// defaults give a store that frame 0 accepts, and a test changes a field to get one deviation.
// buildStore drops the global store, creates a new one and adds the resolutions, the globals and
// then each illumination with its CC and LSC profiles. The entries refer to each other by name
// only, such as "4x2", "D65" or "D65_100", so a name has to be spelled the same wherever it is
// used.
struct StoreSpec {
    uint16_t width = 4;
    uint16_t height = 2;
    // Also moves our resolution to this row of the LSC lists; from 4 on, no illumination lists an
    // LSC profile.
    int resolutionsBefore = 0;   // other resolutions listed before ours
    bool globals = true;
    uint16_t filterSize = 4;
    // With minimum and maximum both 0, damping is held at 0 and a frame's values are programmed
    // undamped.
    float dampingMin = 0.0f;
    float dampingMax = 0.0f;
    int illuminations = 1;       // "D65" (outdoor), then "A" (indoor)
    const char* clipOutdoor = "D65";
    bool lscProfiles = true;
    const char* missingLscName = nullptr;  // listed by the first illumination, absent
    const char* missingCcName = nullptr;   // listed by the first illumination, absent
    uint16_t lscSectorSize = 2;
    // At most 2, the length of the curve arrays in buildStore; 0 makes a curve without points.
    uint16_t satCount = 2;
    // At most 3, the length of the region arrays; 0 makes a curve without points.
    uint16_t fade2Count = 2;
    float manualGain = 1.0f;     // every manual gain
    float manualOffset = 0.0f;   // every manual offset
    float invCov = 0.0f;         // 0: every measurement has likelihood 1
};

// Clearing the field and copying at most size - 1 characters keeps it terminated; a longer name is
// cut.
inline void setName(char* field, size_t size, const std::string& text) {
    std::memset(field, 0, size);
    std::strncpy(field, text.c_str(), size - 1);
}

// Builds the store into calibDbHandle (replacing any earlier one).
inline void buildStore(const StoreSpec& spec) {
    // Pointers to the earlier store are invalid from here on, so callers have to read
    // calibDbHandle again after each build.
    calibDbDestroy();
    calibDbCreate();
    CalibDbStore* store = calibDbHandle;
    for (int i = 0; i < spec.resolutionsBefore; ++i) {
        CalibDbResolution other{};
        setName(other.name, sizeof other.name, "OTHER" + std::to_string(i));
        // These are 100x100, 101x100 and so on, with ids from 10, so they stay apart from our 4x2
        // entry with id 1.
        other.width = static_cast<uint16_t>(100 + i);
        other.height = 100;
        other.id = static_cast<uint32_t>(10 + i);
        calibDbAddResolution(&other, store);
    }
    const std::string resolutionName = std::to_string(spec.width) + "x" + std::to_string(spec.height);
    CalibDbResolution resolution{};
    setName(resolution.name, sizeof resolution.name, resolutionName);
    resolution.width = spec.width;
    resolution.height = spec.height;
    resolution.id = 1;
    calibDbAddResolution(&resolution, store);

    // Curves: x 0.5 .. 2 for the region and distance curves.
    float fadeX[] = {0.5f, 2.0f, 3.0f};
    float distance[] = {0.1f, 0.1f, 0.1f};
    // Each curve is flat, so the region limits do not change along x.
    float cbMax[] = {-20.0f, -20.0f, -20.0f}, crMax[] = {-22.0f, -22.0f, -22.0f}, sumMax[] = {40.0f, 40.0f, 40.0f};
    float cbMin[] = {-12.0f, -12.0f, -12.0f}, crMin[] = {-14.0f, -14.0f, -14.0f}, sumMin[] = {24.0f, 24.0f, 24.0f};
    if (spec.globals) {
        CalibDbAwbGlobals g{};
        setName(g.name, sizeof g.name, "GLOBALS");
        setName(g.resolution, sizeof g.resolution, resolutionName);
        const float mean[3] = {0.33f, 0.33f, 0.33f};
        const float pca[6] = {-0.7f, 0.0f, 0.7f, 0.4f, -0.8f, 0.4f};
        std::memcpy(g.SVDMeanValue, mean, sizeof mean);
        std::memcpy(g.PCAMatrix, pca, sizeof pca);
        g.CenterLine[0] = 0.5f;
        g.CenterLine[1] = 0.5f;
        g.CenterLine[2] = 1.0f;
        g.K_Factor = 1.0f;
        // Several curves share one array, so a change to a value here reaches all of them.
        g.afRg1 = g.afRg2 = g.afGlobalFade1 = g.afGlobalFade2 = fadeX;
        g.afMaxDist1 = g.afMaxDist2 = g.afGlobalGainDistance1 = g.afGlobalGainDistance2 = distance;
        g.afRg1Count = g.afRg2Count = g.afGlobalFade1Count = g.afGlobalFade2Count = 2;
        // The six region arrays below are given no count of their own; they go with afFade2 and
        // its count, and need at least as many entries.
        g.afFade2 = fadeX;
        g.afCbMinRegionMax = cbMax;
        g.afCrMinRegionMax = crMax;
        g.afMaxCSumRegionMax = sumMax;
        g.afCbMinRegionMin = cbMin;
        g.afCrMinRegionMin = crMin;
        g.afMaxCSumRegionMin = sumMin;
        g.afFade2Count = spec.fade2Count;
        g.fRgProjIndoorMin = 0.5f;
        g.fRgProjOutdoorMin = 0.5f;
        g.fRgProjMax = 2.0f;
        g.fRgProjMaxSky = 2.0f;
        setName(g.awb_clip_outdoor, sizeof g.awb_clip_outdoor, spec.clipOutdoor);
        g.RegionSize = 0.5f;
        g.RegionSizeInc = 0.25f;
        g.RegionSizeDec = 0.25f;
        g.DampCoefAdd = 0.5f;
        g.DampCoefSub = 0.5f;
        g.DampFilterThreshold = 0.2f;
        g.DampingCoefMin = spec.dampingMin;
        g.DampingCoefMax = spec.dampingMax;
        g.ExpPriorFilterSizeMax = spec.filterSize;
        g.ExpPriorMiddle = 0.5f;
        calibDbAddAwbGlobals(&g, store);
    }

    // Saturation and vignetting both fall from 100 at gain 1 to 50 at gain 5 (slope -12.5).
    float curveGains[] = {1.0f, 5.0f};
    float curveValues[] = {100.0f, 50.0f};
    const char* names[] = {"D65", "A"};
    for (int i = 0; i < spec.illuminations; ++i) {
        // From the third illumination on the index is appended to keep names unique: i = 2 gives
        // "D652".
        const std::string name = names[i % 2] + (i >= 2 ? std::to_string(i) : std::string());
        CalibDbAwbIllumination ill{};
        setName(ill.name, sizeof ill.name, name);
        ill.doorType = i % 2;
        // In a 3x3 matrix stored row by row the diagonal is at 0, 4 and 8, so this is the
        // identity.
        for (int e = 0; e < 9; ++e) ill.manualccMatrix[e] = (e % 4 == 0) ? 1.0f : 0.0f;
        for (float& o : ill.manualccOffsets) o = spec.manualOffset;
        for (float& w : ill.manualWB) w = spec.manualGain;
        for (float& c : ill.invCovMatrix) c = spec.invCov;
        ill.GaussianScalingFactor = 1.0f;
        ill.tau[0] = 0.1f;
        ill.tau[1] = 0.7f;
        ill.satCount = spec.satCount;
        ill.satGains = curveGains;
        ill.sat = curveValues;
        ill.vigCount = 2;
        ill.vigGains = curveGains;
        ill.vig = curveValues;
        ill.ccProfileCount = 2;
        setName(ill.CC_PROFILE_LIST[0], sizeof ill.CC_PROFILE_LIST[0], name + "_100");
        setName(ill.CC_PROFILE_LIST[1], sizeof ill.CC_PROFILE_LIST[1], name + "_50");
        // The name is listed and counted, but no profile of that name is added below, so looking
        // it up fails.
        if (i == 0 && spec.missingCcName) {
            setName(ill.CC_PROFILE_LIST[2], sizeof ill.CC_PROFILE_LIST[2], spec.missingCcName);
            ill.ccProfileCount = 3;
        }
        // Our resolution comes after the others, so its index equals their number.
        const int row = spec.resolutionsBefore;
        if (spec.lscProfiles && row < 4) {
            ill.alscCount = 1;
            ill.lscProfileCount[row] = 2;
            // The lower vignetting is listed first, unlike the CC list. A test that expects the
            // table for 100 thus shows that the choice goes by value and not by position.
            setName(ill.LSC_PROFILE_LIST[row][0], sizeof ill.LSC_PROFILE_LIST[row][0], name + "_V50");
            setName(ill.LSC_PROFILE_LIST[row][1], sizeof ill.LSC_PROFILE_LIST[row][1], name + "_V100");
            if (i == 0 && spec.missingLscName) {
                setName(ill.LSC_PROFILE_LIST[row][2], sizeof ill.LSC_PROFILE_LIST[row][2], spec.missingLscName);
                ill.lscProfileCount[row] = 3;
            }
        }
        calibDbAddIllumination(&ill, store);

        // CC profiles: saturation 100 -> diagonal 1, off-diagonal 0.25, offsets (10, 0, -10);
        // saturation 50 -> diagonal 2, off-diagonal -0.25, offsets (20, 4, -20).
        for (int level = 0; level < 2; ++level) {
            CalibDbCcProfile cc{};
            setName(cc.name, sizeof cc.name, name + (level == 0 ? "_100" : "_50"));
            cc.saturation = level == 0 ? 100.0f : 50.0f;
            // The off-diagonal signs are opposite, so halfway between the levels they cancel to 0
            // while the diagonal becomes 1.5.
            for (int e = 0; e < 9; ++e) cc.ccMatrix[e] = (e % 4 == 0) ? (level == 0 ? 1.0f : 2.0f) : (level == 0 ? 0.25f : -0.25f);
            const float offsets[2][3] = {{10.0f, 0.0f, -10.0f}, {20.0f, 4.0f, -20.0f}};
            std::memcpy(cc.ccOffsets, offsets[level], sizeof cc.ccOffsets);
            calibDbAddCcProfile(&cc, store);
        }
        // LSC profiles: vignetting 100 -> every sample 1000, vignetting 50 -> 2001.
        for (int level = 0; level < 2; ++level) {
            // Added even when the illumination lists no LSC profiles; in that case they are
            // present but unreferenced. This function keeps ownership and deletes the object after
            // the add.
            auto* lsc = new CalibDbLscProfile{};
            setName(lsc->name, sizeof lsc->name, name + (level == 0 ? "_V100" : "_V50"));
            setName(lsc->resolution, sizeof lsc->resolution, resolutionName);
            setName(lsc->illumination, sizeof lsc->illumination, name);
            lsc->vignetting = level == 0 ? 100.0f : 50.0f;
            lsc->LSC_Xo = 10;
            lsc->LSC_Yo = 9;
            for (int s = 0; s < 8; ++s) {
                // X sizes rise from sector to sector (2 to 9 by default) while Y sizes are equal,
                // so a swap of axes or sectors shows in the registers.
                lsc->LSC_SECT_SIZE_X[s] = static_cast<uint16_t>(spec.lscSectorSize + s);
                lsc->LSC_SECT_SIZE_Y[s] = spec.lscSectorSize;
            }
            // The odd 2001 puts the halfway point at 1500.5, which makes the rounding visible:
            // 1501 is expected.
            const uint16_t sample = level == 0 ? 1000 : 2001;
            for (size_t k = 0; k < kCalibLscSamples; ++k) {
                lsc->LSC_SAMPLES_red[k] = lsc->LSC_SAMPLES_greenR[k] = lsc->LSC_SAMPLES_greenB[k] =
                    lsc->LSC_SAMPLES_blue[k] = sample;
            }
            calibDbAddLscProfile(lsc, store);
            delete lsc;
        }
    }
}

}  // namespace awb_test
