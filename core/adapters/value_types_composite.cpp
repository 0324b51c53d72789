// Adapter templates for the structured device values whose fields are properties of their own:
// contrast and brightness, the image flip and the article number, with their component adapters.

#include "core/adapters/property_adapter_article_number.h"
#include "core/adapters/property_adapter_value_component_impl.h"
#include "core/adapters/property_adapter_value_composite_impl.h"
#include "core/adapters/value_type_instances.h"
#include "core/types/article_number.h"
#include "core/types/conbright.h"
#include "core/types/image_flip.h"

ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::Conbright)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::ImageFlip)
// The article number's Simple adapter, which its composite builds on, stands with the other text values.

template class core::PropertyAdapterValueDeviceComposite<core::Conbright>;
template class core::PropertyAdapterValueDeviceComposite<core::ImageFlip>;
template class core::PropertyAdapterValueDeviceComposite<core::ArticleNumber>;

template class core::PropertyAdapterValueComponent<unsigned int, core::PropertyAdapterValueDeviceComposite<core::Conbright>>;
template class core::PropertyAdapterValueComponent<bool, core::PropertyAdapterValueDeviceComposite<core::ImageFlip>>;
template class core::PropertyAdapterValueComponent<core::Sensor::Item, core::PropertyAdapterArticleNumber>;
template class core::PropertyAdapterValueComponent<core::Core::Item, core::PropertyAdapterArticleNumber>;
template class core::PropertyAdapterValueComponent<core::DetectorSensitivity::Item, core::PropertyAdapterArticleNumber>;
template class core::PropertyAdapterValueComponent<core::Focus::Item, core::PropertyAdapterArticleNumber>;
template class core::PropertyAdapterValueComponent<core::Framerate::Item, core::PropertyAdapterArticleNumber>;
