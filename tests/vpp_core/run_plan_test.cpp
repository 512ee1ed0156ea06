// The plan of a run's outputs: an output is opened only under a name it holds, as the sort
// of output it was planned (a log or not), and nothing at all while no plan is made; its
// check names the first output that cannot be written as planned.
#include "vpp_core/output/output_plan_check.h"
#include "vpp_core/output/run_files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "scratch_working_directory.h"
#include "test_support.h"
#include "driver/output_kinds.h"
#include "vpp_core/output/output_file.h"

namespace {

// A scratch working directory with an empty plan, forgotten again at the end.
class RunPlanTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.entered());
        clearRunFiles();
        resetOutputFailures();
    }
    void TearDown() override {
        clearRunFiles();
        resetOutputFailures();
    }

    vpp_test::ScratchWorkingDirectory scratch_;
};

struct OpenRow {
    const char* name;
    bool log;
    bool planMade;  // the plan below is made before this row
    bool opens;
};

// With no plan made no output opens at all; with one, only under the names it holds,
// each as the sort of output it was planned (a log or not).
TEST_F(RunPlanTest, OnlyThePlannedNamesOpen) {
    const OpenRow rows[] = {
        {"o.bmp", false, false, false},   // no plan: nothing opens
        {"run.log", true, false, false},  // not even a log
        {"o.bmp", false, true, true},
        {"run.log", true, true, true},
        {"env_hdr0_6x4_frame0.txt", false, true, true},
        {"other.bmp", false, true, false},           // planned by nobody
        {"./o.bmp", false, true, false},             // the plan's own spelling only
        {"o.bmp", true, true, false},                // not a log
        {"run.log", false, true, false},             // a log
        {"env_hdr0_6x4_frame1.txt", false, true, false},  // another frame's
        {"env_hdr0_zz_frame0.txt", false, true, false},   // no size
        {"env_hdr1_6x4_frame0.txt", false, true, false},  // another exposure's
    };
    int failures = 0;
    for (const OpenRow& row : rows) {
        SCOPED_TRACE(std::string(row.name) + (row.log ? " as a log" : "") + (row.planMade ? "" : " with no plan"));
        if (row.planMade && plannedOutputCount() == 0) {
            planRunOutput(output_kinds::kPicture, "o.bmp", "[read] outputname = o");
            planRunOutput(output_kinds::kLog, "run.log", "[main] logFile = run.log");
            planRunOutputPattern(output_kinds::kInputDump, "env_hdr0_", "_frame0.txt", "[read] dump_case_enable = 2");
        }
        testing::internal::CaptureStderr();
        OutputFile file;
        EXPECT_EQ(row.log ? file.openLog(row.name) : file.open(row.name), row.opens);
        if (!row.opens) ++failures;
        file.discard();
        const std::string printed = testing::internal::GetCapturedStderr();
        const std::string refusal = "error: cannot write " + std::string(row.name) + ": internal error: the run";
        EXPECT_EQ(printed.find(refusal) != std::string::npos, !row.opens) << printed;
        if (!row.planMade) {
            EXPECT_NE(access(row.name, F_OK), 0) << "nothing created";
        }
    }
    EXPECT_EQ(outputFailureCount(), failures);
    EXPECT_NE(access("other.bmp", F_OK), 0) << "never created";
}

// One output planned by a row: its kind, name (or a pattern's two parts) and owner.
struct Planned {
    OutputKind kind;
    std::string name;
    std::string suffix = "";  // a pattern's part after the size; empty for a name
};

struct FaultRow {
    const char* name;
    std::function<void()> setUp;
    std::vector<Planned> outputs;
    PlanFault::Kind fault;
    std::string output = "";  // the name of the output the fault names
    std::string other = "";   // the earlier output it meets, or the input, or the reason
    std::vector<std::string> directories = {};
    std::vector<std::string> inputs = {};
};

std::string shown(const PlanFault& fault) {
    switch (fault.kind) {
        case PlanFault::Kind::kSharedFile: return fault.other.shownName();
        case PlanFault::Kind::kInput: return fault.input;
        case PlanFault::Kind::kCannotCreate:
        case PlanFault::Kind::kDirectory: return fault.reason;
        default: return "";
    }
}

