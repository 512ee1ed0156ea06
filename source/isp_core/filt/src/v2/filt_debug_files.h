// Demosaic filter v2.2: the three debug text files ("debugFile_1.txt" .. "debugFile_3.txt").
//
// The program that has them creates them empty for every run, once the run holds its
// working directory (createProcessWide); the first demosaic of the run fills them (width,
// height, then one "%d\n" line per pixel: the demoire measure, 0, and the eastward
// gradient scaled to 0..255) and closes them; later frames leave them alone. The run
// finishes files the demosaic never reached (finishProcessWide), or discards them when
// it ends before its first frame (discardProcessWide).
#pragma once

#include <cstdio>
#include <string>

#include "isp_core/filt/src/v2/demosaic_passes.h"
#include "vpp_core/output/output_file.h"

namespace dmsc {

// The names of the three files, in order.
extern const char* const kDebugFileNames[3];

class FiltDebugFiles : public DemosaicTrace {
public:
    // Creates the three files in `directory` ("" for the working directory, where they
    // are named as the run's plan names them; checked output files, given their names when
    // closed). A file that cannot be created receives nothing.
    explicit FiltDebugFiles(const std::string& directory);
    // No files: nothing is ever written.
    FiltDebugFiles() : pending_(false) {}
    ~FiltDebugFiles() override;  // discards files still open: only close() names them
    FiltDebugFiles(const FiltDebugFiles&) = delete;
    FiltDebugFiles& operator=(const FiltDebugFiles&) = delete;

    // True until one frame has been written.
    bool pending() const { return pending_; }

    void begin(int width, int height) override;
    void pixel(int32_t demoireMeasure, int32_t eastGradient) override;
    void end() override;  // flushes and closes the files; nothing is written afterwards

    // Closes (and names) the files still open; nothing is written afterwards.
    void close();
    // Removes the files still open, leaving their final names as they were.
    void discard();

    // The files of the working directory; they exist once createProcessWide has run.
    static FiltDebugFiles& processWide();
    static void createProcessWide();
    static void finishProcessWide();
    static void discardProcessWide();

private:
    // Creates the files in `directory` (named when closed), first closing any open ones.
    void open(const std::string& directory);

    // A file with its own output buffer: lines are appended in memory and written in
    // large blocks.
    struct BufferedFile {
        OutputFile file;
        std::string buffer;
        void line(int32_t value);
        void flush();
        void close();
        void discard();
    };

    BufferedFile files_[3];
    bool pending_ = true;
};

}  // namespace dmsc
