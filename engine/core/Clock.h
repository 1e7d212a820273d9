// Clocks give real seconds. The frame loop reads one per frame; game time is derived from it
// through the time scale. SteadyClock is for the runner, ManualClock for tests (time moves only
// when the test says so, so a whole level can play in milliseconds of wall time).
#pragma once

#include <chrono>

namespace engine {

class Clock {
  public:
    virtual ~Clock() = default;
    // Seconds since an arbitrary fixed origin; never decreases.
    virtual double Now() const = 0;
};

class SteadyClock final : public Clock {
  public:
    double Now() const override {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
};

class ManualClock final : public Clock {
  public:
    double Now() const override { return now_; }
    void Advance(double seconds) {
        if (seconds > 0)
            now_ += seconds;
    }

  private:
    double now_ = 0;
};

}  // namespace engine
