// The seed of a test's random choices. SUDOKU_TEST_SEED replays a failing run;
// unset, every run draws a fresh seed so that the choices vary from run to run.
// Tests put seedTrace() in a SCOPED_TRACE so that every failure shows it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

namespace sudoku::testing {

/// SUDOKU_TEST_SEED when it is set (a whole number), else a fresh random seed.
inline unsigned testSeed() {
  const char* text = std::getenv("SUDOKU_TEST_SEED");
  if (text == nullptr || *text == '\0') return std::random_device{}();
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  EXPECT_EQ(*end, '\0') << "SUDOKU_TEST_SEED is not a whole number: '" << text << "'";
  return static_cast<unsigned>(value);
}

/// How to replay a run with `seed`, for a SCOPED_TRACE.
inline std::string seedTrace(unsigned seed) {
  return "replay with SUDOKU_TEST_SEED=" + std::to_string(seed);
}

}  // namespace sudoku::testing
