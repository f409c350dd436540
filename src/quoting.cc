#include "quoting.h"

#include <algorithm>
#include <iterator>

#include "invisible.h"

namespace {

void AppendOctal(std::string& out, unsigned char byte) {
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

void AppendEscape(std::string& out, unsigned char byte) {
  static constexpr std::string_view kLetters = "abtnvfr";  // 7 to 13
  if (byte >= '\a' && byte <= '\r') {
    out += '\\';
    out += kLetters[byte - '\a'];
  } else {
    AppendOctal(out, byte);
  }
}

// The UTF-8 character that starts |text|: its length, 0 when the bytes are
// not UTF-8 (an overlong form, a surrogate, a cut sequence), and its code.
struct Decoded {
  std::size_t length;
  char32_t code;
};

Decoded DecodeUtf8(std::string_view text) {
  const auto byte = static_cast<unsigned char>(text[0]);
  if (byte < 0x80) return {1, byte};
  std::size_t length;
  char32_t code;
  if (byte >= 0xc2 && byte <= 0xdf) {
    length = 2;
    code = byte & 0x1f;
  } else if (byte >= 0xe0 && byte <= 0xef) {
    length = 3;
    code = byte & 0x0f;
  } else if (byte >= 0xf0 && byte <= 0xf4) {
    length = 4;
    code = byte & 0x07;
  } else {
    return {0, 0};
  }
  if (text.size() < length) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xc0) != 0x80) return {0, 0};
    code = (code << 6) | (next & 0x3f);
  }
  const bool overlong =
      (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xd800 && code <= 0xdfff;
  if (overlong || surrogate || code > 0x10ffff) return {0, 0};
  return {length, code};
}

// True for a mark that combines with the character before it: the blocks
// of combining diacritical marks, for Latin, Greek and Cyrillic and for
// symbols.
bool Combines(char32_t code) {
  return (code >= 0x300 && code <= 0x36f) || (code >= 0x483 && code <= 0x489) ||
         (code >= 0x1ab0 && code <= 0x1aff) ||
         (code >= 0x1dc0 && code <= 0x1dff) ||
         (code >= 0x20d0 && code <= 0x20ff) ||
         (code >= 0xfe20 && code <= 0xfe2f);
}

// The length of the character at |name|[|i|], or 0 when it is not one
// that may stand raw: bytes that are not UTF-8, the C0 and C1 control
// characters, those that show nothing or reorder or break the terminal's
// text (see ShowsNothing), and at the start of a name or of one of its
// elements a combining mark, which would sit on the quote or the separator.
// They are escaped, so that a message shows the name of the file that was
// really touched. On an output that is not UTF-8, every byte from 0x80 up is
// escaped.
std::size_t PrintableAt(std::string_view name, std::size_t i, bool utf8) {
  const std::string_view text = name.substr(i);
  const auto byte = static_cast<unsigned char>(text[0]);
  if (byte >= 0x80 && !utf8) return 0;
  const auto [length, code] = DecodeUtf8(text);
  const bool control = code < 0x20 || (code >= 0x7f && code <= 0x9f);
  const bool starts = i == 0 || name[i - 1] == '/' || name[i - 1] == '\\';
  return control || ShowsNothing(code) || (starts && Combines(code)) ? 0
                                                                     : length;
}

}  // namespace

bool ShowsNothing(char32_t code) {
  const auto after = std::upper_bound(
      std::begin(kInvisibleRanges), std::end(kInvisibleRanges), code,
      [](char32_t c, const CodeRange& range) { return c < range.first; });
  return after != std::begin(kInvisibleRanges) && code <= after[-1].last;
}

std::string ShellQuoted(std::string_view name, bool utf8) {
  const bool needs_escapes = [&] {
    for (std::size_t i = 0; i < name.size();) {
      const std::size_t length = PrintableAt(name, i, utf8);
      if (length == 0) return true;
      i += length;
    }
    return false;
  }();
  // A quote and no escape: double quotes read best, as long as nothing in
  // the name means something inside them.
  if (!needs_escapes && name.find('\'') != std::string_view::npos &&
      name.find_first_of("\"$`\\!") == std::string_view::npos)
    return std::string(1, '"').append(name).append(1, '"');

  std::string out = "'";
  bool escaping = false;  // inside $'...'
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = PrintableAt(name, i, utf8);
    if (length == 0) {
      if (!escaping) out += "'$'";
      escaping = true;
      AppendEscape(out, static_cast<unsigned char>(name[i]));
      ++i;
      continue;
    }
    if (escaping) out += "''";
    escaping = false;
    if (name[i] == '\'')
      out += "'\\''";
    else
      out.append(name.substr(i, length));
    i += length;
  }
  return out + "'";
}

std::string WindowsQuoted(std::string_view name) {
  static constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string out = "\"";
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = PrintableAt(name, i, true);
    if (length > 0) {
      out.append(name.substr(i, length));
      i += length;
      continue;
    }
    // What a console must not show as it is goes as its code point, or as
    // the byte where it is not UTF-8, between angle brackets, which no
    // Windows name can hold.
    const auto [size, code] = DecodeUtf8(name.substr(i));
    if (size > 0) {
      std::string digits;
      for (char32_t rest = code; rest > 0 || digits.size() < 4; rest >>= 4)
        digits.insert(digits.begin(), kHex[rest & 15]);
      out += "<U+" + digits + ">";
      i += size;
    } else {
      const auto byte = static_cast<unsigned char>(name[i]);
      out += '<';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
      out += '>';
      ++i;
    }
  }
  return out + "\"";
}
