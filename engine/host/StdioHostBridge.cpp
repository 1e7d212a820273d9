#include "engine/host/StdioHostBridge.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iostream>
#include <mutex>
#include <ostream>

#include "engine/core/Log.h"

namespace engine {

namespace {
constexpr size_t kExcerptLength = 120;
}

// What the bridge and its reader share. `loop` is guarded by `mutex` (the reader posts through
// it); `owner` is touched on the main thread only.
struct StdioHostBridge::Shared {
    std::mutex mutex;
    FrameLoop* loop = nullptr;
    bool readerDone = false;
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

std::string Excerpt(std::string_view line) {
    if (line.size() <= kExcerptLength)
        return std::string(line);
    return std::string(line.substr(0, kExcerptLength)) + "...";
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
                                 std::ostream& output)
    : output_(output), shared_(std::make_shared<Shared>()) {
    shared_->loop = &loop;
    shared_->owner = this;
    reader_ = std::thread(&StdioHostBridge::ReadLines, shared_, std::move(input));
}

StdioHostBridge::~StdioHostBridge() {
    bool readerDone = false;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->loop = nullptr;
        readerDone = shared_->readerDone;
    }
    shared_->owner = nullptr;  // lines already posted find no bridge and are dropped
    if (readerDone)
        reader_.join();
    else
        reader_.detach();
}

std::shared_ptr<std::istream> StdioHostBridge::StandardInput() {
    return std::shared_ptr<std::istream>(&std::cin, [](std::istream*) {});
}

void StdioHostBridge::ReadLines(std::shared_ptr<Shared> shared,
                                std::shared_ptr<std::istream> input) {
    auto post = [&shared](InputLine line) {
        std::lock_guard lock(shared->mutex);
        if (!shared->loop)
            return false;
        shared->loop->Post([shared, line = std::move(line)] {
            if (shared->owner)
                shared->owner->Handle(line);
        });
        return true;
    };
    std::string raw;
    size_t number = 0;
    bool bridgeAlive = true;
    while (bridgeAlive && std::getline(*input, raw)) {
        ++number;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        if (Blank(raw))
            continue;
        InputLine line;
        line.number = number;
        Parse(raw, line.call, line.text, line.error);
        if (!line.error.empty())
            line.text = Excerpt(raw);  // what the error log shows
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
