// Reading stempix's command line.
#ifndef STEMPIX_COMMAND_LINE_H_
#define STEMPIX_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "argument.h"
#include "name_rules.h"

// True for "/time" in any mix of ASCII capitals and small letters.
bool IsTimeOption(std::string_view argument);

// The usage is due: the command line is empty.
struct Usage {};

// Why a command line is refused before anything is looked up.
enum class Refused {
  kInexact,           // the name or the option cannot be carried exactly
  kEscapedQuote,      // the name came with another program's \" in it
  kControlSeparator,  // the name was ended by a control character, which
                      // no Windows name can hold: the caller named another
  kControlBefore,     // the same, for a control character just before the
                      // name
  kMissingName,       // "/time" without a name after it
  kWildcard,          // the name holds a wildcard that no shell expanded
                      // (see NameRules::unexpanded_wildcards)
};
struct Refusal {
  Refused why;
  std::string name;  // the name as read, where there is one
};

// Why a run passes over an argument.
enum class Passed {
  kOneFilePerRun,    // another name, or anything else: a run renames one
  kOptionMisplaced,  // "/time", where it does not count
  kMisspeltOption,   // what looks like a misspelt "/time" ("-time", "time")
};

struct IgnoredArgument {
  Argument argument;
  Passed why;
};

// What one run is asked to do.
struct Request {
  std::string name;              // the name's argument, exactly as given
  bool with_time = false;        // "/time" came with it
  bool means_directory = false;  // |name| ends in a directory separator
  // The arguments that the run passes over, in their order: a run renames
  // one entry, and "/time" counts only where ReadCommandLine says.
  std::vector<IgnoredArgument> ignored;
  // The names that an unquoted name with blanks was split into arguments
  // from: the name's argument joined with the next, with the next two, and
  // so on, each with what separated them. A "/time" at the end is the
  // option, never a part, and an empty argument or one that could not be
  // carried ends the pieces. A join that the system resolves to the name
  // itself is left out. Should one of them name an entry, the run would
  // rename another file than the one meant.
  std::vector<std::string> joins;
  // The pieces that the joins are made of, the name's argument first. A
  // shell or a script that rebuilt the line (PowerShell, "%1 %2") keeps no
  // run of blanks or tab that was in the name: see JoinedAtBlanks.
  std::vector<std::string> pieces;
};

// What a command line asks of a run. "/time" may stand right after the
// name, as the one and only second argument, or right before it, as a
// shortcut whose target ends in "/time" passes it with the file after it
// (Send To); a name can never be "/time" on Windows, where it means the
// drive's root entry "time".
std::variant<Usage, Refusal, Request> ReadCommandLine(const CommandLine& line,
                                                      const NameRules& rules);

// Whether |entry|, the last element of a name, is the last element of
// |pieces|[0] followed by the next one or more pieces, each after a run of
// blanks and tabs: a name that an unquoted name with such runs was split
// from. A piece may go on past a directory separator, where |entry| is a
// folder that the name leads through ("Mein  Ordner" for the pieces "Mein"
// and "Ordner\\Bericht.txt"). Where names ignore case, ASCII letters match
// in either case. Nothing when it is not; else what the name goes on with
// after |entry|: empty, or from that separator on, with the pieces after it
// each after one blank.
std::optional<std::string> JoinedAtBlanks(
    std::string_view entry, const std::vector<std::string>& pieces,
    const NameRules& rules);

// True for an argument that looks like a misspelt "/time": "-time",
// "--TIME", "time", "\\time".
bool LooksLikeTimeOption(std::string_view argument);

// True for an argument that looks like a request for help, as other
// programs take it: "--help", "-h", "/?", "/help".
bool LooksLikeHelpRequest(std::string_view argument);

#endif  // STEMPIX_COMMAND_LINE_H_
