// RandomSource: uniform numbers in [0, 1), never seeded by the batch.
#pragma once

#include <random>

namespace sudoku {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  /// The next uniform number in [0, 1), in single precision.
  virtual float nextUniform() = 0;
};

/// std::mt19937 with its default seed; a draw is float((x >> 8) * 2^-24) of
/// the next output x, so every machine draws the same numbers.
class MersenneRandomSource : public RandomSource {
 public:
  float nextUniform() override {
    return static_cast<float>(static_cast<double>(generator_() >> 8) * (1.0 / 16777216.0));
  }

 private:
  std::mt19937 generator_;
};

}  // namespace sudoku
