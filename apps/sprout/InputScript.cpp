/*
 * Plays a script of taps and waits against a UI tree, one command after another. Parse turns the
 * text into commands and refuses the whole script at the first bad line. Step then starts the
 * current command, asks Run whether it has finished, and either goes on to the next or returns, to
 * ask again on the next call. What lasts between calls is the position, the times of the current
 * command and a capture of the log, in which waitlog and tapuntil look for their text.
 */
#include "apps/sprout/InputScript.h"

#include <fstream>
#include <sstream>

#include "engine/ui/Image.h"

namespace sprout {

namespace {

// Dropping '\r' lets files with Windows line ends parse. A blank text returns early, so the second
// search is sure to find a character.
std::string Trim(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return "";
    const auto end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

}  // namespace

// The capture sits behind a pointer, so it stays the same object while the script is moved out of
// Parse.
InputScript::InputScript(std::vector<Command> commands)
    : commands_(std::move(commands)),
      log_(std::make_shared<engine::log::ScopedLogCapture>(false)) {}

std::optional<InputScript> InputScript::Load(const std::filesystem::path& file,
                                             std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "input script " + file.string() + " cannot be read";
        return std::nullopt;
    }
    std::stringstream text;
    // An empty file gives an empty text, and so a script that is done from the start.
    text << in.rdbuf();
    return Parse(text.str(), error);
}

std::optional<InputScript> InputScript::Parse(const std::string& text, std::string& error) {
    std::vector<Command> commands;
    std::istringstream lines(text);
    int number = 0;
    for (std::string raw; std::getline(lines, raw);) {
        // Blank and comment lines count too, so the number in an error matches the file.
        ++number;
        // Cuts at the first '#' wherever it stands, so neither a path nor a log text can contain
        // one. Without a '#', find returns npos and the whole line is kept.
        const std::string line = Trim(raw.substr(0, raw.find('#')));
        if (line.empty())
            continue;
        Command command;
        command.line = number;
        const auto space = line.find(' ');
        command.verb = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : Trim(line.substr(space));
        if (command.verb == "wait" || command.verb == "tap" || command.verb == "taps") {
            command.path = rest;
        } else if (command.verb == "tapuntil") {
            // Splits at the first bar: "tapuntil Menu/Play | Level 1" gives the path "Menu/Play"
            // and the text "Level 1". Later bars belong to the text. Without a bar both stay
            // empty, and the check below refuses the line.
            const auto bar = rest.find('|');
            if (bar != std::string::npos) {
                command.path = Trim(rest.substr(0, bar));
                command.text = Trim(rest.substr(bar + 1));
            }
        } else if (command.verb == "waitlog") {
            command.text = rest;
        } else if (command.verb == "sleep") {
            try {
                // stod throws on a missing or unreadable number, and the -1 then fails the check
                // below. It reads just the leading number, so "2s" counts as 2.
                command.seconds = std::stod(rest);
            } catch (const std::exception&) {
                command.seconds = -1;
            }
        } else {
            error = "input script line " + std::to_string(number) + ": no command \"" +
                    command.verb + "\"";
            return std::nullopt;
        }
        const bool complete = command.verb == "sleep"     ? command.seconds >= 0
                              : command.verb == "waitlog" ? !command.text.empty()
                              : command.verb == "tapuntil"
                                  ? !command.path.empty() && !command.text.empty()
                                  : !command.path.empty();
        if (!complete) {
            error = "input script line " + std::to_string(number) + ": \"" + line +
                    "\" lacks its argument";
            return std::nullopt;
        }
        commands.push_back(std::move(command));
    }
    return InputScript(std::move(commands));
}

bool InputScript::Logged(const std::string& text) const {
    // The script's own lines name what it waits for: they never count.
    for (const auto& line : log_->Lines())
        if (!line.text.starts_with("input script:") && line.text.find(text) != std::string::npos)
            return true;
    return false;
}

double InputScript::Since(Clock::time_point t) const {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

engine::ui::Node* InputScript::Shown(engine::ui::Node& root, const std::string& path) {
    engine::ui::Node* node = root.Find(path);
    // A missing node and an inactive one are treated alike, so a command can name a node that does
    // not exist yet and keep trying.
    if (!node || !node->ActiveInHierarchy())
        return nullptr;
    // A see-through picture that takes no taps is one still loading.
    if (auto* image = node->GetComponent<engine::ui::Image>();
        image && image->color.a <= 0 && !image->raycastTarget)
        return nullptr;
    return node;
}

// Press and release go out in the same call, so no press is left held between frames.
void InputScript::Tap(engine::ui::Node& node, engine::ui::PointerInput& pointer) {
    const engine::ui::Vec2 at = node.WorldRect().Center();
    pointer.Handle({engine::ui::PointerEvent::Type::Down, at, {}});
    pointer.Handle({engine::ui::PointerEvent::Type::Up, at, {}});
}

void InputScript::Step(engine::ui::Node& root, engine::ui::PointerInput& pointer) {
    // Commands that finish at once follow each other within one call, so a tap and the wait after
    // it can run in the same frame.
    while (!Done()) {
        const Command& command = commands_[next_];
        if (!started_) {
            started_ = true;
            seen_ = false;
            began_ = Clock::now();
            // Back to the clock's epoch, so that the first tap of tapuntil or taps does not wait
            // out the interval.
            lastTap_ = {};
            std::string what = command.verb;
            for (const std::string* part : {&command.path, &command.text})
                if (!part->empty())
                    what += " " + *part;
            engine::log::Info("input script: line {}: {}", command.line, what);
            // waitlog keeps the lines since the command before it began: in "tap Play" then
            // "waitlog Started", the tap itself may already have logged the text, and clearing
            // here would lose it.
            if (command.verb != "waitlog")
                log_->Clear();
        }
        if (!Run(command, root, pointer)) {
            // Tested after Run, so a command that finishes late still counts as finished. The
            // limit holds for sleep too: "sleep 100" ends the script after 90 seconds.
            if (Since(began_) > kTimeoutSeconds) {
                engine::log::Error("input script: line {} timed out; the script ends",
                                   command.line);
                // Moves past the last command, which makes Done() true and skips the rest.
                next_ = commands_.size();
            }
            return;
        }
        started_ = false;
        ++next_;
    }
}

// Called again each Step until it returns true, so it must not block. Parse lets no other verbs
// through, so what reaches the end is "taps".
bool InputScript::Run(const Command& command, engine::ui::Node& root,
                      engine::ui::PointerInput& pointer) {
    if (command.verb == "sleep")
        return Since(began_) >= command.seconds;
    if (command.verb == "waitlog")
        return Logged(command.text);
    engine::ui::Node* node = Shown(root, command.path);
    if (command.verb == "wait")
        return node != nullptr;
    if (command.verb == "tap") {
        if (!node)
            return false;
        Tap(*node, pointer);
        return true;
    }
    if (command.verb == "tapuntil") {
        // Looked up before tapping, so that no further tap is sent once the text is there. Step
        // cleared the capture at the start, so older lines do not count.
        if (Logged(command.text))
            return true;
        if (node && Since(lastTap_) >= 0.5) {
            Tap(*node, pointer);
            lastTap_ = Clock::now();
        }
        return false;
    }
    // taps
    if (node) {
        seen_ = true;
        lastSeen_ = Clock::now();
        if (Since(lastTap_) >= 0.3) {
            Tap(*node, pointer);
            lastTap_ = Clock::now();
        }
        return false;
    }
    // Before the node has been seen at all this keeps waiting. Afterwards short gaps are bridged:
    // last seen at 10.0 s, it is still running at 10.3 s; if the node returns at 10.4 s and goes
    // again, it ends at about 10.9 s.
    return seen_ && Since(lastSeen_) >= 0.5;
}

}  // namespace sprout
