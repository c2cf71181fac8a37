// RFC 4180 CSV read one record at a time, so that a file of any size streams:
// fields separated by commas, records ended by CRLF or LF (the last one may
// lack it), a field in double quotes may hold commas, line breaks and quotes
// written twice. A UTF-8 byte order mark at the start is skipped; empty lines
// hold no record. A record is at most 1 MiB: a longer one is read to its end
// but none of its text is kept, so that no line of any length fills memory.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

inline constexpr std::size_t kMaxRecordBytes = std::size_t(1) << 20;

struct TCsvRecord {
  long line = 0;  // the line the record starts on, 1 for the first
  std::vector<std::string> fields;
  // Why the record is not well-formed CSV ("a quote inside a field not in
  // quotes", one longer than kMaxRecordBytes, whose fields are then empty);
  // empty when it is. A malformed record is still read to its end.
  std::string error;
};

class TCsvReader {
 public:
  // Reads from `file`, which the caller owns and keeps open.
  explicit TCsvReader(std::FILE* file);

  // Fills `record` with the next record (reusing its storage); false at the
  // end of the file. A quoted field that the file ends in is a record with
  // an error.
  bool Next(TCsvRecord& record);

 private:
  int Get() { return next_ < end_ || Fill() ? static_cast<unsigned char>(buffer_[next_++]) : EOF; }
  int Peek() { return next_ < end_ || Fill() ? static_cast<unsigned char>(buffer_[next_]) : EOF; }
  bool Fill();

  std::FILE* file_;
  std::vector<char> buffer_;
  std::size_t next_ = 0, end_ = 0;
  long line_ = 1;
  bool started_ = false;
};
