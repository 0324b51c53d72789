// The device-file adapter in a property set over the simulated core's file system: the file tasks it
// creates, what a read, a write and a failed write leave in the property and in the other properties
// of its file, progress of a 1280-class file reader, and the held value being forgotten as soon as a
// write is started.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "core/adapters/property_adapter_value_device_file.h"
#include "core/connection/file_system_device_interface.h"
#include "core/types/device_types.h"
#include "core/types/gsk_table.h"
#include "core/models/zoz1280/dead_pixels_file.h"
#include "core/types/property_ids.h"
#include "support/file_system_device.h"
#include "support/test_properties.h"

namespace {

using core::GskTable;
using core::OptionalResult;
using core::PropertyId;
using core::PropertyValues;
using core::ValueResult;
using core::VoidResult;
using Command = core::connection::RUDEPacket::Command;
using GskAdapter = core::PropertyAdapterValueDeviceFile<GskTable>;
using testing_support::Status;
using testing_support::TestProperties;

const PropertyId GSK = core::PropertyIds::presetGskTable(0);
const std::string PATH = "/presets/1/gsk_table.bin";
constexpr std::uint16_t GSK_MAX = 16193;

// The test's own file form: the values as 16-bit little-endian words.
std::vector<std::uint8_t> encode(const GskTable& table)
{
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t value : table.values) {
        bytes.push_back(static_cast<std::uint8_t>(value));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    return bytes;
}

ValueResult<GskTable> readGsk(core::connection::IDeviceInterface* device, core::ProgressController progress)
{
    const auto files = core::connection::getFileSystemInterface(device);
    if (!files.isOk()) {
        return core::errorAs<GskTable>(files);
    }
    const auto bytes = files.value()->readFile(PATH, std::move(progress));
    if (!bytes.isOk()) {
        return core::errorAs<GskTable>(bytes);
    }
    if (bytes.value().size() % 2 != 0) {
        return ValueResult<GskTable>::createError("Invalid GSK table!", "odd size");
    }
    GskTable table;
    for (std::size_t i = 0; i < bytes.value().size(); i += 2) {
        table.values.push_back(static_cast<std::uint16_t>(bytes.value()[i] | bytes.value()[i + 1] << 8));
    }
    return table;
}

VoidResult writeGsk(core::connection::IDeviceInterface* device, const GskTable& table, core::ProgressController progress)
{
    const auto files = core::connection::getFileSystemInterface(device);
    if (!files.isOk()) {
        return files.toVoidResult();
    }
    return files.value()->writeFile(PATH, encode(table), std::move(progress));
}

// Values above the table's maximum are refused, also when they come back from the core.
VoidResult checkGsk(const GskTable& table)
{
    for (const std::uint16_t value : table.values) {
        if (value > GSK_MAX) {
            return VoidResult::createError("GSK value out of range!", std::to_string(value));
        }
    }
    return VoidResult::createOk();
}

// The number of words in the file: another value kept in a file.
core::PropertyAdapterValueDeviceFile<unsigned int>::Reader wordCount(const std::string& path)
{
    return [path](core::connection::IDeviceInterface* device, core::ProgressController progress) {
        const auto files = core::connection::getFileSystemInterface(device).value();
        const auto bytes = files->readFile(path, std::move(progress));
        return bytes.isOk() ? ValueResult<unsigned int>(static_cast<unsigned int>(bytes.value().size() / 2))
                            : core::errorAs<unsigned int>(bytes);
    };
}

OptionalResult<GskTable> heldTable(std::vector<std::uint16_t> values)
{
    return ValueResult<GskTable>(GskTable{std::move(values)});
}

OptionalResult<unsigned int> heldCount(unsigned int count)
{
    return ValueResult<unsigned int>(count);
}

class DeviceFileAdapterTest : public ::testing::Test, protected testing_support::SimulatedFileSystemDevice {
protected:
    // A property set gives an adapter a reader whenever its status can allow reading, so one without a
    // reader is write-only.
    std::shared_ptr<GskAdapter> addGsk(TestProperties::Mode mode, bool withReader = true)
    {
        properties = TestProperties::createOn(device, mode);
        const Status access = withReader ? Status::READ_WRITE : Status::WRITE;
        auto adapter = std::make_shared<GskAdapter>(GSK, testing_support::statusForAll(access),
                                                    properties->taskCreator(), PATH,
                                                    withReader ? GskAdapter::Reader(readGsk) : GskAdapter::Reader(),
                                                    writeGsk);
        properties->addValueAdapter(std::make_shared<core::PropertyValue<GskTable>>(GSK, checkGsk), adapter);
        properties->connect(core::DeviceTypeZoz1280::USER);
        return adapter;
    }

