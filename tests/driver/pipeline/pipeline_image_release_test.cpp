// The chain's output images without storage between their stage's run and their last
// reader: small chains of counting stages, each of which adds 1 to its input (or passes it
// on unchanged) and may read a second input, record which outputs hold storage whenever a
// stage starts; a read of an image without storage would fail outright.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "driver/pipeline_image_release.h"
#include "vpp_core/image.h"
#include "vpp_core/processing_module.h"

namespace {

constexpr int kWidth = 8, kHeight = 4;

// Which stage outputs hold storage ('1') as each stage starts, one string per start.
std::vector<std::string> storageSeen;
std::vector<ProcessingModule*> watched;

std::string storageNow() {
    std::string now;
    for (const ProcessingModule* stage : watched) now += stage->getOutputImage()->hasStorage() ? '1' : '0';
    return now;
}

// Writes every sample of its output (made uncleared, as such a stage's is) unless it stops
// the frame: then it hands nothing on, and the stages after it never start.
class CountingStage : public ProcessingModule {
public:
    CountingStage(const std::string& name, bool passesOn, bool stops = false)
        : ProcessingModule(name), passesOn_(passesOn), stops_(stops) {}
    ~CountingStage() override { delete outputImage; }
    void configure() override {}
    void initMain(ImageInfo& info) override {
        info = ImageInfo::frame(kWidth, kHeight, P_COLOR_GRAY, 16, 16);
        requiredInfo = info;
        outputImage = Image::create(info, PlaneFill::PictureUncleared);
    }
    void procMain(Image* input) override {
        storageSeen.push_back(storageNow());
        if (stops_) return;
        const int32_t in = input != nullptr ? *input->getPixelY(kWidth - 1, kHeight - 1) : 0;
        const int32_t side = side_ != nullptr ? *side_->getPixelY(0, 0) : 0;
        if (passesOn_ && input != nullptr) {
            pushImage(input);
            return;
        }
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) *outputImage->getPixelY(x, y) = in + 1 + side;
        pushOutput();
    }
    void deinitMain() override {}
    void releaseMain() override {}
    void setSide(const Image* image) { side_ = image; }

private:
    bool passesOn_;
    bool stops_;
    const Image* side_ = nullptr;
};

// Stages "s0", "s1", ... connected in order (the last to nullModule), one per entry of
// `passesOn`; the stage numbered `stopping` stops the frame. They become the watched chain.
struct CountingChain {
    CountingChain(const std::vector<bool>& passesOn, int stopping = -1) {
        for (size_t s = 0; s < passesOn.size(); ++s) {
            stages.push_back(std::make_unique<CountingStage>("s" + std::to_string(s), passesOn[s],
                                                             static_cast<int>(s) == stopping));
            chain.push_back(stages.back().get());
        }
        for (size_t s = 0; s + 1 < chain.size(); ++s) chain[s]->connectOutput(chain[s + 1]);
        chain.back()->connectOutput(&nullModule);
        watched = chain;
        storageSeen.clear();
    }
    std::vector<std::unique_ptr<CountingStage>> stages;
    std::vector<ProcessingModule*> chain;
};

const Image* outputOf(ProcessingModule& source, int) { return source.getOutputImage(); }
void attachSide(ProcessingModule& receiver, int, const Image* image) {
    static_cast<CountingStage&>(receiver).setSide(image);
}

struct ReleaseCase {
    const char* label;
    std::vector<bool> passesOn;          // per stage
    std::vector<SideInputRow> rows;      // stage names "s0", "s1", ...
    std::vector<std::string> expected;   // storage at each start
    std::string afterChain;              // storage once the chain has run and finished
    int32_t lastValue;                   // what the last stage handed on
};

// The label names the case in listings, instead of a dump of its bytes (pointers among them).
void PrintTo(const ReleaseCase& c, std::ostream* os) { *os << c.label; }

class ChainImageReleaseTest : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(ChainImageReleaseTest, OutputsHoldStorageFromTheirRunToTheirLastReader) {
    const ReleaseCase& c = GetParam();
    CountingChain built(c.passesOn);
    std::vector<ProcessingModule*>& chain = built.chain;

