// The module's services on a manual-clock loop with a real web client: the platform they reach
// holds only the loop and the client. The game server's base address points at the test's
// server; every log line is captured.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/core/TestLoop.h"
#include "engine/net/WebClient.h"
#include "src/architecture/GameConfig.h"
#include "src/architecture/Platform.h"

namespace sprout::test {

class ServicesTest : public ::testing::Test {
  protected:
    ServicesTest() { GameConfig::ResetForTests(); }
    ~ServicesTest() override { GameConfig::ResetForTests(); }

    // Steps until `done` with a little wall time a frame (the network runs on its own time).
    template <class Pred>
    bool PumpUntil(Pred done, int frames = 3000) {
        for (int frame = 0; frame < frames && !done(); ++frame) {
            loop.Step(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    bool Logged(const std::string& part) const {
        for (const auto& line : log.Lines())
            if (line.text.find(part) != std::string::npos)
                return true;
        return false;
    }

    engine::log::ScopedLogCapture log;
    engine::TestLoop loop;
    engine::WebClient web{loop.loop};
    ScopedPlatform platform{Platform{.loop = &loop.loop, .web = &web}};
};

}  // namespace sprout::test
