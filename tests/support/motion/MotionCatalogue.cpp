/*
 * Joins what the action builders return into one list, made on first use and kept until the
 * program ends, and searches it by exact name. Lookups hand out pointers into that list, or null
 * for an unknown name, so callers check before use.
 */
#include "tests/support/motion/MotionCatalogue.h"

namespace sprout::motion {

const VariantSpec* ActionSpec::Variant(std::string_view variant) const {
    for (const auto& v : variants) {
        if (v.name == variant)
            return &v;
    }
    return nullptr;
}

const std::vector<ActionSpec>& Catalogue() {
    static const std::vector<ActionSpec> actions = [] {
        std::vector<ActionSpec> all = {AlternateHops(), LongJump(),       Stairs(),      JumpDown(),
                                       HeelToToe(true), HeelToToe(false), ObstacleJump()};
        for (auto& turn : Turns())
            all.push_back(std::move(turn));
        // The elements of a braced list are const, so the loop copies each one and moves from the
        // copy.
        for (auto a : {RopeSkipping(), SitUps(), AlternateStand(), OneLegStand(),
                       StandingCalibration(), LyingCalibration()})
            all.push_back(std::move(a));
        return all;
    }();
    return actions;
}

const ActionSpec* FindAction(std::string_view name) {
    for (const auto& a : Catalogue()) {
        if (a.name == name)
            return &a;
    }
    return nullptr;
}

}  // namespace sprout::motion
