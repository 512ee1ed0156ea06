// DNG raw image digests over the stored samples.
#include "driver/dng_digest.h"

#include <nettle/md5.h>

#include <algorithm>
#include <vector>

namespace {

// Hashes stored samples with MD5, either in one pass over the image or as a hash of tile hashes.
// Both ways go through hashArea, which serialises a row at a time into a buffer the caller lends
// it, so the result does not depend on the host's byte order. newDigestUsesBytes supplies the
// sample size that newRawImageDigest expects, and both sides of a comparison must use the same
// one.
constexpr uint32_t kDigestTile = 256;

// Appends rows [top, bottom) x columns [left, right) to the hash, each sample as one
// byte or as two bytes little-endian.
void hashArea(md5_ctx& ctx, const DngStoredSamples& image, uint32_t top, uint32_t bottom, uint32_t left,
              uint32_t right, bool byteSamples, std::vector<uint8_t>& row) {
    const size_t sampleBytes = byteSamples ? 1 : 2;
    row.resize((right - left) * sampleBytes);
    for (uint32_t y = top; y < bottom; ++y) {
        const uint16_t* src = image.samples + y * image.rowPitch + left;
        if (byteSamples) {
            // Only the low byte is hashed, so a sample above 255 would lose its upper part here.
            for (uint32_t x = 0; x < right - left; ++x) row[x] = static_cast<uint8_t>(src[x]);
        } else {
            for (uint32_t x = 0; x < right - left; ++x) {
                row[2 * x] = static_cast<uint8_t>(src[x]);
                row[2 * x + 1] = static_cast<uint8_t>(src[x] >> 8);
            }
        }
        md5_update(&ctx, row.size(), row.data());
    }
}

DngDigest finish(md5_ctx& ctx) {
    DngDigest digest;
    md5_digest(&ctx, MD5_DIGEST_SIZE, digest.data());
    return digest;
}

}  // namespace

DngDigest legacyRawImageDigest(const DngStoredSamples& image) {
    md5_ctx ctx;
    md5_init(&ctx);
    std::vector<uint8_t> row;
    hashArea(ctx, image, 0, image.height, 0, image.width, false, row);
    return finish(ctx);
}

DngDigest newRawImageDigest(const DngStoredSamples& image, bool byteSamples) {
    // A 600 x 300 image gives columns of 256, 256 and 88 and rows of 256 and 44, six tiles. A zero
    // step for an empty image does no harm, as the loop over that side never starts.
    const uint32_t tileHeight = std::min(kDigestTile, image.height);
    const uint32_t tileWidth = std::min(kDigestTile, image.width);
    md5_ctx whole;
    md5_init(&whole);
    std::vector<uint8_t> row;
    for (uint32_t top = 0; top < image.height; top += tileHeight) {
        for (uint32_t left = 0; left < image.width; left += tileWidth) {
            md5_ctx tile;
            md5_init(&tile);
            hashArea(tile, image, top, std::min(top + tileHeight, image.height), left,
                     std::min(left + tileWidth, image.width), byteSamples, row);
            const DngDigest tileDigest = finish(tile);
            md5_update(&whole, tileDigest.size(), tileDigest.data());
        }
    }
    return finish(whole);
}

bool newDigestUsesBytes(const DngRawIfd& raw) {
    // Zero entries means no table. 12-bit data with a 256-entry table is hashed as bytes.
    return raw.bitsPerSample <= 8 || (raw.linearizationEntries != 0 && raw.linearizationEntries <= 256);
}
