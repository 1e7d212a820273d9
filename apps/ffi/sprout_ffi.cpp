// The C functions of sprout_ffi.h over FfiInstance. Every entry point catches everything: no
// exception crosses into the host.
#include "sprout_ffi.h"

#include <exception>
#include <memory>
#include <string>

#include "apps/ffi/FfiInstance.h"
#include "engine/core/Log.h"

// Keeps the functions visible to the host even when the library is built with hidden symbols by
// default.
#define SPROUT_EXPORT __attribute__((visibility("default")))

// C code sees just an incomplete type and holds a pointer; the instance lives inside, so deleting
// the handle runs its destructor.
struct sprout_handle {
    explicit sprout_handle(engine::Settings settings) : instance(std::move(settings)) {}
    sprout::FfiInstance instance;
};

namespace {

// Per thread, as sprout_last_error(void) promises; the only state outside a handle.
thread_local std::string lastError;

void SetError(std::string_view where, std::string_view what) {
    lastError = std::string(where) + ": " + std::string(what);
    engine::log::Error("{}", lastError);
}

// Runs `body`; on an exception records it and returns `onError`.
template <class Result, class Body>
Result Guarded(std::string_view where, Result onError, Body&& body) noexcept {
    // Keeps an earlier failure from being taken for one of this call.
    lastError.clear();
    try {
        return body();
    } catch (const std::exception& e) {
        SetError(where, e.what());
    } catch (...) {
        // For thrown objects that do not derive from std::exception and so carry no what().
        SetError(where, "unknown error");
    }
    return onError;
}

}  // namespace

extern "C" {

SPROUT_EXPORT sprout_handle* sprout_create(const char* settings_json) {
    return Guarded<sprout_handle*>("sprout_create", nullptr, [&]() -> sprout_handle* {
        engine::Settings settings;
        // The pointer is tested before it is read; NULL and "" both leave the default settings.
        if (settings_json && *settings_json)
            settings = engine::Settings::FromJsonText(settings_json);
        // Ownership passes to the host until sprout_destroy. If the constructor throws,
        // make_unique frees the memory and Guarded returns NULL.
        return std::make_unique<sprout_handle>(std::move(settings)).release();
    });
}

SPROUT_EXPORT const char* sprout_last_error(void) {
    // Does not go through Guarded, which would clear the text before it could be returned.
    return lastError.c_str();
}

SPROUT_EXPORT void sprout_set_send_callback(sprout_handle* handle, sprout_send_callback callback,
                                            void* user) {
    Guarded<int>("sprout_set_send_callback", -1, [&] {
        if (handle)
            handle->instance.SetSendCallback(callback, user);
        return 0;
    });
}

SPROUT_EXPORT int sprout_deliver(sprout_handle* handle, const char* call, const char* text) {
    return Guarded<int>("sprout_deliver", -1, [&] {
        if (!handle || !call || !text) {
            // Set inside the body, after Guarded has cleared the old text, so it is still there
            // when -1 reaches the host.
            SetError("sprout_deliver", "handle, call and text must not be NULL");
            return -1;
        }
        // Both C strings are copied into std::string arguments here, so the host may free its
        // buffers once the call returns.
        handle->instance.Deliver(call, text);
        return 0;
    });
}

SPROUT_EXPORT void sprout_run_frames(sprout_handle* handle, int count) {
    Guarded<int>("sprout_run_frames", -1, [&] {
        // A count of zero or less returns before EnsureCore, so it does not bind the calling
        // thread as the frame thread.
        if (handle && count > 0)
            handle->instance.RunFrames(count);
        return 0;
    });
}

SPROUT_EXPORT int sprout_start_loop_thread(sprout_handle* handle) {
    return Guarded<int>("sprout_start_loop_thread", -1, [&] {
        if (!handle) {
            SetError("sprout_start_loop_thread", "handle must not be NULL");
            return -1;
        }
        // Throws on a second start or after frames run by the caller; Guarded turns that into -1
        // and an error text.
        handle->instance.StartLoopThread();
        return 0;
    });
}

SPROUT_EXPORT void sprout_stop_loop_thread(sprout_handle* handle) {
    Guarded<int>("sprout_stop_loop_thread", -1, [&] {
        if (handle)
            handle->instance.StopLoopThread();
        return 0;
    });
}

SPROUT_EXPORT void sprout_destroy(sprout_handle* handle) {
    Guarded<int>("sprout_destroy", -1, [&] {
        // Takes ownership back and deletes at the end of the scope, which stops and joins the loop
        // thread; for NULL there is nothing to delete.
        std::unique_ptr<sprout_handle> owned(handle);
        return 0;
    });
}

}  // extern "C"
