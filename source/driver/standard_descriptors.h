// The three standard descriptors, held before the run opens anything.
#pragma once

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (standard input for
// reading, the others for writing). A process started with one of them closed would
// otherwise hand that number to the first file it opens, and every printf or warning would
// land in that file: the working directory's lock, the video. False when /dev/null cannot
// be opened; the run must not go on then.
bool holdStandardDescriptors();
