// Writes the seed inputs of the fuzz corpora with the project's own writers, so every seed is
// something the system itself produces or a simulated core answers:
//
//   fuzz_corpus_writer tests/fuzz/corpus
//
// Existing files of the same name are replaced; inputs that once found a fault stay beside them.

#include <boost/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/cbor_document.h"
#include "core/base/sha256_hex.h"
#include "core/connection/rude_packet.h"
#include "core/types/image_data.h"
#include "core/types/version.h"
#include "fuzz_small_frame.h"
#include "qvnlib/core_image.h"
#include "qvnlib/dead_pixels.h"
#include "qvnlib/image_file_magic.h"
#include "qvnlib/image_files.h"
#include "qvnlib/palette.h"
#include "sim/core_zoz1280.h"
#include "sim/outcome.h"
#include "sim/sim_file_system.h"
#include "sim/simulated_core.h"
#include "support/raw_video_file.h"
#include "support/temporary_directory.h"
#include "support/zip_archive.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using core::connection::RUDEPacket;

// The corpus folder, set by main from its one argument before any writer runs; every seed is
// written below it.
fs::path root;

// Creates root/target when it is missing and opens the file with truncation, so a rerun replaces a
// seed of the same name and leaves every other file in that folder as it was.
void put(const std::string& target, const std::string& name, const Bytes& bytes)
{
    const fs::path folder = root / target;
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The text goes in as its characters only, with no terminating zero byte.
void put(const std::string& target, const std::string& name, const std::string& text)
{
    put(target, name, Bytes(text.begin(), text.end()));
}

// Reads the whole file in binary mode, so the seeds carry exactly the bytes the project's writers
// produced, with no newline translation.
Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Takes the encoder's value directly; the documents built here are plain JSON values and buffer
// objects.
Bytes cbor(const boost::json::value& document)
{
    return core::encodeCbor(document).value();
}

// Appends the parts in the given order; for example, concat({{1, 2}, {3}}) gives {1, 2, 3}.
Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// Each seed is the five-byte expectation, then one frame built by the packet class's own
// factories. The seeds cover an ok answer, an error answer, a read request and a bus write
// request.
void rudePackets()
{
    // The four-byte payload of the ok answer and the data of the bus write.
    const Bytes four{1, 2, 3, 4};
    // Five bytes of expectation (address, size) before the frame, as the target reads them.
    const Bytes expect{0x10, 0, 0, 0, 4};
    put("rude_packet", "ok_response", concat({expect, RUDEPacket::createOkResponse(3, 0x10, four).getPacketData()}));
    put("rude_packet", "error_response",
        concat({expect, RUDEPacket::createErrorResponse(3, 0x10, RUDEPacket::Status::CAMERA_NOT_READY)
                            .getPacketData()}));
    put("rude_packet", "read_request", concat({expect, RUDEPacket::createReadRequest(1, 0x10, 4).getPacketData()}));
    put("rude_packet", "bus_write_request",
        concat({expect, RUDEPacket::createBusWriteRequest(2, 0x30, Bytes{1}, four).getPacketData()}));
}

void protocolAnswers()
{
    // Control 0x0F makes each answer fit its request (id, address, length, checksum).
    const auto answer = [](const RUDEPacket& packet) {
        const Bytes& frame = packet.getPacketData();
        // The length goes into one byte, so each frame here must stay under 256 bytes to be framed
        // correctly.
        return concat({Bytes{0x0F, static_cast<std::uint8_t>(frame.size())}, frame});
    };
    const Bytes payload{1, 2, 3, 4};
    // Each seed starts with four bytes of its own, then the answers in the order they are
    // consumed. Here those are four identical ok answers at 0x10.
    put("protocol_client", "reads", concat({Bytes{0, 0, 0, 0}, answer(RUDEPacket::createOkResponse(0, 0x10, payload)),
                                            answer(RUDEPacket::createOkResponse(0, 0x10, payload)),
                                            answer(RUDEPacket::createOkResponse(0, 0x10, payload)),
                                            answer(RUDEPacket::createOkResponse(0, 0x10, payload))}));
    // Four answers in turn: a four-byte value, the four-byte payload, an empty answer, and an
    // eight-byte answer.
    put("protocol_client", "file_open_read_close",
        concat({Bytes{2, 4, 3, 8}, answer(RUDEPacket::createOkResponse(0, 0, Bytes{4, 0, 0, 0})),
                answer(RUDEPacket::createOkResponse(0, 0, payload)), answer(RUDEPacket::createOkResponse(0, 0, {})),
                answer(RUDEPacket::createOkResponse(0, 0, Bytes{0, 1, 0, 0, 0, 0, 1, 0}))}));
    // A single not-ready error and then nothing more, so every later request finds no answer.
    put("protocol_client", "busy_then_silence",
        concat({Bytes{0, 1, 9, 10}, answer(RUDEPacket::createErrorResponse(0, 0x10, RUDEPacket::Status::CAMERA_NOT_READY))}));
}

// Builds a small simulated file system with a file at the top, a folder, and a file inside that
// folder. It lists "/" and collects the listing as the simulated core serves it.
void directoryListings()
{
    sim::SimFileSystem files;
    files.addFile("/deadpixels.cbor", Bytes(40, 1));
    files.addDirectory("/palettes");
    files.addFile("/palettes/0.cbor", Bytes(1100, 2));
    const std::string top = "/";
    files.open(sim::SimFileSystem::MODE_LIST, Bytes(top.begin(), top.end()));
    Bytes listing;
    for (;;) {
        // Reads at most 255 bytes per piece and stops on a status other than OK or on an empty
        // piece. Either way, whatever was read up to then is kept.
        const sim::Outcome piece = files.read(255);
        if (piece.status != sim::Status::OK || piece.data.empty()) {
            break;
        }
        listing.insert(listing.end(), piece.data.begin(), piece.data.end());
    }
    files.close();
    put("directory_listing", "root", listing);
    // A path text for the same target, taken as the whole input.
    put("directory_listing", "palette_path", std::string("/palettes/3.cbor"));
}

void cborDocuments()
{
    // Covers integers, a string, nested arrays, a fraction, a boolean, null and a negative number
    // in one object.
    const boost::json::value document = boost::json::parse(
        R"({"version": 1, "name": "iron", "pixels": [[1, 2], [1279, 1023]], "ratio": 0.5, "flag": true,
            "none": null, "negative": -7})");
    // A copy of the object, so only this seed also carries the byte string from the binary buffer.
    boost::json::object withBytes = document.as_object();
    withBytes["data"] = core::binaryToJsonBuffer(Bytes{0, 1, 255});
    put("cbor_document", "mixed", cbor(withBytes));
    put("cbor_document", "array", cbor(boost::json::parse(R"([1, "two", [3], {"four": 4}])")));
}

