#pragma once
// The main-thread indicator that CoreManager hands to its target: Python callers are never the
// application's main thread as the property framework sees it.

#include "core/properties/main_thread_indicator.h"

namespace python {

class PythonGuiThreadIndicator : public core::IMainThreadIndicator {
public:
    bool isMainThread() const override { return false; }
};

} // namespace python
