// ProcessingModule chain: call order, format negotiation, depth-first push,
// shutdown, and every ERROR and FATAL case; NullModule and CountingModule.
#include "vpp_core/processing_module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

using vpp_test::fatalLine;
using vpp_test::header;
using vpp_test::LoggingTest;

// A stage that records every hook call and, in initMain, sets the luma and
// chroma depth of the format it outputs.
class RecordingStage : public ProcessingModule {
public:
    // Keeps a reference to the caller's vector, not a copy: stages given the same vector write one
    // interleaved record, which is how the tests see the order of calls across modules. The vector
    // must outlive the stage.
    RecordingStage(const std::string& name, std::vector<std::string>& calls, int outputBits)
        : ProcessingModule(name), calls_(calls), outputBits_(outputBits) {}
    // The stage owns the image made in initMain. Tests that never call shutdown free it here;
    // after a shutdown the pointer is already null and the delete does nothing.
    ~RecordingStage() override { delete outputImage; }

    void configure() override { record("configure"); }
    void initMain(ImageInfo& info) override {
        // Recorded before the depths are changed below, so the text shows the format as the
        // predecessor left it.
        record("initMain " + info.toString());
        // Both flags are cleared so that the absence of a window becomes a condition. The
        // requirement is set this late on purpose: it takes effect only if the base class checks
        // it after initMain.
        if (rejectWindow) {
            requiredInfo.window = false;
            requiredInfo.windowDontCare = false;
        }
        // The info is both input and output: what is written here is what the next module
        // receives. The image is created afterwards so that it has the announced format.
        info.lumaBits = info.chromaBits = outputBits_;
        outputImage = Image::create(info);
    }
    void procMain(Image* image) override {
        // The enter and leave records bracket the push, so whatever the successors record during
        // it lands between them.
        record("enter " + std::to_string(image->ImageNumber));
        if (imageToPush != nullptr)
            pushImage(imageToPush);
        else
            pushOutput();
        record("leave");
    }
    void deinitMain() override { record("deinitMain"); }
    void releaseMain() override {
        record("releaseMain");
        releaseOutputImage();
    }

    bool rejectWindow = false;
    // Not owned: the test keeps the image alive while the stage may push it.
    Image* imageToPush = nullptr;  // pushed instead of the output image when set

private:
    void record(const std::string& call) { calls_.push_back(getName() + " " + call); }

    std::vector<std::string>& calls_;
    int outputBits_;
};

// The vector is declared before the stages because they hold references to it; members are built
// in this order and destroyed in reverse.
class ChainTest : public LoggingTest {
protected:
    std::vector<std::string> calls;
    // The three depths differ from each other and from the incoming 16 bits, so a format passed on
    // from the wrong stage shows up in the expected text.
    RecordingStage a{"A", calls, 10};
    RecordingStage b{"B", calls, 12};
    RecordingStage c{"C", calls, 8};
    ImageInfo incoming = ImageInfo::frame(4, 2, P_COLOR_GRAY, 16, 16);

    void connectAll() {
        a.connectOutput(&b);
        b.connectOutput(&c);
        c.connectOutput(&nullModule);
    }
    std::string errorLine(const std::string& module, const std::string& text) {
        return header(module, "ERROR") + text + "\n";
    }
};

TEST_F(ChainTest, InitRunsDownTheChainRewritingTheFormat) {
    connectAll();
    a.init(incoming);
    // The depth each stage sees is its predecessor's output: 16 from the caller, then 10 from A,
    // then 12 from B. Configure and initMain of one stage both finish before the next stage
    // starts.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "A configure", "A initMain 4x2, gray, prog, 16 bits, no alpha, no window",
                         "B configure", "B initMain 4x2, gray, prog, 10 bits, no alpha, no window",
                         "C configure", "C initMain 4x2, gray, prog, 12 bits, no alpha, no window"}));
    EXPECT_EQ(incoming.lumaBits, 8) << "the caller's info ends as the last module's output format";
    EXPECT_EQ(a.getOutputInfo().lumaBits, 10);
    EXPECT_EQ(b.getOutputInfo().lumaBits, 12);
    EXPECT_EQ(c.getOutputInfo().lumaBits, 8);
    EXPECT_TRUE(a.isInitialized() && b.isInitialized() && c.isInitialized());
    // Before any frame is processed, the last output is already the stage's own image.
    EXPECT_EQ(a.getLastOutput(), a.getOutputImage());
}

