#include "lib/safety_copies/change_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "lib/safety_copies/copy_names.h"

namespace {

std::uint32_t BigEndian32(const unsigned char* bytes) {
  return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
         std::uint32_t(bytes[2]) << 8 | std::uint32_t(bytes[3]);
}

// A file descriptor closed when it goes.
class TReadOnlyFile {
 public:
  explicit TReadOnlyFile(const std::string& path)
      : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)) {}
  ~TReadOnlyFile() {
    if (fd_ >= 0) close(fd_);
  }
  TReadOnlyFile(const TReadOnlyFile&) = delete;
  TReadOnlyFile& operator=(const TReadOnlyFile&) = delete;

  bool Opened() const { return fd_ >= 0; }
  // True when all `size` bytes at `offset` were read.
  bool Read(unsigned char* bytes, std::size_t size, off_t offset) const {
    return pread(fd_, bytes, size, offset) == ssize_t(size);
  }
  off_t Size() const {
    struct stat status;
    return fstat(fd_, &status) == 0 ? status.st_size : 0;
  }

 private:
  int fd_;
};

// The WAL file's generation (its salts and checkpoint sequence) and its last
// committed frame: frames of an earlier generation that a reset left behind
// carry other salts, and frames after the last commit are a transaction
// still being written.
std::string WalStamp(const std::string& walPath) {
  const TReadOnlyFile wal(walPath);
  unsigned char header[32];
  if (!wal.Opened() || !wal.Read(header, sizeof header, 0)) return "wal none";
  const std::uint32_t magic = BigEndian32(header);
  const std::uint32_t pageSize = BigEndian32(header + 8);
  if ((magic != 0x377f0682 && magic != 0x377f0683) || pageSize < 512 || pageSize > 65536)
    return "wal none";
  const std::uint32_t salt1 = BigEndian32(header + 16), salt2 = BigEndian32(header + 20);
  const off_t frameSize = off_t(pageSize) + 24, size = wal.Size();
  std::uint64_t frames = 0, committed = 0;
  std::uint32_t checksum1 = 0, checksum2 = 0;
  unsigned char frame[24];
  for (off_t offset = 32; offset + frameSize <= size; offset += frameSize) {
    if (!wal.Read(frame, sizeof frame, offset) || BigEndian32(frame + 8) != salt1 ||
        BigEndian32(frame + 12) != salt2)
      break;
    ++frames;
    if (BigEndian32(frame + 4) != 0) {  // a commit frame
      committed = frames;
      checksum1 = BigEndian32(frame + 16);
      checksum2 = BigEndian32(frame + 20);
    }
  }
  if (committed == 0) return "wal none";
  std::ostringstream stamp;
  stamp << "wal " << salt1 << " " << salt2 << " " << BigEndian32(header + 12) << " " << committed
        << " " << checksum1 << " " << checksum2;
  return stamp.str();
}

}  // namespace

std::string ChangeStamp(const std::string& database) {
  const std::string path = ResolvedPath(database);
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return "";
    throw std::runtime_error(database + ": " + std::strerror(errno));
  }
  // Opening anything else could block (a FIFO): the copy reports it.
  if (!S_ISREG(status.st_mode)) throw std::runtime_error(database + ": not a regular file");
  if (status.st_size == 0) return "";
  const TReadOnlyFile file(path);
  if (!file.Opened()) throw std::runtime_error(database + ": " + std::strerror(errno));
  unsigned char header[100] = {};
  file.Read(header, sizeof header, 0);  // a shorter file is no database; its size tells
  std::ostringstream stamp;
  stamp << "file " << status.st_ino << " " << status.st_size << " " << status.st_mtim.tv_sec << "."
        << status.st_mtim.tv_nsec << " " << BigEndian32(header + 24) << " "
        << WalStamp(path + "-wal");
  return stamp.str();
}

TCopyRecord ReadCopyRecord(const std::string& database) {
  TCopyRecord record;
  std::ifstream in(CopyRecordPath(database));
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("copy "))
      record.copyName = line.substr(5);
    else if (line.starts_with("stamp "))
      record.stamp = line.substr(6);
    else if (line.starts_with("future "))
      record.reportedFuture.insert(line.substr(7));
  }
  return record;
}

void WriteCopyRecord(const std::string& database, const TCopyRecord& record) {
  const std::string path = CopyRecordPath(database), partial = path + ".partial";
  {
    std::ofstream out(partial, std::ios::trunc);
    out << "copy " << record.copyName << "\nstamp " << record.stamp << "\n";
    for (const std::string& name : record.reportedFuture) out << "future " << name << "\n";
    if (!out.flush()) throw std::runtime_error(partial + ": cannot be written");
  }
  if (std::rename(partial.c_str(), path.c_str()) != 0) {
    const int error = errno;
    std::remove(partial.c_str());
    throw std::runtime_error(path + ": " + std::strerror(error));
  }
}

bool NeedsSafetyCopy(const std::string& database) {
  try {
    const std::string stamp = ChangeStamp(database);
    if (stamp.empty()) return false;
    const TCopyRecord record = ReadCopyRecord(database);
    struct stat copy;
    return record.copyName.empty() || record.stamp != stamp ||
           stat((SafetyCopyDirectory() + "/" + record.copyName).c_str(), &copy) != 0;
  } catch (const std::exception&) {
    return true;  // the copy program reports what is wrong
  }
}
