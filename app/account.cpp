#include "app/account.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "batch/collection_index.h"
#include "files/file_error.h"
#include "names/report_names.h"
#include "platform/stop_signals.h"
#include "platform/system_call.h"
#include "report/class_codes.h"
#include "report/result_file_reader.h"
#include "text/escape.h"
#include "text/number_text.h"
#include "text/text_buffer.h"

namespace sudoku {

namespace {

constexpr size_t kPuzzleLength = 81;

// A code that is not in the class table goes to slot kClassCount, one past the named classes; the
// account shows that slot as "other".
int classIndex(std::string_view code) {
  int index = classCodeIndex(code);
  return index < 0 ? kClassCount : index;
}

// Milliseconds as seconds: two decimals, three below a second, so that a
// short run does not read "0.00 s" beside a rate of hundreds a second.
TextBuffer& appendSeconds(TextBuffer& text, int64_t milliseconds) {
  uint64_t ms = static_cast<uint64_t>(std::max<int64_t>(milliseconds, 0));
  if (ms < 1000) {
    text << "0.";
    if (ms < 100) text << "0";
    if (ms < 10) text << "0";
    return text << ms;
  }
  uint64_t centiseconds = ms / 10;
  text << centiseconds / 100 << ".";
  if (centiseconds % 100 < 10) text << "0";
  return text << centiseconds % 100;
}

// Zero takes the plural form, as in "0 duplicates".
std::string plural(uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A stop report is a plain function without arguments, so the account it writes has to be
// reachable from here. The pointer does not own the account, which must stay alive for as long as
// a stop can be reported.
RunAccount* gStopAccount = nullptr;

void writeStopAccount() {
  if (gStopAccount != nullptr) gStopAccount->writeTo(STDERR_FILENO);
}

// The command that brings the user's version back in as a new batch of the
// same names, the control file's output name included.
std::string newBatchCommand(const std::string& program, const std::string& source,
                            const std::string& name, const std::string& outputName) {
  return program + " --new " + source + " --name " + name +
         (outputName.empty() || outputName == name ? "" : " --output " + outputName) + " --force";
}

// The puzzle a stop of the last run cut short, which this start skips: the
// control file pointed past it and its record is not in the result file (a
// shard solves it in its place at its end instead).
std::string cutShortPuzzle(const StartRepair& repair, const ControlLines& control,
                           const std::string& program, bool solvedAtEnd) {
  if (repair.cutShort == 0) return "";
  const std::string number = std::to_string(repair.cutShort);
  const std::string collection = escapedText(control.collectionFileName());
  std::string text = "the last run was stopped during puzzle " + number + " of " + collection;
  if (control.outputName() != kNoPrintOutput && !repair.cutShortReport.empty())
    text += " (report " + escapedText(repair.cutShortReport) + ")";
  if (solvedAtEnd)
    return text + ", which this shard solves in its place once its other puzzles are done";
  return text + ", which this run skips; to solve it alone: mkdir redo" + number + " && sed -n " +
         number + "p " + collection + " | (cd redo" + number + " && " + program +
         " --new - --name redo --run)";
}

// What the start repaired after a power cut, one line each.
std::string repairedLines(const StartRepair& repair, const ControlLines& control) {
  std::string text;
  if (repair.restored) {
    text += std::string("\n  ") + kControlFileName + " was " + repair.broken +
            " after a power cut; its lines were restored from " + kControlCopyFileName;
  }
  if (repair.from != 0) {
    const uint64_t count = repair.to - repair.from + 1;
    text += "\n  after a power cut " + std::to_string(count) +
            (count == 1 ? " record" : " records") +
            " before the saved position were missing or had lost their reports; solved again: ";
    if (control.outputName() == kNoPrintOutput) {
      text += "puzzles " + std::to_string(repair.from) + " to " + std::to_string(repair.to) +
              " of " + control.collectionFileName();
    } else {
      text += repair.firstReport + (count == 1 ? "" : " to " + repair.lastReport);
    }
  }
  return text;
}

// The command that turns the dots of `source` into zeros in the collection;
// a shell truncates the output file before the input is read, so the
// collection itself goes through a file of its own.
std::string dotsToZeros(const std::string& source, const std::string& collectionFile,
                        const std::string& name) {
  // Here the input is a different file, the backup, so writing straight to the collection does not
  // destroy what is being read.
  if (source != collectionFile) return "tr . 0 < " + source + " > " + collectionFile;
  return "tr . 0 < " + source + " > " + name + ".new && mv " + name + ".new " + collectionFile;
}

}  // namespace

std::string preparationAccount(const PreparationFigures& figures, const std::string& output,
                               const std::string& program) {
  // The names as they are shown: invisible bytes escaped.
  PreparationFigures f = figures;
  f.collectionFile = escapedText(f.collectionFile);
  f.backup = escapedText(f.backup);
  f.setAside = escapedText(f.setAside);
  const std::string outputName = escapedText(output);
  std::string source = f.backup.empty() ? f.collectionFile : f.backup;
  std::string name = f.collectionFile.substr(0, f.collectionFile.size() - 4);
  std::string lines =
      f.linesRead == 1 ? "1 line read" : std::to_string(f.linesRead) + " lines read";
  if (f.fieldsRead != f.linesRead) {
    lines += " (" + std::to_string(f.fieldsRead) + " fields: a comma splits a line)";
  }
  std::string dropped;
  auto add = [&](uint64_t count, const std::string& what) {
    if (count > 0) dropped += "\n  dropped: " + std::to_string(count) + " " + what;
  };
  add(f.shorter, "shorter than 81 characters (titles, grid rows, short lines)");
  if (f.notDigits > 0) {
    std::string what = "of 81 characters holding a character other than a digit";
    if (f.dotted > 0) {
      what += "; " + plural(f.dotted, "of them is a puzzle", "of them are puzzles") +
              " with '.' for empty cells; to solve them too: " +
              dotsToZeros(source, f.collectionFile, name) +
              (source == f.collectionFile
                   ? ""
                   : ", or " + newBatchCommand(program, source, name, outputName));
    }
    add(f.notDigits, what);
  }
  add(f.noRun, "longer than 81 characters without 81 characters free of blanks");
  if (f.byteOrderMark) {
    dropped +=
        "\n  the collection starts with a UTF-8 byte-order mark, which spoils its first "
        "line; " +
        newBatchCommand(program, source, name, outputName) + " reads it as it is meant";
  }

  if (f.kept == 0) {
    if (f.fieldsRead == 0) return "no puzzle found in " + f.collectionFile + ": the file is empty";
    // The preparation writes the last line back as it is, with its repeat as
    // the end marker, so the batch takes that one line all the same.
    std::string text = "no puzzle found in " + f.collectionFile + ": " + lines + dropped +
                       "\n  the last line read stays in " + f.collectionFile +
                       " unchecked, as the preparation leaves it, and the batch takes it as its "
                       "one puzzle: its record is the one in the result file";
    if (!f.backup.empty()) text += "; your version of the collection is kept in " + f.backup;
    return text;
  }
  if (!f.changed) {
    return "collection " + f.collectionFile + ": " + plural(f.distinct, "puzzle", "puzzles") +
           ", already prepared (unchanged)";
  }
  std::string text = "collection " + f.collectionFile + ": " + lines + ", " +
                     plural(f.kept, "puzzle", "puzzles") + " kept" + dropped;
  if (f.secondDropped > 0) {
    text += "\n  dropped: " + plural(f.secondDropped, "kept line", "kept lines") +
            " that the second round turned away (characters other than digits)";
  }
  uint64_t left = f.kept - std::min(f.kept, f.secondDropped);
  uint64_t duplicates = left > f.distinct ? left - f.distinct : 0;
  text += "\n  " + plural(duplicates, "duplicate", "duplicates") + " removed, " +
          plural(f.distinct, "puzzle", "puzzles") + " to solve";
  if (!f.backup.empty()) text += "; your version of the collection is kept in " + f.backup;
  if (!f.setAside.empty()) {
    text += "\n  the " + f.backup + " that was there is kept as " + f.setAside;
  }
  return text;
}

ClassCounts countRecords(std::string_view text) { return recordsPerClass(text); }

// The clock is read at construction, so the time of "this run" includes the preparation and not
// just the solving.
RunAccount::RunAccount(Folder& folder, Stopwatch& stopwatch, int verdictThreads)
    : folder_(folder),
      stopwatch_(stopwatch),
      verdictThreads_(verdictThreads),
      startMs_(stopwatch.milliseconds()) {}

void RunAccount::setName(Name& name, std::atomic<uint32_t>& length, std::string_view text) {
  size_t n = std::min(text.size(), kNameSize);
  // The length is zero while the bytes change. A signal that arrives in the middle of the copy
  // then finds an empty name, not a mixture of the old and the new one. Names longer than
  // kNameSize are cut.
  length.store(0);
  std::memcpy(name.data(), text.data(), n);
  length.store(static_cast<uint32_t>(n));
}

void RunAccount::startRepaired(const StartRepair& repair) { repair_ = repair; }

void RunAccount::startingResults(const ControlLines& control, bool continuing,
                                 bool resultFileThere) {
  resumedResults_ = continuing && resultFileThere;
  if (continuing || !resultFileThere) return;
  // Only records are replaced: a file of the header alone is what a stop
  // right after the first save of a new batch leaves.
  const std::optional<FileIdentity> there = folder_.identity(control.resultFileName());
  if (!there || there->foreign || there->size <= resultHeaderSize()) return;
  // The end of a batch sets lines 5 and 7 back to 1 (and line 9 to 0, which
  // the first cycle has counted by now); a position set back to 1 by hand on
  // a batch that had not ended leaves line 5 where it was.
  const bool ended = numberValue(control.reportNumber()) == 1;
  startedAnew_ = std::string(ended ? "the batch in this folder had ended; starting it anew: "
                                   : "line 7 is at 1: starting the batch anew: ") +
                 escapedText(control.resultFileName()) + " and the reports are replaced";
  // Said at once, before the old results go.
  const std::string line = "sudoku-batch: " + startedAnew_ + "\n";
  writeToDescriptor(STDERR_FILENO, line.data(), line.size());
}

// Takes effect if it is called before prepared(), which chooses between this text and the
// preparation's own.
void RunAccount::describeSourceAs(const std::string& newBatchAccount) {
  // Its lines as the account's: the first after the program's name, the
  // others indented.
  source_.clear();
  size_t start = 0;
  while (start < newBatchAccount.size()) {
    size_t end = newBatchAccount.find('\n', start);
    if (end == std::string::npos) end = newBatchAccount.size();
    std::string_view line(newBatchAccount.data() + start, end - start);
    // Lines that already have the two-space indent keep it and others receive it, so "a\nb"
    // becomes "a\n  b".
    if (!source_.empty()) source_ += line.starts_with("  ") ? "\n" : "\n  ";
    source_ += line;
    start = end + 1;
  }
}

void RunAccount::prepared(const PreparationFigures& figures, const ControlLines& control) {
  preparation_ = source_.empty() || figures.changed
                     ? preparationAccount(figures, control.outputName(), program_)
                     : source_;
  // Where the screen paints over that line, the account says it again.
  if (!startedAnew_.empty() && repeatStartNotice_) preparation_ += "\n  " + startedAnew_;
  resultFile_ = escapedText(control.resultFileName());
  collectionFile_ = escapedText(control.collectionFileName());
  noPrint_ = control.outputName() == kNoPrintOutput;
  escapeNames_ = escapedText(control.outputName()) != control.outputName();
  std::string results;
  // A new batch's results replace the earlier ones: those are not its records.
  if (resumedResults_) {
    try {
      results = folder_.readAll(control.resultFileName(), {}, OpenMode::ReadOwn);
      earlier_ = countRecords(results);
    } catch (const FileError&) {
      earlier_ = {};  // the account must not stop the batch
      results.clear();
    }
  }
  preparation_ += repairedLines(repair_, control);
  const std::string cutShort = cutShortPuzzle(repair_, control, program_, cutShortSolvedAtEnd_);
  if (!cutShort.empty()) preparation_ += "\n  " + cutShort;
  // A position typed past the count ends the batch at once: not a success
  // that went unnoticed.
  const double position = numberValue(control.puzzlePosition());
  const double count = numberValue(control.puzzleCount());
  if (count > 0 && position > count && position < 1e15) {
    preparation_ += "\n  nothing to do: line 7 (" +
                    std::to_string(static_cast<uint64_t>(position)) + ") is past line 9 (" +
                    std::to_string(static_cast<uint64_t>(count)) + ")";
  }
  earlierVerdicts_.start(results, verdictThreads_);
  ready_.store(true);
}

std::string RunAccount::shown(const std::string& name) const {
  return escapeNames_ ? escapedText(name) : name;
}

void RunAccount::puzzleStarted(uint64_t position, uint64_t, const std::string& reportName) {
  currentPosition_ = position;
  setName(current_, currentLength_, shown(reportName));
}

// Until this is set, endMs_ is -1 and compose() measures up to the present moment; afterwards the
// elapsed time stands still.
void RunAccount::batchEnding() { endMs_.store(stopwatch_.milliseconds()); }

void RunAccount::puzzleFinished(const FinishedPuzzle& puzzle) {
  int index = classIndex(puzzle.classCode);
  ++thisRun_[index];
  // Reports are named as the files the user finds (nrun11.txt for one not
  // solved). Only a file that stays is named: every report of the output
  // "not" goes to noprint.txt, which the end of the batch deletes.
  std::string escaped;
  const std::string& file =
      escapeNames_ ? (escaped = escapedText(puzzle.reportFile)) : puzzle.reportFile;
  if (finished_.load() == 0) setName(firstReport_, firstReportLength_, file);
  setName(lastReport_, lastReportLength_, file);
  const std::string where =
      noPrint_ && index != 5 ? "line " + std::to_string(currentPosition_) + " of " + collectionFile_
                             : file;
  if (puzzle.solveMilliseconds > slowestMs_.load()) {
    setName(slowest_, slowestLength_, where);
    slowestMs_.store(puzzle.solveMilliseconds);
  }
  if (index == kNotSolvedIndex) {
    uint64_t k = unsolvedCount_.load();
    if (k < kShownUnsolved) {
      setName(unsolved_[k], unsolvedLength_[k], where);
    }
    unsolvedCount_.store(k + 1);
  }
  if (std::optional<Listed> listed = listedAs(puzzle.verdict, index)) {
    VerdictNames& list = verdicts_[static_cast<int>(*listed)];
    uint64_t k = list.count.load();
    if (k < kShownVerdicts) {
      // The solution reports of the output "not" are gone at the end: the
      // record's number in the result file finds the puzzle instead.
      std::string name =
          noPrint_ ? "record " + std::to_string(earlierVerdicts_.records() + finished_.load() + 1)
                   : file;
      setName(list.names[k], list.lengths[k], name);
    }
    list.count.store(k + 1);
    if (*listed == Listed::Several && index == 5)
      severalUnsolved_.store(severalUnsolved_.load() + 1);
  }
  lastFinishedMs_.store(stopwatch_.milliseconds());
  finished_.store(finished_.load() + 1);
}

RunAccount::ResultCounts RunAccount::resultCounts() {
  ResultCounts counts;
  counts.file = resultFile_;
  for (int k = 0; k < kClassCount; ++k) {
    counts.classes[k] = earlier_[k] + thisRun_[k].load();
    counts.records += counts.classes[k];
  }
  counts.records += earlier_[kClassCount] + thisRun_[kClassCount].load();
  return counts;
}

std::string RunAccount::resultSummary() {
  const ResultCounts counts = resultCounts();
  std::string classes;
  for (int k = 0; k < kClassCount; ++k) {
    classes += " " + std::string(className(k)) + " " + std::to_string(counts.classes[k]);
  }
  return counts.file + ": " + std::to_string(counts.records) +
         (counts.records == 1 ? " record," : " records,") + classes;
}

size_t RunAccount::compose(char* out, size_t capacity) {
  TextBuffer text(out, capacity);
  if (!ready_.load()) return 0;
  auto name = [](const Name& n, const std::atomic<uint32_t>& length) {
    return std::string_view(n.data(), length.load());
  };
  // Every line of the account starts with the program's name or is indented.
  text << "sudoku-batch: " << std::string_view(preparation_) << "\n";
  uint64_t total = 0;
  ClassCounts records{};
  for (size_t k = 0; k < records.size(); ++k) {
    records[k] = earlier_[k] + thisRun_[k].load();
    total += records[k];
  }
  text << "sudoku-batch: results in " << std::string_view(resultFile_) << ": " << total
       << (total == 1 ? " record:" : " records:");
  for (int k = 0; k < kClassCount; ++k)
    text << (k > 0 ? ", " : " ") << className(k) << " " << records[k];
  if (records[kClassCount] > 0) text << ", other " << records[kClassCount];
  text << "\n";
  // The lists of verdicts cover the whole result file: the records of earlier
  // runs come first, named by their numbers, then this run's puzzles.
  const bool earlierReady = earlierVerdicts_.ready();
  const VerdictSummary& earlier = earlierVerdicts_.summary();
  for (int kind = 0; kind < kListedKinds; ++kind) {
    const VerdictSummary::List& before = earlier.lists[kind];
    const uint64_t earlierCount = earlierReady ? before.count : 0;
    const VerdictNames& now = verdicts_[kind];
    const uint64_t count = earlierCount + now.count.load();
    if (count == 0) continue;
    const bool one = count == 1;
    text << "  " << count;
    if (static_cast<Listed>(kind) == Listed::LeftWithOne) {
      text << (one ? " of the n puzzles has" : " of the n puzzles have")
           << " one solution that the method did not find: `" << std::string_view(program_)
           << " --csv` lists " << (one ? "it\n" : "them\n");
      continue;
    }
    text << (one ? " puzzle has " : " puzzles have ")
         << (static_cast<Listed>(kind) == Listed::NoSolution ? "no solution:"
                                                             : "more than one solution:");
    uint64_t shown = 0;
    for (; shown < earlierCount && shown < kShownVerdicts; ++shown) {
      text << (shown > 0 ? ", " : " ") << "record " << before.firstRecords[shown];
    }
    for (uint64_t k = 0; shown < count && shown < kShownVerdicts; ++k, ++shown) {
      text << (shown > 0 ? ", " : " ") << name(now.names[k], now.lengths[k]);
    }
    if (count > shown) text << ", ...";
    if (static_cast<Listed>(kind) == Listed::NoSolution) {
      text << " (a digit twice in a unit, or no way to fill the grid)\n";
    } else if (severalUnsolved_.load() + (earlierReady ? earlier.severalUnsolved : 0) == 0) {
      text << "; the solution given is one of them\n";
    } else {
      text << "; where a solution is given, it is one of them\n";
    }
  }
  if (!earlierReady) {
    const uint64_t left = earlierVerdicts_.searched();
    text << "  the solutions of " << left << (left == 1 ? " record" : " records")
         << " of earlier runs are not counted yet\n";
  }
  uint64_t unsolved = unsolvedCount_.load();
  if (unsolved > 0) {
    text << "  not solved in this run:";
    for (uint64_t k = 0; k < unsolved && k < kShownUnsolved; ++k) {
      text << (k > 0 ? ", " : " ") << name(unsolved_[k], unsolvedLength_[k]);
    }
    if (unsolved > kShownUnsolved) text << ", ...";
    text << " (the records ending in ' n')\n";
  }
  uint64_t finished = finished_.load();
  const int64_t end = endMs_.load();
  int64_t elapsed = (end >= 0 ? end : stopwatch_.milliseconds()) - startMs_;
  text << "  this run: " << finished << (finished == 1 ? " puzzle in " : " puzzles in ");
  appendSeconds(text, elapsed) << " s";
  if (finished > 0 && elapsed > 0) {
    // Tenths below ten a second, so that a hard batch does not read "0 per second".
    uint64_t tenths = finished * 10000 / static_cast<uint64_t>(elapsed);
    text << " (";
    if (tenths < 100) {
      text << tenths / 10 << "." << tenths % 10;
    } else {
      text << tenths / 10;
    }
    text << " per second)";
  }
  if (slowestMs_.load() >= 0) {
    text << "; slowest " << name(slowest_, slowestLength_) << " ";
    appendSeconds(text, slowestMs_.load()) << " s";
  }
  text << "\n";
  if (finished > 0 && noPrint_) {
    text << "  reports: every solution report went to " << kNoPrintFileName
         << ", which the end of the batch deletes\n";
  } else if (finished > 0) {
    text << "  reports: " << name(firstReport_, firstReportLength_);
    if (finished > 1) text << " to " << name(lastReport_, lastReportLength_);
    text << " (" << kReportPrefixLegend << ")\n";
  }
  return text.length();
}

// Waits until the verdicts of earlier runs are complete, so this account has no "not counted yet"
// line. The waiting and the string's allocation rule it out for a signal handler; writeTo() is the
// way there.
std::string RunAccount::text() {
  earlierVerdicts_.wait();
  std::string out(64 * 1024, '\0');
  // The buffer is filled at full size first and then cut to the length written, which is zero
  // before prepared() has finished.
  out.resize(compose(out.data(), out.size()));
  return out;
}

void RunAccount::writeTo(int fd) {
  // Static, so that a handler needs neither the heap nor 64 KiB of its stack. Calls share this
  // buffer and must not overlap.
  static char buffer[64 * 1024];
  size_t length = compose(buffer, sizeof buffer);
  writeToDescriptor(fd, buffer, length);
}

void RunAccount::reportOnStop() {
  gStopAccount = this;
  stop_signals::setStopReport(writeStopAccount);
}

}  // namespace sudoku
