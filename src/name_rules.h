// How a host spells its names: what the system says of them, and what the
// split of a name follows.
#ifndef STEMPIX_NAME_RULES_H_
#define STEMPIX_NAME_RULES_H_

#include <string_view>

// How a host spells its names.
struct NameRules {
  // Bytes that separate the elements of a path, a drive's colon among them;
  // the extension never reaches back past one of them.
  std::string_view element_delimiters;
  // The delimiters that separate directories, and so may also end a name
  // that means a directory, as "reports.d/" does.
  std::string_view directory_separators;
  // True where the system drops the dots and blanks at the end of a name's
  // last element, as Windows does but for "\\?\" names: "report.txt."
  // names report.txt.
  bool drops_trailing_dots_and_blanks = false;
  // True where names that differ only in case name one entry.
  bool ignores_case = false;
  // Wildcards that no name can hold and that reach a program as they were
  // typed, as the host's shells expand none for it (Windows' cmd and
  // PowerShell); empty where a shell expands them and a name may hold them.
  std::string_view unexpanded_wildcards = {};
};

inline constexpr NameRules kPosixNameRules{
    .element_delimiters = "/",
    .directory_separators = "/",
    .drops_trailing_dots_and_blanks = false,
    .ignores_case = false,
    .unexpanded_wildcards = "",
};
// Windows, whose names the program carries in UTF-8: no byte of a
// character beyond ASCII is ever taken for a dot or a delimiter.
inline constexpr NameRules kWindowsNameRules{
    .element_delimiters = "\\:/",
    .directory_separators = "\\/",
    .drops_trailing_dots_and_blanks = true,
    .ignores_case = true,
    .unexpanded_wildcards = "*?",
};

#endif  // STEMPIX_NAME_RULES_H_
