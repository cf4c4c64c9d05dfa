// sudoku-batch: solves the collection named in contsusc.txt, puzzle by
// puzzle, in the current directory.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/account.h"
#include "app/command_line.h"
#include "app/csv_export.h"
#include "app/merge_account.h"
#include "app/progress.h"
#include "batch/driver.h"
#include "console/status_line.h"
#include "console/terminal.h"
#include "control/control_file.h"
#include "control/stop_message.h"
#include "files/disk_folder.h"
#include "files/file_error.h"
#include "files/file_work_behind.h"
#include "files/folder_lock.h"
#include "files/stop_cleanup.h"
#include "names/file_names.h"
#include "platform/refusal.h"
#include "platform/stop_signals.h"
#include "platform/worker_thread.h"
#include "shard/shards.h"
#include "text/escape.h"

namespace {

constexpr const char* kUsage =
    "usage: sudoku-batch [-h | --help | --version]\n"
    "       sudoku-batch --new FILE [--name NAME] [--output NAME] [--force] [--run]\n"
    "       sudoku-batch [--jobs N]\n"
    "       sudoku-batch --shards N DIR | --merge DIR [--force]\n"
    "       sudoku-batch --csv [RESULT_FILE] [--solutions | --counters] [--jobs N]\n"
    "\n"
    "Solves every puzzle of a collection, unattended, in the current directory.\n"
    "Reads the control file contsusc.txt (ten lines: collection name, -, output\n"
    "name, -, report number, -, position, -, stop position, -; a new batch has 1, 1\n"
    "and 0 in lines 5, 7 and 9) and the collection <collection name>.txt.\n"
    "\n"
    "At every start the collection is prepared: each line is read as fields (a\n"
    "comma ends a field, so every CSV column is a puzzle of its own; tabs are\n"
    "dropped). A field of exactly 81 characters is kept only when all of them are\n"
    "digits, so an 81-character line with '.' for empty cells is dropped. A longer\n"
    "field keeps its first 81 characters without a blank (a puzzle followed by a\n"
    "blank and a remark), with '.' turned into '0'. Shorter fields, and so grids of\n"
    "nine rows, are dropped. Duplicates are removed (the last copy stays) and the\n"
    "last line is repeated as an end marker, which the end count includes. The\n"
    "earlier version of the collection is kept in <collection name>.bak.\n"
    "\n"
    "Results go to sol<output name>.txt (CR LF line ends; the unsolved puzzles:\n"
    "grep ' n.$' sol<output name>.txt) and one report per puzzle, about 2 KB each\n"
    "(output name not: every solution report goes to noprint.txt, which the end\n"
    "of the batch deletes, and only the unsolved keep theirs). Class n covers\n"
    "a puzzle the method did not solve within its limits, one of fewer than 17\n"
    "clues and one with no solution (a digit twice in a unit, or no way to fill\n"
    "the grid); the account and --csv tell them apart. The position is\n"
    "kept in contsusc.txt, so an interrupted batch resumes with the next puzzle;\n"
    "a resumed batch (line 7 above 1) keeps its result file and appends to it.\n"
    "Names that would make the batch write over the collection or the control\n"
    "file are refused, and one batch runs per folder (a second start is refused).\n"
    "A file of another user is never written into; in a folder that others can\n"
    "write, no control file, collection or link of another user is read unless\n"
    "SUDOKU_BATCH_TRUST_OTHERS=1 is set.\n"
    "\n"
    "On the live screen light green marks the clues, light grey the cells found\n"
    "and the candidates, light red the cell the crusher stage set last, light\n"
    "magenta its outer cell. Row 26 (on a taller terminal) and the title show the\n"
    "progress (standard error does when standard output is not a terminal or TERM\n"
    "is dumb), and at the end where the results are. At the end, and after a\n"
    "stop, an account of the run (lines kept and dropped, records per class,\n"
    "unsolved puzzles, time, where the results are)\n"
    "goes to standard error; it names the puzzles of the result file that have no\n"
    "solution or several, and counts the n puzzles that have exactly one.\n"
    "\n"
    "Exit status: 0 when the batch is done, 2 on a file error or a bad argument,\n"
    "3 on any other failure, 128 + signal when stopped by a signal.\n"
    "\n"
    "--new FILE brings a file of puzzles in any usual layout into a new batch:\n"
    "one puzzle per line ('0', '.', '_' or '*' for empty cells, remarks allowed),\n"
    "CSV separated by ',', ';' or tabs (the puzzle column is taken, not the\n"
    "solution), grids of nine rows with or without frames and titles, qqwing's\n"
    "outputs; UTF-8 or UTF-16 with a mark, any line ends. It writes NAME.txt\n"
    "(default: FILE's base name) as one 81-digit line per puzzle, NAME.sources.csv\n"
    "(the line and id of each in FILE, for --csv) and a control file for a new\n"
    "batch with the output name (default: NAME), says what it found and skipped,\n"
    "and leaves FILE alone. It never replaces an existing NAME.txt,\n"
    "NAME.sources.csv or contsusc.txt unless --force is given;\n"
    "--run starts the batch right away. FILE '-' reads standard input and needs\n"
    "--name: qqwing --generate 10 --one-line | sudoku-batch --new - --name q.\n"
    "It also says which puzzles break the rules of the grid, have no solution or\n"
    "several (the exact solver, on every core), and still takes them all.\n"
    "\n"
    "--jobs N (-j N) solves up to N puzzles at once (default: up to one per\n"
    "processor thread, while workers make the batch faster); the files are the\n"
    "same for every N, written in collection order.\n"
    "\n"
    "--shards N DIR splits the batch of this folder into N ordinary batch folders\n"
    "DIR/shard-1 .. DIR/shard-N (DIR new or empty; this folder is only read), each\n"
    "holding its own run of puzzles and numbering its reports as one batch would.\n"
    "Run sudoku-batch in each, on any scheduler or machine: a shard started again\n"
    "after its end does nothing, and one stopped part-way resumes and solves at its\n"
    "end the puzzles its stops cut short. --merge DIR then checks every shard and\n"
    "every record against the shard's puzzles and writes DIR/sol<output name>.txt,\n"
    "the bytes of one batch's result file (--force replaces one that is there).\n"
    "\n"
    "--csv [RESULT_FILE] writes the result file (default: the one contsusc.txt\n"
    "names) as CSV on standard output, one row per record in the file's order:\n"
    "record,puzzle,class,solutions,solution,position,source_line,source_id.\n"
    "solutions is 0, 1 or 2, and 2 means two or more, from the program's exact\n"
    "solver; solution is the method's for a solved class, else the only solution\n"
    "when there is one, else empty; position is the puzzle's line of the\n"
    "collection, and for a batch made by --new, source_line and source_id its\n"
    "line in the file read and the field of its column named id. It only reads,\n"
    "on every core, in pieces, and leaves out (and names) an incomplete last\n"
    "record of a batch that runs or was stopped. The valid puzzles the method\n"
    "left, with their solutions: sudoku-batch --csv | grep ',n,1,'\n"
    "--csv --solutions writes only the solutions, a line per puzzle of the file\n"
    "--new read (else of the collection), in its order, as qqwing --solve\n"
    "--one-line does; a puzzle without a record (a repeat, or not solved yet)\n"
    "gets an empty line. --csv --counters adds the counters of each solved\n"
    "puzzle's report: clues,passes,guesses,crusher_trials,seconds (empty without).\n"
    "\n"
    "See the manual page sudoku-batch(1) (man sudoku-batch) for the whole story.\n";

// What a failure that is not a file's says to the user: the library's name
// for running out of memory ("std::bad_alloc") tells them nothing.
const char* failureText(const std::exception& error) {
  return dynamic_cast<const std::bad_alloc*>(&error) != nullptr ? "out of memory" : error.what();
}

// Prints the failure being handled as every command prints it, and gives its
// status: 2 for a refusal or a file error, 3 for anything else (out of memory).
int reportFailure() {
  try {
    throw;
  } catch (const sudoku::Refusal& error) {
    std::fprintf(stderr, "sudoku-batch: %s\n", error.what());
    return 2;
  } catch (const sudoku::FileError& error) {
    std::fprintf(stderr, "sudoku-batch: %s\n", error.what());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "sudoku-batch: %s\n", failureText(error));
    return 3;
  }
}

