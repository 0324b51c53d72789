// Each folder of the library is one layer and includes only the layers below it, so a file's folder
// tells a reader what it may depend on. This test reads every #include of the library's sources and
// fails naming the file and the include that points upward or sideways.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;

// A layer is its name, the folders it owns and the names of the other layers it may include;
// mayInclude holds layer names, not folders.
struct Layer {
    std::string_view name;
    std::vector<std::string_view> folders;    // path prefixes relative to the source root
    std::vector<std::string_view> mayInclude; // other layers (a layer always includes itself)
};

// Lowest layer first. Folders are matched longest prefix first, so core/base/ wins over core/.
const std::vector<Layer>& layers()
{
    // connection and qvnlib sit side by side: neither lists the other, so an include between them
    // fails as sideways. Each mayInclude list names every lower layer it may use, because
    // permission is not inherited through another layer.
    static const std::vector<Layer> table = {
        {"logging", {"logging/"}, {}},
        {"base", {"core/base/"}, {"logging"}},
        {"types", {"core/types/"}, {"base", "logging"}},
        {"connection", {"core/connection/"}, {"types", "base", "logging"}},
        {"qvnlib", {"qvnlib/"}, {"types", "base", "logging"}},
        {"tasks", {"core/tasks/"}, {"connection", "qvnlib", "types", "base", "logging"}},
        {"properties", {"core/properties/"}, {"tasks", "connection", "qvnlib", "types", "base", "logging"}},
        {"adapters",
         {"core/adapters/"},
         {"properties", "tasks", "connection", "qvnlib", "types", "base", "logging"}},
        {"models",
         {"core/models/"},
         {"adapters", "properties", "tasks", "connection", "qvnlib", "types", "base", "logging"}},
        {"targets",
         {"core/targets/"},
         {"models", "adapters", "properties", "tasks", "connection", "qvnlib", "types", "base", "logging"}},
        {"python",
         {"python/"},
         {"targets", "models", "adapters", "properties", "tasks", "connection", "qvnlib", "types", "base",
          "logging"}},
    };
    return table;
}

// Headers that only the property set's own sources may see.
constexpr std::string_view propertiesInternal = "core/properties/internal/";

// Scans every folder of every layer and keeps the longest prefix of path. Because the test is a
// strict >, an equal-length tie keeps the earlier layer. The result is nullopt when nothing
// matches, as for "core/loose_file.cpp", since "core/" on its own is not a layer folder.
std::optional<std::string_view> layerOf(std::string_view path)
{
    std::optional<std::string_view> best;
    std::size_t bestLength = 0;
    for (const Layer& layer : layers()) {
        for (std::string_view folder : layer.folders) {
            // For "core/base/result.h" the folder "core/base/" matches with length 10, and that
            // becomes the bar a later folder must beat.
            if (path.starts_with(folder) && folder.size() > bestLength) {
                best = layer.name;
                bestLength = folder.size();
            }
        }
    }
    return best;
}

// Only includes under these four roots are judged; anything else, such as "boost/json.hpp", passes
// without a layer lookup.
bool isProjectInclude(std::string_view include)
{
    return include.starts_with("core/") || include.starts_with("qvnlib/") || include.starts_with("logging/") ||
           include.starts_with("python/");
}

// What is wrong with one include of one file, or nothing. Both are paths relative to the source root.
std::optional<std::string> checkInclude(std::string_view file, std::string_view include)
{
    const std::string where = std::string(file) + " includes \"" + std::string(include) + "\": ";
    const std::optional<std::string_view> fileLayer = layerOf(file);
    // The file is checked before the include is filtered, so a file outside every layer is
    // reported even for a third-party include.
    if (!fileLayer) {
        return where + "the file lies outside every layer folder";
    }
    if (!isProjectInclude(include)) {
        return std::nullopt;
    }
    const std::optional<std::string_view> includeLayer = layerOf(include);
    if (!includeLayer) {
        return where + "the header lies outside every layer folder";
    }
    // This runs before the mayInclude check because higher layers such as models may include
    // 'properties' and would otherwise reach its internal headers.
    if (include.starts_with(propertiesInternal) && !file.starts_with("core/properties/")) {
        return where + "only the property set's own sources may use its internal headers";
    }
    if (*includeLayer == *fileLayer) {
        return std::nullopt;
    }
    // The iterator is dereferenced without an end check; fileLayer came from layerOf, which only
    // returns names taken from this table, so a match exists.
    const Layer& layer = *std::find_if(layers().begin(), layers().end(),
                                       [&](const Layer& candidate) { return candidate.name == *fileLayer; });
    if (std::find(layer.mayInclude.begin(), layer.mayInclude.end(), *includeLayer) == layer.mayInclude.end()) {
        return where + "layer '" + std::string(*fileLayer) + "' may not include layer '" +
               std::string(*includeLayer) + "'";
    }
    return std::nullopt;
}

