// Pipeline assembly: the storage of the Bayer chain's output images, held only while a
// stage's output may still be read. Every stage owns an output image for the whole frame,
// but its samples are needed only from the moment the stage runs until its last reader has
// run: the next stage, and the stages that take it as a second input (the side-input table).
// In between, the storage sits in the plane pool, where the stage that runs next takes it,
// so a frame holds a few output images at a time instead of one per stage.
#pragma once

#include <climits>
#include <cstddef>
#include <vector>

#include "driver/pipeline_side_inputs.h"
#include "vpp_core/processing_module.h"

class ChainImageRelease : public ChainListener {
public:
    // Stage index of a reader that runs after the chain (the image is never let go).
    static constexpr int kAfterChain = INT_MAX;

    // `stages` in chain order; sets itself as their listener.
    explicit ChainImageRelease(const std::vector<ProcessingModule*>& stages);
    ~ChainImageRelease() override;
    ChainImageRelease(const ChainImageRelease&) = delete;
    ChainImageRelease& operator=(const ChainImageRelease&) = delete;

    // Once the chain is initialised (the images exist): every row of `rows` whose image is
    // the output image of a chain stage makes its receiver a reader of that image; a
    // receiver outside the chain keeps the image to the end.
    void addSideReaders(const std::vector<SideInputRow>& rows,
                        const std::function<ProcessingModule*(const std::string&)>& stageNamed);

    // After the chain has run: a stage that did not run gets its storage back, every sample
    // 0 whatever its stage declared it writes (it wrote nothing), so whatever reads it after
    // the frame finds zeros, never what the storage held.
    void finish();

    // From the stages: an initialised stage has not run, so its output needs no storage yet;
    // a starting stage's does; a stage handing an image on has read its input, so every
    // output image whose readers have all run, other than the image handed on, goes.
    void initialised(ProcessingModule& module) override;
    void starting(ProcessingModule& module) override;
    void handingOn(ProcessingModule& module, const Image& image) override;

private:
    int indexOf(const ProcessingModule& module) const;

    std::vector<ProcessingModule*> stages_;
    std::vector<int> lastReader_;  // per stage: its successor, or a later side-input receiver
    std::vector<bool> started_;
    std::vector<bool> released_;
};
