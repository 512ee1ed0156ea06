// White-balance firmware: frame-0 set-up from the calibration store.
#include "calib/awb_init.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "calib/calib_db_store.h"

namespace {

// Fills a zeroed context for one acquisition size from the calibration store, with awbInitialise
// as the way in. It sets defaults and white-pixel limits, then finds the resolution name, the
// globals for that name, the illuminations with their profiles, and last the starting gains,
// matrix and offsets. The order matters: the globals are searched by the resolution name, and the
// illumination loop compares names with the globals. The context keeps pointers to store records,
// so the store must outlive it. The first failure ends the set-up with a status and a reason.
constexpr AwbWindow kMeasuringWindow = {233, 128, 30, 128, 16, 16};
constexpr uint16_t kMaxFilterSize = 50;

// Returns the status it was given, so a caller can report and leave in one statement. A null
// reason is allowed and drops the text.
int fail(int status, std::string* reason, std::string text) {
    if (reason) *reason = std::move(text);
    return status;
}

// First record whose name begins with `listed` (as many characters as it has, within the
// record's limit).
template <typename Profile>
const Profile* findByListedName(const Profile* head, const char* listed, size_t limit) {
    // Only the listed characters are compared, so a listed "D50" also accepts a record "D50_2",
    // and the earlier of two such records in the store wins.
    const size_t length = strnlen(listed, limit);
    for (; head; head = head->next) {
        if (std::strncmp(head->name, listed, length) == 0) return head;
    }
    return nullptr;
}

// Bubble sort, largest key first, swapping only on strictly greater.
template <typename T, typename Key>
void sortLargestFirst(T* items, int count, Key key) {
    // Keys 60, 100, 80 become 100, 60, 80 and then 100, 80, 60 within the first pass. Equal keys
    // keep their listed order, and a count of 0 or 1 does nothing. The profile interpolation
    // depends on this order, as it takes entry 0 for the largest.
    for (int pass = 0; pass + 1 < count; ++pass) {
        for (int i = 0; i + 1 < count - pass; ++i) {
            if (key(items[i + 1]) > key(items[i])) std::swap(items[i], items[i + 1]);
        }
    }
}

// Gradient of each sector: (1 << shift) / size, unsigned; 11 for a size of 0. A shift of 0
// clears the gradients.
int sectorGradients(uint16_t shift, const uint16_t sizes[8], uint16_t gradients[8]) {
    for (int i = 0; i < 8; ++i) {
        // Tested before the size, so a sector size of 0 is accepted when the shift is 0.
        if (shift == 0) {
            gradients[i] = 0;
            continue;
        }
        if (sizes[i] == 0) return 11;
        // Integer division drops the fraction: a shift of 15 and a size of 40 give 32768 / 40 =
        // 819. The mask keeps the shift below the width of the type.
        gradients[i] = static_cast<uint16_t>((1u << (shift & 31u)) / sizes[i]);
    }
    return kCalibDbOk;
}

int takeGlobals(AwbContext& ctx, std::string* reason) {
    const CalibDbAwbGlobals* g = ctx.store->awbGlobals;
    while (g && std::strncmp(g->resolution, ctx.resolutionName, kCalibResolutionNameLength) != 0) g = g->next;
    if (!g) return fail(kCalibDbNotFound, reason, std::string("no AWB globals for resolution ") + ctx.resolutionName);
    // Pairs each count with its name so the message can say which curve is empty. An empty curve
    // would make awbInterpolate return 13, and awbWindowAdaptation does not look at that status.
    const struct {
        const char* name;
        uint16_t count;
    } curves[] = {{"afRg1", g->afRg1Count},
                  {"afRg2", g->afRg2Count},
                  {"afGlobalFade1", g->afGlobalFade1Count},
                  {"afGlobalFade2", g->afGlobalFade2Count},
                  {"afFade2", g->afFade2Count}};
    for (const auto& curve : curves) {
        if (curve.count == 0) {
            return fail(kCalibDbInvalidArgument, reason,
                        std::string("AWB globals ") + g->name + ": curve " + curve.name + " has no points");
        }
    }
    // The size is the divisor of the average in awbExposurePrior and the length of its ring, so 0
    // must not pass.
    if (g->ExpPriorFilterSizeMax < 1 || g->ExpPriorFilterSizeMax > kMaxFilterSize) {
        return fail(kCalibDbNotFound, reason,
                    std::string("AWB globals ") + g->name + ": ExpPriorFilterSizeMax " +
                        std::to_string(g->ExpPriorFilterSizeMax) + " is outside 1-50");
    }
    // Beyond [0, 1] the Q16 damping of the lens-shading tables wraps.
    const bool limitsInRange = g->DampingCoefMin >= 0.0f && g->DampingCoefMin <= 1.0f && g->DampingCoefMax >= 0.0f &&
                               g->DampingCoefMax <= 1.0f;
    // Tested as "in range" rather than "out of range", so a limit that is NaN is refused as well.
    if (!limitsInRange) {
        return fail(kCalibDbOutOfRange, reason,
                    std::string("AWB globals ") + g->name + ": DampingCoefMin/DampingCoefMax outside [0, 1]");
    }
    ctx.globals = g;
    // Copied rather than read through the globals, because awbWindowAdaptation changes the region
    // size from frame to frame while the store record stays as it is.
    ctx.regionSize = g->RegionSize;
    ctx.dampCoefAdd = g->DampCoefAdd;
    ctx.dampCoefSub = g->DampCoefSub;
    ctx.dampFilterThreshold = g->DampFilterThreshold;
    ctx.dampingCoefMin = g->DampingCoefMin;
    ctx.dampingCoefMax = g->DampingCoefMax;
    ctx.filterSize = g->ExpPriorFilterSizeMax;
    ctx.expPriorMiddle = g->ExpPriorMiddle;
    // Every slot starts at the middle value, so the first average equals expPriorMiddle instead of
    // creeping up from 0.
    ctx.ring.assign(ctx.filterSize, ctx.expPriorMiddle);
    ctx.ringPosition = 0;
    return kCalibDbOk;
}

int takeIllumination(AwbContext& ctx, int index, const CalibDbAwbIllumination& ill, std::string* reason) {
    const std::string who = std::string("illumination ") + ill.name;
    // Both curves are looked up by sensor gain on later frames; one without points would fail the
    // adaptation there, so it is refused here.
    if (ill.satCount == 0 || ill.vigCount == 0) {
        return fail(kCalibDbInvalidArgument, reason, who + ": its saturation or vignetting curve has no points");
    }
    // The index is the current illuminationCount, which the caller raises only after success, so
    // an illumination that fails half-way is never counted.
    ctx.illuminations[index] = &ill;
    // A negative count is taken as 0 and a large one is cut to the slots of the list, which keeps
    // the loop inside both the record's array and the context's.
    const int ccNames = ill.ccProfileCount < 0 ? 0 : std::min<int>(ill.ccProfileCount, kCalibCcProfileSlots);
    for (int n = 0; n < ccNames; ++n) {
        const CalibDbCcProfile* cc =
            findByListedName(ctx.store->ccProfiles, ill.CC_PROFILE_LIST[n], kCalibTextLength);
        if (!cc) return fail(kCalibDbInvalidArgument, reason, who + ": CC profile " + ill.CC_PROFILE_LIST[n] + " not in the store");
        ctx.cc[index][ctx.ccCount[index]++] = cc;
    }
    sortLargestFirst(ctx.cc[index], ctx.ccCount[index], [](const CalibDbCcProfile* p) { return p->saturation; });

    // Each of the four rows by its own count.
    for (size_t r = 0; r < kCalibLscResolutionSlots; ++r) {
        const int names = ill.lscProfileCount[r] < 0 ? 0 : std::min<int>(ill.lscProfileCount[r], kCalibLscProfileSlots);
        for (int n = 0; n < names; ++n) {
            const CalibDbLscProfile* lsc =
                findByListedName(ctx.store->lscProfiles, ill.LSC_PROFILE_LIST[r][n], kCalibLscNameLength);
            if (!lsc) {
                return fail(kCalibDbInvalidArgument, reason,
                            who + ": LSC profile " + ill.LSC_PROFILE_LIST[r][n] + " not in the store");
            }
            AwbLscRef& ref = ctx.lsc[r][index][ctx.lscCount[r][index]++];
            ref.profile = lsc;
            // The X gradients go to entries 0-7 and the Y gradients to 8-15, the order in which
            // programFirstLensShading sends them.
            if (sectorGradients(lsc->LSC_Xo, lsc->LSC_SECT_SIZE_X, ref.gradients) != kCalibDbOk ||
                sectorGradients(lsc->LSC_Yo, lsc->LSC_SECT_SIZE_Y, ref.gradients + 8) != kCalibDbOk) {
                return fail(11, reason, std::string("LSC profile ") + lsc->name + ": a sector size is 0");
            }
        }
        // Whole references are swapped, so each profile keeps its own gradients.
        sortLargestFirst(ctx.lsc[r][index], ctx.lscCount[r][index],
                         [](const AwbLscRef& ref) { return ref.profile->vignetting; });
    }
    return kCalibDbOk;
}

}  // namespace

