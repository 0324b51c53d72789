#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "qvnlib/replacement_assignment.h"

namespace {

using qvnlib::SimplePixel;

TEST(ReplacementAssignmentTest, DefaultCostOfTheEightNeighbours)
{
    struct Case {
        int dr, dc, cost;
    };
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

TEST(ReplacementAssignmentTest, RefusesInputWithoutAnAssignment)
{
    struct Case {
        const char* name;
        int height, width;
        std::vector<SimplePixel> dead;
    };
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

TEST(ReplacementAssignmentTest, SolverReturnsEmptyWhenARowReachesNoFreeColumn)
{
    // Two rows, two columns, but both rows only ever reach column 0: the second search runs dry.
    qvnlib::HungarianOperations operations;
    operations.neighbours = [](int pixel, std::vector<int>& out) { out.push_back(pixel == 2 ? 0 : 2); };
    operations.deadPixelOfRow = [](int row) { return row == 0 ? 2 : 3; };
    operations.pixelOfColumn = [](int column) { return column; };
    operations.columnOfPixel = [](int pixel) -> std::optional<int> { return pixel == 0 ? 0 : -1; };
    operations.pixelCost = [](int, int pixel) { return pixel; };
    EXPECT_TRUE(qvnlib::hungarianSolve(2, 2, 4, operations).empty());
}

// Cost of an assignment as the solver sees it: a candidate's second use costs one more.
long totalCost(const std::vector<SimplePixel>& dead, const std::vector<SimplePixel>& chosen)
{
    long total = 0;
    std::map<std::pair<int, int>, int> uses;
    for (std::size_t i = 0; i < dead.size(); ++i) {
        total += qvnlib::defaultReplacementCost(chosen[i].row - dead[i].row, chosen[i].column - dead[i].column);
        total += uses[{chosen[i].row, chosen[i].column}]++;
    }
    return total;
}

// Exhaustive minimum over every assignment with at most two dead pixels per candidate.
long bruteForceMinimum(const std::vector<SimplePixel>& dead, const std::vector<SimplePixel>& candidates)
{
    std::vector<int> uses(candidates.size(), 0);
    long best = LONG_MAX;
    auto search = [&](auto& self, std::size_t i, long cost) -> void {
        if (cost >= best) {
            return;
        }
        if (i == dead.size()) {
            best = cost;
            return;
        }
        for (std::size_t k = 0; k < candidates.size(); ++k) {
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
            const int deadCount = 1 + static_cast<int>(random() % std::min(6, 2 * n / 3));
            std::vector<SimplePixel> dead;
            std::vector<bool> isDead(n, false);
            for (int k = 0; k < deadCount; ++k) {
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

} // namespace
