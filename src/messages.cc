#include "messages.h"

#include <algorithm>

#include "invisible.h"
#include "os.h"

namespace {

constexpr std::string_view kProgram = "stempix: ";

// |text| as one line of a report: the program's name before it, the host's
// line end after it.
std::string Line(std::string_view text) {
  std::string line(kProgram);
  line.append(text);
  line.append(kMessageEnd);
  return line;
}

std::string Reason(const OsStatus& status) {
  switch (status.error) {
    case OsError::kNone:
      return "kein Fehler";
    case OsError::kNotFound:
      return "Datei oder Verzeichnis nicht gefunden";
    case OsError::kExists:
      return "der neue Name ist bereits vergeben";
    case OsError::kAccessDenied:
      return "Zugriff verweigert";
    case OsError::kNameTooLong:
      return "Name zu lang";
    case OsError::kInvalidName:
      return "ungueltiger Name";
    case OsError::kBusy:
      return "wird gerade benutzt";
    case OsError::kReadOnly:
      return "Dateisystem ist schreibgeschuetzt";
    case OsError::kNotDirectory:
      return "ein Teil des Pfads ist kein Verzeichnis";
    case OsError::kNoSpace:
      return "kein Platz mehr auf dem Datentraeger";
    case OsError::kTooLarge:
      return "Grenze fuer die Dateigroesse erreicht";
    case OsError::kCrossDevice:
      return "alter und neuer Name liegen auf verschiedenen Dateisystemen";
    case OsError::kIoError:
      return "Ein-/Ausgabefehler";
    case OsError::kLoop:
      return "zu viele Ebenen symbolischer Links";
    case OsError::kNotSupported:
      return "vom Dateisystem nicht unterstuetzt";
    case OsError::kDeviceName:
      return "der Name bezeichnet ein Geraet";
    case OsError::kPlaceholder:
      return "der Name ist der Platzhalter eines anderen Laufs von stempix";
    case OsError::kSameFile:
      return "der neue Name ist schon ein zweiter Name derselben Datei (ein "
             "harter Link, etwa von einem abgebrochenen oder einem noch "
             "laufenden Lauf von stempix); ist kein Lauf mehr am Werk und "
             "traegt die Datei beide Namen, kann einer entfernt werden";
    case OsError::kTakenByPlaceholder:
      return "der neue Name ist mit dem leeren Platzhalter eines anderen "
             "Laufs von stempix belegt; ist dieser Lauf abgebrochen, kann der "
             "Platzhalter entfernt werden";
    case OsError::kTerminated:
      return "durch ein Signal unterbrochen";
    case OsError::kReservationLost:
      return "ein anderes Programm hat den reservierten neuen Namen "
             "entfernt";
    case OsError::kFileSystemRefuses:
      return "das Dateisystem kann diesen Eintrag nicht umbenennen (etwa "
             "ein Verzeichnis aus der unteren Schicht eines Overlays)";
    case OsError::kNotTheEntryNamed:
      return "unter diesem Namen oeffnet das System einen anderen Eintrag "
             "(etwa das Ziel eines Links oder einen Datenstrom)";
    case OsError::kAlreadyDated:
      return "die Datei traegt schon einen datierten Namen (von einem "
             "abgebrochenen oder einem noch laufenden Lauf von stempix)";
    case OsError::kRenamedMeanwhile:
      return "ein anderes Programm (etwa ein zweiter Lauf von stempix) hat "
             "die Datei unterdessen umbenannt; der neue Name ist wieder "
             "entfernt";
    case OsError::kOtherView:
      return "fuer 32-Bit-Programme bezeichnet dieser Name einen anderen "
             "Eintrag (Windows leitet System32 fuer sie nach SysWOW64 um)";
    case OsError::kOutputClosed:
      return "Ausgabe ist geschlossen";
    case OsError::kOutputStalled:
      return "die Ausgabe nimmt nichts an";
    case OsError::kTryAgain:
      return "voruebergehend nicht moeglich";
    case OsError::kOther:
      break;
  }
  std::string reason = "Systemfehler " + std::to_string(status.code);
  const std::string name = ErrorCodeName(status.code);
  if (!name.empty()) reason += " (" + name + ")";
  return reason;
}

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

namespace {

// |name| as the host's own shell would take it back.
std::string Quoted(std::string_view name) {
#ifdef _WIN32
  return WindowsQuoted(name);
#else
  return ShellQuoted(name, OutputTakesUtf8());
#endif
}

}  // namespace

std::string RenameFailure(std::string_view from, std::string_view to,
                          const RenameResult& result,
                          std::string_view look_alike,
                          std::string_view renamed_to,
                          std::string_view second_name) {
  const std::string quoted_from = Quoted(from);
  const std::string quoted_to = Quoted(to);
  const bool renamed = result.status.error == OsError::kNone;
  std::string message =
      renamed ? quoted_from + " ist in " + quoted_to + " umbenannt"
              : quoted_from + " kann nicht in " + quoted_to +
                    " umbenannt werden: " + Reason(result.status);
  const std::string left_at = Quoted(result.left_at);
  const std::string why = Reason(result.why_left);
  switch (result.left) {
    case Leftover::kNone:
      break;
    case Leftover::kPlaceholder:
      message += "; " + quoted_from + " ist unveraendert, aber der leere " +
                 "Platzhalter " + left_at +
                 " liess sich nicht entfernen: " + why;
      break;
    case Leftover::kUnconfirmed:
      message += "; " + quoted_from + " ist unveraendert; ob " + left_at +
                 " der leere Platzhalter dieses Laufs ist oder was ein " +
                 "anderes Programm an seine Stelle setzte, liess sich nicht " +
                 "feststellen: " + why;
      break;
    case Leftover::kSecondName:
      message +=
          "; die Datei traegt nun auch den Namen " + left_at + ": " + why;
      break;
    case Leftover::kTheirsOfNew:
      message +=
          "; was unterdessen den neuen Namen bekam, liegt nun unter " + left_at;
      break;
    case Leftover::kTheirsOfOld:
      message += "; was ein anderes Programm unterdessen unter " + quoted_from +
                 " ablegte, liegt nun unter " + left_at;
      break;
    case Leftover::kOldUnconfirmed:
      message += "; was zuletzt " + quoted_from + " hiess, liegt nun unter " +
                 left_at + "; ob es die Datei selbst ist oder was ein " +
                 "anderes Programm unterdessen dort ablegte, liess sich " +
                 "nicht feststellen: " + why;
      break;
    case Leftover::kFileAside:
      message += "; die Datei selbst liegt nun unter " + left_at + ": " + why;
      break;
    case Leftover::kTheirsOfOldTwice:
      message += "; was ein anderes Programm unterdessen unter " + quoted_from +
                 " ablegte, liegt wieder dort, traegt aber auch den " +
                 "versteckten Namen " + left_at +
                 ", der entfernt werden kann: " + why;
      break;
    case Leftover::kTheirsOfNewTwice:
      message += "; was unterdessen den neuen Namen bekam, traegt ihn " +
                 std::string("wieder, aber auch den versteckten Namen ") +
                 left_at + ", der entfernt werden kann: " + why;
      break;
    case Leftover::kEmptyFile:
      message += "; die leere Datei " + left_at +
                 " dieses Laufs liess sich nicht entfernen: " + why;
      break;
    case Leftover::kUntilClosed:
      message +=
          "; haelt ein Programm auf diesem Rechner die Datei offen, "
          "traegt sie noch einen versteckten Namen (.nfs...) des "
          "NFS-Clients, bis es sie schliesst";
      break;
    case Leftover::kEarlierName:
      message += "; sie heisst auch " + left_at +
                 "; ist kein Lauf mehr dabei, kann einer der beiden Namen " +
                 "entfernt werden";
      break;
  }
  if (!look_alike.empty())
    message += "; es gibt aber " + Quoted(look_alike) +
               ", das gleich aussieht, in der anderen Unicode-Normalform " +
               "(NFC/NFD)";
  if (!renamed_to.empty())
    message += "; ein abgebrochener Lauf von stempix hat es schon in " +
               Quoted(renamed_to) + " umbenannt; dieselbe Datei traegt " +
               "noch den versteckten Namen " + Quoted(second_name) +
               ", der entfernt werden kann";
  return Line(message);
}

std::string NoEntryName(std::string_view name) {
  return Line(Quoted(name) +
              " endet nicht mit einem Datei- oder Verzeichnisnamen");
}

std::string NotADirectory(std::string_view name) {
  return Line(Quoted(name) + " ist kein Verzeichnis; nichts umbenannt");
}

std::string WriteFailure(const OsStatus& status) {
  return Line("Schreiben auf die Standardausgabe fehlgeschlagen: " +
              Reason(status));
}

std::string ClockFailure() {
  return Line("Datum und Uhrzeit lassen sich nicht lesen; nichts umbenannt");
}

std::string UnquotedName(std::string_view name) {
  return Line(Quoted(name) +
              " wurde ohne Anfuehrungszeichen in mehrere Parameter geteilt; "
              "Namen mit Leerzeichen in Anfuehrungszeichen setzen; nichts "
              "umbenannt");
}

std::string RefusalMessage(const Refusal& refusal) {
  std::string text;
  switch (refusal.why) {
    case Why::kInexact:
      text =
          "die Befehlszeile enthaelt Zeichen ohne gueltige Unicode-Form "
          "(einzelne Surrogate)";
      break;
    case Why::kEscapedQuote:
      text = Quoted(refusal.name) +
             " kam mit \\\" mitten im Namen an, wie andere Programme ein "
             "Anfuehrungszeichen im Parameter schreiben; ein Windows-Name "
             "kann keines enthalten";
      break;
    case Why::kControlSeparator:
      text = Quoted(refusal.name) +
             " endete an einem Steuerzeichen, das die Befehlszeile teilte; ein "
             "Windows-Name kann keines enthalten";
      break;
    case Why::kControlBefore:
      text = Quoted(refusal.name) +
             " folgte auf ein Steuerzeichen, das die Befehlszeile teilte; ein "
             "Windows-Name kann keines enthalten";
      break;
    case Why::kMissingName:
      text = "nach /time fehlt der Dateiname";
      break;
    case Why::kWildcard:
      text = Quoted(refusal.name) +
             " enthaelt ein Platzhalterzeichen (* oder ?): Windows uebergibt "
             "Platzhalterzeichen unerweitert, und stempix datiert je Aufruf "
             "eine Datei; jede Datei eines Ordners stempelt die Stapeldatei "
             "aus LIESMICH.txt, markierte Dateien das Kontextmenue des "
             "Explorers (Datum anhaengen)";
      break;
  }
  return Line(text + "; nichts umbenannt");
}

std::string AliasNotCarried(std::string_view alias) {
  return Line(Quoted(alias) +
              " ist ein Kurzname, dessen langer Name keine gueltige "
              "Unicode-Form hat (einzelne Surrogate); den Kurznamen zu "
              "stempeln verloere den langen Namen; nichts umbenannt");
}

std::string IgnoredArguments(const std::vector<IgnoredArgument>& ignored) {
  if (ignored.empty()) return "";
  const Argument& first = ignored.front().argument;
  std::string text = first.exact ? Quoted(first.text)
                                 : "ein Parameter ohne gueltige Unicode-Form";
  if (ignored.size() == 2) text += " und 1 weiterer Parameter";
  if (ignored.size() > 2)
    text += " und " + std::to_string(ignored.size() - 1) + " weitere Parameter";
  text += " nicht beachtet";
  const auto any = [&](Passed why) {
    return std::any_of(ignored.begin(), ignored.end(),
                       [&](const IgnoredArgument& a) { return a.why == why; });
  };
  if (any(Passed::kOneFilePerRun))
    text += "; stempix benennt je Aufruf eine Datei um";
  if (any(Passed::kOptionMisplaced))
    text +=
        "; /time gilt nur direkt vor dem Namen oder als einziger Parameter "
        "nach ihm";
  if (any(Passed::kMisspeltOption))
    text += "; die Uhrzeit haengt nur die Option /time an";
  return Line(text);
}

std::string UsageHint(std::string_view name) {
  return Line(Quoted(name) +
              " ist keine Option von stempix; ohne Parameter aufgerufen "
              "zeigt stempix, wie es aufgerufen wird");
}
