#include "lib/safety_copies/change_stamp.h"

#include <cerrno>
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

// The WAL file's generation (its salts and checkpoint sequence) and its last
// committed frame: frames of an earlier generation that a reset left behind
// carry other salts, and frames after the last commit are a transaction
// still being written. A generation is written from the first frame on, so
// its frames come first and bisection finds where they end.
std::string WalStamp(const TStampSource& wal) {
  unsigned char header[32];
  if (!wal.Read(header, sizeof header, 0)) return "wal none";
  const std::uint32_t magic = BigEndian32(header);
  const std::uint32_t pageSize = BigEndian32(header + 8);
  if ((magic != 0x377f0682 && magic != 0x377f0683) || pageSize < 512 || pageSize > 65536)
    return "wal none";
  const std::uint32_t salt1 = BigEndian32(header + 16), salt2 = BigEndian32(header + 20);
  const std::int64_t frameSize = std::int64_t(pageSize) + 24;
  const std::int64_t size = wal.Size();
  const std::int64_t frames = size < 32 ? 0 : (size - 32) / frameSize;
  unsigned char frame[24];
  // Frame `index` (1-based) read into `frame`, and whether it is of this
  // generation.
  const auto current = [&](std::int64_t index) {
    return wal.Read(frame, sizeof frame, 32 + (index - 1) * frameSize) &&
           BigEndian32(frame + 8) == salt1 && BigEndian32(frame + 12) == salt2;
  };
  std::int64_t low = 0, high = frames;  // frames 1..low are of this generation
  while (low < high) {
    const std::int64_t middle = low + (high - low + 1) / 2;
    if (current(middle))
      low = middle;
    else
      high = middle - 1;
  }
  for (std::int64_t index = low; index >= 1; --index) {
    if (!current(index) || BigEndian32(frame + 4) == 0) continue;  // not a commit frame
    std::ostringstream stamp;
    stamp << "wal " << salt1 << " " << salt2 << " " << BigEndian32(header + 12) << " " << index
          << " " << BigEndian32(frame + 16) << " " << BigEndian32(frame + 20);
    return stamp.str();
  }
  return "wal none";
}

}  // namespace

std::string ChangeStamp(const struct stat& file, const TStampSource& main,
                        const TStampSource& wal) {
  unsigned char header[100] = {};
  main.Read(header, sizeof header, 0);  // a shorter file is no database; its size tells
  constexpr int kWalFormat = 2;         // the header's write and read versions in WAL mode
  std::ostringstream stamp;
  stamp << "file " << file.st_ino << " " << file.st_size << " " << file.st_mtim.tv_sec << "."
        << file.st_mtim.tv_nsec << " " << BigEndian32(header + 24) << " "
        << (header[18] == kWalFormat ? WalStamp(wal) : "wal none");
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
