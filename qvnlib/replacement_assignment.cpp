#include "qvnlib/replacement_assignment.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstddef>
#include <tuple>
#include <utility>

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

namespace qvnlib {

int defaultReplacementCost(int rowOffset, int columnOffset)
{
    const bool afterInScanOrder = rowOffset > 0 || (rowOffset == 0 && columnOffset > 0);
    return 10 * (rowOffset * rowOffset + columnOffset * columnOffset) + (afterInScanOrder ? 20 : 0);
}

namespace {

// Where a candidate lies from a dead pixel, and in which copy: a candidate serves up to two dead pixels,
// so it is two columns of the assignment, the second one dearer by 1.
struct Offset {
    int rowOffset;
    int columnOffset;
    int copy;    // 0 for the first use of the candidate, 1 for its second
    int cost;    // cost of the pair, the extra 1 of a second use included
    int arrival; // order in which a search reaches this offset (see OffsetTable)
};

// The offsets around a dead pixel in the order a search reaches them, grown on demand.
//
// A search reaches a candidate as a flood over the sensor grid does: when it reaches the cheapest pixel
// next to it (or the candidate's other copy), not at the candidate's own cost. Among dead pixels that reach
// a candidate at the same reduced cost, the one that reached it first becomes its predecessor on the
// augmenting path, and that picks between equally cheap assignments. Recomputing a map must give the
// replacements earlier versions of this library gave, so the table keeps the flood's order. For a dead
// pixel in the top row the neighbours above do not exist, which changes the order of offsets in its own
// row: it has a table of its own.
class OffsetTable {
public:
    OffsetTable(const ReplacementCost& cost, bool topRow, int limit) : cost_(cost), topRow_(topRow), limit_(limit)
    {
    }

    // The k-th offset, or none past the last offset a sensor of this size can hold.
    const Offset* at(std::size_t k)
    {
        while (k >= valid_ && !complete_) {
            grow();
        }
        return k < valid_ ? &offsets_[k] : nullptr;
    }

private:
    // Rebuilds the table for the square of offsets up to twice the present half-size. Offsets outside the
    // square arrive no earlier than the cheapest offset on its border (a cost that grows outward is
    // cheaper on the way in), so the sorted entries that arrive before that are final: growing again keeps
    // them where they are, and the searches' positions in the table stay valid.
    void grow()
    {
        half_ = half_ == 0 ? 4 : std::min(2 * half_, limit_);
        complete_ = half_ >= limit_;
        const int side = 2 * half_ + 3; // one more ring for the neighbours of the border
        std::vector<int> costs(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
        auto costAt = [&](int rowOffset, int columnOffset) -> int& {
            return costs[static_cast<std::size_t>(rowOffset + half_ + 1) * static_cast<std::size_t>(side) +
                         static_cast<std::size_t>(columnOffset + half_ + 1)];
        };
        for (int rowOffset = -half_ - 1; rowOffset <= half_ + 1; ++rowOffset) {
            for (int columnOffset = -half_ - 1; columnOffset <= half_ + 1; ++columnOffset) {
                costAt(rowOffset, columnOffset) = cost_(rowOffset, columnOffset);
            }
        }

        offsets_.clear();
        int borderMinimum = INT_MAX;
        for (int rowOffset = -half_; rowOffset <= half_; ++rowOffset) {
            for (int columnOffset = -half_; columnOffset <= half_; ++columnOffset) {
                const int own = costAt(rowOffset, columnOffset);
                if (std::max(std::abs(rowOffset), std::abs(columnOffset)) == half_) {
                    borderMinimum = std::min(borderMinimum, own);
                }
                if (rowOffset == 0 && columnOffset == 0) {
                    continue; // the dead pixel itself
                }
                int neighbourMinimum = INT_MAX;
                for (int dr = -1; dr <= 1; ++dr) {
                    if (topRow_ && rowOffset + dr < 0) {
                        continue;
                    }
                    for (int dc = -1; dc <= 1; ++dc) {
                        if (dr != 0 || dc != 0) {
                            neighbourMinimum = std::min(neighbourMinimum, costAt(rowOffset + dr, columnOffset + dc));
                        }
                    }
                }
                for (int copy = 0; copy < 2; ++copy) {
                    // Reached through a neighbour, through the other copy (dearer by 1 when this is the
                    // first), or, for a cost that does not grow outward, no later than its own cost.
                    const int otherCopy = own + 1 - copy;
                    const int arrival = std::min({neighbourMinimum, otherCopy, own + copy});
                    offsets_.push_back({rowOffset, columnOffset, copy, own + copy, arrival});
                }
            }
        }
        std::sort(offsets_.begin(), offsets_.end(), [](const Offset& a, const Offset& b) {
            return std::tie(a.arrival, a.rowOffset, a.columnOffset, a.copy) <
                   std::tie(b.arrival, b.rowOffset, b.columnOffset, b.copy);
        });
        if (complete_) {
            valid_ = offsets_.size();
        } else {
            valid_ = static_cast<std::size_t>(
                std::partition_point(offsets_.begin(), offsets_.end(),
                                     [&](const Offset& o) { return o.arrival < borderMinimum; }) -
                offsets_.begin());
        }
    }

    const ReplacementCost& cost_;
    bool topRow_;
    int limit_;
    int half_ = 0;
    bool complete_ = false;
    std::vector<Offset> offsets_;
    std::size_t valid_ = 0;
};

// One call's assignment. Columns are numbered in a space holding every pixel twice: pixel p is column p in
// its first use and p + N in its second, which orders them as the candidates' scan order, first uses first.
// State is kept for the pixels the searches reach, never in arrays the size of the sensor.
class Assignment {
public:
    Assignment(int height, int width, const std::vector<SimplePixel>& deadPixels, const ReplacementCost& cost)
        : height_(height),
          width_(width),
          pixelCount_(height * width),
          deadPixels_(deadPixels),
          tables_{OffsetTable(cost, false, std::max(height, width) - 1),
                  OffsetTable(cost, true, std::max(height, width) - 1)},
          u_(deadPixels.size(), 0),
          rowMatch_(deadPixels.size(), ROOT),
          reached_(deadPixels.size())
    {
    }

