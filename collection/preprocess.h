// Preparing the collection at program start: two extraction rounds that keep
// what looks like an 81-character puzzle, then the duplicate check that keeps
// the last of equal lines. The prepared collection ends with a repeat of its
// last line, and a prepared collection is left unchanged by later starts.
#pragma once

#include <string>

#include "console/screen.h"
#include "files/files.h"
#include "files/stop_cleanup.h"
#include "session/session.h"

namespace sudoku {

/// What the preparation works with and nothing more: the folder of the
/// collection, the screen its rounds show on, and the clean-up by which a
/// stop removes the temporaries it writes.
struct PreparationPlace {
  PreparationPlace(Folder& batchFolder, Screen& console, StopCleanup& stopCleanup)
      : folder(batchFolder), screen(console), stops(stopCleanup) {}
  /// A batch's session prepares its own folder on its own screen; not
  /// explicit, so that a session goes wherever a place is asked for.
  PreparationPlace(Session& session)
      : PreparationPlace(session.folder, session.screen, session.stops) {}

  Folder& folder;
  Screen& screen;
  StopCleanup& stops;
};

/// What the preparation of one start found, for the account at the end of
/// the run; it changes nothing the preparation writes.
struct PreparationFigures {
  std::string collectionFile;
  uint64_t linesRead = 0;   ///< of the collection as this start found it
  uint64_t fieldsRead = 0;  ///< a line holding commas is several fields
  uint64_t kept = 0;
  uint64_t shorter = 0;        ///< fields shorter than 81 characters
  uint64_t notDigits = 0;      ///< 81 characters, at least one not a digit
  uint64_t dotted = 0;         ///< of those, puzzles written with "." for empty cells
  uint64_t noRun = 0;          ///< longer fields without 81 characters free of blanks
  uint64_t secondDropped = 0;  ///< kept by the first round, dropped by the second
  uint64_t distinct = 0;       ///< puzzles of the prepared collection, the end marker aside
  bool byteOrderMark = false;  ///< the collection starts with a UTF-8 byte-order mark
  bool changed = false;        ///< the preparation rewrote the collection
  std::string backup;          ///< where the user's version went, when it was rewritten
  std::string setAside;        ///< the new name of a backup that was already there, or ""
};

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
  /// The scratch files this start has written into: a start that fails
  /// leaves them empty, never holding a copy of a large collection.
  bool bufferWritten = false;
  bool workWritten = false;
  /// Figures of the user's collection, from the first round.
  PreparationFigures figures;
  /// Figures of the latest reading of a round's source.
  PreparationFigures roundFigures;
};

/// Both rounds and the duplicate check, with their screens. Keeps the user's
/// version in collectionName + ".bak" when the prepared file differs from it.
/// Fills `figures` when given.
void preprocessCollection(const PreparationPlace& place, PreparationFigures* figures = nullptr);

/// One extraction round (1 or 2). Its version of the collection waits in
/// state.versionFile; preprocessCollection puts the last version in place.
void extractionRound(const PreparationPlace& place, PreprocessState& state, int round);

/// The duplicate check, in time linear in the size of the collection.
void removeDuplicates(const PreparationPlace& place, PreprocessState& state);

}  // namespace sudoku
