/*
 * Turns whichever property set the active-model variant holds into a StreamModel view. The
 * alternative's type picks the kind. Each closure keeps its own copy of the shared pointer, so the
 * set stays alive as long as the view does. Only the non-1280 sets get a capture function.
 */
#include "python/stream_model.h"

#include <type_traits>
#include <utility>

namespace python {

StreamModel streamModelOf(const ActiveModel& model)
{
    return std::visit(
        [](const auto& set) {
            using Set = typename std::decay_t<decltype(set)>::element_type;
            StreamModel view;
            view.properties = set;
            if constexpr (std::is_same_v<Set, core::PropertiesZoz1280>) {
                view.kind = StreamModelKind::ZOZ1280;
                // The link is read each time the view's link is called, not when the view is
                // built.
                view.link = [set] { return set->dataLink; };
            } else {
                // Of the two remaining sets, only PropertiesDod640 becomes DOD640.
                view.kind = std::is_same_v<Set, core::PropertiesDod640> ? StreamModelKind::DOD640
                                                                         : StreamModelKind::RED640A2;
                view.link = [set] { return set->getDataLink(); };
                view.capture = [set](const core::Properties::ConnectionExclusiveTransaction& transaction, int count,
                                     core::ProgressController progress) {
                    return set->captureImages(transaction, count, std::move(progress));
                };
            }
            return view;
        },
        model);
}

} // namespace python
