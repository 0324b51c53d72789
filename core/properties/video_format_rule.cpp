/*
 * Answers whether a plug-in type may carry a video format by a linear search of a fixed list of
 * allowed pairs, with one list per core class, and wraps that answer in the ranked validation
 * rule. Each public predicate is handed to judge as a plain function pointer, so both rules share
 * one order of checks: emptiness first, then held errors, then the table lookup.
 */
#include "core/properties/video_format_rule.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/base/format.h"

namespace core {

namespace {

using Pairing = std::pair<Plugin::Item, VideoFormat::Item>;

// Every allowed pairing; whatever is not listed is refused.
constexpr std::array<Pairing, 11> ALLOWED_640 = {{
    {Plugin::ONVIF, VideoFormat::PRE_IGC},
    {Plugin::HDMI, VideoFormat::POST_COLORING},
    {Plugin::VEZ, VideoFormat::PRE_IGC},
    {Plugin::VEZ, VideoFormat::POST_IGC},
    {Plugin::CVBS, VideoFormat::POST_COLORING},
    {Plugin::GIGE, VideoFormat::PRE_IGC},
    {Plugin::GIGE, VideoFormat::POST_IGC},
    // ORMB sends no video at all.
    {Plugin::USB, VideoFormat::PRE_IGC},
    {Plugin::USB, VideoFormat::POST_COLORING},
    {Plugin::CMOS, VideoFormat::PRE_IGC},
    {Plugin::CMOS, VideoFormat::POST_IGC},
}};

// Only USB pairings are listed, so every other plug-in is refused for this core whatever the
// format.
constexpr std::array<Pairing, 2> ALLOWED_ZOZ1280 = {{
    {Plugin::USB, VideoFormat::PRE_IGC},
    {Plugin::USB, VideoFormat::POST_COLORING},
}};

// Works for either table size; std::pair equality compares plug-in and format together, so an
// entry matches only when both items do.
template <std::size_t N>
bool isAllowed(const std::array<Pairing, N>& table, Plugin::Item plugin, VideoFormat::Item videoFormat)
{
    // A linear search over at most eleven entries; for example, (USB, POST_IGC) matches neither
    // USB entry of ALLOWED_640, so it is refused.
    return std::ranges::find(table, Pairing{plugin, videoFormat}) != table.end();
}

using Table = bool (*)(Plugin::Item, VideoFormat::Item);

// Both inputs are checked for emptiness before either is checked for an error, so a failed format
// paired with an empty plug-in reports not ready rather than an error.
RankedValidationResult judge(Table allowed, const OptionalResult<Plugin::Item>& plugin,
                             const OptionalResult<VideoFormat::Item>& videoFormat)
{
    if (!videoFormat) {
        return RankedValidationResult::createNotReady("unknown video format");
    }
    if (!plugin) {
        return RankedValidationResult::createNotReady("unknown firmware type");
    }
    if (!videoFormat->isOk()) {
        return RankedValidationResult::createError("Invalid video format!", "");
    }
    if (!plugin->isOk()) {
        return RankedValidationResult::createError("Invalid firmware type!", "");
    }
    const Plugin::Item pluginItem = plugin->value();
    const VideoFormat::Item formatItem = videoFormat->value();
    if (allowed(pluginItem, formatItem)) {
        return RankedValidationResult::createOk();
    }
    // The detail carries the raw item numbers, format first, then plug-in, so a refused pair can
    // be told apart from another in the log.
    return RankedValidationResult::createError(
        "Invalid video format!", format("video format: {} firmware type: {}", static_cast<int>(formatItem),
                                        static_cast<int>(pluginItem)));
}

} // namespace

bool isValidVideoFormat(Plugin::Item plugin, VideoFormat::Item videoFormat)
{
    return isAllowed(ALLOWED_640, plugin, videoFormat);
}

bool isValidVideoFormatZoz1280(Plugin::Item plugin, VideoFormat::Item videoFormat)
{
    return isAllowed(ALLOWED_ZOZ1280, plugin, videoFormat);
}

RankedValidationResult validatePluginVideoFormat(const OptionalResult<Plugin::Item>& plugin,
                                                 const OptionalResult<VideoFormat::Item>& videoFormat)
{
    // The predicate's address converts to Table because its signature matches it exactly.
    return judge(&isValidVideoFormat, plugin, videoFormat);
}

RankedValidationResult validatePluginVideoFormatZoz1280(const OptionalResult<Plugin::Item>& plugin,
                                                        const OptionalResult<VideoFormat::Item>& videoFormat)
{
    return judge(&isValidVideoFormatZoz1280, plugin, videoFormat);
}

} // namespace core
