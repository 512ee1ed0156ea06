// An empty [read] outputname: the pictures and the report are still written, under names
// that start with their suffix ("_frame0_out0001.bmp", a hidden ".rpt"), which nobody
// looks for. The run goes on and says so.
#pragma once

// Warns, with the key's line and the names it leads to, when the current section (`read`)
// sets outputname to an empty text. `frames` is the number of frames the run writes and
// `report` whether it writes the report.
void warnOfEmptyOutputName(int frames, bool report);
