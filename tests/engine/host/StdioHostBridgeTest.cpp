#include "engine/host/StdioHostBridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/TestLoop.h"

namespace engine {
namespace {

using ::testing::ElementsAre;

// The reader is a real thread, so stepping is bounded in frames and in wall time alike.
template <class Pred>
bool StepUntil(TestLoop& loop, Pred done) {
    // The steady clock does not jump when the system time is changed, so the limit stays five
    // seconds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int i = 0; i < 5000 && !done() && std::chrono::steady_clock::now() < deadline; ++i) {
        loop.Step();
        // The pause gives the reader thread time to run; without it the 5000 frames could be used
        // up before a line has been read.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asked once more, so a condition met by the very last step still counts although the loop
    // stopped on its limit.
    return done();
}

// Input the test feeds piece by piece; reads block until there is some, like a pipe.
class GatedInput : public std::streambuf {
  public:
    // Pieces pushed before the reader comes back are joined and served as one read.
    void Push(std::string text) {
        std::lock_guard lock(mutex_);
        pending_ += text;
        wake_.notify_all();
    }
    // Closing discards nothing: text still pending is served first, and the end is reported on the
    // read after it.
    void Close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        wake_.notify_all();
    }

  protected:
    // The stream calls this when its current piece is used up. It runs on the reader thread and
    // sleeps until Push or Close wakes it.
    int_type underflow() override {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return !pending_.empty() || closed_; });
        // Awake with nothing pending can only mean closed, because the wait ends for no other
        // reason.
        if (pending_.empty())
            return traits_type::eof();
        // The get area points into current_, which Push does not touch. Serving straight from
        // pending_ would let a later append move the bytes under the reader.
        current_.swap(pending_);
        // After the swap pending_ holds the previous piece, already read; left there, it would be
        // served again.
        pending_.clear();
        // The returned character stays in the get area, since underflow peeks without consuming.
        setg(current_.data(), current_.data(), current_.data() + current_.size());
        return traits_type::to_int_type(current_[0]);
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string pending_;
    std::string current_;
    bool closed_ = false;
};

class GatedStream : public std::istream {
  public:
    // The base is built before the member, so it receives the address of a buffer not yet
    // constructed. That works because std::istream just stores the pointer here and reads nothing
    // through it.
    GatedStream() : std::istream(&buffer) {}
    GatedInput buffer;
};

// Compared by value, so that a whole run can be matched with ElementsAre in delivery order.
struct Received {
    std::string call;
    std::string text;
    bool operator==(const Received&) const = default;
};
// GoogleTest finds this by argument lookup in the type's namespace and uses it in failure
// messages.
void PrintTo(const Received& r, std::ostream* os) {
    *os << r.call << "(" << r.text << ")";
}

// Serves a text a few bytes per read, like a pipe, and counts what the reader has taken.
class CountingInput : public std::streambuf {
  public:
    explicit CountingInput(std::string text) : text_(std::move(text)) {}
    // Called from the test thread while the reader advances the count, hence the atomic.
    size_t Taken() const { return taken_.load(); }

  protected:
    // Hands out up to 64 bytes at a time: a text of 150 bytes is served as 64, 64 and 22. The
    // count goes up when a piece is handed out, so it may run ahead of what the reader has really
    // consumed by part of a piece.
    int_type underflow() override {
        if (taken_ >= text_.size())
            return traits_type::eof();
        const size_t n = std::min<size_t>(kChunk, text_.size() - taken_);
        // The get area points straight into text_, so the string must stay unchanged while the
        // stream is in use.
        char* start = text_.data() + taken_.load();
        setg(start, start, start + n);
        taken_ += n;
        return traits_type::to_int_type(*start);
    }

  private:
    static constexpr size_t kChunk = 64;
    std::string text_;
    std::atomic<size_t> taken_{0};
};

class CountingStream : public std::istream {
  public:
    explicit CountingStream(std::string text) : std::istream(&buffer), buffer(std::move(text)) {}
    CountingInput buffer;
};

class StdioHostBridgeTest : public ::testing::Test {
  protected:
    // Recorders are added after the bridge has been built, when its reader may already be running.
    // No line is missed, because delivery waits for the loop to be stepped.
    void Start(std::string input, StdioHostBridgeOptions options = {}) {
        bridge = std::make_unique<StdioHostBridge>(
            loop.loop, std::make_shared<std::istringstream>(std::move(input)), output, options);
        RegisterRecorders();
    }
    // Kept apart from Start for the tests that build the bridge on a stream of their own.
    void RegisterRecorders() {
        for (std::string name : {"ReceiveFlutterData", "HandleWebFnCall"}) {
            // The name is captured by value, as the loop variable is gone by the time a line is
            // delivered.
            bridge->RegisterReceiver(name, [this, name](std::string_view text) {
                received.push_back({name, std::string(text)});
                // Stays false once a single delivery has come on another thread.
                onMainThread = onMainThread && loop.loop.IsMainThread();
            });
        }
    }
    // Callers look at the received list straight after this, so they rely on the end being
    // reported after the last line has been delivered.
    bool RunToEnd() {
        return StepUntil(loop, [&] { return bridge->InputEnded(); });
    }