std::vector<std::string> includesOf(const fs::path& file)
{
    // Only quoted includes are captured, and angle-bracket includes never match. Leading
    // whitespace and space after '#' are allowed. The regex is static so it is compiled once for
    // the whole scan.
    static const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> includes;
    std::ifstream in(file);
    std::string line;
    std::smatch match;
    while (std::getline(in, line)) {
        if (std::regex_search(line, match, includeLine)) {
            // Group 1 is the path between the quotes, which is compared as a path relative to the
            // source root.
            includes.push_back(match[1]);
        }
    }
    return includes;
}

TEST(IncludeDirectionTest, JudgesIncludesByLayer)
{
    struct Case {
        const char* file;
        const char* include;
        bool allowed;
    };
    // Two files under core/models/ in different subfolders share one layer and pass. A
    // properties-internal header passes only from inside core/properties/.
    const std::vector<Case> cases = {
        {"core/types/version.cpp", "core/base/format.h", true},
        {"core/types/version.cpp", "core/types/version.h", true},
        {"core/properties/properties.h", "core/tasks/task_manager.h", true},
        {"core/models/dod640/a.cpp", "core/models/common640/b.h", true},
        {"python/module.cpp", "core/targets/target.h", true},
        {"core/types/trigger_info.h", "core/connection/rude_packet.h", false}, // vocabulary on transport
        {"core/base/result.h", "core/types/version.h", false},                  // upward
        {"core/connection/uart.cpp", "qvnlib/palette.h", false},               // sideways
        {"qvnlib/palette.cpp", "core/connection/rude_packet.h", false},
        {"core/tasks/task_manager.cpp", "core/properties/properties.h", false},
        {"core/models/dod640/a.cpp", "core/targets/target.h", false},
        {"core/models/dod640/a.cpp", "core/properties/internal/properties_transaction_data.h", false},
        {"core/properties/properties.cpp", "core/properties/internal/properties_transaction_data.h", true},
        {"core/loose_file.cpp", "core/base/result.h", false},
        {"core/types/version.cpp", "core/loose_header.h", false},
        {"core/types/version.cpp", "boost/json.hpp", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!checkInclude(c.file, c.include).has_value(), c.allowed) << c.file << " -> " << c.include;
    }
}

TEST(IncludeDirectionTest, LibrarySourcesIncludeOnlyLowerLayers)
{
    const fs::path root = ZIRUDE_SOURCE_DIR;
    std::size_t files = 0;
    for (const char* top : {"core", "qvnlib", "logging", "python"}) {
        // A missing root folder is skipped rather than failed; the file count below is what
        // catches a scan that found nothing.
        if (!fs::exists(root / top)) {
            continue;
        }
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / top)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) {
                continue;
            }
            ++files;
            // generic_string gives forward slashes, so the prefix tests in layerOf match the same
            // way on every platform.
            const std::string file = fs::relative(entry.path(), root).generic_string();
            if (!layerOf(file)) {
                ADD_FAILURE() << file << " lies outside every layer folder";
                continue;
            }
            for (const std::string& include : includesOf(entry.path())) {
                if (const std::optional<std::string> fault = checkInclude(file, include)) {
                    ADD_FAILURE() << *fault;
                }
            }
        }
    }
    // Without this check, a wrong source root would make every top folder look missing and the
    // test would pass having checked nothing.
    EXPECT_GT(files, 100u); // the scan found the sources
}

} // namespace