    // The file tasks the direct manager ran, in order, as its log lines name them.
    std::vector<std::string> tasksRun()
    {
        std::vector<std::string> tasks;
        const std::string text = log.text();
        for (std::size_t at = text.find("run task "); at != std::string::npos; at = text.find("run task ", at + 1)) {
            tasks.push_back(text.substr(at + 9, text.find('\n', at) - at - 9));
        }
        return tasks;
    }

    std::shared_ptr<TestProperties> properties;
};

TEST_F(DeviceFileAdapterTest, ReadsTheFileThroughAFileTaskOfItsPath)
{
    auto adapter = addGsk(TestProperties::Mode::DIRECT);
    EXPECT_EQ(adapter->getAddressRanges(), core::connection::AddressRanges());
    EXPECT_EQ(&adapter->valueType(), &typeid(GskTable));

    const auto open = properties->createTransaction();
    const PropertyValues::Transaction& values = open.getValuesTransaction();
    // No file yet: the read's error is stored in place of a value.
    EXPECT_EQ(adapter->getValue(values)->getMessage(), "File open error!");
    core.files().addFile(PATH, encode(GskTable{{7647, 9000, GSK_MAX}}));
    adapter->forceRead(values);
    EXPECT_EQ(values.getValue<GskTable>(GSK), heldTable({7647, 9000, GSK_MAX}));
    // A value read back from the core is judged by the value's own check.
    core.files().addFile(PATH, encode(GskTable{{GSK_MAX + 1}}));
    adapter->forceRead(values);
    EXPECT_EQ(values.getValue<GskTable>(GSK), core::makeOptionalError<GskTable>("GSK value out of range!", "16194"));
    EXPECT_EQ(tasksRun(), std::vector<std::string>(3, "READ_FILE " + PATH + " "));
}

TEST_F(DeviceFileAdapterTest, WriteStoresWhatTheFileThenHolds)
{
    const struct {
        const char* name;
        std::optional<Command> refused; // the request of the write that the core refuses
        bool withReader;
        std::vector<std::uint16_t> onCoreBefore;
        OptionalResult<GskTable> stored;
        std::vector<std::uint16_t> onCoreAfter;
        std::string lastWriteMessage;
        std::size_t tasks; // file tasks: the read of the first getValue (when readable), then the write
    } cases[] = {
        {"written", std::nullopt, true, {8000}, heldTable({9000, 9100}), {9000, 9100}, "", 2},
        {"not opened, read back", Command::FILE_OPEN, true, {8000}, heldTable({8000}), {8000}, "File open error!", 2},
        // Opening for writing has emptied the file.
        {"refused after opening, read back", Command::FILE_WRITE, true, {8000}, heldTable({}), {}, "Write error!", 2},
        {"not opened, read back out of range", Command::FILE_OPEN, true, {GSK_MAX + 1},
         core::makeOptionalError<GskTable>("GSK value out of range!", "16194"), {GSK_MAX + 1}, "File open error!", 2},
        // Emptied by the write, and nothing read back tells what the file holds now.
        {"not opened, write-only", Command::FILE_OPEN, false, {8000}, OptionalResult<GskTable>(), {8000},
         "File open error!", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core.files().addFile(PATH, encode(GskTable{c.onCoreBefore}));
        auto adapter = addGsk(TestProperties::Mode::DIRECT, c.withReader);
        const std::size_t tasksBefore = tasksRun().size();
        const auto open = properties->createTransaction();
        const PropertyValues::Transaction& values = open.getValuesTransaction();
        adapter->getValue(values);
        if (c.refused) {
            core.injectFault(sim::Fault::errorStatus(sim::Status::FILE_ERROR).only(*c.refused));
        }
        EXPECT_EQ(adapter->setValue(GskTable{{9000, 9100}}, values), VoidResult::createOk());
        EXPECT_EQ(values.getValue<GskTable>(GSK), c.stored);
        EXPECT_EQ(core.files().fileContent(PATH), encode(GskTable{c.onCoreAfter}));
        // The write's own outcome, not the read-back's.
        const VoidResult lastWrite = adapter->getLastWriteResult();
        EXPECT_EQ(lastWrite.isOk() ? std::string() : lastWrite.getMessage(), c.lastWriteMessage);
        const std::vector<std::string> tasks = tasksRun();
        ASSERT_EQ(tasks.size() - tasksBefore, c.tasks);
        EXPECT_EQ(tasks.back(), "WRITE_FILE " + PATH + " ");
    }
}

TEST_F(DeviceFileAdapterTest, ReaderReportsProgressOfTheFileItReads)
{
    using Pixels = std::vector<core::PixelCoordinates>;
    const std::string path = "/deadpixels.cbor";
    properties = TestProperties::createOn(device, TestProperties::Mode::DIRECT);
    auto adapter = std::make_shared<core::PropertyAdapterValueDeviceFile<Pixels>>(
        core::PropertyIds::DEAD_PIXELS_CURRENT, testing_support::statusForAll(Status::READ), properties->taskCreator(),
        path,
        [path](core::connection::IDeviceInterface* d, core::ProgressController progress) {
            return core::readDeadPixelsFile(d, path, std::move(progress));
        },
        nullptr);
    properties->addValueAdapter(std::make_shared<core::PropertyValue<Pixels>>(core::PropertyIds::DEAD_PIXELS_CURRENT),
                                adapter);
    properties->connect(core::DeviceTypeZoz1280::USER);
    std::vector<std::string> tasksStarted;
    properties->getProgressNotifier()->taskStarted.connect(
        [&](const std::string& name, bool) { tasksStarted.push_back(name); });
    core.files().addCborFile(path, boost::json::parse(R"({"pixels": [[3, 4], [1279, 0]], "version": 1})"));

    const auto open = properties->createTransaction();
    const auto read = adapter->getValue(open.getValuesTransaction());
    ASSERT_TRUE(read && read->isOk());
    EXPECT_EQ(read->value(), (Pixels{{4, 3}, {0, 1279}}));
    EXPECT_EQ(tasksStarted, std::vector<std::string>{"reading " + path});
    EXPECT_EQ(tasksRun(), std::vector<std::string>{"READ_FILE " + path + " "});
}

TEST_F(DeviceFileAdapterTest, QueuedWriteEmptiesThePropertyAtOnceAndCoversReadsOfIt)
{
    core.files().addFile(PATH, encode(GskTable{{8000}}));
    auto adapter = addGsk(TestProperties::Mode::QUEUED);
    {
        const auto open = properties->createTransaction();
        const PropertyValues::Transaction& values = open.getValuesTransaction();
        dynamic_cast<core::PropertyValue<GskTable>&>(*values.getValue(GSK)).setValue(heldTable({8000}));
        EXPECT_EQ(adapter->setValue(GskTable{{9000}}, values), VoidResult::createOk());
        // Gone before the task could run: it needs this transaction's lock to store its outcome.
        EXPECT_FALSE(values.hasValue(GSK));
        // A read of the same property while its write is queued or running is not added again.
        adapter->forceRead(values);
    }
    // Waits for the running task, letting the values lock go meanwhile.
    const auto exclusive = properties->createConnectionExclusiveTransaction(false);
    EXPECT_EQ(exclusive.getPropertiesTransaction().getValuesTransaction().getValue<GskTable>(GSK), heldTable({9000}));
    EXPECT_EQ(core.files().fileContent(PATH), encode(GskTable{{9000}}));
    const std::string text = log.text();
    EXPECT_NE(text.find("task added WRITE_FILE " + PATH + " "), std::string::npos);
    EXPECT_NE(text.find("task ignored READ_FILE " + PATH + " "), std::string::npos);
}

TEST_F(DeviceFileAdapterTest, WriteForgetsOnlyWhatTheOtherValuesOfItsFileMayNoLongerDescribe)
{
    using Count = core::PropertyAdapterValueDeviceFile<unsigned int>;
    using Others = core::OtherFileValues;
    const PropertyId sameFile = core::PropertyIds::presetGsk(0);
    const PropertyId otherFile = core::PropertyIds::presetGsk(1);
    const std::string otherPath = "/presets/2/gsk_table.bin";
    // The file holds two words. A refused write leaves it empty: the other value of the file is read
    // anew. So is it after a complete write, since the word count follows from the written table,
    // unless the file's owner declares its values independent fields: a complete write then carries
    // the other value over, which stays held without a read, unless what was held is a failed read,
    // which no longer describes the file.
    const struct {
        const char* name;
        Others others;
        bool refused;
        bool sameFileReadFails;
        std::vector<std::uint16_t> written, left;
        OptionalResult<unsigned int> heldAfter; // what the other value of the file holds after the write
    } cases[] = {
        {"refused write", Others::INDEPENDENT, true, false, {9000}, {}, OptionalResult<unsigned int>()},
        {"complete write of three words", Others::MAY_FOLLOW, false, false, {9000, 9100, 9200}, {9000, 9100, 9200},
         OptionalResult<unsigned int>()},
        {"complete write of independent fields", Others::INDEPENDENT, false, false, {9000, 9100}, {9000, 9100},
         heldCount(2)},
        {"complete write after a failed read", Others::INDEPENDENT, false, true, {9000, 9100}, {9000, 9100},
         OptionalResult<unsigned int>()},
    };
    for (const auto& write : cases) {
        SCOPED_TRACE(write.name);
        core.files().addFile(PATH, encode(GskTable{{8000, 8100}}));
        core.files().addFile(otherPath, encode(GskTable{{7000}}));
        properties = TestProperties::createOn(device, TestProperties::Mode::DIRECT);
        auto gsk = std::make_shared<GskAdapter>(GSK, testing_support::statusForAll(Status::READ_WRITE),
                                                properties->taskCreator(), PATH, readGsk, writeGsk,
                                                GskAdapter::ValueTransform(), write.others);
        properties->addValueAdapter(std::make_shared<core::PropertyValue<GskTable>>(GSK), gsk);
        for (const auto& [id, path] : {std::pair{sameFile, PATH}, std::pair{otherFile, otherPath}}) {
            properties->addValueAdapter(std::make_shared<core::PropertyValue<unsigned int>>(id),
                                        std::make_shared<Count>(id, testing_support::statusForAll(Status::READ),
                                                                properties->taskCreator(), path, wordCount(path),
                                                                nullptr));
        }
        properties->connect(core::DeviceTypeZoz1280::USER);

        const auto open = properties->createTransaction();
        const PropertyValues::Transaction& values = open.getValuesTransaction();
        EXPECT_EQ(open.getValue<GskTable>(GSK), heldTable({8000, 8100}));
        if (write.sameFileReadFails) {
            core.injectFault(sim::Fault::errorStatus(sim::Status::FILE_ERROR).only(Command::FILE_OPEN));
            EXPECT_EQ(open.getValue<unsigned int>(sameFile)->getMessage(), "File open error!");
        } else {
            EXPECT_EQ(open.getValue<unsigned int>(sameFile), heldCount(2));
        }
        EXPECT_EQ(open.getValue<unsigned int>(otherFile), heldCount(1));
        if (write.refused) {
            core.injectFault(sim::Fault::errorStatus(sim::Status::FILE_ERROR).only(Command::FILE_WRITE));
        }
        EXPECT_EQ(gsk->setValue(GskTable{write.written}, values), VoidResult::createOk());
        EXPECT_EQ(gsk->getLastWriteResult().isOk(), !write.refused);
        EXPECT_EQ(core.files().fileContent(PATH), encode(GskTable{write.left}));

        EXPECT_EQ(values.getValue<GskTable>(GSK), heldTable(write.left));
        EXPECT_EQ(values.getValue<unsigned int>(sameFile), write.heldAfter);
        const std::size_t opens = core.requestCount(Command::FILE_OPEN);
        EXPECT_EQ(open.getValue<unsigned int>(sameFile), heldCount(static_cast<unsigned int>(write.left.size())));
        EXPECT_EQ(core.requestCount(Command::FILE_OPEN) - opens, write.heldAfter ? 0u : 1u);
        // The other file's value is never touched.
        EXPECT_EQ(values.getValue<unsigned int>(otherFile), heldCount(1));
    }
}

} // namespace
