#include "messages.h"

namespace {

constexpr std::string_view kProgram = "stempix: ";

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
    case OsError::kOutputClosed:
      return "Ausgabe ist geschlossen";
    case OsError::kOther:
      break;
  }
  return "Systemfehler " + std::to_string(status.code);
}

// |name| in single quotes, with control bytes written as escapes so that the
// report stays on one line.
std::string Quoted(std::string_view name) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string quoted = "'";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\n') {
      quoted += "\\n";
    } else if (byte < 0x20 || byte == 0x7f) {
      quoted += "\\x";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 0xf];
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

std::string RenameFailure(std::string_view from, std::string_view to,
                          const OsStatus& status) {
  return std::string(kProgram) + Quoted(from) + " kann nicht in " + Quoted(to) +
         " umbenannt werden: " + Reason(status) + "\n";
}

std::string NoEntryName(std::string_view name) {
  return std::string(kProgram) + Quoted(name) +
         " endet nicht mit einem Datei- oder Verzeichnisnamen\n";
}

std::string WriteFailure(const OsStatus& status) {
  return std::string(kProgram) +
         "Schreiben auf die Standardausgabe fehlgeschlagen: " + Reason(status) +
         "\n";
}
