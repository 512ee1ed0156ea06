// Whole runs of both programs, each with 1 and with 8 threads: the bundled example
// through each program and a 4x4 frame with a run log. Every file a run leaves in its
// directory, and its console, must hold the bytes pinned here by their SHA-256 digests
// (taken from the programs' runs when these pictures, videos, logs and dumps were last
// checked); the build's compile time and the report's clock time are the only text left
// out. A file the run no longer writes, or a new one, fails the row too.
#include <gtest/gtest.h>
#include <nettle/sha2.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../driver/driver_test_support.h"

namespace {

using driver_test::readFile;
using driver_test::writeFile;

// What is "(compile time: ...)" in main's version line and "Time:..." in the report,
// whatever build and clock made them.
std::string withoutTimes(std::string text) {
    // Each pair is a key and the character that ends the variable text after it. The newline in
    // "\nTime:" ties that key to the start of a line, so "Time:" in the middle of a line stays as
    // it is and is hashed.
    const std::pair<std::string, char> times[] = {{"(compile time: ", ')'}, {"\nTime:", '\n'}};
    for (const auto& [key, end] : times) {
        // The key itself stays in the text, so the search must go on from at + 1; starting again
        // at `at` would find the same key for ever. The end character stays too, so the newline
        // closing one "Time:" line can begin the match of the next.
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
            const size_t from = at + key.size();
            const size_t to = text.find(end, from);
            // Without an end character there is no telling how far the variable text reaches, so
            // the rest of the text is left unchanged.
            if (to == std::string::npos) break;
            // Only what lies between key and end character is replaced: "(compile time: 10:20)"
            // becomes "(compile time: -)". Times of different lengths thus give the same bytes,
            // while a key that vanishes from the output still changes the digest.
            text.replace(from, to - from, "-");
        }
    }
    return text;
}

// Hashes the bytes with nettle and returns the digest as 64 hexadecimal digits, the form in which
// the table below holds its pins.
std::string sha256Hex(const std::string& bytes) {
    sha256_ctx context;
    sha256_init(&context);
    // The length is passed explicitly, so zero bytes inside a picture or video are hashed like any
    // others.
    sha256_update(&context, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const uint8_t byte : digest) {
        // High half first, in lower case: the byte 0xfe gives "fe". The pins are compared as text,
        // so upper-case digits would fail every row.
        hex.push_back(kHex[byte >> 4]);
        hex.push_back(kHex[byte & 0xF]);
    }
    return hex;
}

// Every regular file below the working directory, by its relative name.
std::set<std::string> filesHere() {
    std::set<std::string> names;
    // The iterator yields paths such as "./case/feature_list.txt"; lexically_relative drops the
    // leading "./", so the names match the keys of the pinned tables. Directories are not listed
    // themselves, only the regular files in them.
    for (const auto& entry : std::filesystem::recursive_directory_iterator("."))
        if (entry.is_regular_file()) names.insert(entry.path().lexically_relative(".").string());
    return names;
}

// The console's digest shares the map with the files' digests under this key. The rows below spell
// it out as a literal, so both spellings have to change together.
const char* const kConsole = "(console)";

// One row of the table. setUp is called once for each thread count, so it must be repeatable, and
// it writes by relative names, so it needs the scratch directory to be in place already. The
// digests must have an entry for kConsole, because the test reads it with at(), which throws when
// the key is absent.
struct PinnedRun {
    const char* label;
    const char* program;
    std::function<void()> setUp;  // the inputs and the configuration
    std::vector<std::string> arguments;
    std::map<std::string, std::string> digests;  // of every file the run writes, and kConsole
};

// The bundled example configuration `name` and its input, in the working directory.
std::function<void()> bundledExample(const std::string& name) {
    // The name is captured by value: the function is called from the table long after
    // bundledExample has returned, when a reference to its argument would dangle.
    return [name] {
        const std::string examples = std::string(PIPELINE_SOURCE_DIR) + "/examples/";
        // The script's standard output is discarded, and the quotes keep a source path with spaces
        // in one piece. A failed ASSERT here leaves only this lambda; the test goes on to run the
        // program and reports further failures.
        ASSERT_EQ(std::system(("perl '" + examples + "make_example_input.pl' >/dev/null").c_str()), 0);
        // The configuration is copied so that the row can pass it by its bare name, which keeps
        // the path of the source tree out of the program's arguments.
        writeFile(name, readFile(examples + name));
    };
}

