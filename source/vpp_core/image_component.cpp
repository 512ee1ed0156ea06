// ImageComponent: plane geometry, allocation and row/plane copies.
#include "vpp_core/image_component.h"

#include <algorithm>
#include <new>

#include "vpp_core/bulk_samples.h"
#include "vpp_core/plane_pool.h"

namespace {

// Largest plane allocation, border included (8 GiB of samples): far above any
// sensor frame, low enough that index arithmetic never overflows.
constexpr size_t kMaxPlaneSamples = size_t{1} << 31;

}  // namespace

ImageComponent::ImageComponent(int32_t width, int32_t height, int32_t bits, int32_t xFactor, int32_t yFactor,
                               PlaneFill fill)
    : logger_("ImageComponent"),
      width_(width),
      height_(height),
      bits_(bits),
      xFactor_(xFactor),
      yFactor_(yFactor),
      fill_(fill) {
    if (width < 0 || height < 0) logger_.fatal("invalid plane size %d x %d", width, height);
    const size_t stride = static_cast<size_t>(width) + 2 * kBorder;
    const size_t rows = static_cast<size_t>(height) + 2 * kBorder;
    // Dividing the limit instead of multiplying the sides keeps the test itself from overflowing.
    if (stride > kMaxPlaneSamples / rows)
        logger_.fatal("plane size %d x %d too large (at most %zu samples)", width, height, kMaxPlaneSamples);
    stride_ = static_cast<int32_t>(stride);
    allocateFilled();
}

// Copies geometry and samples, borders included, but neither the owner nor the fill setting. The
// source must hold storage, because the length comes from its geometry and not from its buffer.
ImageComponent::ImageComponent(const ImageComponent& other)
    : logger_(other.logger_.getName()),
      width_(other.width_),
      height_(other.height_),
      bits_(other.bits_),
      xFactor_(other.xFactor_),
      yFactor_(other.yFactor_),
      stride_(other.stride_),
      border_(other.border_) {
    allocate(other.sampleCount(), plane_pool::Contents::Unwritten);
    bulk_samples::copy(other.buffer_.data(), other.sampleCount(), buffer_.data());
}

size_t ImageComponent::sampleCount() const {
    return static_cast<size_t>(stride_) * (static_cast<size_t>(height_) + 2 * static_cast<size_t>(border_));
}

ImageComponent::~ImageComponent() { plane_pool::give(std::move(buffer_)); }

// The old buffer is given up before the new one is taken, so its samples are lost and pointers
// into it become invalid.
void ImageComponent::allocate(size_t samples, plane_pool::Contents contents) {
    try {
        plane_pool::give(std::move(buffer_));
        buffer_ = plane_pool::take(samples, contents);
    } catch (const std::bad_alloc&) {
        try {
            // fatal throws, and its message is passed on as XOutOfMemory so that callers can tell
            // a memory shortage from other fatal errors.
            logger_.fatal("cannot allocate a plane of %d x %d samples", width_, height_);
        } catch (const XFatalError& fatal) {
            throw XOutOfMemory(fatal.what());
        }
    }
    // Skips the border rows and the left border to reach sample (0, 0): with width 4 and border 2
    // the stride is 8, and (8 + 1) * 2 = 18.
    data_ = buffer_.data() + static_cast<ptrdiff_t>(stride_ + 1) * border_;
}

void ImageComponent::allocateFilled() {
    if (fill_ == PlaneFill::Zero) {
        allocate(sampleCount(), plane_pool::Contents::Zero);
        return;
    }
    // The border is written from this thread: new storage comes zeroed by the team, which
    // so takes its first touch; kept storage costs no wake-up of the team.
    allocate(sampleCount(), plane_pool::Contents::Any);
    zeroBorder();
}

