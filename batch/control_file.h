// The control file "contsusc.txt": ten positional lines that name the
// collection and the output files and keep the position of the batch.
//
// Every line is read as one field. A line that ends at a comma or begins with
// a double quote would shift the lines that follow, and the program would
// write the shifted lines back over the user's file, so such a file is
// refused. Lines 1 and 3 name files in the batch folder and must not point
// anywhere else.
#pragma once

#include "board/session.h"

namespace sudoku {

/// Reads the first `count` lines (3 at start-up, 10 in every cycle) into
/// session.control and checks the layout of all ten lines that are there.
/// Throws FileError for a missing or short file, a line that breaks the
/// one-field-per-line layout, or a name that leaves the folder.
void readControlFile(Session& session, int count);

/// Replaces the control file by lines 1..10, each ended by CR LF, through a
/// temporary file, so that no interruption leaves it half-written. When
/// `show` is set, each line is also shown on the screen.
void writeControlFile(Session& session, bool show);

/// Shows lines 1..10 on the screen as writeControlFile does, without saving
/// them: for a version that the next save of the same cycle supersedes.
void showControlLines(Session& session);

}  // namespace sudoku
