// One check for every real random source: many scroll placements spread evenly over the grass cells.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "world/map_cells.h"
#include "world/map_rows.h"
#include "world/random.h"
#include "world/scroll_place.h"

namespace kodarashi::fakes {

inline void ExpectUniformScrollPlacements(Random& random) {
    MapLines map;
    for (std::size_t r = 0; r < MapRows.size(); ++r) map[r] = MapRows[r];
    std::map<std::pair<int, int>, int> counts;
    const int placements = 75000;
    for (int i = 0; i < placements; ++i) {
        Scroll_Place(map, random);
        std::pair<int, int> cell{-1, -1};
        int found = 0;
        for (int row = 0; row < 36; ++row) {
            const auto column = map[static_cast<std::size_t>(row)].find('N');
            if (column == std::string::npos) continue;
            cell = {row, static_cast<int>(column) + 1};
            ++found;
        }
        ASSERT_EQ(found, 1);
        ++counts[cell];
        map[static_cast<std::size_t>(cell.first)][static_cast<std::size_t>(cell.second - 1)] = '6';
    }
    ASSERT_EQ(counts.size(), 750u);
    const double expected = placements / 750.0;
    double chi2 = 0;
    for (const auto& [cell, n] : counts) chi2 += (n - expected) * (n - expected) / expected;
    // 749 degrees of freedom: mean 749, deviation 38.7; 960 is beyond 5 deviations.
    EXPECT_LT(chi2, 960.0);
    EXPECT_GT(chi2, 560.0);  // too even is as suspect as too uneven
}

}  // namespace kodarashi::fakes
