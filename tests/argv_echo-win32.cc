// A helper of the Windows tests: writes the arguments that the C run-time
// hands to wmain, each in UTF-8 and ended by a NUL, to standard output, so
// that a test can compare them with the command-line reader's.

#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
  std::string out;
  for (int i = 1; i < argc; ++i) {
    // The size counts the NUL at the end, which the output keeps.
    const int size = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0,
                                         nullptr, nullptr);
    if (size <= 0) return 1;
    std::string argument(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, argument.data(), size, nullptr,
                        nullptr);
    out += argument;
  }
  DWORD written = 0;
  return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(),
                   static_cast<DWORD>(out.size()), &written, nullptr) &&
                 written == out.size()
             ? 0
             : 1;
}
