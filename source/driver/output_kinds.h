// The kinds of the program's outputs, as its plan (output_plan.h) names them: what each is
// called in messages, and whether it is written in place as the run goes (a log) or under
// a temporary name and replaced when complete (every other).
#pragma once

#include "vpp_core/output/run_files.h"

namespace output_kinds {

inline constexpr OutputKind kPicture{"picture", false};
inline constexpr OutputKind kVideo{"video", false};
inline constexpr OutputKind kReport{"report", false};
inline constexpr OutputKind kLog{"log", true};
inline constexpr OutputKind kDngSampleDump{"DNG sample dump", false};
inline constexpr OutputKind kStateFile{"state file", false};
inline constexpr OutputKind kDebugFile{"debug file", false};
inline constexpr OutputKind kBlockList{"block list", false};
inline constexpr OutputKind kRegisterLog{"register log", false};
inline constexpr OutputKind kMemoryDump{"memory-interface dump", false};
inline constexpr OutputKind kInputDump{"input dump", false};
inline constexpr OutputKind kSampleFile{"3A sample file", false};
inline constexpr OutputKind kExposureRecord{"exposure record", false};         // written beside its frame's input
inline constexpr OutputKind kWhiteBalanceRecord{"white-balance record", false};  // written beside its frame's input

}  // namespace output_kinds
