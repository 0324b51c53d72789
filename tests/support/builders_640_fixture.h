#pragma once
// A property set over a memory device with the Dod640's device types, on which tests register what
// the 640-class builders make, connect a device type and set values through the typed adapters.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/models/common640/adapter_builders_640.h"
#include "core/types/device_types.h"
#include "support/captured_log.h"
#include "support/memory_device.h"
#include "support/test_properties.h"

namespace testing_support {

class Builders640Fixture : public ::testing::Test {
protected:
    void add(const core::ValueAdapterPair& pair) { properties->addValueAdapter(pair.value, pair.adapter); }

    // Through the typed adapter of the property, inside the transaction.
    template <typename T>
    core::VoidResult set(const core::Properties::PropertiesTransaction& transaction, core::PropertyId id, const T& value)
    {
        auto* adapter = dynamic_cast<core::PropertyAdapterValue<T>*>(transaction.getAdapter(id));
        EXPECT_NE(adapter, nullptr) << id.getName();
        return adapter ? adapter->setValue(value, transaction.getValuesTransaction())
                       : core::VoidResult::createError("no adapter", id.getName());
    }

    // With the main firmware every property of `readable` can be read, those of `anyLogin` written in
    // either login and those of `adminOnly` in the admin login only; in the loader none is available.
    void expectMainFirmwareAccess(const std::vector<core::PropertyId>& readable,
                                  const std::vector<core::PropertyId>& anyLogin,
                                  const std::vector<core::PropertyId>& adminOnly)
    {
        const struct {
            core::DeviceType type;
            bool main;
            bool admin;
        } cases[] = {
            {core::DeviceTypeDod640::USER, true, false},
            {core::DeviceTypeDod640::ADMIN, true, true},
            {core::DeviceTypeDod640::LOADER, false, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.type.ordinal());
            properties->connect(c.type);
            const auto transaction = properties->createTransaction();
            for (const core::PropertyId id : readable) {
                EXPECT_EQ(transaction.isPropertyReadable(id), c.main) << id.getName();
                EXPECT_EQ(transaction.isPropertyAvailable(id), c.main) << id.getName();
            }
            for (const core::PropertyId id : anyLogin) {
                EXPECT_EQ(transaction.isPropertyWritable(id), c.main) << id.getName();
            }
            for (const core::PropertyId id : adminOnly) {
                EXPECT_EQ(transaction.isPropertyWritable(id), c.admin) << id.getName();
            }
        }
    }

    CapturedLog log;
    std::shared_ptr<MemoryDevice> device = std::make_shared<MemoryDevice>();
    std::shared_ptr<TestProperties> properties = TestProperties::create(device);
    core::BuilderContext640 context{{core::DeviceTypeDod640::USER, core::DeviceTypeDod640::ADMIN,
                                     core::DeviceTypeDod640::LOADER},
                                    properties->taskCreator()};
};

} // namespace testing_support