    // False when the dead pixels are not distinct and inside the sensor.
    bool markDeadPixels()
    {
        dead_.reserve(deadPixels_.size());
        matched_.reserve(deadPixels_.size());
        for (const SimplePixel& pixel : deadPixels_) {
            if (pixel.row < 0 || pixel.row >= height_ || pixel.column < 0 || pixel.column >= width_) {
                return false;
            }
            if (!dead_.insert(pixel.row * width_ + pixel.column).second) {
                return false;
            }
        }
        return true;
    }

    // Assigns every dead pixel; false when some dead pixel reaches no free column.
    bool solve()
    {
        for (int row = 0; row < static_cast<int>(deadPixels_.size()); ++row) {
            if (!search(row)) {
                return false;
            }
        }
        return true;
    }

    std::vector<SimplePixel> replacements() const
    {
        std::vector<SimplePixel> result;
        result.reserve(rowMatch_.size());
        for (const int column : rowMatch_) {
            const int pixel = column >= pixelCount_ ? column - pixelCount_ : column;
            result.push_back({pixel / width_, pixel % width_});
        }
        return result;
    }

private:
    static constexpr int ROOT = -1; // the column the search of a new row starts from

    // A column that serves a row: its potential and the row. Only such columns have a potential other
    // than 0, since a search changes the potentials of the columns it takes, and those stay matched.
    struct Matched {
        int v = 0;
        int row = -1;
    };

    // A column the present search reached: the cheapest key so far, the column of the row that offered
    // it first, and what the search needs of its Matched entry.
    struct Reached {
        int key;
        int way;
        int v;
        int row;
        bool used;
    };

    // A healthy candidate around one dead pixel, in the order of its offset table.
    struct Reach {
        int column;
        int cost;
        int arrival;
    };

    // The candidates one dead pixel has reached so far. A dead pixel's first walk reads its offset table
    // directly, and most dead pixels (scattered ones) are never walked again; from the second walk on, the
    // candidates are kept for the call, so later searches skip the dead pixels and the sensor edge between
    // them.
    struct Reaches {
        std::vector<Reach> reaches;
        std::size_t scanned = 0; // offsets of the table looked at
        bool walked = false;
    };

    // A row in the present search, its position among its candidates and the candidate at hand.
    struct TreeRow {
        int row;
        int column; // the column the row holds: the search reached the row through it
        int base;   // the row's keys are its costs plus this, fixed while the search runs
        bool direct; // walking the offset table, not the kept candidates
        std::size_t position;
        Reach current;
    };

