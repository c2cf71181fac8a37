/*
 * Puts a thin VFS between SQLite and the system's one, so that a test can make a chosen I/O call
 * fail. Open wraps each system file in a FaultyFile whose method table leads back here; the
 * counted methods ask Fail first and, unless it says so, pass the call to the wrapped file. The
 * counters are global, so one FaultyVfs may exist at a time, and the connections opened through it
 * share them. A test can run once with FailAt(0), read Count, and repeat the run with FailAt(1) up
 * to that count to reach each operation.
 */
#include "support/faulty_vfs.h"

#include <sqlite3.h>

#include <cstring>

namespace {

// Kept at file scope because SQLite calls plain functions, which get no FaultyVfs object.
sqlite3_vfs* g_base = nullptr;
sqlite3_vfs g_vfs;
int g_count = 0;
int g_failAt = 0;
bool g_fired = false;

// True when this operation is the one that must fail.
bool Fail() {
  ++g_count;
  // Counting goes on after the fault: FailAt(3) lets two operations pass, fails the third, and
  // lets the fourth pass again.
  if (g_failAt != 0 && g_count == g_failAt) {
    g_fired = true;
    return true;
  }
  return false;
}

struct FaultyFile {
  sqlite3_file base;  // must come first: SQLite sees a sqlite3_file
  sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* file) {
  return reinterpret_cast<FaultyFile*>(file)->real;
}

int Close(sqlite3_file* file) {
  const int result = Real(file)->pMethods->xClose(Real(file));
  // Open allocated the system's file object, so it is freed here; the FaultyFile around it is
  // SQLite's memory.
  sqlite3_free(Real(file));
  return result;
}
int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
  if (Fail()) return SQLITE_IOERR_READ;
  return Real(f)->pMethods->xRead(Real(f), buffer, amount, offset);
}
int Write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
  // The fault comes instead of the write, so the file keeps its old bytes.
  if (Fail()) return SQLITE_IOERR_WRITE;
  return Real(f)->pMethods->xWrite(Real(f), buffer, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  if (Fail()) return SQLITE_IOERR_TRUNCATE;
  return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
  if (Fail()) return SQLITE_IOERR_FSYNC;
  return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
  if (Fail()) return SQLITE_IOERR_FSTAT;
  return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level) {
  if (Fail()) return SQLITE_IOERR_LOCK;
  return Real(f)->pMethods->xLock(Real(f), level);
}
int Unlock(sqlite3_file* f, int level) {
  // A failed unlock does not reach the system's VFS, so the lock stays held.
  if (Fail()) return SQLITE_IOERR_UNLOCK;
  return Real(f)->pMethods->xUnlock(Real(f), level);
}
int CheckReservedLock(sqlite3_file* f, int* out) {
  return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
  return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) {
  return Real(f)->pMethods->xSectorSize(Real(f));
}
int DeviceCharacteristics(sqlite3_file* f) {
  return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}

// The shared-memory index of a WAL file: passed through, not counted, so
// that journal mode WAL is offered and runs as on the system's VFS.
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
  return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
  Real(f)->pMethods->xShmBarrier(Real(f));
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
  return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}

// Version 2 methods: memory-mapped reads (version 3) are not offered, so
// every read of the file goes through Read and can fail.
const sqlite3_io_methods kMethods = [] {
  // Zeroed first, so the version 3 members xFetch and xUnfetch stay null.
  sqlite3_io_methods methods{};
  methods.iVersion = 2;
  methods.xClose = Close;
  methods.xRead = Read;
  methods.xWrite = Write;
  methods.xTruncate = Truncate;
  methods.xSync = Sync;
  methods.xFileSize = FileSize;
  methods.xLock = Lock;
  methods.xUnlock = Unlock;
  methods.xCheckReservedLock = CheckReservedLock;
  methods.xFileControl = FileControl;
  methods.xSectorSize = SectorSize;
  methods.xDeviceCharacteristics = DeviceCharacteristics;
  methods.xShmMap = ShmMap;
  methods.xShmLock = ShmLock;
  methods.xShmBarrier = ShmBarrier;
  methods.xShmUnmap = ShmUnmap;
  return methods;
}();

int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  auto* faulty = reinterpret_cast<FaultyFile*>(file);
  // SQLite calls xClose even after a failed open unless pMethods is null, so it stays null until
  // the system's file is open.
  faulty->base.pMethods = nullptr;
  if (Fail()) return SQLITE_CANTOPEN;
  // The system's file object gets its own block, because SQLite reserves only sizeof(FaultyFile)
  // bytes for `file`.
  faulty->real = static_cast<sqlite3_file*>(sqlite3_malloc(g_base->szOsFile));
  std::memset(faulty->real, 0, g_base->szOsFile);
  const int result = g_base->xOpen(g_base, name, faulty->real, flags, outFlags);
  if (result != SQLITE_OK) {
    sqlite3_free(faulty->real);
    return result;
  }
  faulty->base.pMethods = &kMethods;
  return SQLITE_OK;
}
int Delete(sqlite3_vfs*, const char* name, int syncDir) {
  if (Fail()) return SQLITE_IOERR_DELETE;
  return g_base->xDelete(g_base, name, syncDir);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
  if (Fail()) return SQLITE_IOERR_ACCESS;
  return g_base->xAccess(g_base, name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return g_base->xFullPathname(g_base, name, size, out);
}
int Randomness(sqlite3_vfs*, int size, char* out) {
  return g_base->xRandomness(g_base, size, out);
}
int Sleep(sqlite3_vfs*, int microseconds) {
  return g_base->xSleep(g_base, microseconds);
}
int CurrentTime(sqlite3_vfs*, double* out) {
  return g_base->xCurrentTime(g_base, out);
}
int GetLastError(sqlite3_vfs*, int size, char* out) {
  return g_base->xGetLastError(g_base, size, out);
}

}  // namespace

FaultyVfs::FaultyVfs() {
  // Looked up before registering, or it would find g_vfs itself and forwarded calls would come
  // back here without end.
  g_base = sqlite3_vfs_find(nullptr);
  std::memset(&g_vfs, 0, sizeof g_vfs);
  // Version 1 has no xCurrentTimeInt64, so SQLite reads the time through xCurrentTime.
  g_vfs.iVersion = 1;
  g_vfs.szOsFile = sizeof(FaultyFile);
  g_vfs.mxPathname = g_base->mxPathname;
  g_vfs.zName = "faulty";
  g_vfs.xOpen = Open;
  g_vfs.xDelete = Delete;
  g_vfs.xAccess = Access;
  g_vfs.xFullPathname = FullPathname;
  g_vfs.xRandomness = Randomness;
  g_vfs.xSleep = Sleep;
  g_vfs.xCurrentTime = CurrentTime;
  g_vfs.xGetLastError = GetLastError;
  // The 1 makes it the default, which a connection takes when it opens; those already open keep
  // theirs.
  sqlite3_vfs_register(&g_vfs, 1);
  FailAt(0);
}

FaultyVfs::~FaultyVfs() {
  sqlite3_vfs_unregister(&g_vfs);
  // Registering a known VFS again with 1 just makes it the default.
  sqlite3_vfs_register(g_base, 1);
}

void FaultyVfs::FailAt(int n) {
  g_count = 0;
  g_failAt = n;
  g_fired = false;
}

int FaultyVfs::Count() const {
  return g_count;
}
bool FaultyVfs::Fired() const {
  return g_fired;
}
