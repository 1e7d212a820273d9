/* Drives the C ABI from C, as a host's foreign-function interface would. */
#include <stdio.h>
#include <string.h>

#include "sprout_ffi.h"

static int failures = 0;

/* A failed check is printed and counted but does not stop the run, so one run shows all failures.
   The do-while makes the macro a single statement. */
#define CHECK(condition)                                                                  \
    do {                                                                                  \
        if (!(condition)) {                                                               \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                                   \
        }                                                                                 \
    } while (0)

struct received {
    int count;
};

static void on_send(void* user, const char* text, size_t len) {
    struct received* r = (struct received*)user;
    (void)text;
    (void)len;
    r->count++;
}

int main(void) {
    struct received received = {0};

    CHECK(sprout_create("{\"apiBaseUrl\": ") == NULL);
    CHECK(strstr(sprout_last_error(), "not valid JSON") != NULL);
    /* An array is valid JSON, yet it is refused like the truncated text above: the settings must
       be an object. */
    CHECK(sprout_create("[1]") == NULL);

    sprout_handle* handle = sprout_create("{\"apiBaseUrl\": \"http://127.0.0.1:9\"}");
    CHECK(handle != NULL);
    /* A successful create leaves the last error empty, so the earlier parse message is gone. */
    CHECK(strcmp(sprout_last_error(), "") == 0);
    sprout_set_send_callback(handle, on_send, &received);
    /* Delivery gives 0 even though no receiver answers this name; only the NULL name below gives
       -1. */
    CHECK(sprout_deliver(handle, "ReceiveFlutterData", "{}") == 0);
    CHECK(sprout_deliver(handle, NULL, "{}") == -1);
    CHECK(strstr(sprout_last_error(), "NULL") != NULL);
    sprout_run_frames(handle, 3);
    CHECK(sprout_start_loop_thread(handle) == -1); /* the caller already runs the frames */
    CHECK(strlen(sprout_last_error()) > 0);
    sprout_set_send_callback(handle, NULL, NULL);
    sprout_destroy(handle);
    CHECK(received.count == 0); /* no module receivers yet: nothing answers */

    handle = sprout_create(NULL);
    CHECK(handle != NULL);
    CHECK(sprout_start_loop_thread(handle) == 0);
    CHECK(sprout_deliver(handle, "HandleWebFnCall", "{\"fn\":\"x\"}") == 0);
    sprout_run_frames(handle, 1); /* refused: the loop thread runs the frames */
    /* sprout_run_frames gives no result that is checked here, so its refusal is seen through the
       last error. */
    CHECK(strlen(sprout_last_error()) > 0);
    sprout_stop_loop_thread(handle);
    sprout_destroy(handle);
    /* Destroying NULL must be accepted, as with free(). */
    sprout_destroy(NULL);

    if (failures == 0)
        printf("sprout_ffi C ABI: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
