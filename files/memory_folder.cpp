/*
 * Keeps a folder's files as nodes in memory, reached through a map from names to shared nodes, and
 * simulates failing calls, a full folder, a dead one and a power cut. Open files share the node
 * with the map, so replacing or removing a name leaves their data alone. Changes to names and
 * permissions also go into a journal, and each node keeps its last synced data beside the current
 * data. Operations that change something call step() first; at the chosen step it draws, from
 * journal and synced data, one state a disk could hold after losing power, which putPowerCutInto()
 * loads into another folder.
 */
#include "files/memory_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <set>

#include "files/file_error.h"

namespace sudoku {

// One file's content and attributes, apart from its names: hard links are several map entries
// leading to one node. The durable fields hold what a power cut cannot take back; durableNodes()
// compares them with the live ones.
struct MemoryFolder::Node {
  std::string data;
  std::string durable;  // the data as of its last sync
  int64_t modified = 0;
  unsigned permissions = 0644;
  unsigned durablePermissions = 0644;  // as of the last sync of the folder
  uint64_t names = 0;                  // names in the folder that lead to it
  uint64_t serial = 0;                 // its inode number: never used again, unlike an address
};

// A handle on one node. The shared pointer keeps the data alive after its name is gone, but the
// folder is held by plain reference, so it must outlive the handle.
class MemoryFile : public File {
 public:
  MemoryFile(MemoryFolder& folder, std::shared_ptr<MemoryFolder::Node> node, OpenMode mode,
             std::string shownName)
      : File(std::move(shownName)), folder_(folder), node_(std::move(node)), mode_(mode) {}
  ~MemoryFile() override { close(); }

  void truncate(uint64_t size) override {
    requireWritable();
    folder_.refuseWhenDead(name());
    folder_.step();
    node_->data.resize(size);
    node_->modified = folder_.tick();
  }
  void sync() override {
    // Counted before the copy, so a power cut at this very step still finds the data unsynced.
    folder_.step();
    node_->durable = node_->data;
  }
  uint64_t size() override { return node_->data.size(); }
  void close() override {
    if (closed_) return;
    noteClosed();
    closed_ = true;
  }
  std::optional<FileIdentity> identity() override { return folder_.identityOf(*node_); }
  void setPermissions(unsigned permissions) override {
    node_->permissions = permissions;
    // The empty name marks a journal entry that changes permissions only: durableNodes() takes the
    // mode from it and touches no name.
    folder_.changed("", node_);
  }

 protected:
  IoResult readSome(uint64_t offset, char* data, size_t size) override {
    if (closed_) return IoResult{0, EBADF};
    const std::string& held = node_->data;
    if (offset >= held.size()) return IoResult{0, 0};
    size_t count = std::min<uint64_t>(size, held.size() - offset);
    std::memcpy(data, held.data() + offset, count);
    return IoResult{count, 0};
  }

  IoResult writeSome(const char* data, size_t size) override {
    // The end is looked up at each write, so data that another handle added meanwhile is followed,
    // not overwritten.
    uint64_t at = mode_ == OpenMode::Append ? node_->data.size() : position_;
    IoResult result = writeSomeAt(at, data, size);
    position_ = at + result.bytes;
    return result;
  }

  IoResult writeSomeAt(uint64_t offset, const char* data, size_t size) override {
    if (closed_ || readOnly()) return IoResult{0, EBADF};
    // The folder decides how much goes through: result.bytes can be less than size, and only that
    // many bytes are stored below.
    IoResult result = folder_.nextWrite(size);
    if (result.error != 0) return result;
    std::string& held = node_->data;
    // A write past the end fills the gap with zero bytes: 2 bytes at offset 5 of a 3-byte file
    // make it 7 long, with bytes 3 and 4 zero.
    if (held.size() < offset + result.bytes) held.resize(offset + result.bytes);
    held.replace(offset, result.bytes, data, result.bytes);
    node_->modified = folder_.tick();
    return result;
  }

 private:
  bool readOnly() const { return mode_ == OpenMode::Read || mode_ == OpenMode::ReadOwn; }
  void requireWritable() {
    if (closed_ || readOnly()) throw FileError::cannotWrite(name(), EBADF);
  }