// A 4x4 frame of 0x123 (12 bits, little-endian), developed with a run log.
void fourByFourWithARunLog() {
    std::string frame;
    for (int i = 0; i < 16; ++i) frame += std::string("\x23\x01", 2);
    // The configuration below says in.raw, but the input is a series whose frame number goes
    // before the extension, so frame 0 is read from in0.raw.
    writeFile("in0.raw", frame);
    // The outputname o and the logFile entry account for o_frame0_out0001.bmp and run.log among
    // this row's pins.
    writeFile("cfg.ini", "[main]\nlogFile = run.log\n[read]\noutputname = o\nwidth = 4\nheight = 4\n"
                         "[HDR0]\nfilename = in.raw\nbit = 12\n");
}

// Three rows with two thread counts make six runs. Both runs of a row are held to the same
// digests, so a result that depends on the number of threads fails at least one of them.
TEST(PinnedRuns, EveryFileAndTheConsoleKeepTheirBytesForOneAndEightThreads) {
    // A pin is the digest of the text after withoutTimes, so a digest taken directly from a file
    // with a "Time:" line would not match. The two example rows hold equal digests for some files,
    // such as case/feature_list.txt; a change to such a file's contents may need new pins in both.
    const PinnedRun runs[] = {
        {"bundled example", PIPELINE_SIM_BINARY, bundledExample("example.ini"), {"-pf", "example.ini", "-rpt"},
         {
             {"(console)", "fe8608ffca8a37df3abf028e2d141c43d63f7bd3116045e192d4ea99028b26cf"},
             {"3d_denoise.ref", "5c02028f54fd3454035abc6c1179c06b3ea8690ea3ff9fd7d60d9c3ef798edb6"},
             {"case/dump_isp0_sensor0_register_frame0.txt", "1a6afc4cac3b4192878e64ba8205c8963814b776c179002ad2a8732f606ff187"},
             {"case/dump_isp0_sensor0_register_frame1.txt", "0336462e74f16c06725f625e2c585e1e20096da8e1e4c9d863ac2986ada53ff5"},
             {"case/env_isp0_sensor0_hdr0_280x1e0_frame0.txt", "023bfee6b8707702a4b0125931b680b67e02350fb88ffc908dba577c3eb0db16"},
             {"case/env_isp0_sensor0_hdr0_280x1e0_frame1.txt", "b783849ff12aa483ae7b55ca182d037f0e78a18510ff633bccfb5203f84a0d51"},
             {"case/feature_list.txt", "37202dd5caab69f7f2a2962fd019bd214237a051a3613e29a1c8e6587389dd7a"},
             {"chart.rpt", "deed912caf19cc6d0ca9cf26911bf6c3d1acd360ec46e4c27f8d7cbf01f9a3f5"},
             {"chart.yuv", "0bb29ecd31deb0313135533afa6c07fc7b2c6df502d3c7f5d68176096326dc86"},
             {"chart0_frame0_exposure_infor.txt", "9527e561c29efc4066b8a8ae54f186d36f799a08322976fdc9cda1e556ed4d17"},
             {"chart1_frame1_exposure_infor.txt", "9527e561c29efc4066b8a8ae54f186d36f799a08322976fdc9cda1e556ed4d17"},
             {"chart_frame0_out0001.bmp", "de7764fac959dd04c536aa267d58c8346ad415e20d48c0f64fcbfa40ead3ec84"},
             {"chart_frame1_out0001.bmp", "ed75273b0fa30ffc9ad1396e19b6f276eb18bf18dd2f65d9925155c32337bc47"},
             {"debugFile_1.txt", "50e6c43d2607a7967409d42234fa7e5bc36981fec417916ef4a5ee2fafd00243"},
             {"debugFile_2.txt", "a773dbc8bd7bcac695adfad9fefa2be738284282e89db543fedf826c88125ded"},
             {"debugFile_3.txt", "12b5ed59c006ab74607819492fdc54dee9495e8f3d182288df15348ac17d781f"},
             {"dump_isp0_sensorid0_mi_mp_out_data_cb_frame0.txt", "6b60e2c3adc2362e880aa33386a915a137c4cb3801940b744fa8bebe0ceb2e24"},
             {"dump_isp0_sensorid0_mi_mp_out_data_cb_frame1.txt", "100f21c20d02ed4fb99c1ffda3b7e8431066718132e8a790847667b8a28b5221"},
             {"dump_isp0_sensorid0_mi_mp_out_data_cr_frame0.txt", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
             {"dump_isp0_sensorid0_mi_mp_out_data_cr_frame1.txt", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
             {"dump_isp0_sensorid0_mi_mp_out_data_y_frame0.txt", "d001aaea9651dcfb71f66f47a40784bf14b85308be90c8809b3ceda5c157fdf4"},
             {"dump_isp0_sensorid0_mi_mp_out_data_y_frame1.txt", "375bedc015fb254144cdb2968f8ac59c348e0d07b97b38378d7e12a357068e11"},
             {"sensor_last.inf", "df638a442ce723906e25ec44d56475e86cb2c054d2d7547439d8817106a684c7"},
             {"sensor_last_last.inf", "f25ad7b275b54896eb917ef99b4a9ffde4b0e6802d342e2ebdc2f4bde85e4a54"},
         }},
        {"bundled example of the earlier program", PIPELINE_SIM_V1_BINARY, bundledExample("example_v1.ini"),
         {"-pf", "example_v1.ini"},
         {
             {"(console)", "a05bf2476e25bb9a5bddf8b5eb7cb369f56df07e103180153c158f3dee6298bb"},
             {"3d_denoise.ref", "6d74913b264c27313a67fd47bc83666cb4ea2dcab8ba8c6af7fbf78964dc7e4e"},
             {"case/dump_isp0_sensor0_register_frame0.txt", "e61300c93c0594337d4332d9c5a731308196d857b2f238985f971615ff940afc"},
             {"case/dump_isp0_sensor0_register_frame1.txt", "ced47669ff5b7eac74466b2c005b8d6a9d3f5efd2f04613388ad14312618956b"},
             {"case/env_isp0_sensor0_hdr0_280x1e0_frame0.txt", "023bfee6b8707702a4b0125931b680b67e02350fb88ffc908dba577c3eb0db16"},
             {"case/env_isp0_sensor0_hdr0_280x1e0_frame1.txt", "b783849ff12aa483ae7b55ca182d037f0e78a18510ff633bccfb5203f84a0d51"},
             {"case/feature_list.txt", "37202dd5caab69f7f2a2962fd019bd214237a051a3613e29a1c8e6587389dd7a"},
             {"chart.yuv", "9955a7be911a5c5a41cdd064bf89417850b2d59f34aa3331447d0b97afbaaf15"},
             {"chart0_frame0_exposure_infor.txt", "9527e561c29efc4066b8a8ae54f186d36f799a08322976fdc9cda1e556ed4d17"},
             {"chart1_frame1_exposure_infor.txt", "9527e561c29efc4066b8a8ae54f186d36f799a08322976fdc9cda1e556ed4d17"},
             {"chart_frame0_out0001.bmp", "8e8d8751642093e039a80e5de9fef6c419a27c1ac6396a8e5258f5818d4d1f54"},
             {"chart_frame1_out0001.bmp", "5270b6ee9098ac125df4588c063c414c03c5eb04cdf26a18be07de2cdccfb937"},
             {"dump_isp0_sensorid0_mi_mp_out_data_cb_frame0.txt", "080685106a884fc0f6e51e81ef539f4b105d3024dc768e24183279f72364bd68"},
             {"dump_isp0_sensorid0_mi_mp_out_data_cb_frame1.txt", "60e117fd79347ab51bd12bd22b649038c3564173e9b52742a6e85ff584e837b9"},
             {"dump_isp0_sensorid0_mi_mp_out_data_cr_frame0.txt", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
             {"dump_isp0_sensorid0_mi_mp_out_data_cr_frame1.txt", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
             {"dump_isp0_sensorid0_mi_mp_out_data_y_frame0.txt", "b6016cc983ad76dad848057d60fb582fcc4744634df3798aed6960df1b8ab570"},
             {"dump_isp0_sensorid0_mi_mp_out_data_y_frame1.txt", "9303345e85348b5203a5762fa93a552900b5c23219f1e0a67fa06d25fbeaaa23"},
             {"sensor_last.inf", "cc56b45b87a61459b83824037259e798b58039316615bea89cd0e53f494a3576"},
             {"sensor_last_last.inf", "f25ad7b275b54896eb917ef99b4a9ffde4b0e6802d342e2ebdc2f4bde85e4a54"},
         }},
        {"4x4 frame with a run log", PIPELINE_SIM_BINARY, fourByFourWithARunLog, {"-pf", "cfg.ini"},
         {
             {"(console)", "96f52436523c45b332f102dd5fd3de901fc25f39c5c13e940499113826b97873"},
             {"3d_denoise.ref", "fd128c7d3c7d2eb320200e58293e80ef6ac2dbeb51d01c7e603b9c7057dd31f8"},
             {"debugFile_1.txt", "e2c92d47029fd1c5ff161a8955bcb92a9bce496a72ca206f96e27f3df4b5a122"},
             {"debugFile_2.txt", "e2c92d47029fd1c5ff161a8955bcb92a9bce496a72ca206f96e27f3df4b5a122"},
             {"debugFile_3.txt", "e2c92d47029fd1c5ff161a8955bcb92a9bce496a72ca206f96e27f3df4b5a122"},
             {"in0_frame0_exposure_infor.txt", "88ba4f960a810860bda85159c6f62bb297cf5e809ce0114d88005220b2bed997"},
             {"o_frame0_out0001.bmp", "216aedc61b323f1e94e3240859c8a3f3695242f11cda88023421bab7b7c358d6"},
             {"run.log", "9314f01bf791c2b9a282e252a1f28ca8e8469fd812938f134cecf2004404024e"},
             {"sensor_last.inf", "892be1965c182e84939bfb1d3b0e58cc2b4f8263fe01826fab49468bef7de5e2"},
         }},
    };
    for (const PinnedRun& row : runs) {
        for (const char* threads : {"1", "8"}) {
            // The six runs share the same assertions, so the trace is what tells which row and
            // thread count a failure belongs to.
            SCOPED_TRACE(std::string(row.label) + ", OMP_NUM_THREADS=" + threads);
            // A new directory for each run: files left by the run before would otherwise be listed
            // as inputs and drop out of the comparison.
            driver_test::ScratchDir scratch;
            row.setUp();
            // Taken after setUp and before the program starts, so that the list holds the inputs
            // and nothing the run writes.
            const std::set<std::string> inputs = filesHere();
            driver_test::ProgramOptions options;
            options.environment = {{"OMP_NUM_THREADS", threads}};
            const driver_test::ProgramRun run = driver_test::runProgram(row.program, row.arguments, options);
            // A failed exit status does not end the test, so the comparisons below still show
            // which files differ or are absent.
            EXPECT_EQ(run.exitStatus, 0) << run.output;
            std::map<std::string, std::string> digests = {{kConsole, sha256Hex(withoutTimes(run.output))}};
            // Files are told apart by name alone: a name that was there before the run is skipped,
            // whatever the run does to its contents.
            for (const std::string& name : filesHere())
                if (inputs.count(name) == 0) digests[name] = sha256Hex(withoutTimes(readFile(name)));
            // The loop below compares the console as well; this separate check is there to print
            // the whole output when it differs.
            EXPECT_EQ(digests[kConsole], row.digests.at(kConsole)) << run.output;
            for (const auto& [name, digest] : row.digests) {
                // The count is checked first because operator[] would add an empty entry for a
                // file that was not written, and the failure would then show an empty digest
                // instead of "(missing)".
                EXPECT_EQ(digests.count(name) != 0 ? digests[name] : "(missing)", digest) << name;
            }
            // The loop above goes from pins to files, this one from files to pins; only together
            // do they require the two sets of names to be equal. An unpinned file x.txt has a
            // count of 0 here and fails.
            for (const auto& [name, digest] : digests) EXPECT_EQ(row.digests.count(name), 1u) << "a new file: " << name;
        }
    }
}

}  // namespace
