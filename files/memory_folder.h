// MemoryFolder: a Folder held in memory, for tests and for work that must not
// touch the disk, with fault injection.
//
// It behaves as DiskFolder does on a local file system: a file opened before
// it is replaced, renamed or removed keeps its content; a name written anew
// gets a fresh file; link() gives one file two names. Stamps change with
// every write (the modification time is a counter). It holds no subfolders:
// a name with a slash lies in a missing folder.
//
// Faults are injected at the level of the single transfers beneath File
// (what one write(2) would do), so the retries of File are exercised as on
// disk: a failed write, a short write, a full folder (ENOSPC).
//
// A power cut can be had at any step, and leaves no more than a real file
// system promises. Each file keeps its data as of its last sync (File::sync
// or syncAll); what was written since may be there whole, cut short, with its
// end turned to NUL bytes, or gone, drawn for each file on its own. The names
// are those of the last syncAll, followed by any first part of the name
// changes made since (creations, renames, links, removals), as a journal may
// have committed them at any moment: a rename may be on the disk while the
// data of the files written before it is not, and a file renamed over
// another without a sync comes back empty (as on XFS). syncAll is two steps,
// as on a disk: first every file's data, then the names, so that a cut
// between them leaves data newer than the names that lead to it. The draws
// come from the seed given with the cut, so that a failing cut is replayed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files/files.h"

namespace sudoku {

class MemoryFolder : public Folder {
 public:
  /// With `foldsCase`, names that differ only in the case of ASCII letters
  /// are one file, as on a case-insensitive file system.
  explicit MemoryFolder(bool foldsCase = false)
      : files_(NameOrder{foldsCase}), durableNames_(NameOrder{foldsCase}) {}
  MemoryFolder(const MemoryFolder&) = delete;
  MemoryFolder& operator=(const MemoryFolder&) = delete;

  void rename(const std::string& from, const std::string& to) override;
  bool link(const std::string& from, const std::string& to) override;
  void remove(const std::string& name) override;
  bool exists(const std::string& name) override { return files_.count(name) != 0; }
  bool isRegularFile(const std::string& name) override { return exists(name); }
  FileStamp stamp(const std::string& name) override;
  FileStamp stampOf(const FileIdentity& what) const override;
  /// Files in memory are always writable: only a missing file is refused.
  int writeRefusal(const std::string& name) override;
  /// Every file is a regular file; its node tells two names of one file apart.
  std::optional<FileIdentity> identity(const std::string& name) override;
  std::optional<unsigned> permissions(const std::string& name) override;
  bool renameIfFree(const std::string& from, const std::string& to) override;
  /// A folder in memory belongs to one run: the lock holds nothing.
  FolderLock lock() override { return FolderLock(); }

  // --- the test's side: files put in place and read back directly ----------
  /// Puts `content` under `name`, as the user would before a run (synced).
  void write(const std::string& name, const std::string& content);
  /// The content of `name`; "" when it is missing.
  std::string read(const std::string& name) const;
  bool has(const std::string& name) const { return files_.count(name) != 0; }
  /// Every file, by name.
  std::map<std::string, std::string> files() const;

  // --- fault injection -------------------------------------------------------
  /// Write transfers made so far (each File::append or writeAt makes one or more).
  int writeCalls() const { return writeCalls_; }
  /// The `nth` write transfer from now (1: the next) fails with `error` and
  /// writes nothing.
  void failWrite(int nth, int error);
  /// The `nth` write transfer from now takes only `bytes` bytes and succeeds.
  void shortWrite(int nth, size_t bytes);
  /// All files together hold at most `bytes`: a write past it takes what fits
  /// and the write after fails with ENOSPC.
  void setCapacity(uint64_t bytes) { capacity_ = bytes; }
  /// Without hard links link() returns false, as on file systems that lack them.
  void setHardLinks(bool supported) { hardLinks_ = supported; }
  /// Opens made so far, in any mode.
  int openCalls() const { return openCalls_; }
  /// The `nth` open from now (1: the next) fails with `error`, as a folder
  /// without write permission (EACCES) or a name too long (ENAMETOOLONG) does.
  void failOpen(int nth, int error);
  /// Calls (opens and write transfers together) made so far.
  int calls() const { return openCalls_ + writeCalls_; }
  /// The program dies at the `nth` call from now: that call and every call
  /// after it that would change the folder (open, write, rename, link,
  /// remove, truncate) fails with EIO and changes nothing, as if the process
  /// had been killed right before it.
  void dieAt(int nth) { dieAt_ = calls() + nth; }
  /// For the next start: the death ends, and faults not met yet are dropped.
  void revive() { dieAt_ = failAt_ = shortAt_ = failOpenAt_ = 0; }

