// Defect-pixel cluster correction (Dpcc, 0x2900-0x2960): line images and the forwarded gain image.
#include "isp_core/dpcc/src/default/dpcc_line_images.h"

#include <algorithm>
#include <vector>

#include "isp_core/common/parallel_rows.h"

namespace algmod::dpcc {
namespace {

// Row `row` of a line image := input row `inputRow` with the low 4 bits of every sample cleared.
void takeInputRow(const ImageComponent& input, int inputRow, int frameHeight, ImageComponent& line, int row) {
    const int32_t* in = input.getPixel(0, foldRow(inputRow, frameHeight));
    int32_t* out = line.getPixel(0, row);
    const int width = std::min(input.getWidth(), line.getWidth());
    for (int x = 0; x < width; ++x) out[x] = in[x] & 0xFFF0;
}

// Rows 1 .. end of `line` := rows 0 .. end - 1 of `previous`: one row of delay.
void delayRows(const ImageComponent& previous, ImageComponent& line) {
    const int rows = line.getHeight();
    // copyRow refuses planes that do not match with a fatal error, which must not be thrown
    // inside a parallel loop: such planes take the plain walk and its error.
    const bool matching = previous.getWidth() == line.getWidth() && previous.getBorder() == line.getBorder() &&
                          previous.getHeight() + previous.getBorder() >= rows - 1;
    if (!matching) {
        for (int row = 1; row < rows; ++row) line.copyRow(previous, row - 1, row);
        return;
    }
    forEachRow(rows - 1, static_cast<size_t>(line.getWidth()), 1,
               [&](int row) { line.copyRow(previous, row, row + 1); });
}

}  // namespace

void fillLeadingLineImages(const ImageComponent& input, int frameHeight, ImageComponent& line0,
                           ImageComponent& line1) {
    std::vector<int> inputRows(static_cast<size_t>(std::max(line0.getHeight(), 0)));
    int inputRow = 2;
    for (int& taken : inputRows) {
        taken = inputRow;
        // Down the frame, then back and forth over the last two rows.
        inputRow = inputRow + 1 < frameHeight ? inputRow + 1 : inputRow - 1;
    }
    forEachRow(line0.getHeight(), static_cast<size_t>(line0.getWidth()), 1, [&](int row) {
        takeInputRow(input, inputRows[static_cast<size_t>(row)], frameHeight, line0, row);
    });
    takeInputRow(input, 1, frameHeight, line1, 0);
    delayRows(line0, line1);
}

void fillCorrectedLineImage(const WorkPlanes& planes, ImageComponent& line2) {
    const int width = std::min(planes.width, line2.getWidth());
    const int rows = std::min(planes.height, line2.getHeight());
    forEachRow(rows, static_cast<size_t>(width), 1, [&](int y) {
        const int32_t* corrected = planes.correctedRow(y);
        int32_t* out = line2.getPixel(0, y);
        for (int x = 0; x < width; ++x) out[x] = static_cast<int32_t>(static_cast<uint32_t>(corrected[x]) << 4);
    });
}

void fillUncorrectedLineImage(const ImageComponent& input, int frameHeight, const ImageComponent& line1,
                              ImageComponent& line2) {
    takeInputRow(input, 0, frameHeight, line2, 0);
    delayRows(line1, line2);
}

void fillTrailingLineImages(const ImageComponent& input, int frameHeight, const ImageComponent& line2,
                            ImageComponent& line3, ImageComponent& line4) {
    takeInputRow(input, 1, frameHeight, line3, 0);
    delayRows(line2, line3);
    takeInputRow(input, 0, frameHeight, line4, 0);
    delayRows(line3, line4);
}

void forwardGainRows(const ImageComponent& gainInput, ImageComponent& gainOutput) {
    const int depth = gainOutput.getBits();
    const int32_t unity = depth >= 2 && depth <= 32 ? static_cast<int32_t>(uint32_t{1} << (depth - 2)) : 1;
    gainOutput.fill(unity);
    const bool sameGeometry =
        gainInput.getWidth() == gainOutput.getWidth() && gainInput.getBorder() == gainOutput.getBorder();
    const int width = std::min(gainInput.getWidth(), gainOutput.getWidth());
    for (int k = 2; k < gainInput.getHeight() && k - 2 < gainOutput.getHeight(); ++k) {
        if (sameGeometry) {
            gainOutput.copyRow(gainInput, k, k - 2);
        } else {
            std::copy(gainInput.getPixel(0, k), gainInput.getPixel(0, k) + width, gainOutput.getPixel(0, k - 2));
        }
    }
}

}  // namespace algmod::dpcc