void zoz1280Files()
{
    boost::json::array pixels;
    pixels.push_back(boost::json::array{0, 0});
    pixels.push_back(boost::json::array{1279, 1023});
    // The pixel list and the version, encoded as CBOR just as the device files hold them.
    put("zoz1280_device_files", "dead_pixels", cbor(boost::json::object{{"pixels", pixels}, {"version", 1}}));

    Bytes colours;
    // 256 entries of four bytes each, 1024 bytes in all. For example, i = 10 gives 10, 245, 5, 0.
    for (int i = 0; i < 256; ++i) {
        for (int c : {i, 255 - i, i / 2, 0}) {
            colours.push_back(static_cast<std::uint8_t>(c));
        }
    }
    // A byte string in the document: the CBOR writer turns this buffer object into one.
    put("zoz1280_device_files", "palette",
        cbor(boost::json::object{{"data", core::binaryToJsonBuffer(colours)},
                                 {"name", "ramp"},
                                 {"version", 1}}));
    // The timestamp is larger than 2^32, so the encoder must write it as a 64-bit integer.
    put("zoz1280_device_files", "preset_metadata",
        cbor(boost::json::object{{"lens", 3}, {"range", 1}, {"serial", "0123"}, {"timestamp", 1700000000000}}));
}

void images()
{
    qvnlib::CoreImage image;
    image.width = 640;
    image.height = 480;
    image.data.resize(640 * 480);
    for (std::size_t i = 0; i < image.data.size(); ++i) {
        // Pixel i holds i * 7 cut to 16 bits. For example, pixel 10000 gives 70000 - 65536 = 4464.
        image.data[i] = static_cast<std::uint16_t>(i * 7);
    }
    image.valid = true;
    image.sensorName = "sensor";
    image.coreArticleNumber = "DOD640-R-P-H25-30";
    image.firmwareVersion = {1, 2, 3};
    const testing_support::TemporaryDirectory directory;
    const std::pair<const char*, const char*> formats[] = {
        {".rbi", "raw_image"}, {".csv", "csv_image"}, {".tiff", "tiff_image"}, {".duv", "duv_file"}};
    // Only the extension differs between the four saves. Each file is saved by the library, read
    // back, and stored under its own target.
    for (const auto& [extension, target] : formats) {
        const std::string path = directory.file(std::string("image") + extension);
        if (qvnlib::saveImage(path, image) != qvnlib::IMAGE_FILE_OK) {
            // A failed save throws, which ends the program before any later seed is written.
            throw std::runtime_error(std::string("cannot write the image ") + path);
        }
        put(target, "image", readFile(path));
    }
    // Small images too, so that mutations run fast. Raw and CSV files carry no size: their harnesses
    // read a small frame whose size a byte in front of the contents gives.
    qvnlib::CoreImage small = image;
    small.width = 16;
    small.height = 8;
    // Shrinking keeps the first 128 pixels of the large image, along with the same metadata.
    small.data.resize(16 * 8);
    for (const auto& [extension, target] : formats) {
        const std::string path = directory.file(std::string("small") + extension);
        if (qvnlib::saveImage(path, small) != qvnlib::IMAGE_FILE_OK) {
            throw std::runtime_error(std::string("cannot write the image ") + path);
        }
        Bytes bytes = readFile(path);
        if (extension == std::string_view(".rbi") || extension == std::string_view(".csv")) {
            // Only raw and CSV files get the frame-size byte in front; TIFF and Duv files carry
            // their own size.
            bytes.insert(bytes.begin(), fuzzing::smallFrameByte(small.width, small.height));
        }
        put(target, "small", bytes);
    }
    // The Duv buffers on their own: size-prefixed buffers one after another behind the file magic,
    // the header first and then the frame.
    const Bytes duv = readFile(directory.file("small.duv"));
    // The buffers start right after the magic. Each one is a 32-bit little-endian length followed
    // by that many bytes.
    std::size_t offset = qvnlib::imageFileMagic.size();
    for (const char* name : {"header", "frame"}) {
        // Stops when the length prefix itself would run past the file, so a short file yields
        // fewer seeds.
        if (offset + 4 > duv.size()) {
            break;
        }
        const std::uint32_t length = duv[offset] | (duv[offset + 1] << 8) | (duv[offset + 2] << 16) |
                                     (static_cast<std::uint32_t>(duv[offset + 3]) << 24);
        // Stops when the buffer would end past the file. Otherwise the seed keeps its four-byte
        // prefix, so a header of length 20 gives a 24-byte seed, and the frame is read 24 bytes
        // further on.
        if (offset + 4 + length > duv.size()) {
            break;
        }
        const auto begin = duv.begin() + static_cast<std::ptrdiff_t>(offset);
        put("duv_buffer", name, Bytes(begin, begin + 4 + length));
        offset += 4 + length;
    }

    // A default-constructed palette, saved by the library's own text writer.
    qvnlib::Palette palette;
    const std::string palettePath = directory.file("gray.txt");
    qvnlib::Palette::save(palettePath, palette);
    put("palette_text", "gray", readFile(palettePath));
}

