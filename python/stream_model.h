#pragma once
// What streaming and capture need of the target's active model, gathered for one call: which model
// it is, its property set, its data link and its capture procedure. The target's variant of the three
// model sets becomes this view, so the streaming members deal with one shape, and tests can build
// the view over a property set and a link of their own.

#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "core/base/progress_controller.h"
#include "core/base/result.h"
#include "core/connection/data_link_interface.h"
#include "core/models/dod640/properties_dod640.h"
#include "core/models/red640a2/properties_red640a2.h"
#include "core/models/zoz1280/properties_zoz1280.h"
#include "core/properties/properties.h"
#include "qvnlib/core_image.h"

namespace python {

// The target's active model: alternatives in the fixed model order.
using ActiveModel = std::variant<std::shared_ptr<core::PropertiesDod640>, std::shared_ptr<core::PropertiesRed640A2>,
                                 std::shared_ptr<core::PropertiesZoz1280>>;

enum class StreamModelKind { DOD640, RED640A2, ZOZ1280 };

struct StreamModel {
    using CapturedImages = core::ValueResult<std::vector<std::shared_ptr<qvnlib::CoreImage>>>;
    using Capture = std::function<CapturedImages(const core::Properties::ConnectionExclusiveTransaction&, int,
                                                 core::ProgressController)>;

    StreamModelKind kind = StreamModelKind::DOD640;
    std::shared_ptr<core::Properties> properties;
    // The link attached at the moment of asking (empty while disconnected).
    std::function<std::shared_ptr<core::connection::IDataLinkInterface>()> link;
    // Empty for the 1280-class core, which captures no images.
    Capture capture;
};

StreamModel streamModelOf(const ActiveModel& model);

} // namespace python
