/*
 * Tests the raw data path of a properties set over an in-memory device. Connection-exclusive
 * transactions read and write element arrays through waiting calls, while transactions in queued
 * mode return futures that a worker fulfils. The cases cover the device's byte order, handing the
 * caller's buffer to the device, device errors, terminated tasks and their logged cause, and
 * queued writes capturing their data. They also cover the set's lifetime when its owner lets go
 * during a queued task, the range index under concurrent registration, invalidation by raw writes,
 * and requests past the 32-bit address space refused before any task is made.
 */
#include <cstdint>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/types/device_types.h"
#include "core/types/property_ids.h"
#include "support/captured_log.h"
#include "support/test_properties.h"

namespace {

using core::DeviceTypeDod640;
using core::Properties;
using core::PropertyIds;
using core::ValueResult;
using core::VoidResult;
using testing_support::MemoryDevice;
using testing_support::TestProperties;
using Bytes = std::vector<std::uint8_t>;
using Mode = Properties::Mode;

// With byteOrder 0 the word 0x11223344 lands lowest byte first as 44 33 22 11, and with 1 highest
// byte first. Reading 32-bit words back restores them in either case.
TEST(DataAccessTest, WordsFollowTheDevicesByteOrder)
{
    struct Case {
        std::int32_t byteOrder;
        Bytes written;
    };
    const Case cases[] = {
        {0, {0x44, 0x33, 0x22, 0x11, 0x04, 0x03, 0x02, 0x01}},
        {1, {0x11, 0x22, 0x33, 0x44, 0x01, 0x02, 0x03, 0x04}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byteOrder);
        auto device = std::make_shared<MemoryDevice>(c.byteOrder);
        auto properties = TestProperties::create(device);
        const auto exclusive = properties->createConnectionExclusiveTransaction(false);
        const std::vector<std::uint32_t> words{0x11223344, 0x01020304};
        // ASSERT ends the case before the memory checks if the write itself failed.
        ASSERT_TRUE(exclusive.writeDataSimpleAndWait<std::uint32_t>(words, 0x100).isOk());
        EXPECT_EQ(device->bytes(0x100, 8), c.written);

        EXPECT_EQ(exclusive.readDataSimpleAndWait<std::uint32_t>(0x100, 2).value(), words);
        // 8-bit reads are never reordered, so they return the stored bytes exactly.
        EXPECT_EQ(exclusive.readDataSimpleAndWait<std::uint8_t>(0x100, 3).value(), Bytes(c.written.begin(), c.written.begin() + 3));
        // Halves are taken from the stored bytes in device order. With byteOrder 1 the bytes 11 22
        // give 0x1122, and with byteOrder 0 the bytes 44 33 give 0x3344, so the halves swap.
        const std::vector<std::uint16_t> halves =
            c.byteOrder ? std::vector<std::uint16_t>{0x1122, 0x3344} : std::vector<std::uint16_t>{0x3344, 0x1122};
        // The progress variant with an empty progress argument must agree with the simple read.
        EXPECT_EQ(exclusive.readDataWithProgressAndWait<std::uint16_t>(0x100, 2, {}).value(), halves);
    }
}

// A device that notes where the bytes of each write lie.
class BufferRecordingDevice : public MemoryDevice {
public:
    VoidResult write(std::span<const std::uint8_t> data, std::uint32_t address, core::ProgressController progress) override
    {
        // Records the address before delegating, so a test can compare it with the caller's
        // buffer.
        buffers.push_back(data.data());
        return MemoryDevice::write(data, address, std::move(progress));
    }

