// Preloaded (LD_PRELOAD) into a program that a test runs: registers, as
// SQLite's default, a VFS that passes every call to the system's and counts
// the file operations (opens, deletes, reads, writes, truncates and syncs).
//
//   ELLIPSOID_TEST_FAULT_AT=N      the Nth operation is the fault (1 the first)
//   ELLIPSOID_TEST_FAULT=io        it fails with an I/O error; the program goes on
//   ELLIPSOID_TEST_FAULT=power     the power goes: every write not yet synced is
//                                  undone, as a lost page cache drops it, and the
//                                  process ends at once (SIGKILL), before the
//                                  operation
//   ELLIPSOID_TEST_FAULT_COUNT=F   F receives the number of operations counted
//                                  when the process exits
//   ELLIPSOID_TEST_PAUSE_OPENING=T the first open of a path that contains T
//   ELLIPSOID_TEST_PAUSE_MARK=M    waits: it creates M.paused, then goes on once
//                                  M.go exists (a test acts in between)
//
// Without ELLIPSOID_TEST_FAULT_AT nothing fails. Writes outside SQLite (a
// program's own files) are neither counted nor undone.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

sqlite3_vfs* real = nullptr;
sqlite3_vfs vfs;
long counted = 0;
long faultAt = 0;
bool powerLoss = false;
const char* pauseOpening = nullptr;
const char* pauseMark = nullptr;

// What a power loss takes back of a file: its size at its last sync, and the
// bytes each later write or truncate replaced, oldest first.
struct TUnsynced {
  sqlite3_int64 syncedSize = 0;
  std::vector<std::pair<sqlite3_int64, std::string>> replaced;
};
std::map<std::string, TUnsynced>* unsynced = nullptr;

struct TFile {
  sqlite3_file base;
  sqlite3_file* real;
  std::string* path;  // null for a temporary file, which no power loss concerns
};

void LosePower() {
  for (const auto& [path, file] : *unsynced) {
    const int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0) continue;
    bool undone = true;
    for (auto undo = file.replaced.rbegin(); undo != file.replaced.rend(); ++undo)
      undone = undone && pwrite(fd, undo->second.data(), undo->second.size(), undo->first) ==
                             ssize_t(undo->second.size());
    undone = undone && ftruncate(fd, file.syncedSize) == 0;
    close(fd);
    if (!undone)
      std::fprintf(stderr, "fault VFS: the power loss could not undo %s\n", path.c_str());
  }
  kill(getpid(), SIGKILL);
}

// Counts an operation; true when it is the one to fail with an I/O error.
bool Fails() {
  ++counted;
  if (faultAt == 0 || counted != faultAt) return false;
  if (powerLoss) LosePower();
  return true;
}

sqlite3_file* Real(sqlite3_file* file) {
  return reinterpret_cast<TFile*>(file)->real;
}

// Keeps what a change of [offset, offset + length) replaces, until the next sync.
void KeepReplaced(TFile* file, sqlite3_int64 offset, sqlite3_int64 length) {
  if (file->path == nullptr) return;
  sqlite3_int64 size = 0;
  file->real->pMethods->xFileSize(file->real, &size);
  auto [entry, fresh] = unsynced->try_emplace(*file->path);
  if (fresh) entry->second.syncedSize = size;
  if (offset >= size) return;
  std::string old(std::size_t(std::min(length, size - offset)), '\0');
  file->real->pMethods->xRead(file->real, old.data(), int(old.size()), offset);
  entry->second.replaced.emplace_back(offset, std::move(old));
}

int Close(sqlite3_file* file) {
  TFile* own = reinterpret_cast<TFile*>(file);
  const int result = own->real->pMethods->xClose(own->real);
  sqlite3_free(own->real);
  delete own->path;
  return result;
}
int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  if (Fails()) return SQLITE_IOERR_READ;
  return Real(file)->pMethods->xRead(Real(file), buffer, amount, offset);
}
int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  if (Fails()) return SQLITE_IOERR_WRITE;
  KeepReplaced(reinterpret_cast<TFile*>(file), offset, amount);
  return Real(file)->pMethods->xWrite(Real(file), buffer, amount, offset);
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) {
  if (Fails()) return SQLITE_IOERR_TRUNCATE;
  sqlite3_int64 current = 0;
  Real(file)->pMethods->xFileSize(Real(file), &current);
  if (current > size) KeepReplaced(reinterpret_cast<TFile*>(file), size, current - size);
  return Real(file)->pMethods->xTruncate(Real(file), size);
}
int Sync(sqlite3_file* file, int flags) {
  if (Fails()) return SQLITE_IOERR_FSYNC;
  const int result = Real(file)->pMethods->xSync(Real(file), flags);
  if (result == SQLITE_OK && reinterpret_cast<TFile*>(file)->path != nullptr)
    unsynced->erase(*reinterpret_cast<TFile*>(file)->path);
  return result;
}
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
  return Real(file)->pMethods->xFileSize(Real(file), size);
}
int Lock(sqlite3_file* file, int level) {
  return Real(file)->pMethods->xLock(Real(file), level);
}
int Unlock(sqlite3_file* file, int level) {
  return Real(file)->pMethods->xUnlock(Real(file), level);
}
int CheckReservedLock(sqlite3_file* file, int* reserved) {
  return Real(file)->pMethods->xCheckReservedLock(Real(file), reserved);
}
int FileControl(sqlite3_file* file, int op, void* argument) {
  return Real(file)->pMethods->xFileControl(Real(file), op, argument);
}
int SectorSize(sqlite3_file* file) {
  return Real(file)->pMethods->xSectorSize(Real(file));
}
int DeviceCharacteristics(sqlite3_file* file) {
  return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
}
int ShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** memory) {
  return Real(file)->pMethods->xShmMap(Real(file), page, size, extend, memory);
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
  return Real(file)->pMethods->xShmLock(Real(file), offset, n, flags);
}
void ShmBarrier(sqlite3_file* file) {
  Real(file)->pMethods->xShmBarrier(Real(file));
}
int ShmUnmap(sqlite3_file* file, int deleteFlag) {
  return Real(file)->pMethods->xShmUnmap(Real(file), deleteFlag);
}

