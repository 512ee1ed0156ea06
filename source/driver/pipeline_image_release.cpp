// Pipeline assembly: the storage of the Bayer chain's output images, held only while a
// stage's output may still be read.
#include "driver/pipeline_image_release.h"

#include <algorithm>

// Lets the output images of a chain share storage by tracking, per chain position, the last stage
// that reads each one. It must be constructed before the chain is initialised to receive those
// callbacks; side readers are added once the images exist, and finish follows the run. While
// stages run, their callbacks restore an output before it is written and release it after its last
// reader. The stages must outlive this object, whose destructor detaches it from them.
ChainImageRelease::ChainImageRelease(const std::vector<ProcessingModule*>& stages)
    : stages_(stages), lastReader_(stages.size()), started_(stages.size()), released_(stages.size()) {
    for (size_t s = 0; s < stages_.size(); ++s) {
        // The last stage's picture goes on to the main path.
        lastReader_[s] = s + 1 < stages_.size() ? static_cast<int>(s + 1) : kAfterChain;
        stages_[s]->setListener(this);
    }
}

ChainImageRelease::~ChainImageRelease() {
    for (ProcessingModule* stage : stages_) stage->setListener(nullptr);
}

int ChainImageRelease::indexOf(const ProcessingModule& module) const {
    const auto found = std::find(stages_.begin(), stages_.end(), &module);
    return found == stages_.end() ? -1 : static_cast<int>(found - stages_.begin());
}

void ChainImageRelease::addSideReaders(const std::vector<SideInputRow>& rows,
                                       const std::function<ProcessingModule*(const std::string&)>& stageNamed) {
    for (const SideInputRow& row : rows) {
        ProcessingModule* source = stageNamed(row.source);
        ProcessingModule* receiver = stageNamed(row.receiver);
        if (source == nullptr) continue;
        const Image* image = row.image(*source, row.slot);
        for (size_t s = 0; s < stages_.size(); ++s) {
            // Images are matched by address, so a side image that is no stage's main output
            // changes nothing here.
            if (image == nullptr || stages_[s]->getOutputImage() != image) continue;
            const int reader = receiver != nullptr ? indexOf(*receiver) : -1;
            // The maximum only moves a release later: an image read by stages 9 and 29 is held
            // until 29.
            lastReader_[s] = std::max(lastReader_[s], reader < 0 ? kAfterChain : reader);
        }
    }
}

void ChainImageRelease::finish() {
    for (size_t s = 0; s < stages_.size(); ++s)
        if (!started_[s] && stages_[s]->getOutputImage() != nullptr)
            stages_[s]->getOutputImage()->restoreClearedStorage();
}

void ChainImageRelease::initialised(ProcessingModule& module) {
    if (module.getOutputImage() != nullptr) module.getOutputImage()->releaseStorage();
}

void ChainImageRelease::starting(ProcessingModule& module) {
    const int s = indexOf(module);
    if (s < 0) return;
    started_[s] = true;
    released_[s] = false;
    if (module.getOutputImage() != nullptr) module.getOutputImage()->restoreStorage();
}

// A module outside the chain has index -1 and releases nothing, as every last reader is at least
// 1.
void ChainImageRelease::handingOn(ProcessingModule& module, const Image& image) {
    const int current = indexOf(module);
    for (size_t s = 0; s < stages_.size(); ++s) {
        Image* output = stages_[s]->getOutputImage();
        // A stage may hand on an earlier stage's image; that one is skipped but not marked
        // released, so a later call can still let it go.
        if (!started_[s] || released_[s] || lastReader_[s] > current || output == nullptr || output == &image)
            continue;
        output->releaseStorage();
        released_[s] = true;
    }
}
