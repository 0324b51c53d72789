// The device-file properties of the 1280-class set on the simulated core: which device type reaches
// which list, palettes by index and file, the value texts, and the checks that refuse a value before
// any transfer.

#include <string>
#include <vector>

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include "core/base/cbor_document.h"
#include "core/models/zoz1280/properties_zoz1280.h"
#include "core/types/property_ids.h"
#include "qvnlib/palette.h"
#include "sim/core_zoz1280.h"
#include "support/connection_checks.h"
#include "zoz1280_fixture.h"

namespace {

using core::PropertiesZoz1280;
using core::PropertyIds;
using Pixels = std::vector<core::PixelCoordinates>;
using testing_support::expectError;

class PropertiesZoz1280FilesTest : public testing_support::Zoz1280Fixture {
protected:
    std::shared_ptr<PropertiesZoz1280> set =
        PropertiesZoz1280::create(core::Properties::Mode::DIRECT, nullptr, nullptr);

    std::string text(core::PropertyId id)
    {
        const auto transaction = set->createTransaction();
        return transaction.getValuesTransaction().getValue(id)->toString();
    }
};

TEST_F(PropertiesZoz1280FilesTest, FactoryListAndItsFlagBelongToTheAdministratorType)
{
    const struct {
        std::uint32_t status;
        bool factoryReadable;
        bool factoryFlagWritable;
    } cases[] = {{0x00000000, false, false}, {0x80000000, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        sim::becomeZoz1280(core, c.status);
        ASSERT_TRUE(attach(*set).isOk());
        const auto transaction = set->createTransaction();
        EXPECT_EQ(transaction.isPropertyAvailable(PropertyIds::DEAD_PIXELS_FACTORY_CURRENT), c.factoryReadable);
        EXPECT_TRUE(transaction.isPropertyWritable(PropertyIds::DEAD_PIXELS_CURRENT));
        EXPECT_TRUE(transaction.isPropertyAvailable(PropertyIds::DEAD_PIXELS_CORRECTION_ENABLED_FACTORY_CURRENT));
        EXPECT_EQ(transaction.isPropertyWritable(PropertyIds::DEAD_PIXELS_CORRECTION_ENABLED_FACTORY_CURRENT),
                  c.factoryFlagWritable);
        EXPECT_TRUE(transaction.isPropertyWritable(PropertyIds::paletteCurrent(15)));
    }
}

TEST_F(PropertiesZoz1280FilesTest, ListsAndPalettesGoToTheirFiles)
{
    ASSERT_TRUE(attach(*set).isOk());
    const Pixels three{{1, 2}, {3, 4}, {1, 2}};
    ASSERT_TRUE(write(*set, PropertyIds::DEAD_PIXELS_CURRENT, three).isOk());
    EXPECT_EQ(core.files().cborFileContent("/deadpixels.cbor"),
              boost::json::value(boost::json::parse(R"({"pixels": [[2, 1], [4, 3], [2, 1]], "version": 1})")));
    EXPECT_EQ(text(PropertyIds::DEAD_PIXELS_CURRENT), "Dead pixels size: 3");
    EXPECT_EQ(read<Pixels>(*set, PropertyIds::DEAD_PIXELS_CURRENT).value().value(), three);

    const qvnlib::Palette gray;
    const core::PropertyId factory14 = PropertyIds::paletteCurrent(13);
    const core::PropertyId user1 = PropertyIds::paletteCurrent(14);
    ASSERT_EQ(factory14.getName(), "PALETTE_FACTORY_14_CURRENT");
    ASSERT_EQ(user1.getName(), "PALETTE_USER_1_CURRENT");
    ASSERT_TRUE(write(*set, factory14, gray).isOk());
    EXPECT_TRUE(core.files().fileContent("/palettes/13.cbor").has_value());
    EXPECT_EQ(text(factory14), "Palette: gray");
    core.files().addFile("/palettes/14.cbor", *core.files().fileContent("/palettes/13.cbor"));
    EXPECT_EQ(read<qvnlib::Palette>(*set, user1).value().value().getName(), "gray");

    ASSERT_TRUE(write(*set, PropertyIds::PALETTE_INDEX_CURRENT, 15u).isOk());
    EXPECT_EQ(word(0x20C) & 15, 15u);
}

TEST_F(PropertiesZoz1280FilesTest, InvalidValuesAreRefusedBeforeAnyTask)
{
    ASSERT_TRUE(attach(*set).isOk());
    const std::size_t before = core.requests().size();
    expectError(write(*set, PropertyIds::DEAD_PIXELS_CURRENT, Pixels(2049)), "Too many ZAV dead pixels!",
                "size: 2049 max: 2048", -1);
    expectError(write(*set, PropertyIds::paletteCurrent(0), qvnlib::Palette("", qvnlib::Palette().getRgb())),
                "Invalid ZAV palette!", "name is empty", -1);
    EXPECT_FALSE(write(*set, PropertyIds::PALETTE_INDEX_CURRENT, 16u).isOk());
    EXPECT_EQ(core.requests().size(), before);
}

TEST_F(PropertiesZoz1280FilesTest, FocusTokenComesFromTheArticleNumberRegister)
{
    ASSERT_TRUE(attach(*set).isOk());
    const std::string article = "ZOZ1280-R-P-e34-30";
    std::vector<std::uint8_t> bytes(article.begin(), article.end());
    bytes.resize(32, 0);
    core.memory().poke(0x130, bytes);
    EXPECT_EQ(PropertiesZoz1280::readLensFocusToken(set->getRudeDeviceInterface().get()).value(), "HE34");
    core.memory().poke(0x130, std::vector<std::uint8_t>(32, 0));
    expectError(PropertiesZoz1280::readLensFocusToken(set->getRudeDeviceInterface().get()),
                "Invalid ZAV article number!", "value: ", -1);
    EXPECT_EQ(PropertiesZoz1280::presetMetadataPath(7), "/presets/7/metadata.cbor");
}

} // namespace