TEST_F(ChainTest, PushRunsDepthFirstAndShutdownUnwinds) {
    connectAll();
    a.init(incoming);
    calls.clear();
    auto input = std::unique_ptr<Image>(Image::create(ImageInfo::frame(4, 2, P_COLOR_GRAY, 16, 16)));
    input->ImageNumber = 5;
    a.process(input.get());
    EXPECT_EQ(calls, (std::vector<std::string>{"A enter 5", "B enter 5", "C enter 5", "C leave", "B leave",
                                               "A leave"}));
    // No stage here sets a number on its output, so the 5 was carried from the input through all
    // three modules by the base class.
    EXPECT_EQ(c.getOutputImage()->ImageNumber, 5);
    EXPECT_EQ(b.getLastOutput(), b.getOutputImage());

    calls.clear();
    a.shutdown();
    // Deinitialising runs down the chain, releasing runs back up, so C gives up its image before B
    // and A do.
    EXPECT_EQ(calls, (std::vector<std::string>{"A deinitMain", "B deinitMain", "C deinitMain", "C releaseMain",
                                               "B releaseMain", "A releaseMain"}));
    EXPECT_FALSE(a.isInitialized() || b.isInitialized() || c.isInitialized());
    EXPECT_EQ(a.getOutputImage(), nullptr);
    EXPECT_EQ(logText(), "") << "a clean chain logs nothing";

    // A shut-down chain may be initialised again.
    ImageInfo again = ImageInfo::frame(4, 2, P_COLOR_GRAY, 16, 16);
    a.init(again);
    EXPECT_TRUE(c.isInitialized());
}

TEST_F(ChainTest, FatalCases) {
    const std::string fatalA = header("A", "FATAL");
    a.connectOutput(&b);
    EXPECT_EQ(fatalLine([&] { a.connectOutput(&c); }), fatalA + "attempt to change output connection\n");

    // B was never given a successor; A's connection to it does not count as one.
    EXPECT_EQ(fatalLine([&] { b.init(incoming); }),
              header("B", "FATAL") + "not connected to successor while initializing\n");
    EXPECT_TRUE(calls.empty()) << "refused before configure runs";

    EXPECT_EQ(fatalLine([&] { c.checkInputInfo(nullptr); }), header("C", "FATAL") + "incoming ImageInfo is NULL\n");
}

// A stage that narrows its requirement to images without a window plane rejects
// one with a window, after its own initMain has run.
TEST_F(ChainTest, RequirementIsCheckedAfterInitMain) {
    c.connectOutput(&nullModule);
    c.rejectWindow = true;
    ImageInfo windowed = ImageInfo::frame(4, 2, P_COLOR_GRAY, 8, 8);
    windowed.window = true;
    const std::string line = fatalLine([&] { c.init(windowed); });
    EXPECT_EQ(line, header("C", "FATAL") + "Incoming image info does not meet the requirements!\n" +
                        "Incoming: 4x2, gray, prog, 8 bits, no alpha, window\n" +
                        "Required: no window\n");
    EXPECT_EQ(calls.size(), 2u) << "configure and initMain ran first";
}

TEST_F(ChainTest, LongRequirementMessageIsCutLikeEveryLine) {
    // The long name, together with the optional fields set below, pushes the message past the
    // length at which a line is cut.
    const std::string name(78, 's');
    RecordingStage stage(name, calls, 8);
    stage.connectOutput(&nullModule);
    stage.rejectWindow = true;
    ImageInfo windowed = ImageInfo::frame(1920, 1080, P_COLOR_P422, 10, 8);
    windowed.window = true;
    windowed.skinProtBits = 4;
    windowed.frameRate = 29.97;
    const std::string full = header(name, "FATAL") + "Incoming image info does not meet the requirements!\n" +
                             "Incoming: 1920x1080, 422p, prog, 10 Y bits, 8 C bits, no alpha, 4 skinProt bits, " +
                             "window, 29.97 Hz\nRequired: no window";
    // Guards the cut position below: 253 of the 261 characters remain, so the last eight, "o
    // window", are lost and a newline ends the line.
    ASSERT_EQ(full.size(), 261u);
    EXPECT_EQ(fatalLine([&] { stage.init(windowed); }), full.substr(0, 253) + "\n");  // ends "Required: n"
}

