#pragma once
// Version restrictions of ".vezi" packages: a package lists version ranges of the core's main firmware
// and loader that must not take it, each with the message its author wants shown. A restriction is
// {"from": condition, "to": condition, "error": text}; a condition is null (no bound) or an object
// with one of "inclusive" and "exclusive" holding a version text.

#include <functional>

#include <boost/json.hpp>

#include "core/base/result.h"
#include "core/types/version.h"

namespace core {

// Applied as comparator(bound, version).
using VersionComparator = std::function<bool(const Version&, const Version&)>;

// Checks one element of "main_restrictions" or "loader_restrictions" when a package is read.
VoidResult parseRestriction(const boost::json::value& value);
// Checks one bound of a restriction.
VoidResult parseVersionCondition(const boost::json::value& value);

// Whether the version satisfies the bound: a null bound always holds; otherwise the comparator of the
// bound's kind is applied to (bound version, version). Conditions are checked when the package is read,
// so a condition that is not well-formed raises (the JSON library's error, or "Bad optional access" for
// a version text that does not parse).
bool evaluateVersionCondition(const Version& version, const boost::json::value& condition,
                              const VersionComparator& exclusive, const VersionComparator& inclusive);

} // namespace core
