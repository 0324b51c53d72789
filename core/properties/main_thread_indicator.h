#pragma once
// Tells the property framework whether the calling thread is the application's main thread. The
// answer only labels the lock-delay log lines ("GUI" or "Other"). The application supplies it to the
// property set, which shares it.

namespace core {

class IMainThreadIndicator {
public:
    virtual bool isMainThread() const = 0;
    virtual ~IMainThreadIndicator() = default;
};

} // namespace core
