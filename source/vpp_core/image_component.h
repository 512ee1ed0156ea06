// ImageComponent: one image plane of signed 32-bit samples with a border of 32
// samples on every side, so filters may read a little beyond the picture. Storage comes
// from and goes back to the plane pool (vpp_core/plane_pool.h).
//
// Sample (x, y) lies at getPixel(x, y) for x in -32 .. width + 31 and y in
// -32 .. height + 31; rows are `stride` = width + 64 samples apart. New planes
// are zero-filled, border included, unless made with PlaneFill::PictureUncleared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vpp_core/bulk_samples.h"
#include "vpp_core/logger.h"
#include "vpp_core/plane_pool.h"

class Image;

// What new storage of a plane holds, at its creation and at restoreStorage.
enum class PlaneFill {
    Zero,              // every sample 0, border included
    PictureUncleared,  // the border 0; the picture's own samples are whatever the storage
                       // held (the marker, with one: unwritten_growth.h): for a plane whose
                       // writer writes every one of them before anything reads them
};

// What the writer of an image (a stage's compute, a conversion step) writes of it before
// anything reads it; its planes are made to match, so that what it leaves reads as 0.
enum class OutputWrites {
    Part,         // not every sample (a window, some planes, some columns; or not known):
                  // every plane is cleared whole
    EverySample,  // every sample of every colour plane's picture area, whatever the size
                  // (1x1, odd widths): only the borders are cleared
};

constexpr PlaneFill planeFillFor(OutputWrites writes) {
    return writes == OutputWrites::EverySample ? PlaneFill::PictureUncleared : PlaneFill::Zero;
}

class ImageComponent {
public:
    static constexpr int32_t kBorder = 32;

    // A negative or oversized geometry is FATAL.
    ImageComponent(int32_t width, int32_t height, int32_t bits, int32_t xFactor, int32_t yFactor,
                   PlaneFill fill = PlaneFill::Zero);
    // Same geometry and samples (border included), a new allocation, no owner.
    ImageComponent(const ImageComponent& other);
    ImageComponent& operator=(const ImageComponent&) = delete;
    // Hands its storage to the plane pool for the next plane of the same size.
    ~ImageComponent();

    // This plane becomes a copy of `other` (geometry, depth and every sample,
    // border included); the owner is cleared. Returns `other`.
    const ImageComponent& assign(const ImageComponent& other);
    // assign without the samples: the geometry, depth and storage for them, the owner
    // cleared; returns the copy still to be made (with the copies of an image's other planes,
    // in one pass: bulk_samples::copyAll).
    bulk_samples::Copy takeShapeOf(const ImageComponent& other);

    int32_t* getPixel(int32_t x, int32_t y) { return data_ + x + static_cast<ptrdiff_t>(y) * stride_; }
    const int32_t* getPixel(int32_t x, int32_t y) const {
        return data_ + x + static_cast<ptrdiff_t>(y) * stride_;
    }

    // Copies one whole row of `stride` samples, both borders included. Planes of
    // different width or border, or a row outside the allocation, are FATAL.
    void copyRow(const ImageComponent& source, int32_t sourceRow, int32_t destinationRow);

    // Sets every sample of the allocation, border included.
    void fill(int32_t value);

    // Hands the storage to the plane pool while the plane is not used: the geometry stays,
    // but no sample may be read or written until restoreStorage. A chain lets a stage's
    // output go this way once every reader has run, so the next stage reuses the storage.
    void releaseStorage();
    // Storage again, filled as in a new plane; nothing when the plane holds storage.
    void restoreStorage();
    // Storage again, every sample 0 whatever the plane's fill (for a plane its writer never
    // wrote); a plane that holds storage is cleared.
    void restoreClearedStorage();
    PlaneFill getFill() const { return fill_; }
    bool hasStorage() const { return data_ != nullptr; }

    int32_t getWidth() const { return width_; }
    int32_t getHeight() const { return height_; }
    int32_t getBits() const { return bits_; }
    int32_t getXFactor() const { return xFactor_; }
    int32_t getYFactor() const { return yFactor_; }
    int32_t getStride() const { return stride_; }
    int32_t getBorder() const { return border_; }

    Image* getOwner() const { return owner_; }
    void setOwner(Image* owner) { owner_ = owner; }
    const Logger& getLogger() const { return logger_; }

private:
    void allocate(size_t samples, plane_pool::Contents contents);
    // New storage for the plane's geometry, filled as fill_ says.
    void allocateFilled();
    void zeroBorder();
    size_t sampleCount() const;  // stride x (height + 2 border): the samples in use

    Logger logger_;
    Image* owner_ = nullptr;
    int32_t width_;
    int32_t height_;
    int32_t bits_;
    int32_t xFactor_;
    int32_t yFactor_;
    int32_t stride_;
    int32_t border_ = kBorder;
    PlaneFill fill_ = PlaneFill::Zero;
    plane_pool::Samples buffer_;  // stride x (height + 2 border) samples
    int32_t* data_ = nullptr;      // sample (0, 0)
};
