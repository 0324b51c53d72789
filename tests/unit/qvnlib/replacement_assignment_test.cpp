/*
 * Tests hungarianDeadPixelsInstance, which gives each dead pixel a healthy replacement pixel, with
 * defaultReplacementCost or a given cost of the row and column offset. The tests check the default
 * cost of each neighbour, how ties break, and that input with no valid assignment gives an empty
 * result. On tiny sensors the total cost must equal an exhaustive minimum. On shaped, full-size
 * and random maps each dead pixel must get the same replacement as
 * testing_support::oracleReplacements. Throughout, a healthy pixel serves at most two dead pixels,
 * and its second use adds one to the cost.
 */
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <map>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "qvnlib/replacement_assignment.h"
#include "support/dead_pixel_maps.h"
#include "support/replacement_assignment_oracle.h"

namespace {

using qvnlib::SimplePixel;
using testing_support::DeadPixelMap;

TEST(ReplacementAssignmentTest, DefaultCostOfTheEightNeighbours)
{
    struct Case {
        int dr, dc, cost;
    };
    // Above and left cost 10, the upper diagonals 20, right and below 30, the lower diagonals 40.
    // A step of two columns, (0,2), costs 60, more than any neighbour.
    const Case cases[] = {{-1, 0, 10}, {0, -1, 10}, {-1, -1, 20}, {-1, 1, 20}, {0, 1, 30},
                          {1, 0, 30},  {1, -1, 40}, {1, 1, 40},   {0, 0, 0},   {0, 2, 60}};
    for (const Case& c : cases) {
        EXPECT_EQ(qvnlib::defaultReplacementCost(c.dr, c.dc), c.cost) << c.dr << "," << c.dc;
    }
}

TEST(ReplacementAssignmentTest, EqualCostsResolveTowardsEarlierPixels)
{
    struct Case {
        const char* name;
        int height, width;
        std::vector<SimplePixel> dead;
        std::vector<SimplePixel> expected;
    };
    // Tie example: a dead (2,3) has (1,3) above and (2,2) to the left, both at cost 10, and the
    // result is (1,3), the pixel earlier in row order. For (0,0) the right and lower neighbours
    // both cost 30, and (0,1) wins over (1,0).
    const std::vector<Case> cases = {
        {"none", 5, 5, {}, {}},
        {"below the top row takes the pixel above, not the left one", 5, 5, {{2, 3}}, {{1, 3}}},
        {"top row takes the left neighbour", 5, 5, {{0, 2}}, {{0, 1}}},
        {"first pixel takes the right neighbour, not the one below", 5, 5, {{0, 0}}, {{0, 1}}},
        {"two side by side take the two above", 5, 5, {{2, 1}, {2, 2}}, {{1, 1}, {1, 2}}},
        {"input order is kept", 5, 5, {{2, 2}, {2, 1}}, {{1, 2}, {1, 1}}},
        {"two of three dead share the last healthy pixel", 1, 3, {{0, 0}, {0, 2}}, {{0, 1}, {0, 1}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qvnlib::hungarianDeadPixelsInstance(c.height, c.width, c.dead), c.expected) << c.name;
    }
}

TEST(ReplacementAssignmentTest, AHugeSensorCostsOnlyThePixelsTheSearchesReach)
{
    // 900 million pixels: state the size of the sensor would take gigabytes and seconds per call.
    const std::vector<SimplePixel> dead = {{15000, 15000}, {0, 0}, {29999, 29999}, {15000, 15001}};
    // (0,0) has nothing above or to the left, so it takes its right neighbour at cost 30. Every
    // other dead pixel takes the pixel above at cost 10, including (15000,15001), whose left
    // neighbour is dead.
    const std::vector<SimplePixel> expected = {{14999, 15000}, {0, 1}, {29998, 29999}, {14999, 15001}};
    EXPECT_EQ(qvnlib::hungarianDeadPixelsInstance(30000, 30000, dead), expected);
}

TEST(ReplacementAssignmentTest, RefusesInputWithoutAnAssignment)
{
    struct Case {
        const char* name;
        int height, width;
        std::vector<SimplePixel> dead;
    };
    // A healthy pixel serves at most two dead ones, so more than two thirds dead has no answer:
    // 2x2 with 3 dead leaves 1 healthy pixel for 3. 65536 * 65536 is 2^32, which does not fit in
    // an int.
    const std::vector<Case> cases = {
        {"more than two thirds dead", 2, 2, {{0, 0}, {0, 1}, {1, 0}}},
        {"all dead", 1, 2, {{0, 0}, {0, 1}}},
        {"outside the sensor", 3, 3, {{3, 0}}},
        {"negative", 3, 3, {{0, -1}}},
        {"given twice", 3, 3, {{1, 1}, {1, 1}}},
        {"no sensor", 0, 3, {{0, 0}}},
        {"pixel space beyond int", 65536, 65536, {{0, 0}}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(qvnlib::hungarianDeadPixelsInstance(c.height, c.width, c.dead).empty()) << c.name;
    }
}

// Cost of an assignment as the solver sees it: a candidate's second use costs one more.
long totalCost(const std::vector<SimplePixel>& dead, const std::vector<SimplePixel>& chosen)
{
    // Needs chosen.size() == dead.size(), because chosen is indexed with the dead pixel's index.
    long total = 0;
    std::map<std::pair<int, int>, int> uses;
    for (std::size_t i = 0; i < dead.size(); ++i) {
        total += qvnlib::defaultReplacementCost(chosen[i].row - dead[i].row, chosen[i].column - dead[i].column);
        // The count before the increment is added: 0 on a pixel's first use, 1 on its second, as
        // the solver charges it.
        total += uses[{chosen[i].row, chosen[i].column}]++;
    }
    return total;
}

// Exhaustive minimum over every assignment with at most two dead pixels per candidate.
long bruteForceMinimum(const std::vector<SimplePixel>& dead, const std::vector<SimplePixel>& candidates)
{
    std::vector<int> uses(candidates.size(), 0);
    // Stays LONG_MAX if no assignment is found.
    long best = LONG_MAX;
    auto search = [&](auto& self, std::size_t i, long cost) -> void {
        // Branch and bound: a partial cost that already reaches the best total cannot improve it,
        // so the branch is cut. An equal total therefore never replaces best.
        if (cost >= best) {
            return;
        }
        if (i == dead.size()) {
            best = cost;
            return;
        }
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            // A candidate already used twice is full, which matches the solver's limit of two.
            if (uses[k] == 2) {
                continue;
            }
            const long step =
                qvnlib::defaultReplacementCost(candidates[k].row - dead[i].row, candidates[k].column - dead[i].column) +
                uses[k];
            ++uses[k];
            self(self, i + 1, cost + step);
            --uses[k];
        }
    };
    search(search, 0, 0);
    return best;
}

TEST(ReplacementAssignmentTest, MatchesBruteForceOptimumOnTinySensors)
{
    std::mt19937 random(1234);
    const std::pair<int, int> sizes[] = {{1, 5}, {5, 1}, {2, 3}, {3, 3}, {3, 4}, {4, 4}};
    for (const auto& [height, width] : sizes) {
        const int n = height * width;
        for (int round = 0; round < 40; ++round) {
            std::vector<int> order(n);
            for (int p = 0; p < n; ++p) {
                order[p] = p;
            }
            std::shuffle(order.begin(), order.end(), random);
            // At most two thirds dead keeps an assignment possible, and the cap of 6 keeps the
            // exhaustive search small. For 1x5, 2*5/3 = 3, so 1 to 3 pixels die.
            const int deadCount = 1 + static_cast<int>(random() % std::min(6, 2 * n / 3));
            std::vector<SimplePixel> dead;
            std::vector<bool> isDead(n, false);
            for (int k = 0; k < deadCount; ++k) {
                // The shuffled index is decoded row-major: on width 4, index 9 is row 2, column 1.
                dead.push_back({order[k] / width, order[k] % width});
                isDead[order[k]] = true;
            }
            std::vector<SimplePixel> candidates;
            for (int p = 0; p < n; ++p) {
                if (!isDead[p]) {
                    candidates.push_back({p / width, p % width});
                }
            }

            const std::vector<SimplePixel> chosen = qvnlib::hungarianDeadPixelsInstance(height, width, dead);
            // Each chosen pixel must lie inside the sensor, be healthy and be used at most twice
            // before its cost is compared; otherwise a lower total could come from an invalid
            // pick.
            ASSERT_EQ(chosen.size(), dead.size());
            std::map<std::pair<int, int>, int> uses;
            for (const SimplePixel& pixel : chosen) {
                ASSERT_TRUE(pixel.row >= 0 && pixel.row < height && pixel.column >= 0 && pixel.column < width);
                ASSERT_FALSE(isDead[pixel.row * width + pixel.column]);
                ASSERT_LE((++uses[{pixel.row, pixel.column}]), 2);
            }
            EXPECT_EQ(totalCost(dead, chosen), bruteForceMinimum(dead, candidates))
                << height << "x" << width << " round " << round;
        }
    }
}

// The assignment must not change for any map a user already has: the same replacement for every dead
// pixel as the reference solver, not merely the same total cost.
struct MapCase {
    const char* name;
    DeadPixelMap map;
};

std::vector<MapCase> namedMaps(int height, int width)
{
    const int n = height * width;
    // n / 50 is 2% and 2 * n / 5 is 40%. On 24x32 (n = 768) that is 15 and 307 dead pixels.
    return {
        {"scattered 2%", DeadPixelMap(height, width).scattered(n / 50, 1).sorted()},
        {"scattered 40%, shuffled", DeadPixelMap(height, width).scattered(2 * n / 5, 2).shuffled(3)},
        {"block in the middle", DeadPixelMap(height, width).block(height / 2 - 4, width / 2 - 4, 8, 8).sorted()},
        {"block in the corner", DeadPixelMap(height, width).block(height - 6, width - 6, 6, 6).sorted()},
        {"block on the top edge", DeadPixelMap(height, width).block(0, width / 2, 5, 7).sorted()},
        {"three blocks, shuffled",
         DeadPixelMap(height, width).block(2, 2, 4, 4).block(7, 5, 4, 4).block(2, 9, 4, 4).shuffled(4)},
        {"one row", DeadPixelMap(height, width).row(height / 2)},
        {"top row", DeadPixelMap(height, width).row(0)},
        {"one column", DeadPixelMap(height, width).column(width / 2).sorted()},
        {"two adjacent columns", DeadPixelMap(height, width).column(width / 3).column(width / 3 + 1).sorted()},
        {"last two columns", DeadPixelMap(height, width).column(width - 2).column(width - 1).sorted()},
        {"sensor edge", DeadPixelMap(height, width).row(0).row(height - 1).column(0).column(width - 1).sorted()},
    };
}

void expectSameAsReference(const DeadPixelMap& map, const std::string& name,
                           const qvnlib::ReplacementCost& cost = qvnlib::defaultReplacementCost)
{
    // The reference is computed with the same cost, so a custom cost is checked pixel by pixel as
    // well.
    const auto expected = testing_support::oracleReplacements(map.height(), map.width(), map.pixels(), cost);
    // ASSERT ends the helper if the reference gives no full answer, so the comparison never runs
    // against a short list.
    ASSERT_EQ(expected.size(), map.pixels().size()) << name;
    EXPECT_EQ(qvnlib::hungarianDeadPixelsInstance(map.height(), map.width(), map.pixels(), cost), expected) << name;
}

TEST(ReplacementAssignmentTest, SameAssignmentAsReferenceOnShapedMaps)
{
    const std::pair<int, int> sizes[] = {{24, 32}, {17, 19}};
    for (const auto& [height, width] : sizes) {
        for (const MapCase& c : namedMaps(height, width)) {
            expectSameAsReference(c.map, std::to_string(height) + "x" + std::to_string(width) + " " + c.name);
        }
    }
}

TEST(ReplacementAssignmentTest, SameAssignmentAsReferenceOnAFullSizeSensor)
{
    const std::vector<MapCase> maps = {
        {"scattered 1000", DeadPixelMap(1024, 1280).scattered(1000, 5).sorted()},
        {"10 x 10 block and a pixel on each edge",
         DeadPixelMap(1024, 1280).block(500, 600, 10, 10).add(0, 700).add(1023, 3).add(40, 0).add(900, 1279).sorted()},
        {"two adjacent columns", DeadPixelMap(1024, 1280).column(640).column(641).sorted()},
        {"a row and the first column", DeadPixelMap(1024, 1280).row(300).column(0).sorted()},
    };
    for (const MapCase& c : maps) {
        expectSameAsReference(c.map, c.name);
    }
}

// A cost that grows outward but ranks offsets unlike the default one: rows are dearer than columns.
int rowsDearCost(int rowOffset, int columnOffset)
{
    // Example: (-1,0) costs 7, (0,-1) costs 5, (1,0) costs 9. Here the left neighbour beats the
    // one above, the reverse of the default.
    return 7 * std::abs(rowOffset) + 5 * std::abs(columnOffset) + (rowOffset > 0 ? 2 : 0);
}

TEST(ReplacementAssignmentTest, SameAssignmentAsReferenceOnRandomMaps)
{
    std::mt19937 random(2024);
    for (int round = 0; round < 600; ++round) {
        // Sizes run from 1 to 30 on each side.
        const int height = 1 + static_cast<int>(random() % 30);
        const int width = 1 + static_cast<int>(random() % 30);
        DeadPixelMap map(height, width);
        // Returns a value from 0 to limit - 1.
        const auto pick = [&](int limit) { return static_cast<int>(random() % static_cast<unsigned>(limit)); };
        switch (round % 4) {
        case 0:
            map.scattered(1 + pick(height * width / 2 + 1), static_cast<std::uint32_t>(random()));
            break;
        case 1:
            map.block(pick(height), pick(width), 1 + pick(12), 1 + pick(12));
            break;
        case 2:
            for (int k = 0; k < 3; ++k) {
                map.block(pick(height), pick(width), 1 + pick(5), 1 + pick(5));
            }
            break;
        default:
            map.column(pick(width)).row(pick(height));
            break;
        }
        // An integer test for more than two thirds dead: on 3x3, 7 dead gives 21 > 18 and is
        // skipped, while 6 dead gives 18 and is kept.
        if (3 * map.pixels().size() > 2 * static_cast<std::size_t>(height * width)) {
            continue; // no assignment exists
        }
        // Every third round gives the pixels in shuffled order. The result must then match the
        // reference for that same order, because ties depend on the order of the input.
        if (round % 3 == 0) {
            map.shuffled(static_cast<std::uint32_t>(random()));
        } else {
            map.sorted();
        }
        const std::string name = "round " + std::to_string(round);
        expectSameAsReference(map, name);
        // Every fifth round also runs rowsDearCost.
        if (round % 5 == 0) {
            expectSameAsReference(map, name + " custom cost", rowsDearCost);
        }
    }
}

} // namespace
