/*
 * Keeps a sensor's dead pixels in a coordinate-ordered set and enforces the rules that keep a list
 * consistent. Each change that could break a rule builds a candidate set and passes it to
 * validate, which checks bounds, ordering and replacement counts and also derives the replacement
 * records that serializeReplacements writes. A dead pixel's rank in set order is the index those
 * records store. recomputeReplacements hands the choice of replacements to
 * hungarianDeadPixelsInstance and maps its answers back onto the set by position.
 */
#include "qvnlib/dead_pixels.h"

#include <algorithm>
#include <map>
#include <utility>

#include "core/base/format.h"
#include "logging/logging.h"
#include "qvnlib/replacement_assignment.h"

namespace qvnlib {

bool DeadPixel::addReplacement(core::PixelCoordinates replacement)
{
    // The limit is checked before the duplicate test, so a full list refuses even a replacement it
    // already holds.
    if (replacements.size() >= DeadPixels::MAX_REPLACEMENTS) {
        return false;
    }
    if (std::find(replacements.begin(), replacements.end(), replacement) != replacements.end()) {
        return false;
    }
    replacements.push_back(replacement);
    // Sorting after each append keeps the list ascending, which validate requires of every dead
    // pixel.
    std::sort(replacements.begin(), replacements.end());
    return true;
}

bool DeadPixel::removeReplacement(core::PixelCoordinates replacement)
{
    const auto found = std::find(replacements.begin(), replacements.end(), replacement);
    if (found == replacements.end()) {
        return false;
    }
    replacements.erase(found);
    return true;
}

DeadPixels::DeadPixels() : size{640, 480} {}

std::vector<DeadPixel> DeadPixels::getDeadPixels() const
{
    std::vector<DeadPixel> copies;
    copies.reserve(pixels.size());
    for (const DeadPixel& pixel : pixels) {
        // Rebuilding through addReplacement drops duplicates and every entry after the second
        // distinct one, so the copies meet the limits even if the set was filled directly.
        DeadPixel& copy = copies.emplace_back(pixel.coordinates);
        for (const core::PixelCoordinates& replacement : pixel.replacements) {
            copy.addReplacement(replacement);
        }
    }
    return copies;
}

bool DeadPixels::eraseDeadPixel(core::PixelCoordinates coordinates)
{
    const auto found = pixels.find(coordinates);
    if (found == pixels.end()) {
        return false;
    }
    pixels.erase(found);
    return true;
}

core::VoidResult DeadPixels::insertDeadPixel(const DeadPixel& deadPixel)
{
    // Only replacements that are already dead are caught here; one naming the new pixel's own
    // coordinates is refused later by validate, because the candidate then contains it.
    for (const core::PixelCoordinates& replacement : deadPixel.replacements) {
        if (pixels.contains(replacement)) {
            return core::VoidResult::createError("Dead pixel not found!", "");
        }
    }

    // Set elements are immutable, so the candidate is rebuilt: the new pixel replaces any entry at its
    // coordinates, and no other dead pixel keeps it as a replacement.
    DeadPixelSet candidate;
    for (const DeadPixel& pixel : pixels) {
        if (pixel.coordinates == deadPixel.coordinates) {
            continue;
        }
        DeadPixel kept = pixel;
        std::erase(kept.replacements, deadPixel.coordinates);
        // The set is walked in order, so the end hint places each copy in constant amortised time.
        candidate.insert(candidate.end(), std::move(kept));
    }
    DeadPixel added(deadPixel.coordinates);
    added.replacements = deadPixel.replacements;
    std::sort(added.replacements.begin(), added.replacements.end());
    candidate.insert(std::move(added));

    const auto checked = validate(candidate);
    if (!checked.isOk()) {
        return checked.toVoidResult();
    }
    pixels = std::move(candidate);
    return core::VoidResult::createOk();
}

void DeadPixels::recomputeReplacements()
{
    std::vector<SimplePixel> deadPixels;
    deadPixels.reserve(pixels.size());
    for (const DeadPixel& pixel : pixels) {
        deadPixels.push_back({static_cast<std::int32_t>(pixel.coordinates.row),
                              static_cast<std::int32_t>(pixel.coordinates.column)});
    }
    // The result is read as one replacement per dead pixel, in the same order as the input, which
    // is the set's ascending order.
    const std::vector<SimplePixel> chosen =
        hungarianDeadPixelsInstance(static_cast<int>(size.height), static_cast<int>(size.width), deadPixels);
    if (chosen.size() != deadPixels.size()) {
        LOG_PROPERTIES(DEBUG) << "Invalid replacements!"
                              << core::format("no replacement assignment for {} dead pixels", deadPixels.size());
        return;
    }

    DeadPixelSet recomputed;
    auto next = chosen.begin();
    // Each dead pixel loses its previous replacements and gets only the one at its position in the
    // answer.
    for (const DeadPixel& pixel : pixels) {
        DeadPixel updated(pixel.coordinates);
        updated.replacements.push_back(
            {static_cast<std::uint32_t>(next->row), static_cast<std::uint32_t>(next->column)});
        ++next;
        recomputed.insert(recomputed.end(), std::move(updated));
    }
    pixels = std::move(recomputed);

    // The recomputed set is already in place here; a failed check is only logged.
    const auto checked = validate(pixels);
    if (!checked.isOk()) {
        LOG_PROPERTIES(DEBUG) << checked.getMessage() << checked.getDetail();
    }
}

core::ValueResult<std::vector<DeadPixelReplacementRecord>> DeadPixels::validate(const DeadPixelSet& candidate) const
{
    using Records = core::ValueResult<std::vector<DeadPixelReplacementRecord>>;
    // Positions beyond 16 bits would wrap into records that name the wrong dead pixels.
    if (candidate.size() > MAX_DEAD_PIXELS) {
        return Records::createError("Invalid replacements!", core::format("too many dead pixels: {} max allowed: {}",
                                                                          candidate.size(), MAX_DEAD_PIXELS));
    }
    auto inside = [this](const core::PixelCoordinates& c) { return c.column < size.width && c.row < size.height; };

    std::map<core::PixelCoordinates, std::vector<std::uint16_t>> users;
    // A dead pixel's position is its rank in set order, the same index the list area uses; the
    // size check above keeps it within 16 bits.
    std::uint16_t position = 0;
    for (const DeadPixel& pixel : candidate) {
        if (!inside(pixel.coordinates)) {
            return Records::createError("Invalid coordinates!", pixel.coordinates.toString());
        }
        if (!std::is_sorted(pixel.replacements.begin(), pixel.replacements.end())) {
            return Records::createError("Invalid replacement!", "replacements of dead pixels not sorted");
        }
        if (pixel.replacements.size() > MAX_REPLACEMENTS) {
            return Records::createError("Invalid replacements!",
                                        core::format("too many replacements: {} max allowed: {}",
                                                     pixel.replacements.size(), MAX_REPLACEMENTS));
        }
        for (const core::PixelCoordinates& replacement : pixel.replacements) {
            if (!inside(replacement)) {
                return Records::createError("Invalid coordinates!", replacement.toString());
            }
            if (candidate.contains(replacement)) {
                return Records::createError(
                    "Invalid replacement!",
                    core::format("replacement cannot use dead pixel: {}", replacement.toString()));
            }
            // Positions are appended in ascending order, so each replacement's list names its dead
            // pixels from the lowest position up.
            users[replacement].push_back(position);
        }
        ++position;
    }

    std::vector<DeadPixelReplacementRecord> records;
    records.reserve(users.size());
    // The map iterates ascending by coordinates, so the records come out in that order. For
    // example, if the dead pixels at positions 0 and 1 both list (1,4), the record for (1,4) gets
    // index A 0 and index B 1, while a replacement used by one dead pixel gets only index A.
    for (const auto& [coordinates, positions] : users) {
        if (positions.size() > MAX_REPLACEMENTS) {
            return Records::createError("Invalid replacements!",
                                        core::format("replacement for too many ded pixels: {} max allowed: {}",
                                                     positions.size(), MAX_REPLACEMENTS));
        }
        DeadPixelReplacementRecord& record = records.emplace_back();
        record.coordinates = coordinates;
        record.indexA = positions[0];
        if (positions.size() > 1) {
            record.indexB = positions[1];
        }
    }
    return records;
}

} // namespace qvnlib
