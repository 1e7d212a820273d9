// A schedule of hops: when each one starts and how long one takes (take-off to take-off).
#pragma once

#include <algorithm>
#include <vector>

namespace sprout::motion {

struct Hops {
    std::vector<double> starts;  // ascending
    double period = 0.5;

    // The hop under way at `t` (its index, and the phase 0..1 in `phase`), or -1 between hops.
    int At(double t, double& phase) const {
        const auto next = std::upper_bound(starts.begin(), starts.end(), t);
        if (next == starts.begin())
            return -1;
        const auto i = static_cast<int>(next - starts.begin()) - 1;
        const double u = (t - starts[i]) / period;
        if (u >= 1)
            return -1;
        phase = u;
        return i;
    }
    // The last hop that started at or before `t`, or -1.
    int Before(double t) const {
        const auto next = std::upper_bound(starts.begin(), starts.end(), t);
        return static_cast<int>(next - starts.begin()) - 1;
    }
    // Evenly spaced hops from `first`.
    static Hops Even(double first, int count, double period) {
        Hops h;
        h.period = period;
        for (int i = 0; i < count; ++i)
            h.starts.push_back(first + i * period);
        return h;
    }
};

}  // namespace sprout::motion
