#include "lib/import/csv_reader.h"

namespace {

// A byte that neither ends a field or a record nor begins a quote.
bool IsPlain(char c) {
  return c != ',' && c != '"' && c != '\r' && c != '\n';
}

}  // namespace

TCsvReader::TCsvReader(std::FILE* file) : file_(file), buffer_(1 << 16) {}

bool TCsvReader::Fill() {
  next_ = 0;
  end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  return end_ > 0;
}

bool TCsvReader::Next(TCsvRecord& record) {
  if (!started_) {
    started_ = true;
    // The first read holds the whole mark, if there is one.
    if (Peek() != EOF && end_ >= 3 && buffer_[0] == '\xEF' && buffer_[1] == '\xBB' &&
        buffer_[2] == '\xBF')
      next_ = 3;
  }
  // Empty lines hold no record.
  for (;;) {
    const int c = Peek();
    if (c == EOF) return false;
    if (c == '\n') {
      Get();
      ++line_;
    } else if (c == '\r') {
      Get();
      if (Peek() == '\n') Get();
      ++line_;
    } else {
      break;
    }
  }

  record.line = line_;
  record.error.clear();
  std::size_t count = 0;
  auto field = [&]() -> std::string& {
    if (record.fields.size() <= count) record.fields.emplace_back();
    std::string& text = record.fields[count++];
    text.clear();
    return text;
  };
  auto fail = [&](const char* message) {
    if (record.error.empty()) record.error = message;
  };
  // Past the bound the record is read to its end without keeping its text.
  std::size_t bytes = 0;
  bool tooLong = false;
  auto counted = [&] {
    if (!tooLong && ++bytes > kMaxRecordBytes) {
      tooLong = true;
      record.error = "the record is longer than 1 MiB (1048576 bytes); none of it is read";
    }
    return !tooLong;
  };
  auto keep = [&](std::string& into, char c) {
    if (counted()) into += c;
  };
  auto keepRun = [&](std::string& into, const char* run, std::size_t size) {
    if (!tooLong && bytes + size > kMaxRecordBytes) {
      bytes = kMaxRecordBytes;
      counted();
    }
    if (tooLong) return;
    bytes += size;
    into.append(run, size);
  };

  std::string* text = &field();
  bool quoted = false, afterQuote = false, atStart = true;
  for (;;) {
    // A run of bytes outside quotes that ends no field is kept at once: the
    // text of nearly every field.
    if (!quoted && next_ < end_) {
      std::size_t run = next_;
      while (run < end_ && IsPlain(buffer_[run])) ++run;
      if (run > next_) {
        if (afterQuote) fail("text after the closing quote of a field");
        atStart = false;
        keepRun(*text, &buffer_[next_], run - next_);
        next_ = run;
        continue;
      }
    }
    const int c = Get();
    if (quoted) {
      if (c == EOF) {
        fail("a field in quotes that the file ends in");
        break;
      }
      if (c == '"') {
        if (Peek() == '"') {
          Get();
          keep(*text, '"');
        } else {
          quoted = false;
          afterQuote = true;
        }
      } else {
        if (c == '\n') ++line_;
        keep(*text, char(c));
      }
      continue;
    }
    if (c == EOF) break;
    if (c == '\n' || (c == '\r' && Peek() == '\n')) {
      if (c == '\r') Get();
      ++line_;
      break;
    }
    if (c == ',') {
      if (counted()) text = &field();  // no more fields once the record is too long
      afterQuote = false;
      atStart = true;
      continue;
    }
    if (c == '"' && atStart) {
      quoted = true;
      atStart = false;
      continue;
    }
    if (c == '"') fail("a quote inside a field that does not begin with one");
    if (afterQuote) fail("text after the closing quote of a field");
    atStart = false;
    keep(*text, char(c));
  }
  record.fields.resize(tooLong ? 0 : count);
  return true;
}