    std::vector<const std::uint8_t*> buffers;
};

// The caller of a waiting byte write is blocked until the task is done with its bytes, so the device
// takes them where they lie: a firmware part of hundreds of megabytes is never copied on its way out.
TEST(DataAccessTest, WaitingByteWritesHandTheCallersBytesToTheDevice)
{
    auto device = std::make_shared<BufferRecordingDevice>();
    auto properties = TestProperties::create(device);
    const auto exclusive = properties->createConnectionExclusiveTransaction(false);
    const Bytes part{1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(exclusive.writeDataWithProgressAndWait<std::uint8_t>(part, 0x200, {}).isOk());
    ASSERT_TRUE(exclusive.writeDataSimpleAndWait<std::uint8_t>(part, 0x300).isOk());
    // Both the progress variant and the simple variant passed part.data() itself, which gives the
    // same address twice.
    EXPECT_EQ(device->buffers, (std::vector<const std::uint8_t*>{part.data(), part.data()}));
    EXPECT_EQ(device->bytes(0x200, 8), part);
    EXPECT_EQ(device->bytes(0x300, 8), part);
}

TEST(DataAccessTest, DeviceErrorsReachTheCallerUnchanged)
{
    auto device = std::make_shared<MemoryDevice>();
    auto properties = TestProperties::create(device);
    const auto exclusive = properties->createConnectionExclusiveTransaction(false);
    // The device info attached here must survive too: read and write return this exact result,
    // info included.
    const VoidResult busy = VoidResult::createError("Camera is busy!", "busyDelayTotal: 10000ms",
                                                    core::connection::ResultDeviceInfo::get(3));
    device->failReads(busy);
    device->failWrites(busy);
    EXPECT_EQ(exclusive.readDataSimpleAndWait<std::uint8_t>(0x0, 4).toVoidResult(), busy);
    EXPECT_EQ(exclusive.writeDataWithProgressAndWait<std::uint8_t>(Bytes{1}, 0x0, {}), busy);
}

// An exception thrown inside the device's read ends the task. The caller sees only a fixed
// interrupted error, and the log names the cause: what() for a std::exception, otherwise "unknown
// exception".
TEST(DataAccessTest, TerminatedTaskIsReportedAndWhatEndedItLogged)
{
    struct Case {
        std::function<void(std::uint32_t)> hook;
        const char* logged;
    };
    const Case cases[] = {
        {[](std::uint32_t) { throw std::runtime_error("hook failed"); },
         "[WARNING] Reading interrupted - task terminated (hook failed)"},
        {[](std::uint32_t) { throw 7; }, "[WARNING] Reading interrupted - task terminated (unknown exception)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        // A fresh capture for each case, so each search sees only that case's output.
        testing_support::CapturedLog log;
        auto device = std::make_shared<MemoryDevice>();
        device->setReadHook(c.hook);
        auto properties = TestProperties::create(device);
        const auto exclusive = properties->createConnectionExclusiveTransaction(false);
        EXPECT_EQ(exclusive.readDataSimpleAndWait<std::uint8_t>(0x0, 4).toVoidResult(),
                  VoidResult::createError("Reading interrupted", "task terminated"));
        // Streaming the log text prints the whole capture when the search fails.
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
    }
}

TEST(DataAccessTest, QueuedWriteSendsTheDataAsItWasAtTheCall)
{
    auto device = std::make_shared<MemoryDevice>();
    auto properties = TestProperties::create(device, Mode::QUEUED);
    std::future<VoidResult> written;
    {
        const auto transaction = properties->createTransaction();
        std::vector<std::uint32_t> words{0x01020304};
        // The future may complete after words is overwritten below, so the queued call must keep
        // its own copy: the device has to end up with 0x01020304.
        written = transaction.writeDataSimple<std::uint32_t>(words, 0x10);
        words.assign(1, 0xFFFFFFFF);
    }
    // get() blocks until the worker finishes. It runs outside the transaction, after the scope
    // above has closed.
    EXPECT_TRUE(written.get().isOk());
    EXPECT_EQ(device->word(0x10), 0x01020304u);
}

TEST(DataAccessTest, QueuedTaskDoesNotKeepItsSetAlive)
{
    // The owner lets go of the set while a read runs on a worker and a write on the same addresses
    // waits behind it. The running read holds the set, so the set goes on the worker when the read
    // ends: the manager is destroyed on its own worker, the waiting write is dropped unsent, and its
    // waiter learns that it will never run.
    auto device = std::make_shared<MemoryDevice>();
    std::promise<void> readEntered;
    std::promise<void> releaseRead;
    std::shared_future<void> released = releaseRead.get_future().share();
    // The hook signals that the worker has entered the read and then blocks it. The shared_future
    // is copied in so it stays valid inside the worker.
    device->setReadHook([&readEntered, released](std::uint32_t) {
        readEntered.set_value();
        released.wait();
    });
    auto properties = TestProperties::create(device, Mode::QUEUED);
    const std::weak_ptr<TestProperties> weak = properties;
    std::future<ValueResult<Bytes>> read;
    std::future<VoidResult> written;
    {
        const auto transaction = properties->createTransaction();
        read = transaction.readDataSimple<std::uint8_t>(0x100, 4);
        written = transaction.writeDataSimple<std::uint8_t>(Bytes{1, 2, 3, 4}, 0x100);
    }
    // Waits until the read really runs, so the reset below happens while the worker holds the set.
    readEntered.get_future().wait();
    properties.reset();
    // The running read still owns the set, so releasing the test's handle does not destroy it.
    EXPECT_FALSE(weak.expired());
    releaseRead.set_value();
    EXPECT_TRUE(read.get().isOk());
    // The write that was dropped unsent breaks its promise, so get() throws instead of returning a
    // result.
    EXPECT_THROW(written.get(), std::future_error);
    EXPECT_TRUE(weak.expired());
    // Zero writes confirm that the dropped write never reached the device.
    EXPECT_EQ(device->writeCount(), 0u);
}

TEST(DataAccessTest, QueuedWildWriteReadsTheRangeIndexUnderTheValuesLock)
{
    // A worker looks up the properties a raw write touched while the caller registers and removes
    // properties inside its transactions. Run under ThreadSanitizer this shows an unguarded lookup; a
    // bounded number of rounds keeps it fast. The caller waits for the write outside any transaction,
    // as callers must: the worker needs the values lock to finish.
    auto device = std::make_shared<MemoryDevice>();
    auto properties = TestProperties::create(device, Mode::QUEUED);
    properties->addWordProperty(PropertyIds::FRAMERATE_CURRENT, 0x10);
    properties->connect(DeviceTypeDod640::USER);
    for (int round = 0; round < 20; ++round) {
        std::future<VoidResult> written;
        {
            const auto transaction = properties->createTransaction();
            // One byte at 0x10 falls inside RATE's word, so the worker must look up the
            // identifiers it touches.
            written = transaction.writeDataSimple<std::uint8_t>(Bytes{1}, 0x10);
        }
        for (std::uint32_t step = 0; step < 20; ++step) {
            const auto transaction = properties->createTransaction();
            // step % 4 cycles the address through 0x10, 0x14, 0x18 and 0x1C, changing the index
            // while the worker may be reading it.
            properties->addWordProperty(PropertyIds::FRAMERATE_IN_FLASH, 0x10 + 4 * (step % 4));
            properties->removeAdapter(PropertyIds::FRAMERATE_IN_FLASH);
        }
        ASSERT_TRUE(written.get().isOk());
    }
}

TEST(DataAccessTest, WildWriteInvalidatesTheValuesInItsRangeOnly)
{
    auto device = std::make_shared<MemoryDevice>();
    auto properties = TestProperties::create(device);
    // Word properties span four bytes, so RATE covers 0x10 to 0x13 and FRAMERATE_IN_FLASH covers
    // 0x20 to 0x23.
    properties->addWordProperty(PropertyIds::FRAMERATE_CURRENT, 0x10);
    properties->addWordProperty(PropertyIds::FRAMERATE_IN_FLASH, 0x20);
    properties->connect(DeviceTypeDod640::USER);
    const auto exclusive = properties->createConnectionExclusiveTransaction(false);
    const auto& transaction = exclusive.getPropertiesTransaction();
    // Reading both first means both values are held, so a later absence can only come from the
    // write.
    const auto readBoth = [&] {
        transaction.readPropertyIfNeeded(PropertyIds::FRAMERATE_CURRENT);
        transaction.readPropertyIfNeeded(PropertyIds::FRAMERATE_IN_FLASH);
    };
    const auto held = [&](core::PropertyId id) { return transaction.getValuesTransaction().hasValue(id); };

    readBoth();
    // A single byte at 0x13 overlaps only RATE's last byte, yet that is enough to drop RATE's
    // whole value.
    ASSERT_TRUE(exclusive.writeDataSimpleAndWait<std::uint8_t>(Bytes{7}, 0x13).isOk());
    EXPECT_FALSE(held(PropertyIds::FRAMERATE_CURRENT));
    EXPECT_TRUE(held(PropertyIds::FRAMERATE_IN_FLASH));

    // No elements at address 0 cover address 0 only, not the whole address space.
    readBoth();
    ASSERT_TRUE(exclusive.writeDataSimpleAndWait<std::uint8_t>(Bytes{}, 0x0).isOk());
    EXPECT_TRUE(held(PropertyIds::FRAMERATE_CURRENT));
    EXPECT_TRUE(held(PropertyIds::FRAMERATE_IN_FLASH));
}

TEST(DataAccessTest, RequestsPastTheAddressSpaceAreRefusedWithoutATask)
{
    auto device = std::make_shared<MemoryDevice>();
    auto properties = TestProperties::create(device);
    const auto exclusive = properties->createConnectionExclusiveTransaction(false);
    // huge is 2^63 − 1. Four times it does not fit in 64 bits, yet the last read case must still
    // be refused.
    const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max() / 2;

    struct ReadCase {
        std::uint32_t address;
        std::uint64_t count;
        bool bytes; // 8-bit elements, else 32-bit
        const char* detail;
    };
    // Worked bounds: one byte at 0xFFFFFFFF and one word at 0xFFFFFFFC both end on the last
    // address and pass. Two bytes from 0xFFFFFFFF, or a word from 0xFFFFFFFD, pass the end by one
    // byte. A count of 0x100000000 bytes is refused even from address 0.
    const ReadCase reads[] = {
        {0xFFFFFFFF, 1, true, nullptr},
        {0xFFFFFFFC, 1, false, nullptr},
        {0xFFFFFFFF, 2, true, "size: 2 x 1 bytes from 0xFFFFFFFF passes the end of the address space"},
        {0xFFFFFFFD, 1, false, "size: 1 x 4 bytes from 0xFFFFFFFD passes the end of the address space"},
        {0x0, 0x100000000, true, "size: 4294967296 x 1 bytes from 0x00000000 passes the end of the address space"},
        {0x0, huge, false, "size: 9223372036854775807 x 4 bytes from 0x00000000 passes the end of the address space"},
    };
    for (const ReadCase& c : reads) {
        SCOPED_TRACE(c.count);
        const std::size_t readsBefore = device->readCount();
        const VoidResult result = c.bytes ? exclusive.readDataSimpleAndWait<std::uint8_t>(c.address, c.count).toVoidResult()
                                          : exclusive.readDataSimpleAndWait<std::uint32_t>(c.address, c.count).toVoidResult();
        // Each refused request leaves the read count unchanged, because no task reaches the
        // device, while each accepted one reads exactly once.
        if (c.detail) {
            EXPECT_EQ(result, VoidResult::createError("Reading interrupted", c.detail));
            EXPECT_EQ(device->readCount(), readsBefore);
        } else {
            EXPECT_TRUE(result.isOk());
            EXPECT_EQ(device->readCount(), readsBefore + 1);
        }
    }

    const std::vector<std::uint32_t> two{1, 2};
    // 0xFFFFFFF9 plus 8 bytes overruns by one, while 0xFFFFFFF8 ends exactly at 0xFFFFFFFF. A
    // write count of one shows that the refused write never reached the device.
    EXPECT_EQ(exclusive.writeDataSimpleAndWait<std::uint32_t>(two, 0xFFFFFFF9),
              VoidResult::createError("Writing interrupted",
                                      "size: 2 x 4 bytes from 0xFFFFFFF9 passes the end of the address space"));
    EXPECT_TRUE(exclusive.writeDataSimpleAndWait<std::uint32_t>(two, 0xFFFFFFF8).isOk());
    EXPECT_EQ(device->writeCount(), 1u);
}

} // namespace
