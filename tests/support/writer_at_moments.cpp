/*
 * Forks a process that waits for file events, writes to the database when they come and reports
 * through a pipe. A second pipe holds the constructor back until the process has set its watches.
 * Run takes the moments in order; Finish reads the report to its end, reaps the process and
 * decodes the digits. The destructor kills a process that Finish has not reaped.
 */
#include "support/writer_at_moments.h"

#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

namespace {

// One attempt through a connection of its own, closed at once: a WAL reader
// left open would itself hold the file.
int TryWrite(const std::string& database, const std::string& sql, int busyMilliseconds) {
  // Without SQLITE_OPEN_CREATE, a missing database is an error, not a new empty file.
  sqlite3* db = nullptr;
  sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_busy_timeout(db, busyMilliseconds);
  const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return result;
}

// Waits until a watched file named `...suffix` sees one of `events`.
bool AwaitEvent(int inotify, const std::string& suffix, std::uint32_t events) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  alignas(inotify_event) char buffer[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{inotify, POLLIN, 0};
    // The 100 ms limit brings the loop back to its deadline check even when nothing happens.
    if (poll(&ready, 1, 100) <= 0) continue;
    const ssize_t length = read(inotify, buffer, sizeof buffer);
    for (ssize_t offset = 0; offset < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
      const std::string name = event->len > 0 ? event->name : "";
      if ((event->mask & events) != 0 && name.ends_with(suffix)) return true;
      offset += ssize_t(sizeof(inotify_event) + event->len);
    }
  }
  return false;
}

[[noreturn]] void Run(const std::string& database,
                      const std::vector<WriterAtMoments::Moment>& moments, int ready, int report) {
  // SIGALRM ends the process after 60 s, which closes its pipe end and so ends the read in Finish.
  alarm(60);
  const int inotify = inotify_init1(IN_CLOEXEC);
  for (const auto& moment : moments)
    inotify_add_watch(inotify, moment.directory.c_str(), IN_CREATE | IN_MODIFY);
  (void)!write(ready, "r", 1);
  std::vector<WriterAtMoments::Outcome> outcomes(moments.size());
  for (std::size_t index = 0; index < moments.size(); ++index) {
    const auto& moment = moments[index];
    outcomes[index].reached = AwaitEvent(inotify, moment.nameSuffix, moment.events);
    // Moments are awaited in order, so the later ones stay unreached, with all their flags false.
    if (!outcomes[index].reached) break;
    const int result = TryWrite(database, moment.sql, 0);
    // The low byte is the primary code: an extended 517 gives 5, SQLITE_BUSY.
    outcomes[index].refusedAtOnce = (result & 0xff) == SQLITE_BUSY;
    outcomes[index].committed = result == SQLITE_OK;
  }
  // Retries come after the last moment, since waiting for a lock earlier would delay the write at
  // the next one.
  for (std::size_t index = 0; index < moments.size(); ++index)
    if (outcomes[index].reached && !outcomes[index].committed)
      outcomes[index].committed = TryWrite(database, moments[index].sql, 20000) == SQLITE_OK;
  std::ostringstream text;
  for (const auto& outcome : outcomes)
    text << outcome.reached << outcome.refusedAtOnce << outcome.committed;
  const std::string line = text.str();
  (void)!write(report, line.data(), line.size());
  _exit(0);
}

}  // namespace

WriterAtMoments::WriterAtMoments(const std::string& database, std::vector<Moment> moments)
    : count_(moments.size()) {
  int ready[2], report[2];
  if (pipe(ready) != 0 || pipe(report) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(ready[0]);
    close(report[0]);
    Run(database, moments, ready[1], report[1]);
  }
  // With these copies closed, the reads end when the process dies, even if it sent nothing.
  close(ready[1]);
  close(report[1]);
  char byte;
  (void)!read(ready[0], &byte, 1);
  close(ready[0]);
  results_ = report[0];
}

WriterAtMoments::~WriterAtMoments() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (results_ >= 0) close(results_);
}

std::vector<WriterAtMoments::Outcome> WriterAtMoments::Finish() {
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(results_, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  std::vector<Outcome> outcomes(count_);
  // Two moments give six digits, such as "111000": the first was refused, then committed, and the
  // second never came. A process ended early sends none, and the outcomes stay false.
  for (std::size_t index = 0; index < count_ && 3 * index + 2 < text.size(); ++index)
    outcomes[index] = {text[3 * index] == '1', text[3 * index + 1] == '1',
                       text[3 * index + 2] == '1'};
  return outcomes;
}
