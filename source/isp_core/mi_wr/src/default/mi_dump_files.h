// Memory-interface writer (MI_MP): the three dump files of one frame (y, cb, cr), created in a given
// directory and written through buffered streams.
#pragma once

#include <string>
#include <vector>

#include "vpp_core/hex_lines.h"

namespace algmod::mi {

class DumpFiles {
public:
    // Creates (replacing) "dump_isp<i>_sensorid<s>_mi_mp_out_data_{y,cb,cr}_frame<f>.txt"
    // in `directory` ("" for the working directory), in the order y, cb, cr.
    DumpFiles(const std::string& directory, int ispId, int sensorId, int frameNumber);
    ~DumpFiles() = default;  // files not closed are discarded
    DumpFiles(const DumpFiles&) = delete;
    DumpFiles& operator=(const DumpFiles&) = delete;

    // "%08x %08x\n" lines (byte address, byte value) of the y and cb files.
    HexLines& luma() { return files_[0].lines(); }
    HexLines& chroma() { return files_[1].lines(); }

    // Flushes and closes the files in the order y, cb, cr (the cr file stays empty in
    // the semi-planar layout); a file that cannot be written completely is reported.
    void close();

    // The files that could not be created; their lines are dropped.
    const std::vector<std::string>& failures() const { return failures_; }

    static std::string fileName(const char* plane, int ispId, int sensorId, int frameNumber);

private:
    static constexpr int kPlanes = 3;
    HexLineFile files_[kPlanes];
    std::vector<std::string> failures_;
};

}  // namespace algmod::mi