TEST_F(RunPlanTest, TheFirstOutputThatCannotBeWrittenAsPlannedIsNamed) {
    namespace K = output_kinds;
    using F = PlanFault::Kind;
    const FaultRow rows[] = {
        {"every output in a writable directory", [] {}, {{K::kPicture, "o.bmp"}, {K::kVideo, "v.yuv"}}, F::kNone},
        {"an output without a name", [] {}, {{K::kPicture, "o.bmp"}, {K::kVideo, ""}}, F::kNoName, ""},
        {"two outputs by one name", [] {}, {{K::kPicture, "o.bmp"}, {K::kReport, "./o.bmp"}}, F::kSharedFile,
         "./o.bmp", "o.bmp"},
        {"two outputs by a hard link", [] {
             vpp_test::writeFile("o.bmp", "earlier");
             ASSERT_EQ(link("o.bmp", "v.yuv"), 0);
         },
         {{K::kPicture, "o.bmp"}, {K::kVideo, "v.yuv"}}, F::kSharedFile, "v.yuv", "o.bmp"},
        {"two outputs by a link to a file still to come", [] { ASSERT_EQ(symlink("o.bmp", "v.yuv"), 0); },
         {{K::kPicture, "o.bmp"}, {K::kVideo, "v.yuv"}}, F::kSharedFile, "v.yuv", "o.bmp"},
        {"two logs on one file", [] {}, {{K::kLog, "run.log"}, {K::kLog, "./run.log"}}, F::kNone},
        {"one record planned twice", [] {}, {{K::kExposureRecord, "r.txt"}, {K::kExposureRecord, "r.txt"}}, F::kNone},
        {"two records of one kind by two names", [] {},
         {{K::kExposureRecord, "r.txt"}, {K::kExposureRecord, "./r.txt"}}, F::kSharedFile, "./r.txt", "r.txt"},
        {"a log and a picture by one name", [] {}, {{K::kLog, "o.bmp"}, {K::kPicture, "o.bmp"}}, F::kSharedFile,
         "o.bmp", "o.bmp"},
        {"a name and a pattern in a directory still to be made", [] {},
         {{K::kLog, "case/env_6x4_frame1.txt"}, {K::kInputDump, "case/env_", "_frame1.txt"}}, F::kSharedFile,
         "case/env_<w>x<h>_frame1.txt", "case/env_6x4_frame1.txt", {"case"}},
        {"a pattern and a later name", [] {},
         {{K::kInputDump, "env_", "_frame1.txt"}, {K::kPicture, "./env_40x30_frame1.txt"}}, F::kSharedFile,
         "./env_40x30_frame1.txt", "env_<w>x<h>_frame1.txt"},
        {"a name of another frame than the pattern's", [] {},
         {{K::kLog, "env_6x4_frame2.txt"}, {K::kInputDump, "env_", "_frame1.txt"}}, F::kNone},
        {"a pattern and an input of its form", [] { vpp_test::writeFile("env_9x9_frame0.txt", "<matfile/>"); },
         {{K::kInputDump, "env_", "_frame0.txt"}}, F::kInput, "env_<w>x<h>_frame0.txt", "env_9x9_frame0.txt", {},
         {"env_9x9_frame0.txt"}},
        {"an output that is an input by another name", [] { vpp_test::writeFile("in0.raw", "samples"); },
         {{K::kPicture, "./in0.raw"}}, F::kInput, "./in0.raw", "in0.raw", {}, {"in0.raw"}},
        {"an output in a missing directory", [] {}, {{K::kPicture, "out/o.bmp"}}, F::kCannotCreate, "out/o.bmp",
         "out: No such file or directory"},
        {"an output beside a file used as its directory", [] { vpp_test::writeFile("blocker", "a file"); },
         {{K::kPicture, "blocker/o.bmp"}}, F::kCannotCreate, "blocker/o.bmp", "blocker: Not a directory"},
        {"an output that is a directory", [] { ASSERT_EQ(mkdir("o.bmp", 0777), 0); }, {{K::kPicture, "o.bmp"}},
         F::kCannotCreate, "o.bmp", "o.bmp: Is a directory"},
        {"outputs in the directory the run makes", [] {}, {{K::kRegisterLog, "case/r.txt"}, {K::kLog, "case/../x.log"}},
         F::kNone, "", "", {"case/"}},
        {"a pattern in a missing directory", [] {}, {{K::kInputDump, "none/env_", "_frame0.txt"}}, F::kCannotCreate,
         "none/env_<w>x<h>_frame0.txt", "none: No such file or directory"},
        {"a directory the run cannot make", [] {}, {{K::kRegisterLog, "a/case/r.txt"}}, F::kDirectory, "a/case",
         "a: No such file or directory", {"a/case"}},
        {"a descriptor of the run's own", [] {}, {{K::kLog, "/dev/fd/7"}}, F::kDescriptorOfRun, "/dev/fd/7"},
        {"outputs on a device that keeps nothing", [] {}, {{K::kVideo, "/dev/null"}, {K::kPicture, "/dev/null"}},
         F::kNone},
    };
    for (const FaultRow& row : rows) {
        SCOPED_TRACE(row.name);
        clearRunFiles();
        const std::string directory = "row" + std::to_string(&row - rows);
        ASSERT_EQ(mkdir(directory.c_str(), 0777), 0);
        ASSERT_EQ(chdir(directory.c_str()), 0);
        row.setUp();
        for (const std::string& input : row.inputs) ASSERT_TRUE(registerRunInput(input));
        for (const std::string& name : row.directories) planRunDirectory(name, "[read] case_directory");
        for (const Planned& output : row.outputs) {
            if (output.suffix.empty())
                planRunOutput(output.kind, output.name, "the row");
            else
                planRunOutputPattern(output.kind, output.name, output.suffix, "the row");
        }
        const PlanFault fault = findPlanFault();
        ASSERT_EQ(chdir(".."), 0);
        EXPECT_EQ(static_cast<int>(fault.kind), static_cast<int>(row.fault));
        if (row.fault == PlanFault::Kind::kNone) continue;
        EXPECT_EQ(fault.output.shownName(), row.output);
        EXPECT_EQ(shown(fault), row.other);
    }
}