void deadPixelAreas()
{
    qvnlib::DeadPixels pixels;
    (void)pixels.insertDeadPixel(qvnlib::DeadPixel(core::PixelCoordinates{0, 0}));
    (void)pixels.insertDeadPixel(qvnlib::DeadPixel(core::PixelCoordinates{10, 20}));
    (void)pixels.insertDeadPixel(qvnlib::DeadPixel(core::PixelCoordinates{479, 639}));
    // Replacements must be computed before serializing, so the table matches the three pixels.
    pixels.recomputeReplacements();
    const Bytes list = pixels.serializePixels();
    const Bytes table = pixels.serializeReplacements();
    // Layout: the list length as two little-endian bytes, then the list, then the table. For
    // example, a 300-byte list gives 0x2C, 0x01.
    put("dead_pixel_data", "three",
        concat({Bytes{static_cast<std::uint8_t>(list.size()), static_cast<std::uint8_t>(list.size() >> 8)}, list, table}));
    const qvnlib::DeadPixels empty;
    const Bytes emptyList = empty.serializePixels();
    // The high length byte is written as 0 here, which matches only while the empty list stays
    // under 256 bytes.
    put("dead_pixel_data", "empty",
        concat({Bytes{static_cast<std::uint8_t>(emptyList.size()), 0}, emptyList, empty.serializeReplacements()}));
}

