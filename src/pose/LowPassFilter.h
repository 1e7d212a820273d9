// Exponential smoothing of one float: the first value passes through, later outputs blend the new
// value with the previous output by `alpha` (1 = no smoothing, 0 = hold the previous output).
#pragma once

namespace sprout {

class LowPassFilter {
  public:
    explicit LowPassFilter(float alpha) : alpha_(alpha) {}

    float Apply(float value);
    // Stores `alpha` first, so it also applies to later calls of Apply(value).
    float Apply(float value, float alpha);

    float Alpha() const { return alpha_; }
    float RawValue() const { return rawValue_; }
    float StoredValue() const { return storedValue_; }
    bool IsInitialized() const { return isInitialized_; }

  private:
    float alpha_;
    float rawValue_ = 0;
    float storedValue_ = 0;
    bool isInitialized_ = false;
};

}  // namespace sprout
