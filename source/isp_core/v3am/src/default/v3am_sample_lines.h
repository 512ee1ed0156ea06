// 3A statistics (3AM): the sample files, one "%08x\n" line per sample.
#pragma once

#include <string>

#include "vpp_core/hex_lines.h"

namespace v3am {

// One sample file of a frame, created (replacing) in `directory` ("" for the working
// directory) as "dump_isp<i>_sensorid<s>_3am_meas_in_<content>_frame<f>.txt"; a file
// that cannot be created or written is reported and counted by the checked writer.
class SampleFile {
public:
    SampleFile(const std::string& directory, const char* content, int ispId, int sensorId, int frameNumber);

    bool isOpen() const { return file_.isOpen(); }
    const std::string& path() const { return path_; }
    // The file's line stream; null when the file could not be created.
    HexLines* lines() { return isOpen() ? &file_.lines() : nullptr; }
    // Writes what is buffered and closes the file; returns false when a write failed.
    bool close() { return file_.close(); }

    static std::string fileName(const char* content, int ispId, int sensorId, int frameNumber);

private:
    std::string path_;
    HexLineFile file_;
};

}  // namespace v3am
