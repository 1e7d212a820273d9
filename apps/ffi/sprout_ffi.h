/* The C ABI through which a host app (its foreign-function interface) embeds Sprout.
 *
 * Lifecycle: sprout_create, sprout_set_send_callback, then drive frames in ONE of two ways and
 * keep to it for the life of the handle:
 *   - caller-driven: call sprout_run_frames from one thread of yours, always the same one;
 *   - own loop thread: sprout_start_loop_thread runs about 60 frames a second on a thread of
 *     Sprout's own until sprout_stop_loop_thread (it can be started once per handle).
 * The thread that runs the first frame becomes the module's main thread for good; the module's
 * state is built on it. The send callback is called on that thread, during a frame.
 * Only one handle may exist per process at a time.
 *
 * Threading: sprout_deliver and sprout_set_send_callback may be called from any thread at any
 * time; a delivered call is queued and handed to the module at the start of the next frame.
 * The other functions are called from the host's own thread, not from inside the callback.
 *
 * Errors: no C++ exception ever crosses this boundary. Functions that can fail return NULL or
 * a negative int, and sprout_last_error() then describes the failure; its text belongs to the
 * calling thread and stays valid until that thread's next call into this library.
 */
#ifndef SPROUT_FFI_H
#define SPROUT_FFI_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct sprout_handle sprout_handle;

/* `text` is NUL-terminated and `len` bytes long (without the NUL); it is valid only during the
 * call. */
typedef void (*sprout_send_callback)(void* user, const char* text, size_t len);

/* settings_json: one flat JSON object of installation settings; NULL or "" for defaults.
 * Returns NULL on error (malformed settings, another handle alive). */
sprout_handle* sprout_create(const char* settings_json);

/* The last error of the calling thread; "" when none. Never NULL. */
const char* sprout_last_error(void);

/* Replaces the callback; NULL stops sending (texts sent meanwhile are dropped). */
void sprout_set_send_callback(sprout_handle* handle, sprout_send_callback callback, void* user);

/* Queues the host's call of the receive operation `call` with `text`. Returns 0 when queued,
 * -1 on bad arguments. Whether a receiver exists is known only when the frame runs (unknown
 * calls are logged). */
int sprout_deliver(sprout_handle* handle, const char* call, const char* text);

/* Runs `count` frames at once on the calling thread (the clock is real time). */
void sprout_run_frames(sprout_handle* handle, int count);

/* Returns 0 when the loop thread runs, -1 on error (already started once, or frames were run
 * by the caller). */
int sprout_start_loop_thread(sprout_handle* handle);
/* Stops and joins the loop thread; does nothing when it does not run. */
void sprout_stop_loop_thread(sprout_handle* handle);

/* Stops the loop thread if it runs and frees everything. NULL is ignored. */
void sprout_destroy(sprout_handle* handle);

#ifdef __cplusplus
}
#endif

#endif /* SPROUT_FFI_H */
