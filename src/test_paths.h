// Where the build put what the tests run. The definitions are generated
// into the build folder (test_paths.cc there), so that no path of the build
// enters the tests' own code and a compiler cache serves it to any clone.
#ifndef STEMPIX_TEST_PATHS_H_
#define STEMPIX_TEST_PATHS_H_

// The program under test, as the build host names it.
extern const char kBuiltProgram[];

#ifndef _WIN32
// What runs the program on the build host: "" where the host runs it
// itself, else the emulator of a cross build's processor (QEMU).
extern const char kProgramEmulator[];
#else
// The helper that shows how a program's C run-time splits its command line
// (argv_echo-win32.cc).
extern const char kBuiltArgvEcho[];
// The fuzzer's corpus of command lines, in the source tree.
extern const char kFuzzCorpus[];
#endif

#endif  // STEMPIX_TEST_PATHS_H_