// Entries before `first` were checked when they were planned: a fault among them is not
// named again, while a later output that meets one of them is.
TEST_F(RunPlanTest, ALaterCheckNamesOnlyTheOutputsPlannedSinceTheFirst) {
    planRunOutput(output_kinds::kPicture, "o.bmp", "frame 0");
    planRunOutput(output_kinds::kReport, "o.bmp", "the report");
    const size_t first = plannedOutputCount();
    EXPECT_EQ(static_cast<int>(findPlanFault(first).kind), static_cast<int>(PlanFault::Kind::kNone));
    planRunOutput(output_kinds::kVideo, "./o.bmp", "frame 1");
    const PlanFault fault = findPlanFault(first);
    EXPECT_EQ(static_cast<int>(fault.kind), static_cast<int>(PlanFault::Kind::kSharedFile));
    EXPECT_EQ(fault.output.owner, "frame 1");
    EXPECT_EQ(fault.other.owner, "frame 0");
}

// Standard output is an output of the plan, known by the file it reaches: a log there is
// written through it, any other output there is refused.
TEST_F(RunPlanTest, TheConsoleIsKnownByItsFile) {
    const int saved = dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    std::fflush(stdout);
    const int console = open("console.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    ASSERT_GE(console, 0);
    ASSERT_EQ(dup2(console, STDOUT_FILENO), STDOUT_FILENO);
    close(console);
    planRunOutput(output_kinds::kLog, "./console.txt", "[main] logFile");
    const PlanFault logThere = findPlanFault();
    const int stream = consoleStreamAt(placeOfName("console.txt"));
    planRunOutput(output_kinds::kPicture, "console.txt", "[read] outputname");
    const PlanFault pictureThere = findPlanFault();
    // Opened by any name of the console's file: a log is written through the console's
    // stream, in order with its text; any other output is refused.
    std::printf("console text, ");
    OutputFile log;
    const bool logOpened = log.openLog("./console.txt");
    log.write("a log line\n", 11);
    log.close();
    std::printf("more console text\n");
    testing::internal::CaptureStderr();
    OutputFile picture;
    const bool pictureOpened = picture.open("console.txt");
    const std::string refusal = testing::internal::GetCapturedStderr();
    // A frame's file whose final name leads there takes no name either.
    ASSERT_EQ(symlink("console.txt", "rec.txt"), 0);
    vpp_test::writeFile("rec.tmp", "a complete file");
    const std::string taken = finalNameRefusal("console.txt", "rec.tmp", "rec.txt");
    std::fflush(stdout);
    ASSERT_EQ(dup2(saved, STDOUT_FILENO), STDOUT_FILENO);
    close(saved);
    EXPECT_TRUE(logOpened);
    EXPECT_FALSE(pictureOpened);
    EXPECT_NE(refusal.find("error: cannot write console.txt: it is the file standard output writes to"),
              std::string::npos)
        << refusal;
    EXPECT_EQ(vpp_test::readFile("console.txt"), "console text, a log line\nmore console text\n");
    EXPECT_EQ(taken, "it is the file standard output writes to");
    EXPECT_EQ(static_cast<int>(logThere.kind), static_cast<int>(PlanFault::Kind::kNone));
    EXPECT_EQ(stream, STDOUT_FILENO);
    EXPECT_EQ(static_cast<int>(pictureThere.kind), static_cast<int>(PlanFault::Kind::kConsole));
    EXPECT_EQ(pictureThere.stream, STDOUT_FILENO);
    EXPECT_STREQ(consoleStreamName(pictureThere.stream), "standard output");
    EXPECT_EQ(consoleStreamAt(placeOfName("console.txt")), -1) << "once standard output is elsewhere";
}

}  // namespace
