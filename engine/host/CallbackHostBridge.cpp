/*
 * Sending copies a shared pointer to the current function under the mutex and calls it after
 * unlocking, so replacing the function does not wait for a call in progress.
 */
#include "engine/host/CallbackHostBridge.h"

#include "engine/core/Log.h"

namespace engine {

CallbackHostBridge::CallbackHostBridge(SendFunction send) {
    SetSendFunction(std::move(send));
}

void CallbackHostBridge::SetSendFunction(SendFunction send) {
    auto next = send ? std::make_shared<const SendFunction>(std::move(send)) : nullptr;
    std::lock_guard lock(mutex_);
    // The old function ends up in `next`, which is declared before `lock` and so destroyed after
    // the mutex is released.
    send_.swap(next);
}

void CallbackHostBridge::SendToHost(std::string_view text) {
    std::shared_ptr<const SendFunction> send;
    {
        std::lock_guard lock(mutex_);
        send = send_;
    }
    if (!send) {
        log::Warning("Text for the host dropped: no send callback is set");
        return;
    }
    try {
        (*send)(text);
    } catch (const std::exception& e) {
        log::Error("Host send callback failed: {}", e.what());
    }
}

}  // namespace engine
