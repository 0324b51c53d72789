// Derived adapters in a property set with the direct task manager over an in-memory core: the value
// follows its sources in the same transaction, is checked by its own validator, cascades through
// derived sources, and appears when the adapter becomes readable after its sources were read.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/adapters/property_adapter_value_derived.h"
#include "core/adapters/property_adapter_value_derived_impl.h"
#include "core/types/device_types.h"
#include "core/types/enumerations.h"
#include "core/types/property_ids.h"
#include "core/types/status_dod640.h"
#include "support/test_properties.h"
#include "support/word_adapter.h"

namespace {

using core::LoginRole;
using core::OptionalResult;
using core::PropertyId;
using core::PropertyIds;
using core::PropertyValues;
using core::StatusDod640;
using core::ValueResult;
using core::VoidResult;
using testing_support::MemoryDevice;
using testing_support::Status;
using testing_support::statusForAll;
using testing_support::TestProperties;
using testing_support::addWordAdapter;

using LoginRoleAdapter = core::PropertyAdapterValueDerivedFrom1<LoginRole::Item, StatusDod640>;
using Temperature = core::PropertyAdapterValueDerivedFrom2<double, unsigned int, unsigned int>;
using Fahrenheit = core::PropertyAdapterValueDerivedFrom1<double, double>;

constexpr std::uint32_t STATUS_WORD_ADDRESS = 0x0C;
constexpr std::uint32_t VOFF_ADDRESS = 0x20;
constexpr std::uint32_t ADC_ADDRESS = 0x24;
// Bits 3 and 4 of the status word name the device type: 1 user, 2 admin.
constexpr std::uint32_t USER_STATUS = 1u << 3;
constexpr std::uint32_t ADMIN_STATUS = 2u << 3;

// The login role the way a 640-class set derives it: from the device type of the status word.
OptionalResult<LoginRole::Item> loginRoleOf(const OptionalResult<StatusDod640>& status)
{
    if (!status || !status->isOk()) {
        return status ? core::makeOptionalError<LoginRole::Item>(status->getMessage(), status->getDetail())
                      : OptionalResult<LoginRole::Item>();
    }
    const auto type = status->value().getDeviceType();
    if (type == core::DeviceTypeDod640::USER) {
        return ValueResult<LoginRole::Item>(LoginRole::USER);
    }
    if (type == core::DeviceTypeDod640::ADMIN) {
        return ValueResult<LoginRole::Item>(LoginRole::ADMIN);
    }
    return ValueResult<LoginRole::Item>(LoginRole::NONE);
}

class DerivedAdapterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        device->setWord(STATUS_WORD_ADDRESS, USER_STATUS);
        device->setWord(VOFF_ADDRESS, 100);
        device->setWord(ADC_ADDRESS, 20);
        status = addWordAdapter<StatusDod640>(*properties, PropertyIds::STATUS, STATUS_WORD_ADDRESS, statusForAll(Status::READ));
        voff = addWordAdapter<unsigned int>(*properties, PropertyIds::CURRENT_VOFF_DAC, VOFF_ADDRESS, statusForAll(Status::READ));
        adc = addWordAdapter<unsigned int>(*properties, PropertyIds::BOLOMETER_TEMPERATURE_ADC, ADC_ADDRESS, statusForAll(Status::READ));
        loginRole = std::make_shared<LoginRoleAdapter>(
            PropertyIds::LOGIN_ROLE,
            [this](const std::optional<core::DeviceType>& type) { return type && loginRoleShown ? Status::READ : Status::NONE; }, properties->getPropertyValues(),
            status, [this](const OptionalResult<StatusDod640>& s, const PropertyValues::Transaction&) {
                ++loginRoleComputed;
                return loginRoleOf(s);
            });
        properties->addValueAdapter(std::make_shared<core::PropertyValue<LoginRole::Item>>(PropertyIds::LOGIN_ROLE),
                                    loginRole);
        // voff - adc as degrees, within -40 .. 150.
        temperature = std::make_shared<Temperature>(
            PropertyIds::BOLOMETER_TEMPERATURE_IN_CELSIUS, statusForAll(Status::READ), properties->getPropertyValues(),
            voff, adc,
            [this](const OptionalResult<unsigned int>& v, const OptionalResult<unsigned int>& a,
                   const PropertyValues::Transaction&) -> OptionalResult<double> {
                seenByTemperature.push_back({v, a});
                if (!v || !a) {
                    return {};
                }
                return ValueResult<double>(double(v->value()) - double(a->value()));
            });
        properties->addValueAdapter(std::make_shared<core::PropertyValueArithmetic<double>>(
                                        PropertyIds::BOLOMETER_TEMPERATURE_IN_CELSIUS, -40.0, 150.0),
                                    temperature);
        properties->getPropertyValues()->valueChanged.connect(
            [this](unsigned long long number, const PropertyValues::Transaction&) { changes.push_back(number); });
        properties->connect(core::DeviceTypeDod640::USER);
        changes.clear();
        seenByTemperature.clear();
    }

    template <typename T>
    OptionalResult<T> held(PropertyId id)
    {
        const auto open = properties->createTransaction();
        return open.getValuesTransaction().getValue<T>(id);
    }

    int changesOf(PropertyId id) const { return int(std::count(changes.begin(), changes.end(), id.getIndex())); }

    std::shared_ptr<MemoryDevice> device = std::make_shared<MemoryDevice>();
    std::shared_ptr<TestProperties> properties = TestProperties::create(device);
    std::shared_ptr<core::PropertyAdapterValueDeviceSimple<StatusDod640>> status;
    std::shared_ptr<core::PropertyAdapterValueDeviceSimple<unsigned int>> voff;
    std::shared_ptr<core::PropertyAdapterValueDeviceSimple<unsigned int>> adc;
    std::shared_ptr<LoginRoleAdapter> loginRole;
    std::shared_ptr<Temperature> temperature;
    // The login role is shown while a device type applies and this is set.
    bool loginRoleShown = true;
    int loginRoleComputed = 0;
    std::vector<std::pair<OptionalResult<unsigned int>, OptionalResult<unsigned int>>> seenByTemperature;
    std::vector<unsigned long long> changes;
};

