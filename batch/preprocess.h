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
  /// First control field as the latest round read it; the duplicate check uses it.
  std::string collectionName;
  /// The newest version of the collection made during this start, waiting in a
  /// temporary file; "" while the collection file itself is the newest.
  std::string versionFile;
};

/// Both rounds and the duplicate check, with their screens. Keeps the user's
/// version in collectionName + ".bak" when the prepared file differs from it.
void preprocessCollection(Session& session);

/// One extraction round (1 or 2). Its version of the collection waits in
/// state.versionFile; preprocessCollection puts the last version in place.
void extractionRound(Session& session, PreprocessState& state, int round);

/// The duplicate check, in time linear in the size of the collection.
void removeDuplicates(Session& session, PreprocessState& state);

}  // namespace sudoku
