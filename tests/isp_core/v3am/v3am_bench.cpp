// Benchmark of the 3A stage on a 1920x1080 20-bit frame with V3AM_enable: statistics,
// both sample files (in the working directory), firmware and simulation, three frames.
// Built only on request (target v3am_bench), not a test.
#include <cstdio>
#include <memory>
#include <vector>

#include "../../planned_outputs.h"
#include "../bench_stage.h"
#include "driver/output_kinds.h"
#include "driver/shared/register_file.h"
#include "driver/shared/tuning_values_sections.h"
#include "isp_core/v3am/src/default/v3am.h"
#include "isp_core/v3am/src/default/v3am_sample_lines.h"

int main() {
    constexpr int kWidth = 1920, kHeight = 1080;
    V3AM_enable = 1;
    // Every frame writes frame 0's files (the frame number stays 0), planned as a run plans them.
    for (const char* content : {"data", "valid_data"})
        test_outputs::plan(output_kinds::kSampleFile, {v3am::SampleFile::fileName(content, 0, 0, 0)});
    auto record = makeResetRegisterRecord();
    std::unique_ptr<Image> input(Image::create(ImageInfo::frame(kWidth, kHeight, P_COLOR_GRAY, 20, 20)));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) *input->getPlane(0)->getPixel(x, y) = ((x * 977 + y * 131) % 4096) << 8;
    input->ImageNumber = 1;
    const std::vector<double> seconds = timeStageFrames<algmod::Isp64V3am>("3AM", record.get(), input.get(), 3);
    for (size_t frame = 0; frame < seconds.size(); ++frame)
        std::fprintf(stderr, "frame %zu: %.1f ms\n", frame, seconds[frame] * 1000.0);
    return 0;
}
