// Keyboard: the one key read by the batch, at its very end.
#pragma once

namespace sudoku {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  /// Waits for one key. Must never hang when there is no one to press it.
  virtual void waitForKey() = 0;
  /// Whether waitForKey would wait now (someone can press the key).
  virtual bool waits() const { return true; }
  /// Throws away the keys typed so far, so that a key pressed during the run
  /// does not end the wait for the end key unseen.
  virtual void discardTypedKeys() {}
};

/// Standard input: one key without echo (raw mode, restored afterwards) when
/// the program runs in the foreground of a terminal that also shows its
/// screen; otherwise it does not wait at all.
class StandardInputKeyboard : public Keyboard {
 public:
  void waitForKey() override;
  bool waits() const override;
  void discardTypedKeys() override;
};

/// For tests: counts the keys asked for.
class FakeKeyboard : public Keyboard {
 public:
  void waitForKey() override { ++keysRead; }
  int keysRead = 0;
};

}  // namespace sudoku