const sqlite3_io_methods kMethods = {2,
                                     Close,
                                     Read,
                                     Write,
                                     Truncate,
                                     Sync,
                                     FileSize,
                                     Lock,
                                     Unlock,
                                     CheckReservedLock,
                                     FileControl,
                                     SectorSize,
                                     DeviceCharacteristics,
                                     ShmMap,
                                     ShmLock,
                                     ShmBarrier,
                                     ShmUnmap,
                                     nullptr,
                                     nullptr};

// Holds the program at the open the test asked for, once.
void PauseIfAsked(const char* name) {
  if (pauseOpening == nullptr || pauseMark == nullptr || name == nullptr ||
      std::strstr(name, pauseOpening) == nullptr)
    return;
  pauseOpening = nullptr;
  const std::string mark = pauseMark;
  close(open((mark + ".paused").c_str(), O_WRONLY | O_CREAT, 0600));
  while (access((mark + ".go").c_str(), F_OK) != 0) usleep(1000);
}

int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  TFile* own = reinterpret_cast<TFile*>(file);
  PauseIfAsked(name);
  own->base.pMethods = nullptr;
  if (Fails()) return SQLITE_CANTOPEN;
  own->real = static_cast<sqlite3_file*>(sqlite3_malloc(real->szOsFile));
  if (own->real == nullptr) return SQLITE_NOMEM;
  std::memset(own->real, 0, std::size_t(real->szOsFile));
  const int result = real->xOpen(real, name, own->real, flags, outFlags);
  if (own->real->pMethods == nullptr) {
    sqlite3_free(own->real);
    return result;
  }
  own->path = name != nullptr ? new std::string(name) : nullptr;
  own->base.pMethods = &kMethods;
  return result;
}
int Delete(sqlite3_vfs*, const char* name, int syncDirectory) {
  if (Fails()) return SQLITE_IOERR_DELETE;
  unsynced->erase(name);
  return real->xDelete(real, name, syncDirectory);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* result) {
  return real->xAccess(real, name, flags, result);
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return real->xFullPathname(real, name, size, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) {
  return real->xDlOpen(real, name);
}
void DlError(sqlite3_vfs*, int size, char* message) {
  real->xDlError(real, size, message);
}
void (*DlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
  return real->xDlSym(real, handle, symbol);
}
void DlClose(sqlite3_vfs*, void* handle) {
  real->xDlClose(real, handle);
}
int Randomness(sqlite3_vfs*, int size, char* out) {
  return real->xRandomness(real, size, out);
}
int Sleep(sqlite3_vfs*, int microseconds) {
  return real->xSleep(real, microseconds);
}
int CurrentTime(sqlite3_vfs*, double* now) {
  return real->xCurrentTime(real, now);
}
int GetLastError(sqlite3_vfs*, int size, char* message) {
  return real->xGetLastError(real, size, message);
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) {
  return real->xCurrentTimeInt64(real, now);
}

void WriteCount() {
  if (const char* path = std::getenv("ELLIPSOID_TEST_FAULT_COUNT")) {
    if (FILE* out = std::fopen(path, "w")) {
      std::fprintf(out, "%ld\n", counted);
      std::fclose(out);
    }
  }
}

__attribute__((constructor)) void Register() {
  real = sqlite3_vfs_find(nullptr);
  if (real == nullptr) return;
  unsynced = new std::map<std::string, TUnsynced>;
  const char* at = std::getenv("ELLIPSOID_TEST_FAULT_AT");
  const char* kind = std::getenv("ELLIPSOID_TEST_FAULT");
  faultAt = at != nullptr ? std::atol(at) : 0;
  powerLoss = kind != nullptr && std::strcmp(kind, "power") == 0;
  pauseOpening = std::getenv("ELLIPSOID_TEST_PAUSE_OPENING");
  pauseMark = std::getenv("ELLIPSOID_TEST_PAUSE_MARK");
  vfs = *real;
  vfs.szOsFile = sizeof(TFile);
  vfs.zName = "ellipsoid-test-faults";
  vfs.pNext = nullptr;
  vfs.xOpen = Open;
  vfs.xDelete = Delete;
  vfs.xAccess = Access;
  vfs.xFullPathname = FullPathname;
  vfs.xDlOpen = DlOpen;
  vfs.xDlError = DlError;
  vfs.xDlSym = DlSym;
  vfs.xDlClose = DlClose;
  vfs.xRandomness = Randomness;
  vfs.xSleep = Sleep;
  vfs.xCurrentTime = CurrentTime;
  vfs.xGetLastError = GetLastError;
  vfs.xCurrentTimeInt64 = CurrentTimeInt64;
  vfs.xSetSystemCall = nullptr;
  vfs.xGetSystemCall = nullptr;
  vfs.xNextSystemCall = nullptr;
  vfs.iVersion = 2;
  sqlite3_vfs_register(&vfs, 1);
  std::atexit(WriteCount);
}

}  // namespace