  MemoryFolder& folder_;
  std::shared_ptr<MemoryFolder::Node> node_;
  OpenMode mode_;
  uint64_t position_ = 0;
  bool closed_ = false;
};

namespace {
// The folder holds no folders: a name with a slash lies in a missing one.
bool inSubfolder(const std::string& name) { return name.find('/') != std::string::npos; }
}  // namespace

std::unique_ptr<File> MemoryFolder::openFile(const std::string& name, OpenMode mode,
                                             const std::string& shownName) {
  // Comes before the lookup, so an open that then fails because the file is missing still counts
  // for failOpen().
  nextOpen(shownName);
  if (inSubfolder(name)) throw FileError::cannotOpen(shownName, ENOENT);
  auto found = files_.find(name);
  std::shared_ptr<Node> node;
  bool existing = mode == OpenMode::Read || mode == OpenMode::ReadOwn || mode == OpenMode::Update;
  if (existing) {
    if (found == files_.end()) throw FileError::cannotOpen(shownName, ENOENT);
    node = found->second;
  } else if (mode == OpenMode::Create || mode == OpenMode::CreateTemporary ||
             found == files_.end()) {
    step();
    // Written anew: a fresh file under the name; handles open on the old one keep it.
    node = std::make_shared<Node>();
    node->modified = tick();
    if (mode == OpenMode::CreateTemporary) node->permissions = kTemporaryPermissions;
    put(name, node);
    changed(name, node);
  } else {
    // Appending to a file that is there changes nothing yet, so neither a step nor a journal entry
    // is made.
    node = found->second;
  }
  return std::make_unique<MemoryFile>(*this, std::move(node), mode, shownName);
}

void MemoryFolder::rename(const std::string& from, const std::string& to) {
  refuseWhenDead(to);
  auto found = files_.find(from);
  if (found == files_.end() || inSubfolder(to)) throw FileError::cannotWrite(to, ENOENT);
  step();
  std::shared_ptr<Node> node = found->second;
  files_.erase(found);
  // put() below counts the new name again, so a plain rename leaves the count as it was, while a
  // node that loses the name `to` has one fewer.
  --node->names;
  // One step of the journal: both halves land, or neither.
  changed(from, nullptr, false);
  changed(to, node);
  // Last, because it moves the node away; the journal entry above still needed it.
  put(to, std::move(node));
}

// Records the permissions as they are now, since the node may get others later and a cut between
// the two must see the earlier ones. A null node means that the name went away.
void MemoryFolder::changed(const std::string& name, std::shared_ptr<Node> node, bool endsStep) {
  const unsigned permissions = node ? node->permissions : 0;
  nameChanges_.push_back({name, std::move(node), permissions, endsStep});
}

void MemoryFolder::put(const std::string& name, std::shared_ptr<Node> node) {
  // Serial 0 means not yet numbered: a node gets its number with its first name and keeps it
  // through renames and links.
  if (node->serial == 0) node->serial = ++serials_;
  // Raised before the old node's count is lowered, so putting a node under a name it already has
  // leaves the count unchanged.
  ++node->names;
  auto found = files_.find(name);
  if (found != files_.end()) {
    --found->second->names;
    found->second = std::move(node);
  } else {
    files_.emplace(name, std::move(node));
  }
}

FileIdentity MemoryFolder::identityOf(const Node& node) const {
  return FileIdentity{1,
                      node.serial,
                      S_IFREG | node.permissions,
                      node.names,
                      node.data.size(),
                      node.modified,
                      node.modified};
}

bool MemoryFolder::link(const std::string& from, const std::string& to) {
  refuseWhenDead(to);
  auto found = files_.find(from);
  if (!hardLinks_ || found == files_.end() || files_.count(to) != 0 || inSubfolder(to))
    return false;
  step();
  changed(to, found->second);
  put(to, found->second);
  return true;
}

// With foldCase set, names differing only in the case of ASCII letters are one key: "A.TXT" finds
// "a.txt". Other bytes compare as they are.
bool MemoryFolder::NameOrder::operator()(const std::string& a, const std::string& b) const {
  if (!foldCase) return a < b;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char x, char y) { return lower(x) < lower(y); });
}

void MemoryFolder::remove(const std::string& name) {
  refuseWhenDead(name);
  auto found = files_.find(name);
  // Returns before step(), so removing a missing file does not shift the number of later steps.
  if (found == files_.end()) return;
  step();
  --found->second->names;
  files_.erase(found);
  changed(name, nullptr);
}

std::optional<FileIdentity> MemoryFolder::identity(const std::string& name) {
  auto found = files_.find(name);
  if (found == files_.end()) return std::nullopt;
  return identityOf(*found->second);
}