    // Members are destroyed in reverse order, so the bridge goes before the output and the loop it
    // was given.
    TestLoop loop;
    std::ostringstream output;
    std::unique_ptr<StdioHostBridge> bridge;
    std::vector<Received> received;
    bool onMainThread = true;
};

TEST_F(StdioHostBridgeTest, DeliversLinesInOrderOnTheMainThreadThenSeesTheEnd) {
    std::string input;
    for (int i = 0; i < 50; ++i)
        input += R"({"call":"ReceiveFlutterData","text":")" + std::to_string(i) + "\"}\n";
    // The last line has its keys in the other order, an extra field and a nested JSON text. One
    // level of escaping is removed on the way: the receiver gets a backslash followed by n inside
    // the value, not a real line break.
    input += R"({"text":"{\"k\":\"v\\n\"}","call":"HandleWebFnCall","extra":1})";  // no final \n
    Start(input);
    log::ScopedLogCapture capture;
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(received.size(), 51u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(received[i], (Received{"ReceiveFlutterData", std::to_string(i)}));
    EXPECT_EQ(received[50], (Received{"HandleWebFnCall", "{\"k\":\"v\\n\"}"}));
    EXPECT_TRUE(onMainThread);
    // The unknown "extra" field is accepted without a log line.
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_EQ(output.str(), "");
}

TEST_F(StdioHostBridgeTest, EmptyInputEndsAtOnce) {
    Start("");
    EXPECT_TRUE(RunToEnd());
    EXPECT_TRUE(received.empty());
}

TEST_F(StdioHostBridgeTest, BlankLinesAreSkippedSilentlyAndCarriageReturnsDropped) {
    // Makes five lines: empty, spaces, a lone carriage return, the call ended by "\r\n", and a
    // tab.
    Start(
        "\n   \n\r\n"
        R"({"call":"HandleWebFnCall","text":"a"})"
        "\r\n\t\n");
    log::ScopedLogCapture capture;
    ASSERT_TRUE(RunToEnd());
    EXPECT_THAT(received, ElementsAre(Received{"HandleWebFnCall", "a"}));
    EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(StdioHostBridgeTest, UnknownCallIsAnErrorAndLaterLinesStillArrive) {
    Start(R"({"call":"NoSuchCall","text":"x"})"
          "\n"
          R"({"call":"HandleWebFnCall","text":"y"})");
    log::ScopedLogCapture capture;
    ASSERT_TRUE(RunToEnd());
    EXPECT_THAT(received, ElementsAre(Received{"HandleWebFnCall", "y"}));
    EXPECT_EQ(capture.Count("NoSuchCall"), 1u);
}

// The line is placed between two good ones; the reason is a piece of text the error must contain.
struct MalformedCase {
    const char* name;
    const char* line;
    const char* reason;
};
// Shows the case name in test output instead of the struct's raw contents.
void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

class StdioHostBridgeMalformedTest : public StdioHostBridgeTest,
                                     public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(StdioHostBridgeMalformedTest, OneErrorNamingTheLineThenGoesOn) {
    const MalformedCase& c = GetParam();
    Start(std::string(R"({"call":"ReceiveFlutterData","text":"before"})") + "\n" + c.line + "\n" +
          R"({"call":"ReceiveFlutterData","text":"after"})" + "\n");
    log::ScopedLogCapture capture;
    ASSERT_TRUE(RunToEnd());
    EXPECT_THAT(received, ElementsAre(Received{"ReceiveFlutterData", "before"},
                                      Received{"ReceiveFlutterData", "after"}));
    auto lines = capture.Lines();
    // An assertion that stops the test, because lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, log::Level::Error);
    EXPECT_NE(lines[0].text.find("line 2"), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find(c.reason), std::string::npos) << lines[0].text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StdioHostBridgeMalformedTest,
    ::testing::Values(
        MalformedCase{"NotJson", R"({"call": ReceiveFlutterData})", "not valid JSON"},
        MalformedCase{"Truncated", R"({"call":"ReceiveFlutterData","text":"x")", "not valid JSON"},
        MalformedCase{"Array", R"(["ReceiveFlutterData","x"])", "a JSON array, not an object"},
        MalformedCase{"String", R"("ReceiveFlutterData")", "a JSON string, not an object"},
        MalformedCase{"MissingCall", R"({"text":"x"})", "\"call\" is missing or not a string"},
        MalformedCase{"NumberCall", R"({"call":7,"text":"x"})",
                      "\"call\" is missing or not a string"},
        MalformedCase{"MissingText", R"({"call":"ReceiveFlutterData"})",
                      "\"text\" is missing or not a string"},
        MalformedCase{"ObjectText", R"({"call":"ReceiveFlutterData","text":{"a":1}})",
                      "\"text\" is missing or not a string"},
        MalformedCase{"NullText", R"({"call":"ReceiveFlutterData","text":null})",
                      "\"text\" is missing or not a string"}),
    [](const auto& info) { return std::string(info.param.name); });

// The text goes in unescaped, so it must hold no quotes, backslashes or control characters. With
// an empty text the line is 39 bytes long.
std::string CallLine(std::string_view text) {
    return R"({"call":"ReceiveFlutterData","text":")" + std::string(text) + "\"}";
}

