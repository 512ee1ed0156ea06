// The source folders form layers: the framework (vpp_core) under what the driver, the
// stages and the firmware share (driver/shared), under the stages (isp_core) and the
// firmware (calib), under the drivers of both programs. Every #include of a file below a
// lower layer's folder must point down (or sideways where the table allows it): a stage
// that includes a driver, or firmware that includes a configuration reader, fails here
// with the file, the line and the include.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Layer {
    const char* folder;                    // below source/
    std::vector<const char*> mayInclude;   // include prefixes allowed from this folder
};

const Layer kLayers[] = {
    {"vpp_core", {"vpp_core/"}},
    {"driver/shared", {"driver/shared/", "vpp_core/"}},
    {"calib", {"calib/", "driver/shared/", "vpp_core/"}},
    {"isp_core", {"isp_core/", "calib/", "driver/shared/", "vpp_core/"}},
};

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The project includes of one file ("..." form), with their line numbers.
std::vector<std::pair<int, std::string>> projectIncludes(const fs::path& file) {
    std::vector<std::pair<int, std::string>> includes;
    std::ifstream in(file);
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        const std::string directive = "#include \"";
        if (!startsWith(line, directive.c_str())) continue;
        const size_t end = line.find('"', directive.size());
        if (end != std::string::npos) includes.emplace_back(lineNumber, line.substr(directive.size(), end - directive.size()));
    }
    return includes;
}

TEST(IncludeLayers, EveryIncludePointsDown) {
    const fs::path source = fs::path(PIPELINE_SOURCE_DIR) / "source";
    for (const Layer& layer : kLayers) {
        SCOPED_TRACE(layer.folder);
        const fs::path folder = source / layer.folder;
        ASSERT_TRUE(fs::is_directory(folder)) << folder;
        int files = 0;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
            ++files;
            for (const auto& [line, include] : projectIncludes(entry.path())) {
                bool allowed = false;
                for (const char* prefix : layer.mayInclude) allowed = allowed || startsWith(include, prefix);
                EXPECT_TRUE(allowed) << fs::relative(entry.path(), source).string() << ":" << line << " includes \""
                                     << include << "\"";
            }
        }
        EXPECT_GT(files, 0);
    }
}

}  // namespace
