// Demosaic filter tests: 9x9 windows built from a rule per position.
#pragma once

#include <array>
#include <cstdint>

#include "isp_core/filt/src/v2/demosaic_window.h"

namespace dmsc_test {

// A 9x9 window around its centre, P(dy, dx) for dy, dx in -4..4.
class Window9 {
public:
    explicit Window9(int32_t fill = 0) { samples_.fill(fill); }
    template <typename Rule>
    static Window9 from(Rule rule) {
        Window9 w;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) w.set(dy, dx, rule(dy, dx));
        return w;
    }
    Window9& set(int dy, int dx, int32_t v) {
        samples_[(dy + 4) * 9 + (dx + 4)] = v;
        return *this;
    }
    dmsc::Window view() const { return {samples_.data() + 40, 9}; }

private:
    std::array<int32_t, 81> samples_{};
};

}  // namespace dmsc_test
