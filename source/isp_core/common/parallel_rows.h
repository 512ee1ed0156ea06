// When a stage's row loop is worth a team of threads: waking the team costs more than a
// small frame's work, and on a busy machine far more. Loops below the limit run on the
// calling thread; the results are the same either way.
#pragma once

#include <cstddef>

#include "vpp_core/team_chunks.h"

namespace algmod {

// The limit, in light per-pixel steps: about a 256 x 256 frame. Tests lower it to 0 to
// run small frames on the team.
inline std::size_t& parallelWorkLimit() {
    static std::size_t limit = std::size_t{1} << 16;
    return limit;
}

// `samples` handled by the loop, each costing about `costPerSample` light steps.
inline bool worthParallel(std::size_t samples, std::size_t costPerSample = 1) {
    return samples * costPerSample >= parallelWorkLimit();
}

// rowStep(y) for every y in 0 .. rows - 1, on the team when rows x samplesPerRow samples
// are worth it, in chunks of rows (see team_chunks.h). Each call must write only what
// belongs to its own row, so that the order of the rows cannot show in the result.
template <typename RowStep>
void forEachRow(int rows, std::size_t samplesPerRow, std::size_t costPerSample, const RowStep& rowStep) {
    const bool parallel = rows > 1 && worthParallel(static_cast<std::size_t>(rows) * samplesPerRow, costPerSample);
#pragma omp parallel for if (parallel) schedule(dynamic, rowChunk(rows))
    for (int y = 0; y < rows; ++y) rowStep(y);
}

}  // namespace algmod
