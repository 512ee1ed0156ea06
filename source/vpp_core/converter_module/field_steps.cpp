// Frame <-> field steps: row interleaving of every plane, alpha and window
// included when both images carry them.
#include "vpp_core/converter_module/field_steps.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Planes that move between frame and field: the plane list, then alpha and
// window when both images have them.
std::vector<std::pair<const ImageComponent*, ImageComponent*>> pairedPlanes(const Image& from, Image& to) {
    std::vector<std::pair<const ImageComponent*, ImageComponent*>> pairs;
    for (int i = 0; i < from.getPlaneCount() && i < to.getPlaneCount(); ++i)
        pairs.emplace_back(from.getPlane(i), to.getPlane(i));
    const ImageInfo& a = from.getInfo();
    const ImageInfo& b = to.getInfo();
    if (a.alphaBits > 0 && b.alphaBits > 0 && from.alphaPlane != nullptr && to.alphaPlane != nullptr)
        pairs.emplace_back(from.alphaPlane, to.alphaPlane);
    const auto hasWindow = [](const Image& image) {
        return image.getInfo().window && !image.getInfo().windowDontCare && image.windowPlane != nullptr;
    };
    if (hasWindow(from) && hasWindow(to)) pairs.emplace_back(from.windowPlane, to.windowPlane);
    return pairs;
}

}  // namespace

const char* fieldParityName(int parity) {
    switch (parity) {
        case 0: return "top";
        case 1: return "bottom";
        case -1: return "unknown";
        default: return "invalid";
    }
}

void FrameToField::convert(const Image& frame, Image& field) {
    for (const auto& [framePlane, fieldPlane] : pairedPlanes(frame, field))
        for (int row = 0; row < fieldPlane->getHeight(); ++row) fieldPlane->copyRow(*framePlane, parity_ + 2 * row, row);
    field.ImageNumber = static_cast<int32_t>(2 * int64_t{frame.ImageNumber} + parity_ - 1);
    field.fieldNumber = parity_;
    parity_ ^= 1;
}

void FieldToFrame::convert(const Image& field, Image& frame) {
    if (field.fieldNumber == 0 || field.fieldNumber == 1)
        parity_ = field.fieldNumber;
    else
        logger_.print(LOG_ERROR, "unknown field number, assuming %s field", fieldParityName(parity_));
    const int bit = 1 << parity_;
    if (receivedFields_ & bit)
        logger_.print(LOG_ERROR, "%s field missing, overwriting old %s field", fieldParityName(parity_ ^ 1),
                      fieldParityName(parity_));

    // A frame of odd height has one row more of the top parity than the field
    // holds: it repeats the field's last row.
    for (const auto& [fieldPlane, framePlane] : pairedPlanes(field, frame))
        for (int frameRow = parity_, row = 0; frameRow < framePlane->getHeight(); frameRow += 2, ++row)
            framePlane->copyRow(*fieldPlane, std::min(row, fieldPlane->getHeight() - 1), frameRow);
    frame.ImageNumber = static_cast<int32_t>((int64_t{field.ImageNumber} + 1) >> 1);

    receivedFields_ |= bit;
    if (receivedFields_ == 3) receivedFields_ = 0;
    parity_ ^= 1;
}
