// StopCleanup: what a stop by signal does to the batch folder, beside the
// folder's own calls: it removes the temporaries of this run named to it
// (each may be as large as the collection) and puts the folder on stable
// storage before the program ends.
//
// Callers name a temporary just before they make it, so that no stop falls
// between, and release the name once the file is gone (renamed or removed):
// a name that is not there (yet, or any more) is simply not removed.
// SignalStopCleanup does it for a folder on disk, through the stop's handler
// (platform/stop_signals.h); a folder that no signal stops (one in memory) needs
// NoStopCleanup; tests that watch what a stop would leave give their own.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace sudoku {

class DiskFolder;

class StopCleanup {
 public:
  virtual ~StopCleanup() = default;
  /// Makes a stop by signal remove `name`, a temporary of this run's, until
  /// keepOnStop(name).
  virtual void removeOnStop(const std::string& name) = 0;
  virtual void keepOnStop(const std::string& name) = 0;
  /// Makes a stop by signal sync the folder first, as Folder::syncAll() does.
  virtual void syncOnStop() = 0;
};

/// For a folder that no signal stops: does nothing.
class NoStopCleanup : public StopCleanup {
 public:
  void removeOnStop(const std::string&) override {}
  void keepOnStop(const std::string&) override {}
  void syncOnStop() override {}
};

/// The one NoStopCleanup, for sessions on a folder in memory.
StopCleanup& noStopCleanup();

/// The clean-up of a stop for a folder on disk, which must outlive it.
class SignalStopCleanup : public StopCleanup {
 public:
  explicit SignalStopCleanup(const DiskFolder& folder) : folder_(folder) {}
  void removeOnStop(const std::string& name) override;
  void keepOnStop(const std::string& name) override;
  void syncOnStop() override;

 private:
  const DiskFolder& folder_;
  std::map<std::string, int> removedOnStop_;  // name -> the stop's slot for it
};

/// Paths that a stop by signal removes, in order (a directory, named with a
/// trailing '/', once the files in it are gone): what a run makes beside the
/// temporaries, such as whole folders, when none of it may outlive a stop.
/// Armed while the object lives from arm() on; removeNow() does the same
/// removal from the program, after a failure.
class StopRemovalList {
 public:
  StopRemovalList() = default;
  StopRemovalList(const StopRemovalList&) = delete;
  StopRemovalList& operator=(const StopRemovalList&) = delete;
  ~StopRemovalList() { disarm(); }

  /// Adds a file, or a directory when `directory`.
  void add(const std::string& path, bool directory = false);
  /// From now on a stop removes the paths added so far.
  void arm();
  /// A stop removes none of them any more.
  void disarm();
  /// Removes them now, quietly: what is missing or cannot go is left.
  void removeNow();

 private:
  std::vector<std::string> paths_;
  std::vector<const char*> texts_;
  bool armed_ = false;
};

}  // namespace sudoku
