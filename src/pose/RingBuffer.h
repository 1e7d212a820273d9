// A first-in-first-out queue of fixed capacity: storage is allocated once at construction, and
// pushing onto a full queue drops the oldest element. Indexing runs from the oldest (0) to the
// newest (Size() - 1). Capacity 0 keeps nothing.
#pragma once

#include <cassert>
#include <cstddef>
#include <vector>

namespace sprout {

template <class T>
class RingBuffer {
  public:
    explicit RingBuffer(size_t capacity) : items_(capacity) {}

    size_t Capacity() const { return items_.size(); }
    size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }

    void Push(const T& item) {
        if (items_.empty())
            return;
        if (size_ < items_.size()) {
            items_[(head_ + size_) % items_.size()] = item;
            ++size_;
        } else {
            items_[head_] = item;
            head_ = (head_ + 1) % items_.size();
        }
    }

    const T& operator[](size_t index) const {
        assert(index < size_);
        return items_[(head_ + index) % items_.size()];
    }

  private:
    std::vector<T> items_;
    size_t head_ = 0;
    size_t size_ = 0;
};

}  // namespace sprout
