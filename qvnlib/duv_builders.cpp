/*
 * Builds the three Duv root kinds as size-prefixed FlatBuffers. Each add call serialises its
 * sub-table into the builder at once and keeps only its offset, so every add call must come before
 * finish, which links the kept offsets into the root. Calling an add twice keeps the later offset,
 * and the earlier bytes stay unused in the buffer. The header can also be patched afterwards:
 * setIndexLocation rewrites the index location in the finished bytes.
 */
#include "qvnlib/duv_builders.h"

namespace qvnlib {

namespace {
constexpr std::size_t INITIAL_CAPACITY = 1024;
} // namespace

HeaderBuilder::HeaderBuilder() : builder_(INITIAL_CAPACITY)
{
    // Fields equal to their defaults are still stored, so the zero position and size that finish
    // writes exist in the buffer and can be overwritten in place.
    builder_.ForceDefaults(true);
}

void HeaderBuilder::addFileInfo(const std::vector<std::uint32_t>& version, std::uint64_t timestamp,
                                std::uint32_t codeA, std::uint32_t codeB)
{
    // Vectors and strings are created before the table that refers to them, as FlatBuffers forbids
    // building them while a table is open.
    const auto versionVector = builder_.CreateVector(version);
    fileInfo_ = duv::CreateDuvFileInfo(builder_, versionVector, timestamp, codeA, codeB);
}

void HeaderBuilder::addSensor(const std::string& name, const std::vector<std::uint32_t>& serialNumber)
{
    const auto serialVector = builder_.CreateVector(serialNumber);
    const auto nameString = builder_.CreateString(name);
    sensor_ = duv::CreateDuvSensorInfo(builder_, nameString, serialVector);
}

void HeaderBuilder::addCamera(const std::string& name, std::uint32_t width, std::uint32_t height,
                              const std::vector<std::uint32_t>& firmwareVersion, const std::string& serialNumber,
                              const std::string& articleNumber)
{
    const auto articleString = builder_.CreateString(articleNumber);
    const auto serialString = builder_.CreateString(serialNumber);
    const auto firmwareVector = builder_.CreateVector(firmwareVersion);
    const auto nameString = builder_.CreateString(name);
    camera_ = duv::CreateDuvCameraInfo(builder_, nameString, width, height, firmwareVector, serialString,
                                       articleString);
}

void HeaderBuilder::addProducer(const std::string& name, const std::vector<std::uint32_t>& version,
                                std::uint64_t creationTime)
{
    const auto versionVector = builder_.CreateVector(version);
    const auto nameString = builder_.CreateString(name);
    producer_ = duv::CreateDuvProducerInfo(builder_, nameString, versionVector, creationTime);
}

void HeaderBuilder::addCodes(std::uint32_t codeA, std::uint32_t codeB)
{
    codes_ = duv::CreateDuvHeaderCodes(builder_, codeA, codeB);
}

void HeaderBuilder::finish()
{
    // Written with zero position and size, to be overwritten later through setIndexLocation.
    indexLocation_ = duv::CreateDuvIndexLocation(builder_, 0, 0);
    // Null offsets are skipped by the generated adders, so only the tables present are linked.
    duv::DuvHeaderBuilder root(builder_);
    root.add_file_info(fileInfo_);
    root.add_sensor(sensor_);
    root.add_camera(camera_);
    root.add_producer(producer_);
    root.add_codes(codes_);
    root.add_index_location(indexLocation_);
    builder_.FinishSizePrefixed(root.Finish());
    finished_ = true;
}

void HeaderBuilder::setIndexLocation(std::uint64_t position, std::uint32_t size)
{
    // Before finish there is no finished buffer to patch, so the call is ignored.
    if (!finished_) {
        return;
    }
    // The buffer pointer starts at the size prefix, which the size-prefixed accessor skips;
    // mutation changes stored bytes without changing the buffer length.
    auto* header = flatbuffers::GetMutableSizePrefixedRoot<duv::DuvHeader>(builder_.GetBufferPointer());
    auto* location = header->mutable_index_location();
    if (location == nullptr) {
        return;
    }
    location->mutate_position(position);
    location->mutate_size(size);
}

FrameBuilder::FrameBuilder() : builder_(INITIAL_CAPACITY) {}

void FrameBuilder::addFormat(std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerPixel,
                             std::uint32_t channelCount, std::uint32_t formatCode)
{
    format_ = duv::CreateDuvImageFormat(builder_, width, height, bytesPerPixel, channelCount, formatCode);
}

void FrameBuilder::addSensorData(const FrameSensorData& v)
{
    sensorData_ = duv::CreateDuvSensorData(builder_, v.frameRate, v.horizontalFlip, v.verticalFlip, v.gain,
                                           v.integration, v.interframe, v.interline, v.tSensitivity, v.gfid,
                                           v.gsk, v.voff1, v.fpaTemperature, v.shutterTemperature,
                                           v.fpgaTemperature);
}

void FrameBuilder::addData(const std::uint8_t* bytes, std::size_t count)
{
    // Copies count bytes into the builder, so the caller's memory is not needed afterwards.
    data_ = builder_.CreateVector(bytes, count);
}

void FrameBuilder::finish()
{
    // Without ForceDefaults, fields of this builder equal to their schema default are left out and
    // read back as that default.
    duv::DuvFrameBuilder root(builder_);
    root.add_data(data_);
    root.add_format(format_);
    root.add_sensor_data(sensorData_);
    builder_.FinishSizePrefixed(root.Finish());
}

IndexBuilder::IndexBuilder() : builder_(INITIAL_CAPACITY) {}

void IndexBuilder::addEntry(std::uint64_t position, std::uint32_t size, std::uint32_t relativeValue,
                            std::uint32_t code)
{
    // Each entry becomes its own table now; only its offset is kept until finish gathers the
    // entries in call order.
    entries_.push_back(duv::CreateDuvIndexEntry(builder_, position, size, relativeValue, code));
}

void IndexBuilder::finish()
{
    // An index with no entries still gets an empty vector.
    const auto entries = builder_.CreateVector(entries_);
    builder_.FinishSizePrefixed(duv::CreateDuvIndex(builder_, entries));
}

} // namespace qvnlib
