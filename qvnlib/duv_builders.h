#pragma once
// Builders of the three Duv buffer kinds. Each is owned by the file writer (or, for the index, by a
// reader scanning a file without index) and yields one size-prefixed buffer once finished.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qvnlib/duv_container_generated.h"

namespace qvnlib {

// Builds the header. Every scalar is written even when it equals its default, so the index location
// exists in the first write and can be patched in place on close without changing the header's length.
class HeaderBuilder {
public:
    HeaderBuilder();

    void addFileInfo(const std::vector<std::uint32_t>& version, std::uint64_t timestamp,
                     std::uint32_t codeA, std::uint32_t codeB);
    void addSensor(const std::string& name, const std::vector<std::uint32_t>& serialNumber);
    void addCamera(const std::string& name, std::uint32_t width, std::uint32_t height,
                   const std::vector<std::uint32_t>& firmwareVersion, const std::string& serialNumber,
                   const std::string& articleNumber);
    void addProducer(const std::string& name, const std::vector<std::uint32_t>& version,
                     std::uint64_t creationTime);
    void addCodes(std::uint32_t codeA, std::uint32_t codeB);
    // Adds an index location of position 0 and size 0 and the root.
    void finish();
    // Patches the finished buffer's index location; nothing changes when it has none.
    void setIndexLocation(std::uint64_t position, std::uint32_t size);

    // The finished buffer, size field included.
    const std::uint8_t* data() const { return builder_.GetBufferPointer(); }
    std::uint32_t size() const { return builder_.GetSize(); }

private:
    flatbuffers::FlatBufferBuilder builder_;
    flatbuffers::Offset<duv::DuvFileInfo> fileInfo_;
    flatbuffers::Offset<duv::DuvSensorInfo> sensor_;
    flatbuffers::Offset<duv::DuvCameraInfo> camera_;
    flatbuffers::Offset<duv::DuvProducerInfo> producer_;
    flatbuffers::Offset<duv::DuvHeaderCodes> codes_;
    flatbuffers::Offset<duv::DuvIndexLocation> indexLocation_;
    bool finished_ = false;
};

// The sensor values stored with each frame, in the frame table's field order.
struct FrameSensorData {
    double frameRate = 0;
    bool horizontalFlip = false;
    bool verticalFlip = false;
    double gain = 0;
    std::uint32_t integration = 0;
    std::uint32_t interframe = 0;
    std::uint32_t interline = 0;
    bool tSensitivity = false;
    std::uint32_t gfid = 0;
    std::uint32_t gsk = 0;
    std::uint32_t voff1 = 0;
    double fpaTemperature = 0;
    double shutterTemperature = 0;
    double fpgaTemperature = 0;
};

// Builds one frame; default values are omitted.
class FrameBuilder {
public:
    FrameBuilder();

    void addFormat(std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerPixel,
                   std::uint32_t channelCount, std::uint32_t formatCode);
    void addSensorData(const FrameSensorData& values);
    void addData(const std::uint8_t* bytes, std::size_t count);
    // The frame's 64-bit value. Nothing in this system sets one, so it is always 0; readers still
    // take it from files that carry it.
    std::uint64_t frameValue() const { return 0; }
    void finish();

    const std::uint8_t* data() const { return builder_.GetBufferPointer(); }
    std::uint32_t size() const { return builder_.GetSize(); }

private:
    flatbuffers::FlatBufferBuilder builder_;
    flatbuffers::Offset<flatbuffers::Vector<std::uint8_t>> data_;
    flatbuffers::Offset<duv::DuvImageFormat> format_;
    flatbuffers::Offset<duv::DuvSensorData> sensorData_;
};

// Builds the index: one entry per frame in frame order; default values are omitted.
class IndexBuilder {
public:
    IndexBuilder();

    void addEntry(std::uint64_t position, std::uint32_t size, std::uint32_t relativeValue, std::uint32_t code);
    void finish();

    const std::uint8_t* data() const { return builder_.GetBufferPointer(); }
    std::uint32_t size() const { return builder_.GetSize(); }

private:
    flatbuffers::FlatBufferBuilder builder_;
    std::vector<flatbuffers::Offset<duv::DuvIndexEntry>> entries_;
};

} // namespace qvnlib
