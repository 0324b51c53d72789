#pragma once
// Property identifiers and their process-wide registry. Every setting of a core, and every value the
// system derives from settings, is addressed by a core::PropertyId; the registry keeps one record per
// identifier (name, description, flags). The catalogue in core/types/property_ids.h fills it on first use.

#include <compare>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace core {

// The record of one identifier, written once at registration and never changed.
struct PropertyIdInfo {
    std::string name;
    std::string description;
    // The property exists only on firmware that reaches a minimum version, which the model's property
    // set supplies.
    bool hasMinimumVersion = false;
    // Used inside the system only and never offered by name to Python.
    bool isInternal = false;
};

// A small value type: the identifier's number, its position in the registry. Identifiers compare and
// order by number, so ordered maps and sets keyed by identifier iterate in registration order. An
// identifier comes only from registration, from fromIndex or from the catalogue's constants, so its
// number is always below the registry's count.
class PropertyId {
public:
    static PropertyId createPublic(std::string name, std::string description, bool hasMinimumVersion);
    static PropertyId createInternal(std::string name, std::string description, bool hasMinimumVersion);
    // Appends a record and returns the identifier numbered by its position. Names are not checked:
    // registering a name twice yields two identifiers. Takes no lock: registration belongs to start-up,
    // before other threads read the registry.
    static PropertyId registerPropertyId(std::string name, std::string description, bool hasMinimumVersion,
                                         bool isInternal);

    // The identifier with that number; empty when the number is not below the registry's count.
    static std::optional<PropertyId> fromIndex(std::uint64_t index);
    // Every identifier in registration order; entry k is the identifier with number k.
    static const std::vector<PropertyId>& getIds();

    // The references stay valid for the life of the process; records never move.
    const std::string& getName() const;
    const std::string& getDescription() const;
    bool hasMinimumVersion() const;
    bool isInternal() const;
    // The identifier itself: no aliases are registered, so lookups that fall back to aliases behave
    // as without them.
    std::set<PropertyId> getAliasIds() const;

    constexpr std::uint64_t getIndex() const { return index_; }

    friend constexpr auto operator<=>(const PropertyId&, const PropertyId&) = default;

private:
    friend class PropertyIds;

    constexpr explicit PropertyId(std::uint64_t index) : index_(index) {}

    struct Registry;
    static Registry& registry();
    const PropertyIdInfo& info() const;

    std::uint64_t index_;
};

} // namespace core