void texts()
{
    // Written by the project's own formatter for version 1.10.272.
    put("version_article_text", "version", core::versionToString(core::Version(1, 10, 272)));
    put("version_article_text", "article_number", std::string("DOD640-R-P-H25-30"));
    put("version_article_text", "article_number_1280", std::string("ZOZ1280-N-S-B34-9"));
}

// What the kernel shows of a cgroup: no project writer makes these, so the seeds are typical texts.
void cgroupTexts()
{
    // The cgroup v2 "quota period" form: 150000 over 100000, and "max" for no quota.
    put("cgroup_texts", "cpu_max", std::string("150000 100000\n"));
    put("cgroup_texts", "cpu_max_unlimited", std::string("max 100000\n"));
    // Two mountinfo lines: the root file system and a cgroup2 mount at /sys/fs/cgroup.
    const std::string mounts = "22 1 254:1 / / rw,relatime - ext4 /dev/vda1 rw\n"
                               "35 24 0:30 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:9 - cgroup2 "
                               "cgroup2 rw,nsdelegate\n";
    // The /proc/self/cgroup text, one NUL byte, then the mountinfo text, matching the harness's
    // split at the first NUL.
    put("cgroup_texts", "host", "0::/user.slice/user-0.slice/session-3.scope\n" + std::string(1, '\0') + mounts);
    // A v1 cpu controller line beside a v2 line. The v2 mount point contains \040, the escape
    // mountinfo uses for a space.
    put("cgroup_texts", "hybrid",
        "12:cpu,cpuacct:/\n0::/job\n" + std::string(1, '\0') +
            "30 25 0:26 / /sys/fs/cgroup/cpu rw shared:10 - cgroup cgroup rw,cpu,cpuacct\n"
            "31 25 0:27 /job /mnt/cgroup\\040two rw shared:11 - cgroup2 cgroup2 rw\n");
}

void video()
{
    const testing_support::TemporaryDirectory directory;
    // Each seed is a type byte followed by a whole 8 by 4 raw video file with two frames of
    // constant bytes, 0x11 and 0x80.
    const auto write = [&](const std::string& name, std::uint8_t type, const std::string& format, std::size_t frameBytes) {
        testing_support::RawVideo raw;
        raw.pixelFormat = format;
        raw.width = 8;
        raw.height = 4;
        raw.frames = {Bytes(frameBytes, 0x11), Bytes(frameBytes, 0x80)};
        const std::string path = directory.file(name + ".nut");
        testing_support::writeRawVideoFile(path, raw);
        put("uart_video", name, concat({Bytes{type}, readFile(path)}));
    };
    // 8 * 4 * 2 = 64 bytes per frame, since both pixel formats take two bytes per pixel.
    write("gray16", 0, "gray16le", 8 * 4 * 2);
    write("yuyv", 1, "yuyv422", 8 * 4 * 2);
    write("yuyv_rgb", 2, "yuyv422", 8 * 4 * 2);
}

