#include "launcher-win32.h"

#include "raw_command_line.h"

std::wstring ChildCommandLine(std::wstring_view own_line,
                              std::wstring_view program) {
  std::wstring line = L"\"";
  line += program;
  line += L'"';
  line += own_line.substr(ArgumentsStart(own_line));
  return line;
}

std::wstring FailureText(std::wstring_view output, unsigned long status) {
  while (!output.empty() && (output.back() == L'\n' || output.back() == L'\r' ||
                             output.back() == L' '))
    output.remove_suffix(1);
  if (!output.empty()) return std::wstring(output);
  return L"stempix endete mit dem Status " + std::to_wstring(status) +
         L", ohne eine Meldung.";
}

std::wstring StartFailureText(std::wstring_view program,
                              std::wstring_view reason) {
  while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' ||
                             reason.back() == L' ' || reason.back() == L'.'))
    reason.remove_suffix(1);
  std::wstring text = L"stempixw: ";
  text += program;
  text += L" kann nicht gestartet werden: ";
  text += reason;
  return text;
}
