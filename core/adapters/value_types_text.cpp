// Adapter templates for texts, versions, the article number (the simple adapter its composite is
// built on) and lists of numbers.

#include <array>
#include <string>
#include <vector>

#include "core/adapters/value_type_instances.h"
#include "core/types/article_number.h"
#include "core/types/version.h"

ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(std::string)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::Version)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::ArticleNumber)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(std::array<unsigned int, 3>)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(std::vector<unsigned int>)
