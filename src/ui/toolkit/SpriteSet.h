// Pictures a panel preloads in one batch, found by address: the address → picture map of the
// role cards, the level map and the story panels. Addresses keep their insertion order; each is
// listed once. Pictures are matched to addresses by their own address (a batch gives them in no
// defined order, and without the ones that failed), so a missing picture leaves only its own
// address empty.
// Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/BatchHandle.h"
#include "engine/assets/Sprite.h"
#include "engine/ui/Image.h"

namespace sprout {

class SpriteSet {
  public:
    // Lists `address` (once).
    void Insert(const std::string& address);
    const std::vector<std::string>& Addresses() const { return order_; }
    // Takes the batch's pictures for the listed addresses.
    void Fill(const engine::BatchHandle<engine::Sprite>& batch);
    // The picture of `address`, or null when it is not listed or did not load.
    std::shared_ptr<const engine::Sprite> Find(const std::string& address) const;
    void Clear();

    // Shows `sprite` on `image` (its picture, name and address); false for null.
    static bool Show(engine::ui::Image& image, const std::shared_ptr<const engine::Sprite>& sprite);

  private:
    std::vector<std::string> order_;
    std::map<std::string, std::shared_ptr<const engine::Sprite>> sprites_;
};

}  // namespace sprout