  // --- power cuts ------------------------------------------------------------
  /// Steps that change what a power cut would leave made so far: every write
  /// transfer, truncation, file created, rename, link, removal and sync.
  int steps() const { return steps_; }
  /// Just before the `nth` step from now, the power is cut: powerCutFiles()
  /// gets what survives. The run itself goes on (a step may lie in a
  /// destructor, where nothing may be thrown); only powerCutFiles() counts.
  /// The draws of what survives come from `seed`.
  void cutPowerAt(int nth, uint64_t seed) {
    cutAt_ = steps_ + nth;
    cutSeed_ = seed;
  }
  /// What a power cut at this moment could leave, drawn from `seed`: the
  /// names of the last syncAll and a first part of the changes since, each
  /// file with its synced data and any part of what was written since.
  std::map<std::string, std::string> durableFiles(uint64_t seed) const;
  /// The durable files at the power cut; empty before it.
  const std::map<std::string, std::string>& powerCutFiles() const { return cutFiles_; }
  /// Puts the files at the power cut into `folder`, with their permissions
  /// and every name of a file with more than one, for the next start.
  void putPowerCutInto(MemoryFolder& folder) const;
  /// The files as the running batch saw them at the power cut.
  const std::map<std::string, std::string>& filesAtPowerCut() const { return cutLive_; }
  void syncAll() override;

  struct Node;  // one file's content, shared by its names and open Files

 protected:
  std::unique_ptr<File> openFile(const std::string& name, OpenMode mode,
                                 const std::string& shownName) override;

 private:
  friend class MemoryFile;
  // The outcome of the next write transfer of `size` bytes: how many it may
  // take, or an error.
  IoResult nextWrite(size_t size);
  // Counts a step that a power cut can precede.
  void step();
  // Counts an open; throws the fault injected at it.
  void nextOpen(const std::string& shownName);
  // True once the program has died (dieAt): nothing changes any more. A
  // counted call checks it after counting itself.
  bool dead() const { return dieAt_ != 0 && calls() >= dieAt_; }
  void refuseWhenDead(const std::string& name) const;
  uint64_t bytesHeld() const;
  // Gives `name` to `node`, in place of what it named before.
  void put(const std::string& name, std::shared_ptr<Node> node);
  FileIdentity identityOf(const Node& node) const;
  int64_t tick() { return ++clock_; }

  // Orders names as the folder compares them.
  struct NameOrder {
    bool foldCase = false;
    bool operator()(const std::string& a, const std::string& b) const;
  };
  std::map<std::string, std::shared_ptr<Node>, NameOrder> files_;
  int writeCalls_ = 0;
  int failAt_ = 0;  // write call number that fails, 0 for none
  int failError_ = 0;
  int shortAt_ = 0;  // write call number that is cut short, 0 for none
  size_t shortBytes_ = 0;
  uint64_t capacity_ = UINT64_MAX;
  bool hardLinks_ = true;
  int openCalls_ = 0;
  int failOpenAt_ = 0;  // open call number that fails, 0 for none
  int failOpenError_ = 0;
  int dieAt_ = 0;  // call number from which on nothing changes, 0 for none
  int64_t clock_ = 0;
  // The names as of the last syncAll, and every change of a name since, in
  // order: the name, and the file it leads to (null once removed).
  std::map<std::string, std::shared_ptr<Node>, NameOrder> durableNames_;
  // A change of permissions is one too, with no name.
  struct NameChange {
    std::string name;
    std::shared_ptr<Node> node;
    unsigned permissions = 0;  // of `node` with this change
    bool endsStep = true;      // false for the first half of a rename
  };
  std::vector<NameChange> nameChanges_;
  // Notes a change of `name` since the last syncAll.
  void changed(const std::string& name, std::shared_ptr<Node> node, bool endsStep = true);
  int steps_ = 0;
  int cutAt_ = 0;  // the step a power cut comes before, 0 for none
  uint64_t cutSeed_ = 0;
  std::map<std::string, std::string> cutFiles_;
  std::map<std::string, std::string> cutLive_;
  std::map<std::string, std::shared_ptr<Node>> cutNodes_;  // of cutFiles_
  // What a power cut drawn from `seed` leaves: fresh files, shared by names
  // where one file had several.
  std::map<std::string, std::shared_ptr<Node>> durableNodes(uint64_t seed) const;
  uint64_t serials_ = 0;
};

}  // namespace sudoku