    struct Arrival {
        int at;
        int tree;
    };
    struct ArrivalLater {
        bool operator()(const Arrival& a, const Arrival& b) const
        {
            return a.at != b.at ? a.at > b.at : a.tree > b.tree;
        }
    };

    struct Candidate {
        int key;
        int column;
    };
    // Smallest key first, and among equal keys the smallest column.
    struct CandidateLater {
        bool operator()(const Candidate& a, const Candidate& b) const
        {
            return a.key != b.key ? a.key > b.key : a.column > b.column;
        }
    };

    // The next healthy candidate of a row from a position in its offset table on; false when the table
    // is exhausted.
    bool scanTable(int row, std::size_t& position, Reach& found)
    {
        const SimplePixel dead = deadPixels_[static_cast<std::size_t>(row)];
        OffsetTable& table = tables_[dead.row == 0 ? 1 : 0];
        for (;;) {
            const Offset* offset = table.at(position);
            if (!offset) {
                return false;
            }
            ++position;
            const int r = dead.row + offset->rowOffset;
            const int c = dead.column + offset->columnOffset;
            if (r < 0 || r >= height_ || c < 0 || c >= width_) {
                continue;
            }
            const int pixel = r * width_ + c;
            if (dead_.contains(pixel)) {
                continue;
            }
            found = {pixel + offset->copy * pixelCount_, offset->cost, offset->arrival};
            return true;
        }
    }

    // Moves a tree row to its next candidate; false when it has none left.
    bool advance(TreeRow& tree)
    {
        if (tree.direct) {
            return scanTable(tree.row, tree.position, tree.current);
        }
        Reaches& reaches = reached_[static_cast<std::size_t>(tree.row)];
        if (tree.position == reaches.reaches.size()) {
            Reach found;
            if (!scanTable(tree.row, reaches.scanned, found)) {
                return false;
            }
            reaches.reaches.push_back(found);
        }
        tree.current = reaches.reaches[tree.position++];
        return true;
    }

    void enterRow(int row, int column, int level)
    {
        Reaches& reaches = reached_[static_cast<std::size_t>(row)];
        const bool direct = !reaches.walked;
        reaches.walked = true;
        const int tree = static_cast<int>(tree_.size());
        tree_.push_back({row, column, level - u_[static_cast<std::size_t>(row)], direct, 0, Reach{}});
        if (advance(tree_.back())) {
            pushArrival({tree_.back().base + tree_.back().current.arrival, tree});
        }
    }

    void pushArrival(Arrival arrival)
    {
        arrivals_.push_back(arrival);
        std::push_heap(arrivals_.begin(), arrivals_.end(), ArrivalLater{});
    }

    void pushCandidate(Candidate candidate)
    {
        candidates_.push_back(candidate);
        std::push_heap(candidates_.begin(), candidates_.end(), CandidateLater{});
    }

    // Drops entries left behind by a lowered key or a column already taken.
    void cleanCandidates()
    {
        while (!candidates_.empty()) {
            const Candidate& top = candidates_.front();
            const Reached& column = columns_.find(top.column)->second;
            if (!column.used && column.key == top.key) {
                return;
            }
            std::pop_heap(candidates_.begin(), candidates_.end(), CandidateLater{});
            candidates_.pop_back();
        }
    }

    // The tree row reaches a candidate: the column keeps the smallest key, and of equal keys the first.
    void reach(const TreeRow& tree, const Reach& reach)
    {
        const auto [it, inserted] = columns_.try_emplace(reach.column);
        Reached& column = it->second;
        if (inserted) {
            const auto matched = matched_.find(reach.column);
            column.v = matched == matched_.end() ? 0 : matched->second.v;
            column.row = matched == matched_.end() ? -1 : matched->second.row;
            column.used = false;
        } else if (column.used || tree.base + reach.cost - column.v >= column.key) {
            return;
        }
        column.key = tree.base + reach.cost - column.v;
        column.way = tree.column;
        pushCandidate({column.key, reach.column});
    }