bool awbHasLscProfiles(const AwbContext& ctx) {
    const int r = ctx.resolutionIndex;
    // resolutionIndex can still be -1 or lie beyond the profile rows; both count as having no
    // profiles.
    if (r < 0 || r >= static_cast<int>(kCalibLscResolutionSlots)) return false;
    for (int i = 0; i < ctx.illuminationCount; ++i) {
        if (ctx.lscCount[r][i] == 0) return false;
    }
    return true;
}

int awbInitialise(AwbContext& ctx, const CalibDbStore* store, uint16_t width, uint16_t height, std::string* reason) {
    ctx.darkLow = 0.3f;
    ctx.darkHigh = 0.7f;
    ctx.saturationFactor = 1.0f;
    ctx.saturationDamping = 0.25f;
    ctx.width = width;
    ctx.height = height;
    ctx.measMode = 1;
    ctx.measWindow = kMeasuringWindow;
    ctx.adaptedWindow = kMeasuringWindow;
    // Scales the white-pixel limits with the picture area. 1920x1080 has 2073600 pixels, so x is
    // 2.43, whiteMax 329218 and whiteMin 246913. The cast to uint32_t comes before the product
    // because two large 16-bit sizes would overflow an int.
    const float x = 5038848.0f / static_cast<float>(static_cast<uint32_t>(width) * height);
    ctx.whiteMax = static_cast<uint32_t>(static_cast<int32_t>(800000.0f / x));
    ctx.whiteMin = static_cast<uint32_t>(static_cast<int32_t>(600000.0f / x));
    // -1 stands for "no row" until the lookup below sets an index. The result of that lookup is
    // not tested here; the code that indexes by it checks the range itself.
    ctx.resolutionIndex = -1;

    if (!store) return fail(kCalibDbNoStore, reason, "no calibration store");
    ctx.store = store;
    if (calibDbGetResolutionName(store, width, height, ctx.resolutionName) != kCalibDbOk) {
        return fail(kCalibDbNotFound, reason,
                    "no resolution " + std::to_string(width) + "x" + std::to_string(height) + " in the calibration store");
    }
    calibDbGetResolutionIndex(ctx.resolutionName, &ctx.resolutionIndex, store);
    if (const int status = takeGlobals(ctx, reason)) return status;

    bool clipOutdoorFound = false;
    // Illuminations beyond kAwbMaxIlluminations are left out, and one of those cannot satisfy the
    // awb_clip_outdoor check either.
    for (const CalibDbAwbIllumination* ill = store->illuminations; ill && ctx.illuminationCount < kAwbMaxIlluminations;
         ill = ill->next) {
        if (const int status = takeIllumination(ctx, ctx.illuminationCount, *ill, reason)) return status;
        if (std::strcmp(ill->name, ctx.globals->awb_clip_outdoor) == 0) clipOutdoorFound = true;
        ++ctx.illuminationCount;
    }
    if (ctx.illuminationCount == 0) return fail(kCalibDbOutOfRange, reason, "no illumination in the calibration store");
    if (!clipOutdoorFound) {
        return fail(kCalibDbInvalidArgument, reason,
                    std::string("no illumination named ") + ctx.globals->awb_clip_outdoor + " (awb_clip_outdoor)");
    }

    // Store order decides which illumination supplies the starting values. The matrix and offsets
    // are also what awbColourCorrectionAdaptation damps from on the next frame.
    const CalibDbAwbIllumination& first = *ctx.illuminations[0];
    ctx.gains[0] = first.manualWB[0];
    ctx.gains[1] = first.manualWB[1];
    ctx.gains[2] = first.manualWB[2];
    ctx.gains[3] = first.manualWB[3];
    std::memcpy(ctx.matrix, first.manualccMatrix, sizeof ctx.matrix);
    std::memcpy(ctx.offsets, first.manualccOffsets, sizeof ctx.offsets);
    return kCalibDbOk;
}