// A line is measured without its '\n' and a final '\r'.
struct LengthCase {
    const char* name;
    int overLimit;  // bytes beyond the limit
    bool carriageReturn;
    bool delivered;
};

class StdioHostBridgeLineLengthTest : public StdioHostBridgeTest,
                                      public ::testing::WithParamInterface<LengthCase> {};

TEST_P(StdioHostBridgeLineLengthTest, ALineOverTheLimitIsRefusedWithItsStartOnly) {
    const LengthCase& c = GetParam();
    constexpr size_t kLimit = 1024;
    // Fills the line to the exact size wanted: 1024 - 39 = 985 bytes of padding at the limit, 986
    // for one byte over.
    const std::string padding(kLimit + c.overLimit - CallLine("").size(), 'x');
    const std::string line = CallLine(padding);
    ASSERT_EQ(line.size(), kLimit + c.overLimit);
    // The carriage return is added after the size has been fixed, so the case at the limit with
    // "\r\n" passes only if that byte is not counted.
    Start(CallLine("before") + "\n" + line + (c.carriageReturn ? "\r\n" : "\n") +
              CallLine("after") + "\n",
          {.maxLineBytes = kLimit});
    log::ScopedLogCapture capture;
    ASSERT_TRUE(RunToEnd());
    auto lines = capture.Lines();
    if (c.delivered) {
        EXPECT_THAT(received, ElementsAre(Received{"ReceiveFlutterData", "before"},
                                          Received{"ReceiveFlutterData", padding},
                                          Received{"ReceiveFlutterData", "after"}));
        EXPECT_TRUE(lines.empty());
        return;
    }
    EXPECT_THAT(received, ElementsAre(Received{"ReceiveFlutterData", "before"},
                                      Received{"ReceiveFlutterData", "after"}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, log::Level::Error);
    EXPECT_THAT(lines[0].text, ::testing::HasSubstr("line 2"));
    // The reported size is that of the whole line, 1025 or 101024 bytes, although just its start
    // is quoted.
    EXPECT_THAT(lines[0].text, ::testing::HasSubstr(std::to_string(line.size()) + " bytes"));
    EXPECT_THAT(lines[0].text, ::testing::HasSubstr(R"({"call":"ReceiveFlutterData")"));
    // Both refused lines are longer than 1024 bytes, so a message under 300 cannot contain the
    // whole line.
    EXPECT_LT(lines[0].text.size(), 300u) << "only the start of the line is logged";
}

INSTANTIATE_TEST_SUITE_P(Cases, StdioHostBridgeLineLengthTest,
                         ::testing::Values(LengthCase{"AtTheLimit", 0, false, true},
                                           LengthCase{"AtTheLimitWithCarriageReturn", 0, true,
                                                      true},
                                           LengthCase{"OneOver", 1, false, false},
                                           LengthCase{"FarOver", 100000, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StdioHostBridgeTest, ASecretAcrossTheExcerptCutIsMaskedWhole) {
    const std::string secret = "sk-straddling-the-cut-0123456789";
    log::RegisterSecret(secret);
    // Malformed (no "text"), with the secret starting a few bytes before the 120-byte cut.
    std::string line = R"({"call":"ReceiveFlutterData","pad":")";
    // Pads the line to 115 bytes, so a cut at 120 falls after the fifth character of the secret.
    line += std::string(115 - line.size(), 'p') + secret + R"("})";
    Start(line + "\n");
    log::ScopedLogCapture capture;
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(capture.Lines().size(), 1u);
    const std::string logged = capture.Lines()[0].text;
    // Looks for the first four characters, not the whole secret. If the text were cut before
    // masking, the five characters left would no longer match the registered secret and would show
    // up here.
    EXPECT_THAT(logged, ::testing::Not(::testing::HasSubstr(secret.substr(0, 4))));
    EXPECT_THAT(logged, ::testing::HasSubstr("\"text\" is missing"));
}