    bool search(int newRow)
    {
        columns_.clear();
        tree_.clear();
        arrivals_.clear();
        candidates_.clear();
        usedColumns_.clear();

        usedColumns_.push_back({ROOT, 0});
        enterRow(newRow, ROOT, 0);
        for (;;) {
            // Reach every candidate that arrives no later than the cheapest column known: a column's key
            // is final once no row can still offer less.
            while (!arrivals_.empty()) {
                cleanCandidates();
                const Arrival next = arrivals_.front();
                if (!candidates_.empty() && candidates_.front().key < next.at) {
                    break;
                }
                std::pop_heap(arrivals_.begin(), arrivals_.end(), ArrivalLater{});
                arrivals_.pop_back();
                // Stay with this row while it stays ahead of every other row and of the cheapest column,
                // which is the order the queue would give, without a round through it for each candidate.
                TreeRow& tree = tree_[static_cast<std::size_t>(next.tree)];
                for (Arrival current = next;;) {
                    reach(tree, tree.current);
                    if (!advance(tree)) {
                        break;
                    }
                    current.at = tree.base + tree.current.arrival;
                    if ((!arrivals_.empty() && ArrivalLater{}(current, arrivals_.front())) ||
                        (!candidates_.empty() && candidates_.front().key < current.at)) {
                        pushArrival(current);
                        break;
                    }
                }
            }
            cleanCandidates();
            if (candidates_.empty()) {
                return false;
            }
            const Candidate taken = candidates_.front();
            std::pop_heap(candidates_.begin(), candidates_.end(), CandidateLater{});
            candidates_.pop_back();
            Reached& column = columns_.find(taken.column)->second;
            column.used = true;
            if (column.row < 0) {
                finish(newRow, taken);
                return true;
            }
            usedColumns_.push_back({taken.column, taken.key});
            enterRow(column.row, taken.column, taken.key);
        }
    }

    // The row holding a column before this search's augmentation; the root column holds the new row.
    int holder(int column, int newRow) const
    {
        return column == ROOT ? newRow : columns_.find(column)->second.row;
    }

    // Settles the potentials of the columns the search used, then augments along the way back to the root.
    // A column used at level k takes every step from k to the final level at once, rather than each step
    // as it happens.
    void finish(int newRow, Candidate free)
    {
        for (const auto& [column, level] : usedColumns_) {
            const int delta = free.key - level;
            u_[static_cast<std::size_t>(holder(column, newRow))] += delta;
            if (column != ROOT) {
                matched_[column].v -= delta;
            }
        }
        int column = free.column;
        do {
            const int previous = columns_.find(column)->second.way;
            const int row = holder(previous, newRow);
            matched_[column].row = row;
            rowMatch_[static_cast<std::size_t>(row)] = column;
            column = previous;
        } while (column != ROOT);
    }

    int height_;
    int width_;
    int pixelCount_;
    const std::vector<SimplePixel>& deadPixels_;
    OffsetTable tables_[2];
    std::vector<int> u_;
    std::vector<int> rowMatch_;
    std::vector<Reaches> reached_;
    boost::unordered_flat_set<int> dead_;
    boost::unordered_flat_map<int, Matched> matched_;

    // Per search, cleared (keeping their storage) when the next one starts.
    boost::unordered_flat_map<int, Reached> columns_;
    std::vector<TreeRow> tree_;
    std::vector<Arrival> arrivals_;
    std::vector<Candidate> candidates_;
    std::vector<std::pair<int, int>> usedColumns_; // column and the level at which the search took it
};

} // namespace

std::vector<SimplePixel> hungarianDeadPixelsInstance(int height, int width, std::vector<SimplePixel> deadPixels,
                                                     ReplacementCost cost)
{
    if (deadPixels.empty()) {
        return {};
    }
    // Columns are numbered with ints over every pixel twice.
    if (height <= 0 || width <= 0 || std::int64_t{height} * width > INT_MAX / 2) {
        return {};
    }
    // Each healthy pixel serves at most two dead pixels.
    const std::int64_t healthy = std::int64_t{height} * width - static_cast<std::int64_t>(deadPixels.size());
    if (healthy < 0 || 2 * healthy < static_cast<std::int64_t>(deadPixels.size())) {
        return {};
    }
    Assignment assignment(height, width, deadPixels, cost);
    if (!assignment.markDeadPixels() || !assignment.solve()) {
        return {};
    }
    return assignment.replacements();
}

} // namespace qvnlib