TEST_F(DerivedAdapterTest, ValueFollowsItsSourceInTheSameTransaction)
{
    {
        const auto open = properties->createTransaction();
        // Reading the derived value reads its source, whose change computes the value at once.
        EXPECT_EQ(loginRole->getValue(open.getValuesTransaction()), ValueResult<LoginRole::Item>(LoginRole::USER));
    }
    device->setWord(STATUS_WORD_ADDRESS, ADMIN_STATUS);
    {
        const auto open = properties->createTransaction();
        open.forceReadProperty(PropertyIds::STATUS);
        EXPECT_EQ(open.getValuesTransaction().getValue<LoginRole::Item>(PropertyIds::LOGIN_ROLE),
                  ValueResult<LoginRole::Item>(LoginRole::ADMIN));
    }
    // An unrelated change computes nothing; a source read that gives the held value changes nothing.
    const int computed = loginRoleComputed;
    changes.clear();
    {
        const auto open = properties->createTransaction();
        open.forceReadProperty(PropertyIds::CURRENT_VOFF_DAC);
        open.forceReadProperty(PropertyIds::STATUS);
    }
    EXPECT_EQ(loginRoleComputed, computed);
    // A status change in another bit computes the role again, which stays as it was: no signal.
    device->setWord(STATUS_WORD_ADDRESS, ADMIN_STATUS | 1u);
    {
        const auto open = properties->createTransaction();
        open.forceReadProperty(PropertyIds::STATUS);
    }
    EXPECT_EQ(loginRoleComputed, computed + 1);
    EXPECT_EQ(changesOf(PropertyIds::STATUS), 1);
    EXPECT_EQ(changesOf(PropertyIds::LOGIN_ROLE), 0);
    // A source error reaches the function and its result is stored.
    device->failReads(VoidResult::createError("Read error!", "no answer"));
    {
        const auto open = properties->createTransaction();
        open.forceReadProperty(PropertyIds::STATUS);
    }
    EXPECT_EQ(held<LoginRole::Item>(PropertyIds::LOGIN_ROLE),
              core::makeOptionalError<LoginRole::Item>("Read error!", "no answer"));
}

TEST_F(DerivedAdapterTest, TwoSourcesArePassedInOrderAndTheResultIsValidated)
{
    {
        const auto open = properties->createTransaction();
        open.forceReadProperty(PropertyIds::CURRENT_VOFF_DAC);
        open.forceReadProperty(PropertyIds::BOLOMETER_TEMPERATURE_ADC);
    }
    ASSERT_EQ(seenByTemperature.size(), 2u);
    // The first computation ran before the second source was read: an empty result in its place.
    EXPECT_EQ(seenByTemperature[0].first, OptionalResult<unsigned int>(ValueResult<unsigned int>(100u)));
    EXPECT_FALSE(seenByTemperature[0].second);
    EXPECT_EQ(seenByTemperature[1].second, OptionalResult<unsigned int>(ValueResult<unsigned int>(20u)));
    EXPECT_EQ(held<double>(PropertyIds::BOLOMETER_TEMPERATURE_IN_CELSIUS), ValueResult<double>(80.0));

    // Outside the property's bounds: stored as the validator's error.
    device->setWord(VOFF_ADDRESS, 500);
    {
        const auto open = properties->createTransaction();
        open.forceReadProperty(PropertyIds::CURRENT_VOFF_DAC);
    }
    EXPECT_EQ(held<double>(PropertyIds::BOLOMETER_TEMPERATURE_IN_CELSIUS),
              core::makeOptionalError<double>("Value out of range!", "value: 480 min: -40 max: 150"));

}