TEST_F(StdioHostBridgeTest, TheReaderWaitsWhileTheMainThreadIsBehind) {
    constexpr int kLines = 2000;
    constexpr size_t kQueued = 16;
    std::string input;
    for (int i = 0; i < kLines; ++i)
        input += CallLine(std::to_string(i)) + "\n";
    // Room for the longest line: 39 bytes, four digits and the '\n' make 44, which is what 40 + 4
    // gives.
    const size_t lineBytes = CallLine("0").size() + 4;
    auto stream = std::make_shared<CountingStream>(input);
    bridge = std::make_unique<StdioHostBridge>(loop.loop, stream, output,
                                               StdioHostBridgeOptions{.maxQueuedLines = kQueued});
    RegisterRecorders();
    // No frame runs: the reader may take only what fills the queue, then must wait.
    size_t taken = 0;
    // Waits until two samples in a row agree, but not before the 22nd, so a reader that starts
    // slowly is not taken for one that is blocked. The wait ends after 100 samples in any case.
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (stream->buffer.Taken() == taken && i > 20)
            break;
        taken = stream->buffer.Taken();
    }
    // Allows the 16 queued lines, two more in the reader's hands and one 64-byte piece read ahead:
    // 18 * 44 + 64 = 856 bytes, out of an input of more than 80000.
    EXPECT_LE(stream->buffer.Taken(), (kQueued + 2) * lineBytes + 64);
    // Stepping empties the queue, which must wake the waiting reader again and again until all
    // 2000 lines are through.
    ASSERT_TRUE(StepUntil(loop, [&] { return bridge->InputEnded(); }));
    ASSERT_EQ(received.size(), static_cast<size_t>(kLines));
    for (int i = 0; i < kLines; ++i)
        ASSERT_EQ(received[i].text, std::to_string(i));
}

TEST_F(StdioHostBridgeTest, EachSentTextIsOneFlushedLine) {
    Start("");
    log::ScopedLogCapture capture;
    // The loop is not stepped in this test, so the output must be written during the call itself.
    bridge->SendToHost(R"({"type":"ready"})");
    // An empty text still gives a line, seen as the bare '\n' in the expected output.
    bridge->SendToHost("");
    // Each '\r' and '\n' becomes one space, so that the text stays on one line: the break before
    // the two indenting spaces makes three, and "\r\n" makes two.
    bridge->SendToHost("{\n  \"pretty\": true\r\n}");
    EXPECT_EQ(output.str(), "{\"type\":\"ready\"}\n\n{   \"pretty\": true  }\n");
    // One log line for the text, not one for each of its three breaks.
    EXPECT_EQ(capture.Count("line breaks"), 1u);
}

TEST_F(StdioHostBridgeTest, LinesArrivingOverTimeAreDeliveredAsTheyCome) {
    auto input = std::make_shared<GatedStream>();
    bridge = std::make_unique<StdioHostBridge>(loop.loop, input, output);
    RegisterRecorders();
    // Ends in the middle of a key, so nothing can be delivered until the rest and the '\n' have
    // come.
    input->buffer.Push(R"({"call":"HandleWebFnCall","te)");
    loop.Steps(3);
    EXPECT_TRUE(received.empty());
    input->buffer.Push(R"(xt":"1"})"
                       "\n");
    ASSERT_TRUE(StepUntil(loop, [&] { return received.size() == 1; }));
    // The line was delivered with the stream still open, so the bridge does not hold lines back
    // until the end.
    EXPECT_FALSE(bridge->InputEnded());
    input->buffer.Close();
    ASSERT_TRUE(RunToEnd());
    EXPECT_THAT(received, ElementsAre(Received{"HandleWebFnCall", "1"}));
}

TEST_F(StdioHostBridgeTest, DestructionWithInputStillOpenDoesNotWaitAndDropsLateLines) {
    auto input = std::make_shared<GatedStream>();
    bridge = std::make_unique<StdioHostBridge>(loop.loop, input, output);
    RegisterRecorders();
    // One line posted but not yet delivered, then the bridge goes while the reader is blocked.
    input->buffer.Push(R"({"call":"HandleWebFnCall","text":"posted"})"
                       "\n");
    // Time for the reader to take the line and block on the next read. The loop is not stepped, so
    // the line stays undelivered.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Must return while the reader sleeps inside underflow. Joining the thread here would hang, as
    // the stream is closed only further down.
    bridge.reset();
    input->buffer.Push(R"({"call":"HandleWebFnCall","text":"late"})"
                       "\n");
    input->buffer.Close();
    // Gives work posted before the reset its chance to run; it must find that the bridge is gone.
    loop.Steps(5);
    EXPECT_TRUE(received.empty());
    // The detached reader lets go of the stream when it ends.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (input.use_count() > 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(input.use_count(), 1);
}

}  // namespace
}  // namespace engine
