/*
 * Measures how often the recogniser judges performed motions correctly, and prints the result as
 * Markdown tables. MeasureAccuracy plays each variant of each chosen action once per seed and
 * jitter and adds the runs up into one score per variant and jitter. AccuracyMarkdown then turns
 * these scores into one section per action and one row per variant. It relies on the order in
 * which they were produced and needs the same options, because the jitter columns are matched by
 * position.
 */
#include "tests/support/motion/AccuracyTable.h"

#include <fmt/format.h>

#include <map>

#include "tests/support/motion/MotionStream.h"

namespace sprout::motion {
namespace {

using PossType = PostureManager::PossType;

// Streams filmed by the front camera are played with the recogniser told so.
class FrontCamera final : public PostureCameraFeed {
  public:
    bool IsBackCamera() const override { return false; }
};

// Whether the action reports a running number (count or held seconds) worth showing.
bool Reports(const ActionSpec& a) {
    // For these actions the score sums the last number reported; for all others it sums the
    // record's times.
    return a.type == PossType::跳绳 || a.type == PossType::仰卧起坐 ||
           a.type == PossType::单脚站立 || a.type == PossType::交替单脚站立;
}

std::string Request(const ActionSpec& a) {
    std::string s = fmt::format("`{}`", PostureManager::Name(a.type));
    if (a.calibration)
        s += a.calibrationStand ? ", standing" : ", lying";
    // A negative value marks a parameter that is not set, so it is left out of the heading; 0 is
    // shown.
    if (a.possNum >= 0)
        s += fmt::format(", possNum {}", a.possNum);
    if (a.possTime >= 0)
        s += fmt::format(", possTime {}", a.possTime);
    if (a.possLimitTime >= 0)
        s += fmt::format(", possLimitTime {}", a.possLimitTime);
    return s;
}

}  // namespace

std::vector<VariantScore> MeasureAccuracy(const AccuracyOptions& options) {
    const FrontCamera front;
    std::vector<VariantScore> scores;
    for (const ActionSpec& action : Catalogue()) {
        // An empty name selects every action; a name that matches none gives an empty result, not
        // an error.
        if (!options.onlyAction.empty() && action.name != options.onlyAction)
            continue;
        for (const VariantSpec& variant : action.variants) {
            // Each seed is performed once and its take is used again at every jitter, so the
            // columns of a row differ by the filming and not by the motion.
            std::vector<MotionTake> takes;
            for (int i = 0; i < options.seeds; ++i)
                takes.push_back(Perform(variant, options.firstSeed + i, options.fps));
            for (double jitter : options.jitters) {
                VariantScore score;
                // The score keeps pointers to the catalogue's entries, not copies, so those
                // entries must outlive the returned scores.
                score.action = &action;
                score.variant = &variant;
                score.jitter = jitter;
                for (int i = 0; i < options.seeds; ++i) {
                    const std::uint64_t seed = options.firstSeed + i;
                    Filming filming(takes[i], seed, jitter);
                    const PlayRecord record =
                        Play(action,
                             [&](size_t f) {
                                 // An empty optional after the last frame tells Play that the
                                 // stream has ended.
                                 return f < filming.size() ? std::optional(filming.Frame(f))
                                                           : std::nullopt;
                             },
                             {.camera = variant.frontCamera ? &front : nullptr});
                    const bool correct = VerdictIsCorrect(action, variant, record);
                    ++score.total;
                    score.correct += correct ? 1 : 0;
                    // Keeps the first three misjudged seeds, enough to replay a failure without
                    // flooding the table.
                    if (!correct && score.misjudged.size() < 3)
                        score.misjudged.push_back(seed);
                    // Runs without a verdict add no time, so the mean must later be divided by the
                    // number of verdicts and not by the number of runs.
                    if (record.verdict != PlayRecord::Verdict::None)
                        score.verdictTimeSum += record.verdictTime;
                    score.successes += record.verdict == PlayRecord::Verdict::Success ? 1 : 0;
                    score.fails += record.verdict == PlayRecord::Verdict::Fail ? 1 : 0;
                    score.countSum += Reports(action) ? record.LastNumber() : record.times;
                }
                scores.push_back(std::move(score));
            }
        }
    }
    return scores;
}

std::string AccuracyMarkdown(const std::vector<VariantScore>& scores,
                             const AccuracyOptions& options) {
    std::string out;
    const ActionSpec* action = nullptr;
    // Rows: one per variant, a column per jitter; the outcome columns are at the middle jitter.
    std::map<const VariantSpec*, std::vector<const VariantScore*>> byVariant;
    // The map is ordered by pointer value, so this list keeps the variants in the order in which
    // their scores arrived.
    std::vector<const VariantSpec*> order;
    // Writes the section of the current action and empties both containers for the next. Before
    // the first score there is no action yet, and the call does nothing.
    auto flush = [&] {
        if (action == nullptr)
            return;
        out += fmt::format("\n### {} ({})\n\n", action->name, Request(*action));
        out += "| variant | should | what the child does |";
        for (double j : options.jitters)
            out += fmt::format(" {:g} % |", j * 100);
        out +=
            " outcome at each jitter (success/fail/none; mean count; mean verdict time) | "
            "misjudged seeds |\n";
        out += "|---|---|---|";
        for (size_t i = 0; i < options.jitters.size(); ++i)
            out += "---:|";
        out += "---|---|\n";
        for (const VariantSpec* v : order) {
            out += fmt::format("| {} | {} | {} |", v->name, v->right ? "succeed" : "not succeed",
                               v->description);
            std::string outcomes, seeds;
            for (const VariantScore* s : byVariant[v]) {
                // One cell per score, so a variant needs exactly one score per jitter, in the
                // order of the header. 9 correct out of 10 prints "90 %"; max keeps a score
                // without runs from dividing by zero.
                out += fmt::format(" {:.0f} % |", 100.0 * s->correct / std::max(1, s->total));
                const int verdicts = s->successes + s->fails;
                if (!outcomes.empty())
                    outcomes += "<br>";
                // With 10 runs, 7 successes and 1 failure this starts "7/1/2", the 2 being runs
                // that ended without a verdict. The mean count is taken over all 10, the mean time
                // below over the 8 verdicts only.
                outcomes += fmt::format("{}/{}/{}; {:.1f}", s->successes, s->fails,
                                        s->total - verdicts, s->countSum / std::max(1, s->total));
                // Without any verdict there is no time to average, so the part is left out.
                if (verdicts > 0)
                    outcomes += fmt::format("; {:.1f} s", s->verdictTimeSum / verdicts);
                if (!s->misjudged.empty()) {
                    if (!seeds.empty())
                        seeds += "<br>";
                    seeds += fmt::format("{:g} %:", s->jitter * 100);
                    for (auto seed : s->misjudged)
                        seeds += fmt::format(" {}", seed);
                }
            }
            out += fmt::format(" {} | {} |\n", outcomes, seeds.empty() ? "—" : seeds);
        }
        byVariant.clear();
        order.clear();
    };
    for (const VariantScore& s : scores) {
        // A change of action closes the section, so all scores of an action must stand next to
        // each other; otherwise it would get a second section.
        if (s.action != action) {
            flush();
            action = s.action;
        }
        // Looking up a new variant creates an empty list for it, so an empty list means first
        // seen, and the variant enters the order just once.
        if (byVariant[s.variant].empty())
            order.push_back(s.variant);
        byVariant[s.variant].push_back(&s);
    }
    // The last action has no successor to trigger its output. With no scores at all this does
    // nothing and the result is an empty string.
    flush();
    return out;
}

}  // namespace sprout::motion
