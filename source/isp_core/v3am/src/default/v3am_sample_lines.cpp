// 3A statistics (3AM): the sample files.
#include "isp_core/v3am/src/default/v3am_sample_lines.h"

#include <cstdio>

namespace v3am {

// Names one sample file of a frame from its content, ISP, sensor and frame number, and opens it
// under the given directory.
std::string SampleFile::fileName(const char* content, int ispId, int sensorId, int frameNumber) {
    char name[128];
    std::snprintf(name, sizeof name, "dump_isp%d_sensorid%d_3am_meas_in_%s_frame%d", ispId, sensorId, content,
                  frameNumber);
    // Added outside the 128-byte buffer, so a name cut short by snprintf still ends in ".txt".
    return std::string(name) + ".txt";
}

SampleFile::SampleFile(const std::string& directory, const char* content, int ispId, int sensorId, int frameNumber)
    : path_(directory.empty() ? fileName(content, ispId, sensorId, frameNumber)
                              : directory + "/" + fileName(content, ispId, sensorId, frameNumber)) {
    file_.open(path_);
}

}  // namespace v3am
