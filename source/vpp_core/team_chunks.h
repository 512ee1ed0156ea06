// How a parallel loop hands its iterations to the OpenMP team: in chunks, each taken by the
// next thread that asks (schedule(dynamic, teamChunk(n))), about eight per thread. On shared
// cores the system puts threads aside at any time; with one fixed slice per thread the whole
// team would wait at the loop's end for the slowest slice, with small chunks the others take
// over its iterations. What each iteration writes is the same whoever runs it.
#pragma once

#include <omp.h>

#include <algorithm>
#include <cstddef>

inline std::size_t teamChunk(std::size_t iterations) {
    const std::size_t threads = static_cast<std::size_t>(std::max(1, omp_get_max_threads()));
    return std::max<std::size_t>(1, iterations / (8 * threads));
}

// The same for a loop over `rows` rows.
inline int rowChunk(int rows) { return static_cast<int>(teamChunk(static_cast<std::size_t>(std::max(rows, 0)))); }
