#include "engine/core/Lifetime.h"

#include "engine/core/Routine.h"

namespace engine {

Lifetime::Lifetime() : token_(std::make_shared<const int>(0)) {}

Lifetime::~Lifetime() {
    End();
}

void Lifetime::Reset() {
    End();
    token_ = std::make_shared<const int>(0);
}

void Lifetime::Adopt(const std::shared_ptr<detail::RoutineState>& routine) {
    std::erase_if(routines_, [](const auto& weak) { return weak.expired(); });
    routines_.push_back(routine);
}

void Lifetime::End() {
    token_.reset();
    // A routine's destruction may end other lifetimes or adopt into this one; work on a copy.
    auto routines = std::move(routines_);
    routines_.clear();
    for (auto& weak : routines) {
        if (auto state = weak.lock())
            detail::Cancel(state);
    }
}

}  // namespace engine