std::optional<unsigned> MemoryFolder::permissions(const std::string& name) {
  auto found = files_.find(name);
  if (found == files_.end()) return std::nullopt;
  return found->second->permissions;
}

bool MemoryFolder::renameIfFree(const std::string& from, const std::string& to) {
  // Asked before the name is looked up, so a dead folder throws even where `to` is taken, instead
  // of answering false.
  refuseWhenDead(to);
  if (files_.count(to) != 0) return false;
  rename(from, to);
  return true;
}

FileStamp MemoryFolder::stamp(const std::string& name) {
  auto found = files_.find(name);
  if (found == files_.end()) throw FileError::cannotOpen(name, ENOENT);
  return stampOf(identityOf(*found->second));
}

FileStamp MemoryFolder::stampOf(const FileIdentity& what) const {
  return FileStamp{what.size, what.modifiedNanoseconds, 0};
}

int MemoryFolder::writeRefusal(const std::string& name) {
  if (!exists(name)) throw FileError::cannotOpen(name, ENOENT);
  return 0;
}

// Puts a file in place from outside the simulated calls: no step, no write count, no capacity
// check, and the content is durable at once.
void MemoryFolder::write(const std::string& name, const std::string& content) {
  forget(name);
  auto node = std::make_shared<Node>();
  node->data = content;
  node->durable = content;
  node->modified = tick();
  durableNames_[name] = node;
  // Journalled although already durable: an earlier unsynced change of this name may still be in
  // the journal, and replaying it all must end with this content.
  changed(name, node);
  put(name, std::move(node));
}

std::string MemoryFolder::read(const std::string& name) const {
  auto found = files_.find(name);
  return found == files_.end() ? std::string() : found->second->data;
}

std::map<std::string, std::string> MemoryFolder::files() const {
  std::map<std::string, std::string> all;
  for (const auto& [name, node] : files_) all[name] = node->data;
  return all;
}

void MemoryFolder::failWrite(int nth, int error) {
  // Counted from now: after 3 writes, nth 2 fails the fifth. The number matches a single call, so
  // later writes go through.
  failAt_ = writeCalls_ + nth;
  failError_ = error;
}

void MemoryFolder::shortWrite(int nth, size_t bytes) {
  shortAt_ = writeCalls_ + nth;
  shortBytes_ = bytes;
}

void MemoryFolder::failOpen(int nth, int error) {
  failOpenAt_ = openCalls_ + nth;
  failOpenError_ = error;
}

void MemoryFolder::nextOpen(const std::string& shownName) {
  int call = ++openCalls_;
  if (call == failOpenAt_) throw FileError::cannotOpen(shownName, failOpenError_);
  refuseWhenDead(shownName);
}

void MemoryFolder::refuseWhenDead(const std::string& name) const {
  if (dead()) throw FileError::cannotWrite(name, EIO);
}

uint64_t MemoryFolder::bytesHeld() const {
  std::set<const Node*> counted;
  uint64_t total = 0;
  for (const auto& entry : files_) {
    // A node with several names takes its room once; insert() reports whether it was new.
    if (counted.insert(entry.second.get()).second) total += entry.second->data.size();
  }
  return total;
}

void MemoryFolder::step() {
  // Callers step before they change anything, so the state drawn here is the one before the step
  // numbered cutAt_. The live files are kept beside it for comparison.
  if (++steps_ != cutAt_) return;
  cutNodes_ = durableNodes(cutSeed_);
  cutFiles_.clear();
  for (const auto& [name, node] : cutNodes_) cutFiles_[name] = node->data;
  cutLive_ = files();
}

void MemoryFolder::syncAll() {
  step();
  for (auto& entry : files_) entry.second->durable = entry.second->data;
  // A second step between data and names lets a cut fall where the data is synced but the journal
  // is not yet committed.
  step();
  durableNames_ = files_;
  for (auto& entry : files_) entry.second->durablePermissions = entry.second->permissions;
  // The durable names now include these changes; replaying them again would bring back old states
  // of the names.
  nameChanges_.clear();
}