TEST_F(ChainTest, ErrorCases) {
    connectAll();
    a.init(incoming);
    ImageInfo second = ImageInfo::frame(4, 2, P_COLOR_GRAY, 16, 16);
    const size_t callsBefore = calls.size();
    a.init(second);
    EXPECT_EQ(calls.size(), callsBefore) << "a second init does nothing";
    EXPECT_EQ(logText(), errorLine("A", "tried to initialize twice"));

    RecordingStage lonely("Lonely", calls, 8);
    lonely.shutdown();
    // The log accumulates over the test, so the earlier error is expected again in front of the
    // new one.
    EXPECT_EQ(logText(), errorLine("A", "tried to initialize twice") +
                             errorLine("Lonely", "attempt to shutdown uninitialized module"));
    EXPECT_EQ(logLineCounts[LOG_ERROR], 2);
}

TEST_F(ChainTest, PushOfAnotherFormatIsReportedAndStillDelivered) {
    connectAll();
    a.init(incoming);
    // Only the width differs from A's announced 4x2 at 10 bits.
    auto odd = std::unique_ptr<Image>(Image::create(ImageInfo::frame(6, 2, P_COLOR_GRAY, 10, 10)));
    odd->ImageNumber = 3;
    a.imageToPush = odd.get();
    calls.clear();
    a.process(odd.get());
    EXPECT_EQ(logText(),
              errorLine("A", "module outputs image of different format than specified at initialization time") +
                  errorLine("A", "initialized format was: 4x2, gray, prog, 10 bits, no alpha, no window") +
                  errorLine("A", "output frame's format is: 6x2, gray, prog, 10 bits, no alpha, no window"));
    // Entry 0 is A's own enter record, so entry 1 is the first thing B does.
    EXPECT_EQ(calls[1], "B enter 3") << "the image reaches the successor";
    EXPECT_EQ(a.getLastOutput(), odd.get());
}

TEST_F(ChainTest, MissingImageIsReportedAndNotPushed) {
    connectAll();
    a.init(incoming);
    calls.clear();
    a.pushImage(nullptr);
    EXPECT_EQ(logText(), errorLine("A", "module doesn't output a valid image"));
    EXPECT_TRUE(calls.empty()) << "nothing reaches the successor";
}

TEST_F(ChainTest, PushWithoutSuccessor) {
    // Connecting explicitly to null lets init pass, unlike never connecting at all, which is
    // fatal; the missing successor is then reported only at the push.
    c.connectOutput(nullptr);
    c.init(incoming);
    c.pushOutput();
    EXPECT_EQ(logText(), errorLine("C", "pushing image from module without successor"));
}

TEST_F(ChainTest, NullModuleServesAnyNumberOfPredecessors) {
    a.connectOutput(&nullModule);
    c.connectOutput(&nullModule);
    for (int frame = 0; frame < 2; ++frame) {
        ImageInfo infoA = ImageInfo::frame(4, 2, P_COLOR_GRAY, 16, 16);
        // Copied before A's init rewrites infoA to 10 bits, so C still starts from 16.
        ImageInfo infoC = infoA;
        a.init(infoA);
        c.init(infoC);
        auto input = std::unique_ptr<Image>(Image::create(infoA));
        a.process(input.get());
        c.process(input.get());
        // A shuts down while C's chain still ends in the same null module; C's shutdown must then
        // log no error either.
        a.shutdown();
        c.shutdown();
    }
    EXPECT_EQ(nullModule.getName(), "NULL");
    EXPECT_EQ(logText(), "");
}

TEST_F(ChainTest, CountingModuleCountsWhatReachesIt) {
    CountingModule counter("Counter");
    c.connectOutput(&counter);
    c.init(incoming);
    auto input = std::unique_ptr<Image>(Image::create(ImageInfo::frame(4, 2, P_COLOR_GRAY, 16, 16)));
    // The same image is sent three times: arrivals are counted, not distinct images.
    for (int i = 0; i < 3; ++i) c.process(input.get());
    EXPECT_EQ(counter.getCount(), 3);
    counter.resetCount();
    EXPECT_EQ(counter.getCount(), 0);
}

}  // namespace