// Runs a command's `body`; its failure is printed and gives the status.
template <class Body>
int reportingFailures(Body&& body) {
  try {
    return body();
  } catch (const std::exception&) {
    return reportFailure();
  }
}

// A batch keeps some files open at once, and replaced versions of them
// until they are closed behind it: the soft limit of open files is raised
// toward the hard one for those, and a limit below what the batch needs is
// refused before anything is written (the batch would stop at a later
// puzzle, and skip it at the next start).
void refuseTooFewOpenFiles() {
  constexpr rlim_t kLeast = sudoku::FileWorkBehind::kLeastDescriptors;
  constexpr rlim_t kWanted =
      kLeast + sudoku::FileWorkBehind::kMostPending + sudoku::FileWorkBehind::kGroup;
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  if (limit.rlim_cur < kWanted && limit.rlim_cur < limit.rlim_max) {
    struct rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? kWanted : std::min(limit.rlim_max, kWanted);
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  if (limit.rlim_cur >= kLeast) return;
  throw sudoku::Refusal("the batch needs " + std::to_string(kLeast) +
                        " open files at once, and this process may open only " +
                        std::to_string(limit.rlim_cur) + " (ulimit -n): run it after ulimit -n " +
                        std::to_string(kLeast) + " or more");
}

// --new: writes the collection and the control file, and says what it did;
// with --run, `said` gets that account for the run's own.
int newBatch(const sudoku::CommandLine& command, std::string& said) {
  return reportingFailures([&] {
    sudoku::DiskFolder folder(".");
    sudoku::SignalStopCleanup stops(folder);
    sudoku::NewBatchRequest request = command.newBatch;
    request.force = command.force;
    request.threads = command.jobs;  // the exact solver judges the puzzles on these
    sudoku::NewBatch batch =
        sudoku::createNewBatch(folder, stops, request, sudoku::diskSource(folder, request));
    std::string account = sudoku::describeNewBatch(batch, command.newBatch.source, command.program);
    if (command.runAfterNew) {
      account.erase(account.rfind("next: "));
      said = account;
    }
    std::fputs(account.c_str(), stdout);
    std::fflush(stdout);
    return 0;
  });
}

// --shards and --merge: the folders of a batch split for many machines.
int shards(const sudoku::CommandLine& command) {
  return reportingFailures([&] {
    // The folder as shown; the calls take it as given.
    const std::string folder = sudoku::escapedText(command.shardFolder);
    if (command.action == sudoku::CommandLine::Action::Shards) {
      sudoku::stop_signals::setStopMessage("sudoku-batch: stopped; " + folder +
                                           " is left as it was before --shards");
      sudoku::DiskFolder here(".");
      sudoku::ShardsMade made = sudoku::makeShards(here, command.shardFolder, command.shards);
      std::printf("%zu shards of %s in %s:\n", made.runs.size(),
                  sudoku::escapedText(made.collectionFile).c_str(), folder.c_str());
      for (const sudoku::ShardRun& run : made.runs) {
        std::printf("  %s/%s: puzzles %llu to %llu\n", folder.c_str(),
                    sudoku::escapedText(run.folder).c_str(),
                    static_cast<unsigned long long>(run.firstPosition),
                    static_cast<unsigned long long>(run.endPosition - 1));
      }
      std::fputs(("next: run " + command.programElsewhere + " in each, for example with\n" +
                  sudoku::shardRecipes(folder, made, command.programElsewhere, command.program))
                     .c_str(),
                 stdout);
    } else {
      sudoku::stop_signals::setStopMessage("sudoku-batch: stopped; the merged result file of " +
                                           folder + " was not written");
      const int threads = command.jobs != 0 ? command.jobs : sudoku::hardwareThreads();
      sudoku::MergeVerdicts verdicts(threads);
      sudoku::ShardsMerged merged = sudoku::mergeShards(
          command.shardFolder, command.force,
          [&](std::string_view text) { verdicts.addShard(text); }, command.programElsewhere);
      std::fputs(sudoku::mergeAccount(merged, verdicts.summary(), folder, command.program).c_str(),
                 stdout);
    }
    return 0;
  });
}

// A shard started again once it has ended (a retried or requeued job): it
// solves what a stop left without a record, if anything, and says so; the
// batch is not begun anew. Returns the status, or -1 for a shard to run.
int endedShard(sudoku::DiskFolder& folder, sudoku::StopCleanup& stops,
               const sudoku::ShardMark& mark) {
  const sudoku::ShardRun& shard = mark.run;
  return reportingFailures([&] {
    sudoku::FolderLock lock = folder.lock();
    sudoku::ControlLines control;
    sudoku::readControlFile(folder, control);
    if (!sudoku::batchEnded(control)) return -1;
    sudoku::SystemClock clock;
    const sudoku::ShardCompletion done =
        sudoku::completeShard(folder, stops, clock, ".", shard, control);
    std::string said = "sudoku-batch: " + sudoku::escapedText(shard.folder) +
                       " has ended: " + std::to_string(done.records) + " records in " +
                       sudoku::escapedText(control.resultFileName()) + "; nothing to do";
    if (!done.solved.empty()) said.erase(said.rfind("; nothing to do"));
    std::fprintf(stderr, "%s\n", said.c_str());
    for (const std::string& solved : done.solved) {
      std::fprintf(stderr, "  solved %s in its place, which a stop had cut short\n",
                   sudoku::escapedText(solved).c_str());
    }
    return 0;
  });
}

// A file of `folder` read in pieces for --csv, when it is there.
sudoku::CsvFile csvInput(sudoku::DiskFolder& folder, const std::string& name,
                         const std::string& shownName,
                         std::vector<std::unique_ptr<sudoku::File>>& open) {
  sudoku::CsvFile input;
  open.push_back(folder.open(name, sudoku::OpenMode::Read, shownName));
  sudoku::File& file = *open.back();
  // Up to the size it has now: a batch that runs may append meanwhile.
  input.size = file.size();
  input.read = [&file](uint64_t offset, char* data, size_t size) {
    return file.readAt(offset, data, size);
  };
  input.shownName = shownName;
  return input;
}

// --csv: the result file as CSV on standard output; it only reads, so it
// works beside a batch that is running.
int csv(const sudoku::CommandLine& command) {
  return reportingFailures([&] {
    std::string name = command.csvFile;
    sudoku::ControlLines control;
    bool haveControl = false;
    if (name.empty()) {
      sudoku::DiskFolder here(".");
      try {
        sudoku::readControlFile(here, control);
      } catch (const sudoku::FileError& error) {
        if (here.exists(sudoku::kControlFileName)) throw;
        throw sudoku::FileError(std::string(error.what()) +
                                "\n  this folder holds no batch: name the result file, " +
                                command.program + " --csv sol<output>.txt");
      }
      name = control.resultFileName();
      haveControl = true;
    }
    const std::filesystem::path path(name);
    const std::string at = path.has_parent_path() ? path.parent_path().string() : ".";
    // A result file named on the command line is read whoever owns it; the
    // files of its folder that it did not name are guarded as the batch's.
    sudoku::DiskFolder named(at, command.csvFile.empty());
    sudoku::DiskFolder folder(at);
    std::vector<std::unique_ptr<sudoku::File>> open;
    sudoku::CsvRequest request;
    request.results = csvInput(named, path.filename().string(), name, open);
    request.threads = command.jobs != 0 ? command.jobs : sudoku::hardwareThreads();
    request.solutionsOnly = command.solutionsOnly;
    request.counters = command.counters;
    request.outputName = sudoku::outputOfResultFile(path.filename().string());
    // The reports are the program's own files: never read through a link,
    // nor waited on as a FIFO; any other file in place of one has no counters.
    request.readReport = [at](const std::string& report) -> std::string {
      const std::string file = (std::filesystem::path(at) / report).string();
      const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) return "";
      struct stat status {};
      std::string text;
      if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        text.resize(8192);
        size_t got = 0;
        for (ssize_t n = 0; got < text.size(); got += static_cast<size_t>(n)) {
          n = ::read(fd, text.data() + got, text.size() - got);
          if (n <= 0) break;
        }
        text.resize(got);
      }
      ::close(fd);
      return text;
    };
    // The batch whose results these are: the one of the folder's control
    // file when it names this result file. Its collection and the sources
    // file of --new join the rows back to the user's file where they are.
    if (!haveControl && folder.isRegularFile(sudoku::kControlFileName)) {
      try {
        sudoku::readControlFile(folder, control);
        haveControl = control.resultFileName() == path.filename().string();
      } catch (const sudoku::FileError&) {
        // No batch to join the rows to: they go out without.
      } catch (const sudoku::Refusal&) {
      }
    }
    std::string collectionName, sourcesName;
    if (haveControl) {
      auto shown = [&at](const std::string& file) {
        return at == "." ? file : (std::filesystem::path(at) / file).string();
      };
      const std::string collection = control.collectionFileName();
      const std::string sources = sudoku::sourcesFileName(control.collectionName());
      collectionName = shown(collection);
      sourcesName = shown(sources);
      if (folder.isRegularFile(collection)) {
        request.collection = csvInput(folder, collection, collectionName, open);
        if (folder.isRegularFile(sources)) {
          request.sources = csvInput(folder, sources, sourcesName, open);
        }
      }
    }
    const sudoku::CsvExport done = sudoku::exportResultCsv(request, [](std::string_view piece) {
      if (std::fwrite(piece.data(), 1, piece.size(), stdout) != piece.size()) {
        throw sudoku::FileError::cannotWrite("standard output", errno);
      }
    });
    if (std::fflush(stdout) != 0) throw sudoku::FileError::cannotWrite("standard output", errno);
    std::fputs(sudoku::describeCsvExport(done, name, collectionName, sourcesName).c_str(), stderr);
    // A merge keeps no collection beside its result file: the rows cannot be
    // joined back, which the user would otherwise take for a fault.
    if (!haveControl && !command.solutionsOnly &&
        folder.isRegularFile(sudoku::kShardListFileName)) {
      std::fprintf(
          stderr,
          "sudoku-batch: '%s' is shards merged, with no collection beside it: the "
          "position, source_line and source_id columns are empty%s\n",
          sudoku::escapedText(name).c_str(),
          command.counters ? "; so are the counters: the reports stay in the shard folders" : "");
    }
    return 0;
  });
}