TEST_F(DerivedAdapterTest, ValueAppearsWhenTheAdapterBecomesReadableAfterItsSourceWasRead)
{
    {
        const auto open = properties->createTransaction();
        open.forceReadProperty(PropertyIds::STATUS);
    }
    // A reconnect: while no device type applies the login role cannot be shown and is dropped; the
    // status word stays as it was, so no source change brings the role back.
    properties->connect(core::DeviceTypeDod640::USER);
    EXPECT_EQ(held<LoginRole::Item>(PropertyIds::LOGIN_ROLE), ValueResult<LoginRole::Item>(LoginRole::USER));

    // While not readable, source changes are ignored.
    loginRoleShown = false;
    properties->connect(core::DeviceTypeDod640::ADMIN);
    const int computed = loginRoleComputed;
    device->setWord(STATUS_WORD_ADDRESS, ADMIN_STATUS);
    {
        const auto open = properties->createTransaction();
        open.forceReadProperty(PropertyIds::STATUS);
        EXPECT_FALSE(open.getValuesTransaction().hasValue(PropertyIds::LOGIN_ROLE));
    }
    EXPECT_EQ(loginRoleComputed, computed);
}

TEST_F(DerivedAdapterTest, DerivedSourcesCascadeAndNameTheirOwnSources)
{
    // Degrees Fahrenheit from the Celsius value: a derived value built on a derived value.
    auto fahrenheit = std::make_shared<Fahrenheit>(
        PropertyIds::PRODUCTION_DATE, statusForAll(Status::READ), properties->getPropertyValues(), temperature,
        [](const OptionalResult<double>& c, const PropertyValues::Transaction&) -> OptionalResult<double> {
            if (!c || !c->isOk()) {
                return c;
            }
            return ValueResult<double>(c->value() * 9 / 5 + 32);
        });
    properties->addValueAdapter(std::make_shared<core::PropertyValue<double>>(PropertyIds::PRODUCTION_DATE), fahrenheit);
    properties->connect(core::DeviceTypeDod640::USER);
    {
        const auto open = properties->createTransaction();
        // One read request reaches through both levels to the device sources.
        EXPECT_EQ(fahrenheit->getValue(open.getValuesTransaction()), ValueResult<double>(176.0));
    }
    EXPECT_EQ(fahrenheit->getSourcePropertyIds(),
              (std::set<PropertyId>{PropertyIds::BOLOMETER_TEMPERATURE_IN_CELSIUS, PropertyIds::CURRENT_VOFF_DAC,
                                    PropertyIds::BOLOMETER_TEMPERATURE_ADC}));
    EXPECT_TRUE(status->getSourcePropertyIds().empty());
}

TEST_F(DerivedAdapterTest, WritesAreAcceptedWithoutEffectOnlyWhileWritable)
{
    const auto open = properties->createTransaction();
    EXPECT_EQ(loginRole->setValue(LoginRole::ADMIN, open.getValuesTransaction()),
              VoidResult::createError("Unable to write!", "adapter in non-writable mode - property: LOGIN_ROLE"));
    EXPECT_EQ(loginRole->getLastWriteResult(), VoidResult::createOk());
    EXPECT_THROW(loginRole->calculateValue({}, open.getValuesTransaction()), std::out_of_range);
    EXPECT_THROW(temperature->calculateValue({PropertyIds::CURRENT_VOFF_DAC}, open.getValuesTransaction()),
                 std::out_of_range);
}

TEST(DerivedAdapterLifetime, DestructionUnregistersFromSourcesAndCutsTheSlot)
{
    auto device = std::make_shared<MemoryDevice>();
    auto properties = TestProperties::create(device);
    auto voff = addWordAdapter<unsigned int>(*properties, PropertyIds::CURRENT_VOFF_DAC, VOFF_ADDRESS, statusForAll(Status::READ));
    int computed = 0;
    auto derived = std::make_shared<core::PropertyAdapterValueDerivedFrom1<double, unsigned int>>(
        PropertyIds::BOLOMETER_TEMPERATURE_IN_CELSIUS, statusForAll(Status::READ), properties->getPropertyValues(),
        voff, [&](const OptionalResult<unsigned int>&, const PropertyValues::Transaction&) {
            ++computed;
            return OptionalResult<double>();
        });
    properties->connect(core::DeviceTypeDod640::USER);
    derived->setStatus(Status::READ, properties->createTransaction().getValuesTransaction());
    computed = 0;
    derived.reset();
    const auto open = properties->createTransaction();
    open.forceReadProperty(PropertyIds::CURRENT_VOFF_DAC);
    EXPECT_TRUE(open.getValuesTransaction().hasValue(PropertyIds::CURRENT_VOFF_DAC));
    EXPECT_EQ(computed, 0);
}

} // namespace
