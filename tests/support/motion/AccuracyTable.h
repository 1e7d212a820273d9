// Verdict accuracy of the posture rules over the corpus: many seeded streams of every variant at
// several jitters, played through PostureManager, summarised as markdown tables per action.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/motion/CorpusPlayer.h"

namespace sprout::motion {

struct AccuracyOptions {
    int seeds = 50;
    std::uint64_t firstSeed = 1;
    std::vector<double> jitters = {0.005, 0.01, 0.02};
    double fps = 30;
    std::string onlyAction;  // empty: all
};

struct VariantScore {
    const ActionSpec* action = nullptr;
    const VariantSpec* variant = nullptr;
    double jitter = 0;
    int correct = 0, total = 0;
    int successes = 0, fails = 0;
    double countSum = 0;        // the last reported number, or the repetitions for uncounted ones
    double verdictTimeSum = 0;  // over streams with a verdict
    std::vector<std::uint64_t> misjudged;  // seeds, first few
};

std::vector<VariantScore> MeasureAccuracy(const AccuracyOptions& options);
std::string AccuracyMarkdown(const std::vector<VariantScore>& scores,
                             const AccuracyOptions& options);

}  // namespace sprout::motion
