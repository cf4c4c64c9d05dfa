// Preparing the collection at program start: two extraction rounds that keep
// what looks like an 81-character puzzle, then the duplicate check that keeps
// the last of equal lines. The prepared collection ends with a repeat of its
// last line, and a prepared collection is left unchanged by later starts.
#pragma once

#include <string>

#include "board/session.h"

namespace sudoku {

/// Texts carried from step to step of the preparation.
struct PreprocessState {
  std::string lastText;
  std::string previousText;
  int keptCount = 0;
  int duplicateCount = 0;
};

/// Both rounds and the duplicate check, with their screens. Keeps the user's
/// version in collectionName + ".bak" when the prepared file differs from it.
void preprocessCollection(Session& session);

/// One extraction round (1 or 2).
void extractionRound(Session& session, PreprocessState& state, int round);

/// The duplicate check.
void removeDuplicates(Session& session, PreprocessState& state);

}  // namespace sudoku
