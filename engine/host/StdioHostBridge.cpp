#include "engine/host/StdioHostBridge.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <ostream>

#include "engine/core/Log.h"

namespace engine {

namespace {
constexpr size_t kExcerptLength = 120;
}

// What the bridge and its reader share. `loop` and the queue counts are guarded by `mutex` (the
// reader posts through the loop and waits on `space`); `owner` is touched on the main thread only.
struct StdioHostBridge::Shared {
    std::mutex mutex;
    std::condition_variable space;
    FrameLoop* loop = nullptr;
    bool readerDone = false;
    size_t queuedLines = 0;
    size_t queuedBytes = 0;
    StdioHostBridge* owner = nullptr;
};

struct StdioHostBridge::InputLine {
    size_t number = 0;
    bool endOfInput = false;
    std::string call;
    std::string text;
    std::string error;  // non-empty for a malformed line
};

namespace {

// The start of a line for the error log. Masked before the cut: a secret that straddles the
// cut would otherwise keep its beginning. The cut does not split a UTF-8 sequence.
std::string Excerpt(std::string_view line, bool cutAlready) {
    std::string masked = log::Mask(line);
    if (masked.size() <= kExcerptLength)
        return cutAlready ? masked + "..." : masked;
    size_t end = kExcerptLength;
    while (end > 0 && (static_cast<unsigned char>(masked[end]) & 0xC0) == 0x80)
        --end;
    masked.resize(end);
    return masked + "...";
}

enum class LineRead { Line, TooLong, End };

// Reads one line without its '\n'. Keeps at most `max` bytes of it (plus a final '\r') in
// `line` and counts the whole in `length` (without the '\r'), so a huge line never sits in memory.
LineRead ReadBoundedLine(std::istream& in, std::string& line, size_t max, size_t& length) {
    line.clear();
    length = 0;
    std::streambuf* buffer = in.rdbuf();
    bool any = false;
    int last = 0;
    for (;;) {
        const auto c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof() || c == '\n') {
            if (c == std::char_traits<char>::eof() && !any) {
                in.setstate(std::ios::eofbit);
                return LineRead::End;
            }
            if (last == '\r')
                --length;  // measured as delivered, without it
            return length > max ? LineRead::TooLong : LineRead::Line;
        }
        any = true;
        last = c;
        if (length <= max)
            line.push_back(static_cast<char>(c));
        ++length;
    }
}

bool Blank(std::string_view line) {
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// Fills call and text, or error.
void Parse(std::string_view line, std::string& call, std::string& text, std::string& error) {
    nlohmann::json object;
    try {
        object = nlohmann::json::parse(line);
    } catch (const nlohmann::json::parse_error&) {
        error = "not valid JSON";
        return;
    }
    if (!object.is_object()) {
        error = std::string("a JSON ") + object.type_name() + ", not an object";
        return;
    }
    auto callIt = object.find("call");
    if (callIt == object.end() || !callIt->is_string()) {
        error = "\"call\" is missing or not a string";
        return;
    }
    auto textIt = object.find("text");
    if (textIt == object.end() || !textIt->is_string()) {
        error = "\"text\" is missing or not a string";
        return;
    }
    call = callIt->get<std::string>();
    text = textIt->get<std::string>();
}

}  // namespace

StdioHostBridge::StdioHostBridge(FrameLoop& loop, std::shared_ptr<std::istream> input,
                                 std::ostream& output, StdioHostBridgeOptions options)
    : output_(output), shared_(std::make_shared<Shared>()) {
    shared_->loop = &loop;
    shared_->owner = this;
    reader_ = std::thread(&StdioHostBridge::ReadLines, shared_, std::move(input), options);
}

StdioHostBridge::~StdioHostBridge() {
    bool readerDone = false;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->loop = nullptr;
        readerDone = shared_->readerDone;
    }
    shared_->space.notify_all();  // a reader waiting for room sees the bridge has gone
    shared_->owner = nullptr;     // lines already posted find no bridge and are dropped
    if (readerDone)
        reader_.join();
    else
        reader_.detach();
}

std::shared_ptr<std::istream> StdioHostBridge::StandardInput() {
    return std::shared_ptr<std::istream>(&std::cin, [](std::istream*) {});
}

void StdioHostBridge::ReadLines(std::shared_ptr<Shared> shared, std::shared_ptr<std::istream> input,
                                StdioHostBridgeOptions options) {
    // Waits for room in the queue; false once the bridge has gone.
    auto post = [&shared, &options](InputLine line) {
        const size_t bytes = line.call.size() + line.text.size() + line.error.size();
        std::unique_lock lock(shared->mutex);
        shared->space.wait(lock, [&] {
            return !shared->loop || shared->queuedLines == 0 ||
                   (shared->queuedLines < options.maxQueuedLines &&
                    shared->queuedBytes + bytes <= options.maxQueuedBytes);
        });
        if (!shared->loop)
            return false;
        ++shared->queuedLines;
        shared->queuedBytes += bytes;
        shared->loop->Post([shared, bytes, line = std::move(line)] {
            {
                std::lock_guard lock(shared->mutex);
                --shared->queuedLines;
                shared->queuedBytes -= bytes;
            }
            shared->space.notify_one();
            if (shared->owner)
                shared->owner->Handle(line);
        });
        return true;
    };
    std::string raw;
    size_t length = 0;
    size_t number = 0;
    bool bridgeAlive = true;
    for (LineRead read; bridgeAlive && (read = ReadBoundedLine(*input, raw, options.maxLineBytes,
                                                               length)) != LineRead::End;) {
        ++number;
        InputLine line;
        line.number = number;
        if (read == LineRead::TooLong) {
            line.error =
                fmt::format("{} bytes, longer than the limit of {}", length, options.maxLineBytes);
            line.text = Excerpt(raw, true);
            bridgeAlive = post(std::move(line));
            continue;
        }
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        if (Blank(raw))
            continue;
        Parse(raw, line.call, line.text, line.error);
        if (!line.error.empty())
            line.text = Excerpt(raw, false);  // what the error log shows
        bridgeAlive = post(std::move(line));
    }
    if (bridgeAlive) {
        InputLine end;
        end.endOfInput = true;
        post(std::move(end));
    }
    std::lock_guard lock(shared->mutex);
    shared->readerDone = true;
}

void StdioHostBridge::Handle(const InputLine& line) {
    if (line.endOfInput) {
        inputEnded_ = true;
        return;
    }
    if (!line.error.empty()) {
        log::Error("Host input line {} skipped ({}): {}", line.number, line.error, line.text);
        return;
    }
    Deliver(line.call, line.text);
}

void StdioHostBridge::SendToHost(std::string_view text) {
    outLine_.assign(text);
    bool hadBreak = false;
    for (char& c : outLine_) {
        if (c == '\n' || c == '\r') {
            c = ' ';
            hadBreak = true;
        }
    }
    if (hadBreak)
        log::Warning("Text for the host held line breaks; sent with spaces in their place");
    outLine_ += '\n';
    output_.write(outLine_.data(), static_cast<std::streamsize>(outLine_.size()));
    output_.flush();
    if (!output_ && !outputFailed_) {
        outputFailed_ = true;
        log::Error("Writing to the host failed; later texts are lost too");
    }
}

}  // namespace engine
