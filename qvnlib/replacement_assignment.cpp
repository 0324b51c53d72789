#include "qvnlib/replacement_assignment.h"

#include <climits>
#include <cstddef>
#include <utility>

#include <boost/heap/fibonacci_heap.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

namespace qvnlib {

int defaultReplacementCost(int rowOffset, int columnOffset)
{
    const bool afterInScanOrder = rowOffset > 0 || (rowOffset == 0 && columnOffset > 0);
    return 10 * (rowOffset * rowOffset + columnOffset * columnOffset) + (afterInScanOrder ? 20 : 0);
}

namespace {

// A pixel waiting to be expanded for a row. Only keys are compared, so among equal keys the heap's own
// order decides, and that order can pick between equally cheap assignments.
struct PixelEntry {
    int key;
    int row;
    int pixel;
};

struct PixelEntryOrder {
    // Boost heaps keep the greatest element on top; reversing the test puts the smallest key there.
    bool operator()(const PixelEntry& a, const PixelEntry& b) const { return a.key > b.key; }
};

// The cheapest known way to reach a column; at most one entry per column, lowered in place.
struct ColumnEntry {
    int key;
    int row;
    int column;
};

struct ColumnEntryOrder {
    // Smallest key first, and among equal keys the smallest column.
    bool operator()(const ColumnEntry& a, const ColumnEntry& b) const
    {
        return a.key != b.key ? a.key > b.key : a.column > b.column;
    }
};

using PixelQueue = boost::heap::fibonacci_heap<PixelEntry, boost::heap::compare<PixelEntryOrder>>;
using ColumnQueue = boost::heap::fibonacci_heap<ColumnEntry, boost::heap::compare<ColumnEntryOrder>>;

std::uint64_t flagKey(int row, int pixel)
{
    return (std::uint64_t{static_cast<std::uint32_t>(row)} << 32) | static_cast<std::uint32_t>(pixel);
}

// The solver over any type with the five operations of HungarianOperations as callable members; the
// sensor instance passes plain members so the inner loop needs no indirect calls.
template <typename Operations>
std::vector<int> solve(int rows, int columns, const Operations& operations)
{
    std::vector<int> rowMatch(rows > 0 ? static_cast<std::size_t>(rows) : 0, -1);
    if (rows <= 0) {
        return rowMatch;
    }
    // A column serves one row, so with fewer columns than rows some search would run out of free
    // columns; refuse the instance instead.
    if (columns < rows) {
        return {};
    }

    const int root = columns;
    const auto columnSlots = static_cast<std::size_t>(columns) + 1;
    std::vector<int> colMatch(columnSlots, -1);
    std::vector<int> u(rowMatch.size(), 0);
    std::vector<int> v(columnSlots, 0);
    std::vector<int> way(columnSlots, -1);
    std::vector<char> used(columnSlots, 0);
    std::vector<ColumnQueue::handle_type> handles(static_cast<std::size_t>(columns));
    std::vector<char> queued(static_cast<std::size_t>(columns), 0);

    // Per-search state. Only what a search touched is reset before the next one, so a search costs in
    // proportion to the pixels it reaches rather than to the sensor.
    std::vector<int> usedList;
    std::vector<int> touchedColumns;
    boost::unordered_flat_set<std::uint64_t> queuedPixels; // (row, pixel) pairs already queued
    PixelQueue pixelQueue;
    ColumnQueue columnQueue;

    std::vector<int> neighbours;
    std::vector<PixelEntry> newEntries;

    auto expand = [&](const PixelEntry& entry) {
        const int x = entry.row;
        const int rowOffset = u[x] + v[root]; // constant for a row while it is in the search
        neighbours.clear();
        operations.neighbours(entry.pixel, neighbours);
        for (const int a : neighbours) {
            const int cost = operations.pixelCost(x, a);
            if (queuedPixels.insert(flagKey(x, a)).second) {
                newEntries.push_back({cost - rowOffset, x, a});
            }
            const std::optional<int> column = operations.columnOfPixel(a);
            if (!column || *column < 0 || used[*column]) {
                continue;
            }
            const int c = *column;
            const int key = cost - rowOffset - v[c];
            if (!queued[c]) {
                handles[c] = columnQueue.push({key, x, c});
                queued[c] = 1;
                touchedColumns.push_back(c);
            } else if (key < (*handles[c]).key) {
                columnQueue.increase(handles[c], {key, x, c});
            } else {
                continue;
            }
            way[c] = rowMatch[x];
        }
    };

    for (int i = 0; i < rows; ++i) {
        colMatch[root] = i;
        rowMatch[i] = root;

        for (const int c : usedList) {
            used[c] = 0;
        }
        for (const int c : touchedColumns) {
            way[c] = -1;
            queued[c] = 0;
        }
        usedList.clear();
        touchedColumns.clear();
        queuedPixels.clear();
        pixelQueue.clear();
        columnQueue.clear();

        int j0 = root;
        while (colMatch[j0] != -1) {
            used[j0] = 1;
            usedList.push_back(j0);

            const int h = colMatch[j0];
            const int f = operations.deadPixelOfRow(h);
            pixelQueue.push({operations.pixelCost(h, f) - u[h] - v[root], h, f});
            queuedPixels.insert(flagKey(h, f));

            while (!pixelQueue.empty()) {
                const PixelEntry q = pixelQueue.top();
                if (!columnQueue.empty() && columnQueue.top().key < q.key) {
                    break;
                }
                newEntries.clear();
                expand(q);
                // With a cost that grows outward no new entry is cheaper than q, and q is popped after the
                // new entries are in, as the tie order of the heap expects. A cost that breaks this must
                // not make the pop take a new entry in place of q.
                bool cheaperEntry = false;
                for (const PixelEntry& e : newEntries) {
                    cheaperEntry = cheaperEntry || e.key < q.key;
                }
                if (cheaperEntry) {
                    pixelQueue.pop();
                }
                for (const PixelEntry& e : newEntries) {
                    pixelQueue.push(e);
                }
                if (!cheaperEntry) {
                    pixelQueue.pop();
                }
            }

            // Every reachable pixel was expanded and no free column turned up.
            if (columnQueue.empty()) {
                return {};
            }
            const ColumnEntry next = columnQueue.top();
            const int delta = operations.pixelCost(next.row, operations.pixelOfColumn(next.column)) - u[next.row] -
                              v[next.column];
            queued[next.column] = 0;
            columnQueue.pop();
            for (const int a : usedList) {
                u[colMatch[a]] += delta;
                v[a] -= delta;
            }
            j0 = next.column;
        }

        // Augment along the way back to the root column.
        do {
            const int j1 = way[j0];
            colMatch[j0] = colMatch[j1];
            rowMatch[colMatch[j1]] = j0;
            j0 = j1;
        } while (j0 != root);
        colMatch[root] = -1;
    }
    return rowMatch;
}

// The five operations as plain members.
template <typename Neighbours, typename DeadPixelOfRow, typename PixelOfColumn, typename ColumnOfPixel,
          typename PixelCost>
struct SensorOperations {
    Neighbours neighbours;
    DeadPixelOfRow deadPixelOfRow;
    PixelOfColumn pixelOfColumn;
    ColumnOfPixel columnOfPixel;
    PixelCost pixelCost;
};

// Aggregate deduction is C++20 that not every compiler has yet (clang 14 lacks it).
template <typename Neighbours, typename DeadPixelOfRow, typename PixelOfColumn, typename ColumnOfPixel,
          typename PixelCost>
SensorOperations(Neighbours, DeadPixelOfRow, PixelOfColumn, ColumnOfPixel, PixelCost)
    -> SensorOperations<Neighbours, DeadPixelOfRow, PixelOfColumn, ColumnOfPixel, PixelCost>;

} // namespace

std::vector<int> hungarianSolve(int rows, int columns, int pixels, const HungarianOperations& operations)
{
    (void)pixels; // the pixel flags are kept sparse, so the size of the pixel space sizes nothing
    return solve(rows, columns, operations);
}

std::vector<SimplePixel> hungarianDeadPixelsInstance(int height, int width, std::vector<SimplePixel> deadPixels,
                                                     ReplacementCost cost)
{
    if (deadPixels.empty()) {
        return {};
    }
    // The doubled pixel space is numbered with ints.
    if (height <= 0 || width <= 0 || std::int64_t{height} * width > INT_MAX / 2) {
        return {};
    }
    const int n = height * width;

    std::vector<char> dead(static_cast<std::size_t>(n), 0);
    for (const SimplePixel& pixel : deadPixels) {
        if (pixel.row < 0 || pixel.row >= height || pixel.column < 0 || pixel.column >= width) {
            return {};
        }
        char& flag = dead[static_cast<std::size_t>(pixel.row * width + pixel.column)];
        if (flag) {
            return {};
        }
        flag = 1;
    }

    std::vector<SimplePixel> candidates;
    candidates.reserve(static_cast<std::size_t>(n) - deadPixels.size());
    std::vector<int> candidateOfPixel(static_cast<std::size_t>(n), -1);
    for (int p = 0; p < n; ++p) {
        if (!dead[p]) {
            candidateOfPixel[p] = static_cast<int>(candidates.size());
            candidates.push_back({p / width, p % width});
        }
    }
    const int c = static_cast<int>(candidates.size());
    const int rows = n - c;

    auto neighbours = [n, width, height](int a, std::vector<int>& out) {
        const int p = a % n;
        const int row = p / width;
        const int column = p % width;
        const bool up = row > 0;
        const bool down = row < height - 1;
        const bool left = column > 0;
        const bool right = column < width - 1;
        out.push_back(p);
        out.push_back(p + n);
        for (const int offset : {0, n}) {
            if (up && left) out.push_back(p - width - 1 + offset);
            if (up) out.push_back(p - width + offset);
            if (up && right) out.push_back(p - width + 1 + offset);
            if (left) out.push_back(p - 1 + offset);
            if (right) out.push_back(p + 1 + offset);
            if (down && left) out.push_back(p + width - 1 + offset);
            if (down) out.push_back(p + width + offset);
            if (down && right) out.push_back(p + width + 1 + offset);
        }
    };
    auto deadPixelOfRow = [&deadPixels, width](int row) {
        return deadPixels[row].row * width + deadPixels[row].column;
    };
    auto pixelOfColumn = [&candidates, c, n, width](int column) {
        const SimplePixel& candidate = candidates[column % c];
        return candidate.row * width + candidate.column + (column >= c ? n : 0);
    };
    auto columnOfPixel = [&candidateOfPixel, c, n](int a) -> std::optional<int> {
        if (a < n) {
            return candidateOfPixel[a];
        }
        const int candidate = candidateOfPixel[a - n];
        if (candidate < 0) {
            return std::nullopt;
        }
        return candidate + c;
    };
    auto pixelCost = [&deadPixels, &cost, n, width](int row, int a) {
        const int p = a % n;
        const SimplePixel& deadPixel = deadPixels[row];
        return cost(p / width - deadPixel.row, p % width - deadPixel.column) + (a >= n ? 1 : 0);
    };

    const SensorOperations operations{neighbours, deadPixelOfRow, pixelOfColumn, columnOfPixel, pixelCost};

    const std::vector<int> rowMatch = solve(rows, 2 * c, operations);
    if (rowMatch.size() != deadPixels.size()) {
        return {};
    }
    std::vector<SimplePixel> replacements;
    replacements.reserve(rowMatch.size());
    for (const int column : rowMatch) {
        replacements.push_back(candidates[column % c]);
    }
    return replacements;
}

} // namespace qvnlib