// Update packages as real zip archives, with members that inflate far beyond the archive: a part past
// the flash from its address, a configuration past its cap, and a member the configuration never names;
// and packages whose parts overlap.
void veziPackages()
{
    // A 4 MiB part of zeros. The configuration below names it by its SHA-256 text.
    const std::string part(4 * 1024 * 1024, '\0');
    boost::json::object config{{"vezi_version", 1},
                               {"device", "DOD640"},
                               {"plugin", "USB"},
                               {"version", "2.1.0"},
                               {"main_restrictions", boost::json::array()},
                               {"loader_restrictions", boost::json::array()},
                               {"update_files", boost::json::array{boost::json::object{
                                                    {"hash", core::sha256Hex(Bytes(part.begin(), part.end()))},
                                                    {"filename", "main.bin"},
                                                    {"address", "0xD010_0000"}}}}};
    const testing_support::TemporaryDirectory directory;
    const auto write = [&](const std::string& name, const std::vector<testing_support::ZipMember>& members) {
        const std::string path = directory.file(name + ".vezi");
        testing_support::writeZipArchive(path, members);
        put("vezi_package", name, readFile(path));
    };
    // The third member field marks a member as deflated; both members here are compressed.
    write("valid_deflated", {{"config.json", boost::json::serialize(config), true}, {"main.bin", part, true}});
    // Within the part cap of the fuzz target, so a deflated part is read whole and digested there too.
    const std::string smallPart(200 * 1024, '\0');
    boost::json::object smallConfig = config;
    // The same configuration with the hash of the 200 KiB part, so it matches the smaller member.
    smallConfig["update_files"].as_array()[0].as_object()["hash"] =
        core::sha256Hex(Bytes(smallPart.begin(), smallPart.end()));
    write("valid_deflated_small",
          {{"config.json", boost::json::serialize(smallConfig), true}, {"main.bin", smallPart, true}});
    // Parts that share flash, refused before either is read: one part named twice, and a second part
    // in the last four bytes of the first.
    boost::json::object twice = smallConfig;
    // Copied before the push, so the list ends up holding the same part, at the same address,
    // twice.
    const boost::json::value entry = twice["update_files"].as_array()[0];
    twice["update_files"].as_array().push_back(entry);
    write("part_named_twice", {{"config.json", boost::json::serialize(twice), true}, {"main.bin", smallPart, true}});
    boost::json::object overlapping = smallConfig;
    const std::string tail = "LOAD";
    // 200 * 1024 = 0x32000 bytes from 0xD010_0000 end at 0xD013_2000, so this four-byte part at
    // 0xD013_1FFC covers the first part's last four bytes.
    overlapping["update_files"].as_array().push_back(
        boost::json::object{{"hash", core::sha256Hex(Bytes(tail.begin(), tail.end()))},
                            {"filename", "tail.bin"},
                            {"address", "0xD013_1FFC"}});
    // This member has no third field, so it is the one member not marked as deflated.
    write("parts_overlapping", {{"config.json", boost::json::serialize(overlapping), true},
                                {"main.bin", smallPart, true},
                                {"tail.bin", tail}});
    // 16 MiB of zeros under a name the configuration never lists.
    write("unnamed_member_bomb", {{"config.json", boost::json::serialize(config), true},
                                  {"main.bin", part, true},
                                  {"padding.bin", std::string(16 * 1024 * 1024, '\0'), true}});
    // Changes config itself, so it must come after every seed that needs the original address. The
    // two seeds below carry the moved address.
    config["update_files"].as_array()[0].as_object()["address"] = "0xDFFF_F000";
    write("part_bomb", {{"config.json", boost::json::serialize(config), true}, {"main.bin", part, true}});
    // The configuration text, followed by 2 MiB of spaces.
    write("config_bomb",
          {{"config.json", boost::json::serialize(config) + std::string(2 * 1024 * 1024, ' '), true},
           {"main.bin", part, true}});
}

// A 1280-class package as a whole file (first byte odd), its manifest deflated as a packager may write
// it: the generated archives of the other form store it.
void rerezPackages()
{
    const Bytes manifest = cbor(boost::json::object{{"device", "ZOZ1280"}, {"version", "1.22.333"}});
    const testing_support::TemporaryDirectory directory;
    const std::string path = directory.file("package.rerez");
    // The manifest is the only member, marked deflated.
    testing_support::writeZipArchive(path, {{"manifest.cbor", std::string(manifest.begin(), manifest.end()), true}});
    // The leading byte 1, an odd byte, marks the input as a whole file.
    put("rerez_package", "valid_deflated", concat({Bytes{1}, readFile(path)}));
}

// A field of the fuzz inputs that take texts as [length][bytes].
Bytes field(const std::string& text)
{
    // One length byte, so a text over 255 bytes would wrap. For example, field("A1B2") gives {4,
    // 'A', '1', 'B', '2'}.
    return concat({Bytes{static_cast<std::uint8_t>(text.size())}, Bytes(text.begin(), text.end())});
}

