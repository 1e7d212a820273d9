// The desktop host bridge: the host talks to the runner over standard input and output.
//
// Inbound: one JSON object per line, {"call": "<receive operation>", "text": "<text>"}; other
// members are ignored, a trailing '\r' is dropped and blank lines are skipped silently. A
// background thread reads the lines and posts each to the frame loop, which delivers them in
// order on the main thread. A malformed line (not JSON, not an object, "call" or "text" missing
// or not a string) is skipped with one error log line naming its line number; later lines are
// still delivered. InputEnded() turns true on the main thread once end of input has been read
// and every line before it has been delivered.
//
// Outbound: every text sent is one line on the output, flushed at once. The text is written as
// sent except for line breaks: each '\n' and '\r' becomes a space (and a warning is logged), so a
// text can never break the framing. For JSON texts, the module's only kind, that is the same
// value, since JSON allows no raw line break inside a string. Nothing else is ever written to the
// output (logs go to stderr).
//
// The reader thread ends at end of input. A stream that never ends (stdin of a host that keeps
// it open) cannot be interrupted portably, so the destructor joins the reader only when it has
// ended and otherwise detaches it. The detached reader owns everything it touches: the input
// stream (hence the shared_ptr; StandardInput() wraps std::cin without owning it) and a small
// state that tells it the bridge is gone, after which it posts nothing. The loop must outlive
// the bridge.
//
// Bounds (StdioHostBridgeOptions): a line longer than maxLineBytes is refused with one error line
// that shows only its start (secrets masked before the cut); only its first maxLineBytes are ever
// held. Lines read but not yet delivered are bounded in count and bytes: beyond that the reader
// waits for the main thread, so a fast host is pushed back by its pipe instead of filling memory.
//
// Threading: main thread only, apart from the reader. Errors: nothing throws; input errors are
// logged and skipped, a failing output is logged once.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "engine/core/FrameLoop.h"
#include "engine/host/HostBridge.h"

namespace engine {

struct StdioHostBridgeOptions {
    // Well above any real host call (a test-run record is under 1 KB).
    std::size_t maxLineBytes = 1024 * 1024;
    std::size_t maxQueuedLines = 256;
    std::size_t maxQueuedBytes = 4 * 1024 * 1024;
};

class StdioHostBridge final : public HostBridge {
  public:
    StdioHostBridge(FrameLoop& loop, std::shared_ptr<std::istream> input, std::ostream& output,
                    StdioHostBridgeOptions options = {});
    ~StdioHostBridge() override;
    StdioHostBridge(const StdioHostBridge&) = delete;
    StdioHostBridge& operator=(const StdioHostBridge&) = delete;

    // std::cin, shared without ownership (it lives as long as the process).
    static std::shared_ptr<std::istream> StandardInput();

    void SendToHost(std::string_view text) override;
    bool InputEnded() const { return inputEnded_; }

  private:
    struct Shared;
    struct InputLine;

    static void ReadLines(std::shared_ptr<Shared> shared, std::shared_ptr<std::istream> input,
                          StdioHostBridgeOptions options);
    void Handle(const InputLine& line);

    std::ostream& output_;
    std::shared_ptr<Shared> shared_;
    std::string outLine_;  // reused, so sending allocates nothing after warm-up
    bool inputEnded_ = false;
    bool outputFailed_ = false;
    std::thread reader_;
};

}  // namespace engine
