// Demosaic filter: colour types and border rules.
#include "isp_core/filt/src/v2/demosaic_window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace dmsc;

struct TypeCase {
    int pattern, x, y, type;
};

TEST(DemosaicWindow, ColourTypeFollowsThePatternTable) {
    // Rows of the 2x2 cell: pattern 0: 0 1 / 3 2; 1: 1 0 / 2 3; 2: 3 2 / 0 1; 3: 2 3 / 1 0.
    const TypeCase cases[] = {
        {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 1, 3}, {0, 1, 1, 2},  //
        {1, 0, 0, 1}, {1, 1, 0, 0}, {1, 0, 1, 2}, {1, 1, 1, 3},  //
        {2, 0, 0, 3}, {2, 1, 0, 2}, {2, 0, 1, 0}, {2, 1, 1, 1},  //
        {3, 0, 0, 2}, {3, 1, 0, 3}, {3, 0, 1, 1}, {3, 1, 1, 0},  //
        // Far and outside coordinates keep their parity.
        {0, 6, 8, 0}, {0, 7, 9, 2}, {0, -1, 0, 1}, {0, -2, -1, 3}, {3, -3, -3, 0},
    };
    for (const TypeCase& c : cases)
        EXPECT_EQ(colourType(c.pattern, c.x, c.y), c.type) << "pattern " << c.pattern << " at " << c.x << "," << c.y;
}

struct IndexCase {
    int index, last, mirrored, clamped;
};

TEST(DemosaicWindow, BorderRulesStayInsideEveryPlaneSize) {
    const IndexCase cases[] = {
        {-1, 5, 1, 0}, {-4, 5, 4, 0}, {6, 5, 4, 5}, {9, 5, 1, 5}, {3, 5, 3, 3},
        // One sample: every index is that sample.
        {0, 0, 0, 0}, {-3, 0, 0, 0}, {4, 0, 0, 0},
        // Two samples: mirrored again until inside, parity kept.
        {-1, 1, 1, 0}, {-2, 1, 0, 0}, {-3, 1, 1, 0}, {2, 1, 0, 1}, {3, 1, 1, 1}, {5, 1, 1, 1},
        // Three samples.
        {-4, 2, 0, 0}, {-3, 2, 1, 0}, {5, 2, 1, 2}, {6, 2, 2, 2},
    };
    for (const IndexCase& c : cases) {
        EXPECT_EQ(mirrorIndex(c.index, c.last), c.mirrored) << c.index << " in 0.." << c.last;
        EXPECT_EQ(clampIndex(c.index, c.last), c.clamped) << c.index << " in 0.." << c.last;
    }
}

TEST(DemosaicWindow, MirrorTableCoversThePaddedRange) {
    EXPECT_EQ(mirrorTable(4, 2), (std::vector<int>{2, 1, 0, 1, 2, 3, 2, 1}));
    EXPECT_EQ(mirrorTable(1, 2), (std::vector<int>{0, 0, 0, 0, 0}));
}

}  // namespace