Bytes word32(std::uint32_t value)
{
    Bytes out;
    // Little-endian: 0x3F800000 gives 00 00 80 3F.
    sim::appendLittleEndian32(out, value);
    return out;
}

void zoz1280Registers()
{
    // The registers of a 1280-class core as it leaves the factory.
    sim::SimulatedCore core;
    sim::becomeZoz1280(core);
    // Read from a freshly made simulated core, so the seeds start from the factory registers. Each
    // seed is these 32 article bytes followed by 16 more register bytes.
    const Bytes article = core.memory().peek(sim::ARTICLE_NUMBER_ADDRESS_ZOZ1280, 32);
    const Bytes status = core.memory().peek(sim::STATUS_WORD_ADDRESS_ZOZ1280, 4);
    const Bytes serial = core.memory().peek(sim::SERIAL_NUMBER_ADDRESS_ZOZ1280, 4);
    // 29317 cK (20.17 degrees Celsius), no mask, then 20.0 as a caller writes it.
    const Bytes celsius20{0x85, 0x72, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x34, 0x40};
    // The factory status word, four 0xFF bytes, then eight zero bytes.
    put("registers_zoz1280", "factory_status", concat({article, status, Bytes{0xFF, 0xFF, 0xFF, 0xFF}, Bytes(8, 0)}));
    put("registers_zoz1280", "factory_serial", concat({article, serial, Bytes{0x0F, 0, 0, 0}, Bytes(8, 0)}));
    put("registers_zoz1280", "temperature", concat({article, celsius20}));
    // 0x3F800000 is the IEEE 754 single-precision encoding of 1.0.
    put("registers_zoz1280", "float_one", concat({article, word32(0x3F800000), Bytes{0, 0, 0, 0}, Bytes(8, 0)}));

    // The apply as the core reports it: [status before][seconds, status]...
    put("update_status_zoz1280", "good", Bytes{0, 1, 1, 1, 2, 1, 3, 1, 4, 1, 5});
    put("update_status_zoz1280", "hash_mismatch", Bytes{0, 1, 12});
    put("update_status_zoz1280", "outcome_of_last_update", Bytes{5, 2, 1, 3, 5});
    put("update_status_zoz1280", "unknown_word", Bytes{0, 1, 1, 1, 17});
    // A single step that never reaches a final status.
    put("update_status_zoz1280", "stuck_running", Bytes{0, 1, 4});
}

void wholeFiles()
{
    // A file as the simulated core sends it, piece by piece: [size][payload size][control 0][length][piece]...
    sim::SimFileSystem files;
    // 600 bytes holding i * 7 cut to 8 bits, so every piece differs.
    Bytes content(600);
    for (std::size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<std::uint8_t>(i * 7);
    }
    files.addFile("/file.bin", content);
    const std::string path = "/file.bin";
    const sim::Outcome opened = files.open(sim::SimFileSystem::MODE_READ, Bytes(path.begin(), path.end()));
    Bytes answers;
    for (;;) {
        // 600 bytes read 255 at a time give 255 + 255 + 90, which is where the three pieces come
        // from.
        const sim::Outcome piece = files.read(255);
        if (piece.status != sim::Status::OK || piece.data.empty()) {
            break;
        }
        // Each piece is preceded by control byte 0 and its length.
        answers.insert(answers.end(), {0, static_cast<std::uint8_t>(piece.data.size())});
        answers.insert(answers.end(), piece.data.begin(), piece.data.end());
    }
    files.close();
    // The open's answer gives the leading size, and 255 is the payload size.
    put("whole_file_read", "three_pieces", concat({opened.data, Bytes{255}, answers}));
    put("whole_file_read", "empty", concat({word32(0), Bytes{255}}));
    // Ten bytes announced, but only one four-byte piece arrives before a non-zero control byte.
    put("whole_file_read", "short_piece_then_error", concat({word32(10), Bytes{255, 0, 4, 1, 2, 3, 4, 0x8A, 0}}));
}