// The pictures of a presenter that does not draw on a terminal, which may be
// the terminal of the progress line on standard error (TERM=dumb): the line
// is taken away before a picture and shown again after it.
class AroundStatusLine : public sudoku::FrameSink {
 public:
  AroundStatusLine(sudoku::FrameSink& sink, sudoku::ErrorStreamStatusLine& line)
      : sink_(sink), line_(line) {}
  bool wantsFrame(bool final) override { return sink_.wantsFrame(final); }
  bool showsPassingFrames() const override { return sink_.showsPassingFrames(); }
  void frame(const sudoku::Screen& screen, bool final) override {
    if (!final) return sink_.frame(screen, final);
    line_.clearStatus();
    sink_.frame(screen, final);
    line_.showAgain();
  }

 private:
  sudoku::FrameSink& sink_;
  sudoku::ErrorStreamStatusLine& line_;
};

}  // namespace

int main(int argc, char** argv) {
  sudoku::CommandLine command = sudoku::parseCommandLine(argc, argv);
  std::string newBatchSaid;  // what --new did, when --run follows
  if (!command.error.empty()) {
    // The synopsis only: the whole text would push the reason off the screen.
    const std::string_view usage(kUsage);
    std::fprintf(stderr, "sudoku-batch: %s\n%.*s(sudoku-batch --help tells more)\n",
                 command.error.c_str(), static_cast<int>(usage.find("\n\n") + 1), usage.data());
    return 2;
  }
  if (command.action == sudoku::CommandLine::Action::Batch ||
      (command.action == sudoku::CommandLine::Action::NewBatch && command.runAfterNew)) {
    if (const int status = reportingFailures([] {
          refuseTooFewOpenFiles();
          return 0;
        });
        status != 0) {
      return status;
    }
  }
  switch (command.action) {
    case sudoku::CommandLine::Action::Help:
      std::fputs(kUsage, stdout);
      return 0;
    case sudoku::CommandLine::Action::Version:
      std::printf("sudoku-batch %s\n", SUDOKU_BATCH_VERSION);
      return 0;
    case sudoku::CommandLine::Action::NewBatch:
      // A stop while the new collection is written removes its temporary.
      sudoku::terminal::openMissingStandardStreams();
      sudoku::terminal::installSignalHandlers();
      if (int status = newBatch(command, newBatchSaid); status != 0 || !command.runAfterNew) {
        return status;
      }
      break;
    case sudoku::CommandLine::Action::Shards:
    case sudoku::CommandLine::Action::Merge:
      // A stop removes what the run was making: the shards, or the merged file.
      sudoku::terminal::openMissingStandardStreams();
      sudoku::terminal::installSignalHandlers();
      return shards(command);
    case sudoku::CommandLine::Action::Csv:
      return csv(command);
    case sudoku::CommandLine::Action::Batch:
      break;
  }

  sudoku::terminal::openMissingStandardStreams();
  sudoku::setStopProgram(command.program);
  sudoku::terminal::installSignalHandlers();
  sudoku::DiskFolder folder(".");
  sudoku::SignalStopCleanup stops(folder);
  // A shard that has ended is not begun anew: settled before the screen is taken.
  sudoku::ShardMark mark;
  if (const int status = reportingFailures([&] {
        mark = sudoku::shardOf(folder);
        return 0;
      });
      status != 0) {
    return status;
  }
  const sudoku::ShardRun& shard = mark.run;
  if (!shard.folder.empty()) {
    if (int status = endedShard(folder, stops, mark); status >= 0) return status;
  }
  sudoku::Screen screen;
  sudoku::TerminalPresenter presenter(STDOUT_FILENO);
  screen.setSink(&presenter);
  sudoku::SystemClock clock;
  sudoku::MersenneRandomSource random;
  sudoku::StandardInputKeyboard keyboard;
  sudoku::Session session(folder, screen, clock, random, keyboard, stops);
  // The run's own times leave out the time it stood stopped by Ctrl+Z.
  sudoku::SteadyStopwatch wallStopwatch;
  sudoku::RunningStopwatch stopwatch(wallStopwatch, sudoku::programStoppedTime());
  sudoku::RunAccount account(session.folder, stopwatch);
  account.reportOnStop();
  // A line said at once on the terminal that shows the screen is painted over.
  account.repeatStartNotice(presenter.onTerminal() && ::isatty(STDERR_FILENO));
  account.setProgram(command.program);
  account.solveCutShortAtEnd(!shard.folder.empty());
  // After --new the account speaks of the user's file, not of the collection
  // that --new wrote and the preparation then left as it was.
  if (!newBatchSaid.empty()) account.describeSourceAs(newBatchSaid);
  sudoku::BatchObservers observers;
  observers.add(&account);
  // The progress goes where someone may watch it: beside the screen on a
  // terminal, else on standard error when that is a terminal.
  // A terminal of TERM=dumb shows no live screen: it gets the line too.
  std::optional<sudoku::ErrorStreamStatusLine> errorLine;
  std::optional<AroundStatusLine> aroundLine;
  if (!presenter.onTerminal() && sudoku::ErrorStreamStatusLine::fits(STDERR_FILENO)) {
    errorLine.emplace(STDERR_FILENO);
    screen.setSink(&aroundLine.emplace(presenter, *errorLine));
  }
  sudoku::StatusLine* statusLine = presenter.onTerminal()
                                       ? static_cast<sudoku::StatusLine*>(&presenter)
                                       : (errorLine ? &*errorLine : nullptr);
  std::optional<sudoku::ProgressReport> progress;
  std::optional<sudoku::EndOfBatchSummary> summary;
  if (statusLine != nullptr) {
    observers.add(&progress.emplace(*statusLine, stopwatch));
    observers.add(&summary.emplace(*statusLine, account));
  }
  sudoku::ShardCompletion shardDone;
  try {
    // The default takes every processor thread, but only while the workers pay.
    const int jobs = command.jobs != 0 ? command.jobs : sudoku::hardwareThreads();
    sudoku::JobsGauge gauge;
    sudoku::BatchDriver driver(session, jobs, command.jobs != 0 ? nullptr : &gauge);
    driver.setObserver(&observers);
    driver.setProgram(command.program);
    driver.run();
    // A shard's end: the puzzles that stops cut short are solved in their
    // places, so that its result file is that of an uninterrupted run.
    if (!shard.folder.empty()) {
      sudoku::ControlLines control;
      sudoku::readControlFile(folder, control);
      shardDone = sudoku::completeShard(folder, stops, clock, ".", shard, control);
    }
  } catch (const std::exception&) {
    // The terminal is left usable whatever the failure, out of memory too.
    screen.present(true);
    presenter.restore();
    if (errorLine) errorLine->clearStatus();
    return reportFailure();
  }
  presenter.restore();
  if (errorLine) errorLine->clearStatus();
  std::fputs(account.text().c_str(), stderr);
  for (const std::string& solved : shardDone.solved) {
    std::fprintf(stderr, "sudoku-batch: %s: solved %s in its place, which a stop had cut short\n",
                 shard.folder.c_str(), solved.c_str());
  }
  // The end screen on a terminal says "hit any key" whether or not anyone
  // can; without a terminal to read the key from, the program did not wait.
  if (::isatty(STDOUT_FILENO) && !::isatty(STDIN_FILENO)) {
    std::fputs("sudoku-batch: ended without waiting for a key: standard input is not a terminal\n",
               stderr);
  }
  return 0;
}
