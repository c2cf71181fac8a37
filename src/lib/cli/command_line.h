// The conventions every companion program keeps on its command line: --help
// prints the usage on stdout, --version the program's name and version, both
// with exit code 0; every failure is one line "PROGRAM: message" on stderr.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A companion program's name and its usage text (several lines, the first
// one "Usage: ...").
struct TProgramText {
  std::string_view name;
  std::string_view usage;
};

// The arguments after the program's name.
std::vector<std::string> ArgumentsOf(int argc, char** argv);

// Answers --help and --version, given as the only argument: prints the text
// and returns true.
bool AnsweredHelpOrVersion(const TProgramText& program, const std::vector<std::string>& arguments);

// "1 row", "3 rows": how every companion program counts rows to the user.
std::string RowCount(long count);

// Prints "PROGRAM: message" on stderr.
void Complain(const TProgramText& program, std::string_view message);

// Prints "PROGRAM: FILE is locked by another program: ..." on stderr, for a
// program that wrote nothing because another one held `file`; returns the
// exit code that says so, 3.
int ComplainOfLock(const TProgramText& program, const std::string& file);

// Prints "PROGRAM: FILE is locked by another program writing to it ..." on
// stderr, for a run that only reads (a check, a dry run, a history) and read
// nothing because a write was under way; returns 3. Reading waits only for
// a write, whichever program makes it, never for the editor's open window.
int ComplainOfWriteUnderWay(const TProgramText& program, const std::string& file);

// Prints "PROGRAM: message" and the usage's first line on stderr: for
// arguments the program does not understand.
void ComplainOfUsage(const TProgramText& program, std::string_view message);
