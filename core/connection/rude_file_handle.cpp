/*
 * Ends an open file's life on the device: close() sends the close request and frees the lock only
 * on success, while the state's destructor closes any file still open and always frees the lock.
 */
#include "core/connection/rude_file_handle.h"

namespace core::connection {

RudeFileHandle::State::State(std::shared_ptr<ProtocolInterfaceRUDE> protocolClient,
                             std::unique_lock<std::shared_mutex> heldLock, std::uint32_t openSize)
    : protocol(std::move(protocolClient)), lock(std::move(heldLock)), size(openSize)
{
}

RudeFileHandle::State::~State()
{
    if (size && protocol) {
        (void)protocol->closeFile(FILE_TIMEOUT);
    }
    size.reset();
    if (lock.owns_lock()) {
        lock.unlock();
    }
}

void RudeFileHandle::State::unlock()
{
    size.reset();
    lock.unlock();
}

VoidResult RudeFileHandle::close()
{
    if (!isOpen()) {
        return VoidResult::createOk();
    }
    VoidResult result = state_->protocol->closeFile(FILE_TIMEOUT);
    if (result.isOk()) {
        // unlock() sends nothing more here; it only clears size and frees the lock, so isOpen()
        // turns false.
        state_->unlock();
    }
    return result;
}

} // namespace core::connection
