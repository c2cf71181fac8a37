#include "lib/launch/launch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/location/database_location.h"
#include "lib/safety_copies/change_stamp.h"
#include "lib/safety_copies/copy_names.h"

extern char** environ;

namespace {

// The launcher's own directory, where the editor is installed beside it.
std::string OwnDirectory() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  const std::string self(path, length);
  return self.substr(0, self.rfind('/'));
}

// Runs a program and waits for it; what it says goes to our stdout and
// stderr, and how it ends does not matter here.
// `unlessRun` says what is not done when the program cannot be started (from
// a build folder, say, where it is not beside the launcher).
void RunAndWait(std::vector<std::string> argv, const char* unlessRun) {
  std::vector<char*> arguments;
  for (std::string& argument : argv) arguments.push_back(argument.data());
  arguments.push_back(nullptr);
  pid_t child;
  if (const int error =
          posix_spawn(&child, arguments[0], nullptr, nullptr, arguments.data(), environ);
      error != 0) {
    std::fprintf(stderr, "ellipsoid-editor-launch: %s: %s: %s\n", unlessRun, arguments[0],
                 std::strerror(error));
    return;
  }
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// A file read through a descriptor of its own, closed when it goes; one that
// cannot be opened reads as missing.
class TDescriptorSource : public TStampSource {
 public:
  explicit TDescriptorSource(const std::string& path)
      : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)) {}
  ~TDescriptorSource() override {
    if (fd_ >= 0) close(fd_);
  }
  TDescriptorSource(const TDescriptorSource&) = delete;
  TDescriptorSource& operator=(const TDescriptorSource&) = delete;

  bool Opened() const { return fd_ >= 0; }
  bool Read(unsigned char* bytes, std::size_t size, std::int64_t offset) const override {
    return fd_ >= 0 && pread(fd_, bytes, size, offset) == ssize_t(size);
  }
  std::int64_t Size() const override {
    struct stat status;
    return fd_ >= 0 && fstat(fd_, &status) == 0 ? status.st_size : 0;
  }

 private:
  int fd_;
};

}  // namespace

bool NeedsSafetyCopy(const std::string& database) {
  const std::string path = ResolvedPath(database);
  struct stat file;
  if (stat(path.c_str(), &file) != 0) return errno != ENOENT;  // the copy program reports it
  // Opening anything else could block (a FIFO): the copy program refuses it.
  if (!S_ISREG(file.st_mode)) return true;
  if (file.st_size == 0) return false;
  const TDescriptorSource main(path);
  if (!main.Opened()) return true;
  const TCopyRecord record = ReadCopyRecord(database);
  struct stat copy;
  return record.copyName.empty() ||
         record.stamp != ChangeStamp(file, main, TDescriptorSource(path + "-wal")) ||
         stat((SafetyCopyDirectory() + "/" + record.copyName).c_str(), &copy) != 0;
}

bool MayNeedSeeding(const char* database) {
  struct stat entry;
  if (lstat(database, &entry) != 0) return true;
  if (!S_ISLNK(entry.st_mode)) return entry.st_size == 0;
  struct stat target;
  return stat(database, &target) != 0 || !S_ISREG(target.st_mode) || target.st_size == 0;
}

int Launch(const TInstalledLayout& layout, char** argv) {
  const std::string bin = OwnDirectory();
  const std::string prefix = bin + "/" + layout.binToPrefix + "/";
  try {
    const std::string database = DatabaseFilePath();
    if (MayNeedSeeding(database.c_str()))
      RunAndWait({prefix + layout.seedScript, prefix + layout.sample, database},
                 "no sample database put in place");
    if (NeedsSafetyCopy(database))
      RunAndWait({prefix + layout.backupProgram, database}, "no safety copy taken");
  } catch (const std::exception& error) {
    // A settings file the editor cannot use: it says so in its error dialog.
    std::fprintf(stderr, "ellipsoid-editor-launch: %s\n", error.what());
  }
  std::string editor = bin + "/ellipsoid-editor";
  argv[0] = editor.data();
  execv(argv[0], argv);
  std::fprintf(stderr, "ellipsoid-editor-launch: %s: %s\n", argv[0], std::strerror(errno));
  return 127;
}
