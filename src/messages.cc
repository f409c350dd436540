#include "messages.h"

#include <algorithm>

#include "os.h"
#include "quoting.h"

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
                          std::string_view private_name) {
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
    case Leftover::kPlaceholderOrTheirs:
      message += "; " + quoted_from + " ist unveraendert; ob " + left_at +
                 " der leere Platzhalter dieses Laufs ist oder was ein " +
                 "anderes Programm an seine Stelle setzte, liess sich nicht " +
                 "feststellen: " + why;
      break;
    case Leftover::kSecondName:
      // Without a reason where nothing failed: the file was linked or put
      // back under that name, and no removal of it was tried.
      message += "; die Datei traegt nun auch den Namen " + left_at;
      if (result.why_left.error != OsError::kNone) message += ": " + why;
      if (!result.also_at.empty())
        message += "; und den versteckten Namen " + Quoted(result.also_at) +
                   ", der entfernt werden kann";
      break;
    case Leftover::kUncertain:
      message += "; ob der Schritt geschah, liess sich nicht feststellen (" +
                 why + "): die Datei kann nun auch " + left_at +
                 (result.also_at.empty() ? std::string()
                                         : " oder " + Quoted(result.also_at)) +
                 " heissen";
      break;
    case Leftover::kTheirsOfNewAside:
      message +=
          "; was unterdessen den neuen Namen bekam, liegt nun unter " + left_at;
      break;
    case Leftover::kTheirsOfOldAside:
      message += "; was ein anderes Programm unterdessen unter " + quoted_from +
                 " ablegte, liegt nun unter " + left_at;
      break;
    case Leftover::kFileOrTheirsAside:
      message += "; was zuletzt " + quoted_from + " hiess, liegt nun unter " +
                 left_at + "; ob es die Datei selbst ist oder was ein " +
                 "anderes Programm unterdessen dort ablegte, liess sich " +
                 "nicht feststellen: " + why;
      break;
    case Leftover::kFileAside:
      message += "; die Datei selbst liegt nun unter " + left_at + ": " + why;
      break;
    case Leftover::kTheirsOfOldPutBackAndAside:
      message += "; was ein anderes Programm unterdessen unter " + quoted_from +
                 " ablegte, liegt wieder dort, traegt aber auch den " +
                 "versteckten Namen " + left_at +
                 ", der entfernt werden kann: " + why;
      break;
    case Leftover::kTheirsOfNewPutBackAndAside:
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
               "noch den versteckten Namen " + Quoted(private_name) +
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
    case Refused::kInexact:
      text =
          "die Befehlszeile enthaelt Zeichen ohne gueltige Unicode-Form "
          "(einzelne Surrogate)";
      break;
    case Refused::kEscapedQuote:
      text = Quoted(refusal.name) +
             " kam mit \\\" mitten im Namen an, wie andere Programme ein "
             "Anfuehrungszeichen im Parameter schreiben; ein Windows-Name "
             "kann keines enthalten";
      break;
    case Refused::kControlSeparator:
      text = Quoted(refusal.name) +
             " endete an einem Steuerzeichen, das die Befehlszeile teilte; ein "
             "Windows-Name kann keines enthalten";
      break;
    case Refused::kControlBefore:
      text = Quoted(refusal.name) +
             " folgte auf ein Steuerzeichen, das die Befehlszeile teilte; ein "
             "Windows-Name kann keines enthalten";
      break;
    case Refused::kMissingName:
      text = "nach /time fehlt der Dateiname";
      break;
    case Refused::kWildcard:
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
