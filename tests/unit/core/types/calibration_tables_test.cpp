// Equality of the calibration tables: counts first, then element by element, floats as floats.

#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "core/types/gsk_table.h"
#include "core/types/nuc_matrix.h"
#include "core/types/snuc_matrix.h"
#include "core/types/snuc_table.h"
#include "support/test_values.h"

namespace {

using testing_support::NaN;

// Each case is checked in both orders, so the equality must be symmetric. Since float == is used,
// 0.0 equals -0.0 and NaN never equals NaN.
TEST(CalibrationTablesTest, EqualWhenSameCountAndEqualElements)
{
    using Pairs = std::vector<std::pair<float, float>>;
    const struct {
        const char* name;
        Pairs a;
        Pairs b;
        bool equal;
    } cases[] = {
        {"both empty", {}, {}, true},
        {"same pairs", {{-2.5f, 3.0f}, {0.25f, 0.5f}}, {{-2.5f, 3.0f}, {0.25f, 0.5f}}, true},
        {"zero and negative zero", {{0.0f, 1.0f}}, {{-0.0f, 1.0f}}, true},
        {"other upper", {{1.0f, 2.0f}}, {{1.0f, 2.25f}}, false},
        {"swapped pair", {{1.0f, 2.0f}}, {{2.0f, 1.0f}}, false},
        {"longer", {{1.0f, 2.0f}}, {{1.0f, 2.0f}, {1.0f, 2.0f}}, false},
        // A NaN makes a table unequal even to an identical copy.
        {"NaN", {{NaN, 2.0f}}, {{NaN, 2.0f}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::SnucTable{c.a} == core::SnucTable{c.b}, c.equal);
        EXPECT_EQ(core::SnucTable{c.b} == core::SnucTable{c.a}, c.equal);
        // The matrices hold the same floats, one list per table.
        std::vector<float> a;
        std::vector<float> b;
        // Each pair is flattened as lower then upper, so a swapped pair stays unequal and "longer"
        // compares four floats against two.
        for (const auto& [lower, upper] : c.a) {
            a.insert(a.end(), {lower, upper});
        }
        for (const auto& [lower, upper] : c.b) {
            b.insert(b.end(), {lower, upper});
        }
        EXPECT_EQ(core::NucMatrix{a} == core::NucMatrix{b}, c.equal);
        EXPECT_EQ(core::SnucMatrix{a} == core::SnucMatrix{b}, c.equal);
    }
    // A table holding NaN is unequal even to itself, so the equality does not take a shortcut when
    // both sides are the same object.
    const core::SnucTable withNaN{{{NaN, 0.0f}}};
    EXPECT_FALSE(withNaN == withNaN);
    // GSK tables hold integers; a shorter list or a value that differs by one makes the tables
    // unequal.
    const core::GskTable gsk{{7647, 16193}};
    const core::GskTable sameGsk{{7647, 16193}};
    const core::GskTable shorterGsk{{7647}};
    const core::GskTable otherGsk{{7647, 16192}};
    EXPECT_EQ(gsk, sameGsk);
    EXPECT_NE(gsk, shorterGsk);
    EXPECT_NE(gsk, otherGsk);
}

} // namespace
