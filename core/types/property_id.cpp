#include "core/types/property_id.h"

#include <deque>
#include <utility>

#include "core/types/property_ids.h"

namespace core {

// Records live in a deque so that the references handed out by getName and getDescription survive
// later registrations.
struct PropertyId::Registry {
    std::deque<PropertyIdInfo> infos;
    std::vector<PropertyId> ids;

    Registry()
    {
        for (auto& record : detail::propertyCatalogueRecords()) {
            add(std::move(record));
        }
    }

    PropertyId add(PropertyIdInfo record)
    {
        const PropertyId id(ids.size());
        ids.push_back(id);
        infos.push_back(std::move(record));
        return id;
    }
};

// Built on first use, with the catalogue first, so whoever asks first (even a static initialiser in
// another source file) finds the catalogue's constants already matching their records.
PropertyId::Registry& PropertyId::registry()
{
    static Registry instance;
    return instance;
}

PropertyId PropertyId::createPublic(std::string name, std::string description, bool hasMinimumVersion)
{
    return registerPropertyId(std::move(name), std::move(description), hasMinimumVersion, false);
}

PropertyId PropertyId::createInternal(std::string name, std::string description, bool hasMinimumVersion)
{
    return registerPropertyId(std::move(name), std::move(description), hasMinimumVersion, true);
}

PropertyId PropertyId::registerPropertyId(std::string name, std::string description, bool hasMinimumVersion,
                                          bool isInternal)
{
    return registry().add({std::move(name), std::move(description), hasMinimumVersion, isInternal});
}

std::optional<PropertyId> PropertyId::fromIndex(std::uint64_t index)
{
    const auto& ids = registry().ids;
    if (index >= ids.size()) {
        return std::nullopt;
    }
    return ids[index];
}

const std::vector<PropertyId>& PropertyId::getIds()
{
    return registry().ids;
}

const PropertyIdInfo& PropertyId::info() const
{
    return registry().infos[index_];
}

const std::string& PropertyId::getName() const
{
    return info().name;
}

const std::string& PropertyId::getDescription() const
{
    return info().description;
}

bool PropertyId::hasMinimumVersion() const
{
    return info().hasMinimumVersion;
}

bool PropertyId::isInternal() const
{
    return info().isInternal;
}

std::set<PropertyId> PropertyId::getAliasIds() const
{
    return {*this};
}

} // namespace core
