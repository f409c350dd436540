// The command line's arguments as the system hands them over.
#ifndef STEMPIX_ARGUMENT_H_
#define STEMPIX_ARGUMENT_H_

#include <string>
#include <vector>

// One argument after the program's own name, as the system hands it over.
struct Argument {
  // Exactly as given: no wildcard expanded, no character changed. Empty
  // when it held what the program's UTF-8 cannot carry (see |exact|).
  std::string text;
  // What separated it from the next argument, or ended the line after it:
  // the characters typed where the system keeps the raw line (Windows),
  // else one blank between arguments.
  std::string separator;
  bool exact = true;           // |text| is the argument exactly
  bool escaped_quote = false;  // see RawArgument
  // The first argument only, where the system keeps the raw line: what
  // separated it from the program's name.
  std::string before = {};
};
using CommandLine = std::vector<Argument>;

#endif  // STEMPIX_ARGUMENT_H_
