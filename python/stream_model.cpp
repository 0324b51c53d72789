#include "python/stream_model.h"

#include <type_traits>

namespace python {

namespace {

template <typename Model>
StreamModel::Capture captureOf(const std::shared_ptr<Model>& model)
{
    // The 640-class sets gain their capture procedure with their image-capture work; until a set has
    // one, capture on it is refused like on a model without capture.
    if constexpr (requires(const core::Properties::ConnectionExclusiveTransaction& transaction,
                           core::ProgressController progress) {
                      {
                          model->captureImages(transaction, 1, progress)
                      } -> std::convertible_to<StreamModel::CapturedImages>;
                  }) {
        return [model](const core::Properties::ConnectionExclusiveTransaction& transaction, int count,
                       core::ProgressController progress) {
            return model->captureImages(transaction, count, std::move(progress));
        };
    } else {
        return {};
    }
}

} // namespace

StreamModel streamModelOf(const ActiveModel& model)
{
    return std::visit(
        [](const auto& set) {
            using Set = typename std::decay_t<decltype(set)>::element_type;
            StreamModel view;
            view.properties = set;
            if constexpr (std::is_same_v<Set, core::PropertiesZoz1280>) {
                view.kind = StreamModelKind::ZOZ1280;
                view.link = [set] { return set->dataLink; };
            } else {
                view.kind = std::is_same_v<Set, core::PropertiesDod640> ? StreamModelKind::DOD640
                                                                         : StreamModelKind::RED640A2;
                view.link = [set] { return set->getDataLink(); };
                view.capture = captureOf(set);
            }
            return view;
        },
        model);
}

} // namespace python
