// A schedule of hops: when each one starts and how long one takes (take-off to take-off).
#pragma once

#include <algorithm>
#include <vector>

namespace sprout::motion {

struct Hops {
    std::vector<double> starts;  // ascending
    double period = 0.5;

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
