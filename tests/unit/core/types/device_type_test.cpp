#include <cstdlib>
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "core/types/device_type.h"

namespace {

// Exits 0 when two new registrations take the next ordinals and copies of them register nothing.
[[noreturn]] void registerTwoAndCheck()
{
    const std::size_t before = core::DeviceType::getAll().size();
    const core::DeviceType first = core::DeviceType::create();
    const core::DeviceType second = core::DeviceType::create();
    const core::DeviceType copy = second;
    const std::optional<core::DeviceType> held = copy;
    const std::map<core::DeviceType, int> keyed{{second, 2}, {first, 1}};
    const auto& all = core::DeviceType::getAll();
    const bool ok = first.ordinal() == before && second.ordinal() == before + 1 && all.size() == before + 2 &&
                    all[before] == first && all.back() == second && copy == second && copy != first &&
                    first < second && held == second && keyed.begin()->first == first;
    std::exit(ok ? 0 : 1);
}

// Registering changes the process-wide list that the model constants fill at load, so it runs in a
// forked child and this process keeps the list as loading left it.
TEST(DeviceTypeTest, CreateRegistersTheNextOrdinalAndCopiesRegisterNothing)
{
    EXPECT_EXIT(registerTwoAndCheck(), ::testing::ExitedWithCode(0), "");
}

} // namespace
