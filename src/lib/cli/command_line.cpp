/*
 * Answers the two standard options on stdout and reports failures on stderr through Complain,
 * which puts the program's name before the message. The two lock reports also return exit code 3
 * for the caller to pass on; nothing here ends the program.
 */
#include "lib/cli/command_line.h"

#include <cstdio>
#include <iostream>

std::vector<std::string> ArgumentsOf(int argc, char** argv) {
  // Needs an argc of at least 1: with 0 the range would start past its end.
  return std::vector<std::string>(argv + 1, argv + argc);
}

bool AnsweredHelpOrVersion(const TProgramText& program, const std::vector<std::string>& arguments) {
  if (arguments.size() != 1) return false;
  if (arguments[0] == "--help") {
    std::cout << program.usage;
    return true;
  }
  if (arguments[0] == "--version") {
    std::cout << program.name << " " << ELLIPSOID_VERSION << "\n";
    return true;
  }
  return false;
}

void Complain(const TProgramText& program, std::string_view message) {
  std::cerr << program.name << ": " << message << "\n";
}

void ComplainOfUsage(const TProgramText& program, std::string_view message) {
  Complain(program, message);
  // Prints up to and including the first line feed; for a usage without one, npos + 1 wraps to 0
  // and nothing is printed.
  std::cerr << program.usage.substr(0, program.usage.find('\n') + 1);
}

int ComplainOfLock(const TProgramText& program, const std::string& file) {
  Complain(program, file +
                        " is locked by another program: close the editor window on that file and "
                        "try again; nothing was written");
  return 3;
}

int ComplainOfWriteUnderWay(const TProgramText& program, const std::string& file) {
  Complain(program, file +
                        " is locked by another program writing to it (the editor or any "
                        "other); nothing was read and nothing written: try again when that "
                        "program is done");
  return 3;
}

std::string RowCount(long count) {
  return std::to_string(count) + (count == 1 ? " row" : " rows");
}
