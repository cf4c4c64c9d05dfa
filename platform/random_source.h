// RandomSource: uniform numbers in [0, 1), started afresh for every puzzle.
//
// The batch restarts the source with a seed made from the puzzle's collection
// line, so a puzzle's guesses, and with them its class and files, depend on
// the puzzle alone: not on its position, its neighbours or an interruption.
#pragma once

#include <cstdint>
#include <random>
#include <string_view>

namespace sudoku {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  /// The next uniform number in [0, 1), in single precision.
  virtual float nextUniform() = 0;
  /// Starts the sequence over from `seed`.
  virtual void restart(uint32_t seed) = 0;
};

/// The 32-bit FNV-1a hash of `bytes`: the seed of the puzzle whose collection
/// line they are.
constexpr uint32_t puzzleSeed(std::string_view bytes) {
  uint32_t hash = 2166136261u;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

/// std::mt19937; a draw is float((x >> 8) * 2^-24) of the next output x, so
/// every machine draws the same numbers.
class MersenneRandomSource : public RandomSource {
 public:
  float nextUniform() override {
    if (seedPending_) {
      generator_.seed(seed_);
      seedPending_ = false;
    }
    return static_cast<float>(static_cast<double>(generator_() >> 8) * (1.0 / 16777216.0));
  }
  // Seeding fills the whole state; most puzzles never draw, so it waits for
  // the first draw.
  void restart(uint32_t seed) override {
    seed_ = seed;
    seedPending_ = true;
  }

 private:
  std::mt19937 generator_;
  uint32_t seed_ = 0;
  bool seedPending_ = false;
};

}  // namespace sudoku
