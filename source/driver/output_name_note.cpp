// An empty [read] outputname.
#include "driver/output_name_note.h"

#include <string>

#include "driver/config_access.h"
#include "driver/config_place.h"
#include "driver/pipeline_frame_outputs.h"
#include "driver/report.h"
#include "vpp_core/diagnostics.h"

void warnOfEmptyOutputName(int frames, bool report) {
    if (!configKeyIsSet("outputname") || !getConfigString("outputname").empty()) return;
    const std::string names = "the pictures are named " + framePictureName("", 0) + (frames > 1 ? " onwards" : "") +
                              (report ? " and the report " + reportFileName("") + ", a hidden file" : "");
    printWarning("%s: [read] outputname is empty: %s; set outputname to name them",
                 configKeyPlace("read", "outputname").c_str(), names.c_str());
}
