// The benchmarks' frame loop: a fresh stage per frame, as the pipeline builds it, into a
// counting sink, timing process() alone.
#pragma once

#include <chrono>
#include <vector>

#include "driver/shared/register_file.h"
#include "vpp_core/image.h"
#include "vpp_core/processing_module.h"

// Runs `frames` frames of `Stage` (constructed from `name` and `record`) on `input` and
// returns each frame's seconds in process(); `inspect(stage, frame)` sees every stage
// after its frame (to hash its output, say).
template <typename Stage, typename Inspect>
std::vector<double> timeStageFrames(const char* name, globalRegiVari* record, Image* input, int frames,
                                    Inspect inspect) {
    std::vector<double> seconds;
    for (int frame = 0; frame < frames; ++frame) {
        Stage stage(name, record);
        CountingModule sink("sink");
        stage.connectOutput(&sink);
        ImageInfo info = input->getInfo();
        stage.init(info);
        const auto start = std::chrono::steady_clock::now();
        stage.process(input);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        inspect(stage, frame);
    }
    return seconds;
}

template <typename Stage>
std::vector<double> timeStageFrames(const char* name, globalRegiVari* record, Image* input, int frames) {
    return timeStageFrames<Stage>(name, record, input, frames, [](Stage&, int) {});
}

inline double meanOf(const std::vector<double>& values) {
    double sum = 0.0;
    for (double v : values) sum += v;
    return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
}
