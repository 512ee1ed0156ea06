// An empty [read] outputname.
#include "driver/output_name_note.h"

#include <string>

#include "driver/config_access.h"
#include "driver/config_place.h"
#include "driver/pipeline_frame_outputs.h"
#include "vpp_core/diagnostics.h"
#include "vpp_core/file_name_pattern.h"

void warnOfEmptyOutputName(int frames, bool report) {
    if (!configKeyIsSet("outputname") || !getConfigString("outputname").empty()) return;
    // The picture writer numbers its file 1.
    FileNamePattern picture;
    picture.parse(framePicturePattern("", 0));
    const std::string names = "the pictures are named " + picture.makeName(1) + (frames > 1 ? " onwards" : "") +
                              (report ? " and the report .rpt, a hidden file" : "");
    printWarning("%s: [read] outputname is empty: %s; set outputname to name them",
                 configKeyPlace("read", "outputname").c_str(), names.c_str());
}