namespace {

size_t commonPrefix(const std::string& a, const std::string& b) {
  size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

}  // namespace

std::map<std::string, std::string> MemoryFolder::durableFiles(uint64_t seed) const {
  std::map<std::string, std::string> all;
  for (const auto& [name, node] : durableNodes(seed)) all[name] = node->data;
  return all;
}

void MemoryFolder::putPowerCutInto(MemoryFolder& folder) const {
  // One copy for each node, so names that were hard links of each other still are in the new
  // folder.
  std::map<const Node*, std::shared_ptr<Node>> made;
  for (const auto& [name, node] : cutNodes_) {
    std::shared_ptr<Node>& copy = made[node.get()];
    if (!copy) {
      copy = std::make_shared<Node>(*node);
      // put() counts the names and assigns a serial of the receiving folder, so both start from
      // zero here.
      copy->names = 0;
      copy->serial = 0;
      copy->modified = folder.tick();
    }
    folder.forget(name);
    folder.durableNames_[name] = copy;
    folder.put(name, copy);
  }
}

// Draws one possible state after a power cut: first how much of the journal was committed, then
// for each unsynced file how much of its data arrived. The live nodes are not changed, and the
// seed makes a draw repeatable.
std::map<std::string, std::shared_ptr<MemoryFolder::Node>> MemoryFolder::durableNodes(
    uint64_t seed) const {
  std::mt19937_64 draw(seed);
  auto upTo = [&](size_t most) { return std::uniform_int_distribution<size_t>(0, most)(draw); };
  // The journal committed the changes up to one that ends a step.
  std::vector<size_t> ends{0};
  // A rename alone in the journal has two entries, of which the second ends the step: ends becomes
  // {0, 2}, so either both are replayed or none.
  for (size_t k = 0; k < nameChanges_.size(); ++k) {
    if (nameChanges_[k].endsStep) ends.push_back(k + 1);
  }
  const size_t committed = ends[upTo(ends.size() - 1)];
  // Copying the map copies its ordering too, so case folding holds during the replay.
  std::map<std::string, std::shared_ptr<Node>, NameOrder> names = durableNames_;
  std::map<const Node*, unsigned> modes;
  for (size_t k = 0; k < committed; ++k) {
    const NameChange& change = nameChanges_[k];
    if (change.node) modes[change.node.get()] = change.permissions;
    if (change.name.empty()) continue;
    if (change.node) {
      names[change.name] = change.node;
    } else {
      names.erase(change.name);
    }
  }
  std::map<const Node*, std::shared_ptr<Node>> drawn;  // one draw per file, for all its names
  std::map<std::string, std::shared_ptr<Node>> all;
  for (const auto& [name, node] : names) {
    auto found = drawn.find(node.get());
    if (found == drawn.end()) {
      std::string data = node->durable;
      if (node->data != node->durable) {
        // The beginning that both versions share is never lost. With "abc" synced and "abcdef"
        // written, kept is 3: case 2 leaves 3 to 6 bytes, the default all 6 with zeros from a
        // point between 3 and 6.
        const size_t kept = commonPrefix(node->durable, node->data);
        switch (upTo(3)) {
          case 0:  // nothing written since the sync reached the disk
            break;
          case 1:  // all of it did
            data = node->data;
            break;
          case 2:  // its length and a first part of its data
            data = node->data.substr(0, kept + upTo(node->data.size() - kept));
            break;
          default:  // its length, and its data only up to a point
            data = node->data;
            std::fill(data.begin() + static_cast<std::ptrdiff_t>(kept + upTo(data.size() - kept)),
                      data.end(), '\0');
        }
      }
      auto copy = std::make_shared<Node>();
      copy->data = data;
      copy->durable = std::move(data);
      auto mode = modes.find(node.get());
      // The last committed change decides the mode; without one, the mode of the last folder sync
      // holds.
      copy->permissions = mode != modes.end() ? mode->second : node->durablePermissions;
      copy->durablePermissions = copy->permissions;
      found = drawn.emplace(node.get(), std::move(copy)).first;
    }
    all[name] = found->second;
  }
  return all;
}

// Step and call number advance even for a write that is refused. A short write and the capacity
// both limit the size: with capacity 8 and 5 bytes held, a write of 6 stores 3 and the next gets
// ENOSPC.
IoResult MemoryFolder::nextWrite(size_t size) {
  step();
  int call = ++writeCalls_;
  if (dead()) return IoResult{0, EIO};
  if (call == failAt_) return IoResult{0, failError_};
  if (call == shortAt_) size = std::min(size, shortBytes_);
  if (capacity_ != UINT64_MAX) {
    uint64_t held = bytesHeld();
    uint64_t room = held < capacity_ ? capacity_ - held : 0;
    if (room == 0 && size > 0) return IoResult{0, ENOSPC};
    size = static_cast<size_t>(std::min<uint64_t>(size, room));
  }
  return IoResult{size, 0};
}

}  // namespace sudoku
