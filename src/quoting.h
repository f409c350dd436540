// Names quoted for messages, so that a reader sees the name of the file
// that was really touched and can paste it back into a shell.
#ifndef STEMPIX_QUOTING_H_
#define STEMPIX_QUOTING_H_

#include <string>
#include <string_view>

// |name| quoted so that it can be pasted back into a POSIX shell and no byte
// of it acts on a terminal: in single quotes (double quotes when it holds a
// single quote and nothing to escape), with control characters, characters
// that reorder the text or show nothing (see ShowsNothing), and bytes that
// are not UTF-8 written as $'...' escapes. Unless |utf8| says that the output
// takes UTF-8, every byte from 0x80 up is escaped too.
std::string ShellQuoted(std::string_view name, bool utf8);

// True for a character that shows nothing or that reorders or breaks the
// text around it, as the Unicode data of the build host's GNU libunistring
// says: the default-ignorable code points, the format characters (Cf), the
// variation selectors and tags among them, and the line and paragraph
// separators; and the blanks other than U+0020, which a reader would take
// for it: the space separators (Zs) and the braille blank U+2800.
bool ShowsNothing(char32_t code);

// |name| quoted as Windows users read and type names: in double quotes,
// which no Windows name can hold, with control characters, characters that
// reorder the text or show nothing, and bytes that are not UTF-8 written as
// <U+202E> or <FF>, as no Windows name can hold angle brackets either.
std::string WindowsQuoted(std::string_view name);

#endif  // STEMPIX_QUOTING_H_
