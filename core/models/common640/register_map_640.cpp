/*
 * Builds the RegisterRow640 values that the model tables are written with. make fills the five
 * fields every row has and leaves the rest at the struct's defaults. Each kind maker starts from
 * make and sets only the fields that addRegisterProperty640 reads for that kind. withTwin and
 * withPartners take a finished row by value and return it with the twin or partners added, so they
 * nest around a maker call.
 */
#include "core/models/common640/register_map_640.h"

namespace core::rows640 {

using G = RegisterGroup640;
using K = RegisterKind640;
using Row = RegisterRow640;

Row make(G group, PropertyId id, K kind, std::optional<AddressRange> range, AccessPairs640 access)
{
    Row row;
    row.group = group;
    row.id = id;
    row.kind = kind;
    row.range = range;
    row.access = access;
    return row;
}

Row text(G group, PropertyId id, AddressRange range, AccessPairs640 access,
         VoidResult (*validateText)(const std::string&))
{
    Row row = make(group, id, K::STRING, range, access);
    row.validateText = validateText;
    return row;
}

Row boolean(G group, PropertyId id, AddressRange range, AccessPairs640 access)
{
    Row row = make(group, id, K::BOOL, range, access);
    // BOOL rows read bit 0, and this mask is what makeBoolAdapter640 receives.
    row.mask = 0x1;
    return row;
}

Row unsignedRow(G group, PropertyId id, AddressRange range, std::uint32_t mask, double minimum, double maximum,
                AccessPairs640 access)
{
    Row row = make(group, id, K::UNSIGNED, range, access);
    row.mask = mask;
    row.minimum = minimum;
    row.maximum = maximum;
    return row;
}

// The mask stays 0 here because SIGNED rows use the whole word and are registered without a mask.
Row signedRow(G group, PropertyId id, AddressRange range, double minimum, double maximum, AccessPairs640 access)
{
    Row row = make(group, id, K::SIGNED, range, access);
    row.minimum = minimum;
    row.maximum = maximum;
    return row;
}

Row mcp9804(G group, PropertyId id, AddressRange range, bool signedFormat, double minimum, double maximum,
            AccessPairs640 access)
{
    Row row = make(group, id, K::MCP9804, range, access);
    row.signedFormat = signedFormat;
    row.minimum = minimum;
    row.maximum = maximum;
    return row;
}

Row fixedPoint(G group, PropertyId id, AddressRange range, FixedPointField640 field, double minimum, double maximum,
               AccessPairs640 access)
{
    Row row = make(group, id, K::FIXED_POINT, range, access);
    row.field = field;
    row.minimum = minimum;
    row.maximum = maximum;
    return row;
}

// With twinAccess left empty, flashAccess() falls back to the row's own access. The twin is only
// registered when the row also has a range.
Row withTwin(Row row, PropertyId twin, std::optional<AccessPairs640> twinAccess)
{
    row.twin = twin;
    row.twinAccess = twinAccess;
    return row;
}

// The partners go to the RAM property and the twinPartners to the flash twin, so a twin needs its
// own pair wherever its kind reads partners.
Row withPartners(Row row, std::array<std::optional<PropertyId>, 2> partners,
                 std::array<std::optional<PropertyId>, 2> twinPartners)
{
    row.partners = partners;
    row.twinPartners = twinPartners;
    return row;
}

} // namespace core::rows640
