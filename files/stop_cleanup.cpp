/*
 * Ties the names and paths of a run to the stop's handler in stop_signals. SignalStopCleanup turns
 * folder names into full paths and keeps the slot of each, to release it later. StopRemovalList
 * gathers paths first, then hands them over together.
 */
#include "files/stop_cleanup.h"

#include <fcntl.h>
#include <unistd.h>

#include "files/disk_folder.h"
#include "platform/stop_signals.h"

namespace sudoku {

StopCleanup& noStopCleanup() {
  static NoStopCleanup none;
  return none;
}

void SignalStopCleanup::removeOnStop(const std::string& name) {
  if (removedOnStop_.count(name) != 0) return;
  // A negative slot is not recorded, so a later keepOnStop() does nothing and a repeated call
  // tries again.
  int slot = stop_signals::removeOnStop(folder_.path(name));
  if (slot >= 0) removedOnStop_[name] = slot;
}

void SignalStopCleanup::keepOnStop(const std::string& name) {
  auto found = removedOnStop_.find(name);
  if (found == removedOnStop_.end()) return;
  stop_signals::keepOnStop(found->second);
  removedOnStop_.erase(found);
}

void SignalStopCleanup::syncOnStop() {
  const std::string full = folder_.directory().empty() ? "." : folder_.directory().string();
  // Kept open for the run: the stop's handler may make no open of its own.
  int fd = ::open(full.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) stop_signals::syncOnStop(fd);
}

void StopRemovalList::add(const std::string& path, bool directory) {
  // add("out", true) stores "out/", by which removeNow() picks rmdir.
  paths_.push_back(directory ? path + "/" : path);
}

void StopRemovalList::arm() {
  texts_.clear();
  // These pointers lead into paths_, so an add() after this may leave them dangling until the next
  // arm().
  for (const std::string& path : paths_) texts_.push_back(path.c_str());
  stop_signals::removeAllOnStop(texts_.data(), texts_.size());
  armed_ = true;
}

void StopRemovalList::disarm() {
  // A list never armed leaves the handler's present list alone.
  if (armed_) stop_signals::removeAllOnStop(nullptr, 0);
  armed_ = false;
}

void StopRemovalList::removeNow() {
  for (const std::string& path : paths_) {
    if (path.ends_with('/')) {
      ::rmdir(path.c_str());
    } else {
      ::unlink(path.c_str());
    }
  }
}

}  // namespace sudoku