    ChainImageRelease release(chain);
    ImageInfo info = ImageInfo::frame(kWidth, kHeight, P_COLOR_GRAY, 16, 16);
    chain.front()->init(info);
    EXPECT_EQ(storageNow(), std::string(chain.size(), '0')) << "initialised, nothing has run";
    const auto named = [&](const std::string& name) -> ProcessingModule* {
        for (ProcessingModule* stage : chain)
            if (stage->getName() == name) return stage;
        return nullptr;
    };
    for (const SideInputRow& row : c.rows) {
        ProcessingModule* receiver = named(row.receiver);
        if (receiver != nullptr) row.attach(*receiver, row.slot, row.image(*named(row.source), row.slot));
    }
    release.addSideReaders(c.rows, named);
    chain.front()->process(nullptr);
    release.finish();

    EXPECT_EQ(storageSeen, c.expected);
    EXPECT_EQ(storageNow(), c.afterChain);
    const Image* last = chain.back()->getLastOutput();
    ASSERT_TRUE(last != nullptr && last->hasStorage());
    EXPECT_EQ(*last->getPixelY(0, 0), c.lastValue);
}

INSTANTIATE_TEST_SUITE_P(
    Chains, ChainImageReleaseTest,
    ::testing::Values(
        // Each output lives through its successor only; the last one stays for the main path.
        ReleaseCase{"plain", {false, false, false, false}, {}, {"1000", "1100", "0110", "0011"}, "0001", 4},
        // s3 reads s0's output as a second input: s0 stays until s3 has handed on.
        ReleaseCase{"side_reader",
                    {false, false, false, false},
                    {{"s3", 0, "s0", outputOf, attachSide}},
                    {"1000", "1100", "1110", "1011"},
                    "0001",
                    4 + 1},
        // A reader the chain does not hold keeps its image to the end.
        ReleaseCase{"reader_outside",
                    {false, false, false},
                    {{"elsewhere", 0, "s0", outputOf, attachSide}},
                    {"100", "110", "111"},
                    "101",
                    3},
        // s1 hands s0's output on unchanged: s2 reads it, so it stays until s2 has run.
        ReleaseCase{"passed_on", {false, true, false, false}, {}, {"1000", "1100", "1110", "0011"}, "0001", 3},
        // s2, the last stage, passes s1's output on to the main path: it stays.
        ReleaseCase{"last_passes_on", {false, false, true}, {}, {"100", "110", "011"}, "011", 2}),
    [](const ::testing::TestParamInfo<ReleaseCase>& info) { return std::string(info.param.label); });

// A frame that stops at s1: s2 and s3 never start. After the chain their outputs hold
// storage again for whatever reads them after the frame, and every sample of it is 0:
// they were made for a writer that writes them whole, but it never ran, and what the pool
// handed out (the marker, here) must not reach a reader.
TEST(ChainImageRelease, OutputsOfStagesThatNeverStartedComeBackCleared) {
    CountingChain built({false, false, false, false}, 1);
    std::vector<ProcessingModule*>& chain = built.chain;

    ChainImageRelease release(chain);
    ImageInfo info = ImageInfo::frame(kWidth, kHeight, P_COLOR_GRAY, 16, 16);
    chain.front()->init(info);
    chain.front()->process(nullptr);
    release.finish();

    EXPECT_EQ(storageSeen, (std::vector<std::string>{"1000", "1100"}));
    EXPECT_EQ(storageNow(), "1111");  // s1 read s0 but never handed on
    for (int s = 2; s < 4; ++s) {
        const ImageComponent& plane = *chain[static_cast<size_t>(s)]->getOutputImage()->getPlane(0);
        for (int y = -plane.getBorder(); y < kHeight + plane.getBorder(); ++y)
            for (int x = -plane.getBorder(); x < kWidth + plane.getBorder(); ++x)
                ASSERT_EQ(*plane.getPixel(x, y), 0) << "s" << s << " at " << x << "," << y;
    }
}

}  // namespace