void ImageComponent::zeroBorder() {
    int32_t* const storage = buffer_.data();
    const size_t total = sampleCount();
    // Without rows the whole storage is border, and the row arithmetic below would start from row
    // -1.
    if (height_ == 0) {
        std::fill(storage, storage + total, 0);
        return;
    }
    const size_t stride = static_cast<size_t>(stride_), border = static_cast<size_t>(border_);
    const size_t width = static_cast<size_t>(width_);
    // The rows above and the left border of row 0; between rows, the right border of one
    // row and the left border of the next lie side by side; the right border of the last
    // row and the rows below.
    std::fill(storage, storage + border * stride + border, 0);
    const int32_t runs = height_ - 1;
    for (int32_t y = 0; y < runs; ++y) {
        // With width 4, border 2 and stride 8, y = 0 gives 16 + 2 + 4 = 22: samples 22 to 25 are
        // cleared, and row 1 starts at 26.
        int32_t* run = storage + (border + static_cast<size_t>(y)) * stride + border + width;
        std::fill(run, run + 2 * border, 0);
    }
    std::fill(storage + (border + static_cast<size_t>(runs)) * stride + border + width, storage + total, 0);
}

const ImageComponent& ImageComponent::assign(const ImageComponent& other) {
    if (&other == this) return other;
    bulk_samples::copyAll({takeShapeOf(other)});
    return other;
}

// Takes the other plane's geometry but only describes the sample copy; the caller must run it
// before either buffer changes. For the plane itself the length is 0 and the owner stays.
bulk_samples::Copy ImageComponent::takeShapeOf(const ImageComponent& other) {
    if (&other == this) return {other.buffer_.data(), 0, buffer_.data()};
    width_ = other.width_;
    height_ = other.height_;
    bits_ = other.bits_;
    xFactor_ = other.xFactor_;
    yFactor_ = other.yFactor_;
    stride_ = other.stride_;
    border_ = other.border_;
    // The storage grows only when it is too small.
    if (buffer_.size() < other.sampleCount()) allocate(other.sampleCount(), plane_pool::Contents::Unwritten);
    // Needed even when the storage is kept, since a new stride or border moves sample (0, 0).
    data_ = buffer_.data() + static_cast<ptrdiff_t>(stride_ + 1) * border_;
    owner_ = nullptr;
    return {other.buffer_.data(), other.sampleCount(), buffer_.data()};
}

void ImageComponent::copyRow(const ImageComponent& source, int32_t sourceRow, int32_t destinationRow) {
    if (source.width_ != width_ || source.border_ != border_)
        logger_.fatal("trying to copy from image with width %d+%d to image with width %d+%d", source.width_,
                      source.border_, width_, border_);
    const auto rowInside = [](const ImageComponent& plane, int32_t row) {
        // Border rows count as valid: with border 2 and 3 rows, -2 to 4 are accepted.
        return row >= -plane.border_ && row < plane.height_ + plane.border_;
    };
    if (!rowInside(source, sourceRow) || !rowInside(*this, destinationRow))
        logger_.fatal("trying to copy row %d of a plane of %d rows to row %d of a plane of %d rows", sourceRow,
                      source.height_, destinationRow, height_);
    const int32_t* from = source.getPixel(-source.border_, sourceRow);
    // Equal width and border make the strides equal, so one stride copies the row with both side
    // borders.
    std::copy(from, from + stride_, getPixel(-border_, destinationRow));
}

void ImageComponent::releaseStorage() {
    plane_pool::give(std::move(buffer_));
    // The null pointer marks the storage as released, which both restore methods test; the
    // geometry stays, so they can allocate the same size again.
    data_ = nullptr;
}

void ImageComponent::restoreStorage() {
    // Does nothing while storage is held. After a release the earlier samples do not come back;
    // the plane is filled as at construction.
    if (data_ == nullptr) allocateFilled();
}

// Leaves the plane zero in either case, whatever its fill setting.
void ImageComponent::restoreClearedStorage() {
    if (data_ == nullptr)
        allocate(sampleCount(), plane_pool::Contents::Zero);
    else
        fill(0);
}

// Covers the borders too, and any spare samples of a buffer kept from a larger shape.
void ImageComponent::fill(int32_t value) { std::fill(buffer_.begin(), buffer_.end(), value); }
