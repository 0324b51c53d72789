/*
 * Checks the process-wide property id registry. Each creation appends a record and gets the next
 * index, even for a name already used. Earlier records, and references to them, stay in place as
 * more are added. fromIndex finds an id only below the current count, and ids copy, compare and
 * order by index. Because registrations from other tests stay in the registry, each test reads
 * getIds().size() first and expects numbers relative to it.
 */
#include <set>

#include <gtest/gtest.h>

#include "core/types/property_ids.h"

namespace {

using core::PropertyId;

TEST(PropertyIdTest, RegistrationNumbersInOrderWhateverTheName)
{
    const auto count = PropertyId::getIds().size();
    // Arguments are name, description and the minimum-version flag; an empty description reads
    // back as empty.
    const PropertyId first = PropertyId::createPublic("REGISTRY_TEST_VALUE", "", false);
    const std::string& firstName = first.getName();
    // The same name as first still gets a new index and compares unequal, so names do not identify
    // ids.
    const PropertyId second = PropertyId::createInternal("REGISTRY_TEST_VALUE", "shown after the type", true);

    EXPECT_EQ(first.getIndex(), count);
    EXPECT_EQ(second.getIndex(), count + 1);
    EXPECT_NE(first, second);
    EXPECT_EQ(second.getName(), "REGISTRY_TEST_VALUE");
    EXPECT_FALSE(first.isInternal());
    EXPECT_FALSE(first.hasMinimumVersion());
    EXPECT_EQ(first.getDescription(), "");
    EXPECT_TRUE(second.isInternal());
    EXPECT_TRUE(second.hasMinimumVersion());
    EXPECT_EQ(second.getDescription(), "shown after the type");

    // Later registrations leave earlier records, and references to them, in place. (Internal, so that
    // nothing offered by name grows.)
    for (int i = 0; i < 1000; ++i) {
        PropertyId::createInternal("REGISTRY_TEST_FILLER", "", false);
    }
    // The address comparison shows the name string was not moved by 1000 later registrations.
    EXPECT_EQ(&firstName, &first.getName());
    EXPECT_EQ(firstName, "REGISTRY_TEST_VALUE");

    const auto& ids = PropertyId::getIds();
    // The last valid index gives the last id; the count itself and UINT64_MAX give nullopt rather
    // than wrapping.
    EXPECT_EQ(PropertyId::fromIndex(ids.size() - 1), ids.back());
    EXPECT_EQ(PropertyId::fromIndex(ids.size()), std::nullopt);
    EXPECT_EQ(PropertyId::fromIndex(UINT64_MAX), std::nullopt);
    for (std::uint64_t k = 0; k < ids.size(); ++k) {
        ASSERT_EQ(ids[k].getIndex(), k);
    }
}

TEST(PropertyIdTest, ValueSemanticsAndAliases)
{
    const PropertyId late = PropertyId::createPublic("REGISTRY_TEST_LATE", "", false);
    const PropertyId copy = late;
    EXPECT_EQ(copy, late);
    // An id registered without aliases has itself as its only alias.
    EXPECT_EQ(late.getAliasIds(), std::set<PropertyId>{late});

    // The set orders by index: STATUS (0) comes first and the newly registered id, with the
    // highest index, comes last.
    const std::set<PropertyId> ordered{late, core::PropertyIds::FRAMERATE_CURRENT, core::PropertyIds::STATUS};
    EXPECT_EQ(*ordered.begin(), core::PropertyIds::STATUS);
    EXPECT_EQ(*ordered.rbegin(), late);
}

TEST(PropertyIdTest, BuildPresetPropertyIdsRegistersSixteenInOrder)
{
    const auto count = PropertyId::getIds().size();
    // Registers sixteen ids named PRESET_<n>_<base> with n from 1, at consecutive indices from the
    // current count. The second argument sets the internal flag, and none has a minimum version.
    const auto ids = core::PropertyIds::buildPresetPropertyIds("REGISTRY_TEST", true);
    for (std::uint32_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(ids[i].getIndex(), count + i);
        EXPECT_EQ(ids[i].getName(), "PRESET_" + std::to_string(i + 1) + "_REGISTRY_TEST");
        EXPECT_TRUE(ids[i].isInternal());
        EXPECT_FALSE(ids[i].hasMinimumVersion());
    }
    EXPECT_FALSE(core::PropertyIds::buildPresetPropertyIds("REGISTRY_TEST", false)[0].isInternal());
}

} // namespace
