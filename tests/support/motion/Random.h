// A seeded random source whose sequences are the same on every standard library: the engine is
// std::mt19937_64 (fully specified) and the distributions are written out here, because the
// standard ones may differ between implementations.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

namespace sprout::motion {

class Random {
  public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}

    // Uniform in [0, 1).
    double Unit() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
    double Uniform(double low, double high) { return low + (high - low) * Unit(); }
    int UniformInt(int low, int high) {  // both ends included
        return low + static_cast<int>(Unit() * (high - low + 1));
    }
    bool Chance(double p) { return Unit() < p; }
    // Standard normal (Box-Muller, both values of a pair used in turn).
    double Normal() {
        if (hasSpare_) {
            hasSpare_ = false;
            return spare_;
        }
        const double radius = std::sqrt(-2.0 * std::log(1.0 - Unit()));  // 1 - Unit() > 0
        const double angle = 2.0 * std::numbers::pi * Unit();
        spare_ = radius * std::sin(angle);
        hasSpare_ = true;
        return radius * std::cos(angle);
    }
    double Normal(double mean, double sigma) { return mean + sigma * Normal(); }

  private:
    std::mt19937_64 engine_;
    double spare_ = 0;
    bool hasSpare_ = false;
};

}  // namespace sprout::motion
