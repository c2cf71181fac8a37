// A SQLite VFS, registered as the default, that passes every call to the
// system's VFS and can fail the Nth I/O operation from now with an I/O error.
// It counts file opens, reads, writes, truncates, syncs, size queries, locks
// and unlocks, deletes and access checks. The shared-memory methods pass
// through uncounted: journal mode WAL works on it.
#pragma once

class FaultyVfs {
 public:
  FaultyVfs();   // registers itself as the default VFS
  ~FaultyVfs();  // restores the system's VFS as the default

  // Starts counting operations; the `n`th from now fails (0: none fails).
  void FailAt(int n);
  // Operations counted since the last FailAt.
  int Count() const;
  // Whether the armed failure has happened.
  bool Fired() const;
};
