// Memory-interface writer (MI_MP): dump files of one frame.
#include "isp_core/mi_wr/src/default/mi_dump_files.h"

#include <cstdio>

namespace algmod::mi {

std::string DumpFiles::fileName(const char* plane, int ispId, int sensorId, int frameNumber) {
    char name[128];
    std::snprintf(name, sizeof name, "dump_isp%d_sensorid%d_mi_mp_out_data_%s_frame%d", ispId, sensorId, plane,
                  frameNumber);
    return std::string(name) + ".txt";
}

DumpFiles::DumpFiles(const std::string& directory, int ispId, int sensorId, int frameNumber) {
    static const char* const kPlaneNames[kPlanes] = {"y", "cb", "cr"};
    for (int p = 0; p < kPlanes; ++p) {
        const std::string name = fileName(kPlaneNames[p], ispId, sensorId, frameNumber);
        const std::string path = directory.empty() ? name : directory + "/" + name;
        if (!files_[p].open(path)) failures_.push_back(path);
    }
}

void DumpFiles::close() {
    // Lines put after closing are dropped, never written to a closed stream.
    for (HexLineFile& file : files_) file.close();
}

}  // namespace algmod::mi