void videoDeviceScans()
{
    // The serial number looked for, then the nodes of a capture adapter as the kernel lists them:
    // [flags][name][index][serial of the USB device].
    const auto node = [](std::uint8_t flags, const std::string& name, const std::string& index,
                         const std::string& serial) {
        return concat({Bytes{flags}, field(name), field(index), field(serial)});
    };
    // Three nodes: one with another serial, one matching A1B2, and one with flags 8 and an empty
    // serial.
    put("video_device_scan", "capture_and_metadata",
        concat({field("A1B2"), node(0, "video0", "0\n", "OTHER\n"), node(0, "video11", "1\n", "A1B2\n"),
                node(8, "video10", "0\n", "")}));
    // A matching node with an empty index, then another matching node with flags 4.
    put("video_device_scan", "no_index_no_vendor", concat({field("A1B2"), node(1, "video3", "", "A1B2\n"),
                                                         node(4, "video1", "0\n", "A1B2\n")}));
}

void pickleStates()
{
    // The states the module's pickling writes, from the library's own objects.
    qvnlib::CoreImage image;
    image.width = 16;
    image.height = 8;
    image.sensorName = "sensor";
    Bytes pixels;
    // Two bytes per pixel for the 16 * 8 = 128 pixels.
    for (std::uint32_t i = 0; i < image.width * image.height; ++i) {
        pixels.insert(pixels.end(), {static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(i >> 2)});
    }
    // The leading byte picks the pickled type, here 0. The image's fields follow in order: width
    // and height as 32-bit words, zero runs, the sensor name and an empty text, a byte 1, then the
    // pixels.
    put("pickle_states", "image",
        concat({Bytes{0}, word32(image.width), word32(image.height), Bytes(8, 0), field(image.sensorName), field(""),
                Bytes(12, 0), Bytes(32, 0), Bytes{1}, pixels}));

    // Type 1: the image data kind, 8 by 4, then 64 bytes of pixel data.
    put("pickle_states", "image_data",
        concat({Bytes{1}, word32(core::ImageData::PRE_IGC), word32(8), word32(4), Bytes(8 * 4 * 2, 0x11)}));

    const qvnlib::Palette gray;
    Bytes colours;
    // Type 2 follows: every RGB entry of the default palette, one after another.
    for (const auto& entry : gray.getRgb()) {
        colours.insert(colours.end(), entry.begin(), entry.end());
    }
    put("pickle_states", "palette", concat({Bytes{2}, colours}));

    qvnlib::DeadPixels list;
    (void)list.insertDeadPixel(qvnlib::DeadPixel(core::PixelCoordinates{10, 20}));
    (void)list.insertDeadPixel(qvnlib::DeadPixel(core::PixelCoordinates{479, 639}));
    // Computed first, so each pixel carries its replacements.
    list.recomputeReplacements();
    Bytes deadPixels{3};
    const auto number16 = [&deadPixels](std::uint32_t value) {
        deadPixels.insert(deadPixels.end(), {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)});
    };
    // Type 3: for each pixel, the row and column as 16-bit little-endian values, a count byte,
    // then each replacement's row and column.
    for (const qvnlib::DeadPixel& pixel : list.getDeadPixels()) {
        number16(pixel.coordinates.row);
        number16(pixel.coordinates.column);
        deadPixels.push_back(static_cast<std::uint8_t>(pixel.replacements.size()));
        for (const core::PixelCoordinates& replacement : pixel.replacements) {
            number16(replacement.row);
            number16(replacement.column);
        }
    }
    put("pickle_states", "dead_pixels", deadPixels);
    // Type 4: the first and last address, 0x100 and 0x1FF, as 32-bit words.
    put("pickle_states", "address_range", concat({Bytes{4}, word32(0x100), word32(0x1FF)}));
}

} // namespace

int main(int argc, char** argv)
{
    // Exactly one argument is expected; anything else prints the usage and exits with 2 before
    // anything is written.
    if (argc != 2) {
        std::cerr << "usage: fuzz_corpus_writer <corpus folder>\n";
        return 2;
    }
    root = argv[1];
    // The writers fill separate target folders. An exception from any of them ends the run,
    // keeping only the seeds written before it.
    rudePackets();
    protocolAnswers();
    directoryListings();
    cborDocuments();
    zoz1280Files();
    images();
    deadPixelAreas();
    texts();
    cgroupTexts();
    video();
    veziPackages();
    rerezPackages();
    zoz1280Registers();
    wholeFiles();
    videoDeviceScans();
    pickleStates();
    return 0;
}
