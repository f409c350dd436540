# The Windows executable is checked as a file: machine, subsystem, imports,
# version record, icon and manifest.
if(WIN32)
  find_program(STEMPIX_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH
               REQUIRED)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(STEMPIX_MACHINE i386)
  else()
    set(STEMPIX_MACHINE amd64)
  endif()
  set(STEMPIX_EXE_TEXTS ${PROJECT_VERSION} ${STEMPIX_PRODUCT_VERSION_TEXT}
                        ${STEMPIX_COMPANY} ${STEMPIX_COPYRIGHT}
                        ${STEMPIX_SUMMARY})
  set(check_exe ${CMAKE_SOURCE_DIR}/tests/check_exe.py)
  add_test(NAME exe_file
           COMMAND ${STEMPIX_SYSTEM_PYTHON} ${check_exe} $<TARGET_FILE:stempix>
                   ${STEMPIX_MACHINE} ${STEMPIX_EXE_TEXTS})
  # The context menu's launcher, a program of the Windows subsystem.
  add_test(NAME launcher_file
           COMMAND ${STEMPIX_SYSTEM_PYTHON} ${check_exe}
                   --launcher $<TARGET_FILE:stempixw> ${STEMPIX_MACHINE}
                   ${STEMPIX_EXE_TEXTS})
endif()

# The packages, built into temporary folders and checked there.
if(STEMPIX_SANITIZE)
  # The packages are built from the release build, not this one.
elseif(NOT WIN32 AND CMAKE_CROSSCOMPILING)
  # The other architectures' packages are checked as the release built
  # them (tests/release_test.sh).
elseif(NOT WIN32)
  add_test(NAME install COMMAND ${CMAKE_SOURCE_DIR}/tests/install_test.sh
                                ${CMAKE_BINARY_DIR} ${STEMPIX_RELEASE_VERSION})
  add_test(NAME deb COMMAND ${CMAKE_SOURCE_DIR}/tests/deb_test.sh
                            ${STEMPIX_RELEASE_VERSION} ${STEMPIX_SUMMARY_ASCII}
                            ${STEMPIX_COMPANY} ${CMAKE_BINARY_DIR})
  # Checks of what a release ships: they need the release's tools (cpack,
  # lintian, groff, mandoc), which the quick tier (./mk check) leaves out.
  set_tests_properties(install deb PROPERTIES LABELS package)
elseif(CMAKE_SIZEOF_VOID_P EQUAL 4)
  # The zip ships the 32-bit build.
  add_test(NAME zip COMMAND ${CMAKE_SOURCE_DIR}/tests/zip_test.sh
                            ${CMAKE_BINARY_DIR} ${STEMPIX_RELEASE_VERSION}
                            ${STEMPIX_EXE_TEXTS})
endif()

# The 32-bit build runs under 32-bit Wine, which needs a kernel that runs
# 32-bit programs; where the host's kernel does not, ./mk test runs this
# build's tests in an emulated PC (vm/run). Run where neither is the case,
# they fail, and this test says why.
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME runs_32bit COMMAND ${CMAKE_SOURCE_DIR}/tests/can_run_32bit.sh)
  # On 64-bit Windows the program's own names are not redirected.
  add_test(NAME wow64 COMMAND ${CMAKE_SOURCE_DIR}/tests/wow64_test.sh
                              $<TARGET_FILE:stempix>)
  # The installer, built from this program as a release builds it; one of
  # the same version with another LIESMICH.txt, for the codes; an older
  # release (the release number one lower, with another LIESMICH.txt); and
  # the packages from before release numbers, all of version 1.2.0.3, as
  # two earlier commits built them: the first installer, and the last
  # before release numbers, which kept the values of what it made.
  set(msi ${CMAKE_BINARY_DIR}/stempix-${STEMPIX_RELEASE_VERSION}-win32.msi)
  set(other_msi ${CMAKE_BINARY_DIR}/stempix-other-win32.msi)
  set(older_msi ${CMAKE_BINARY_DIR}/stempix-older-win32.msi)
  math(EXPR older_release "${STEMPIX_RELEASE} - 1")
  set(older_version
      ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${older_release})
  set(earlier_commits 583045eb129d51f98bfd8ee7ca4d2a3cc2ed670e
                      e2137233ed46ddcaa9cd6b0d1ba9364d25046dfa)
  set(earlier_msis)
  set(earlier_commands)
  foreach(commit ${earlier_commits})
    string(SUBSTRING ${commit} 0 7 short)
    set(earlier ${CMAKE_BINARY_DIR}/stempix-earlier-${short}-win32.msi)
    list(APPEND earlier_msis ${earlier})
    list(APPEND earlier_commands
      COMMAND ${CMAKE_SOURCE_DIR}/tests/earlier_msi.sh ${commit}
              ${CMAKE_BINARY_DIR} $<TARGET_FILE:stempix>
              ${CMAKE_BINARY_DIR}/earlier.txt ${earlier} ${STEMPIX_COMPANY}
              ${STEMPIX_SUMMARY})
  endforeach()
  add_custom_command(
    OUTPUT ${msi} ${other_msi} ${older_msi} ${earlier_msis}
    COMMAND ${CMAKE_SOURCE_DIR}/pkg/msi.sh ${CMAKE_BINARY_DIR}
            $<TARGET_FILE:stempix> ${CMAKE_BINARY_DIR}/LIESMICH.txt ${msi}
    COMMAND ${CMAKE_COMMAND} -E echo older > ${CMAKE_BINARY_DIR}/older.txt
    COMMAND ${CMAKE_SOURCE_DIR}/pkg/msi.sh ${CMAKE_BINARY_DIR}
            $<TARGET_FILE:stempix> ${CMAKE_BINARY_DIR}/older.txt ${other_msi}
    COMMAND ${CMAKE_SOURCE_DIR}/pkg/msi.sh ${CMAKE_BINARY_DIR}
            $<TARGET_FILE:stempix> ${CMAKE_BINARY_DIR}/older.txt ${older_msi}
            ${older_version}
    COMMAND ${CMAKE_COMMAND} -E echo earlier > ${CMAKE_BINARY_DIR}/earlier.txt
    ${earlier_commands}
    DEPENDS stempix stempixw ${CMAKE_SOURCE_DIR}/pkg/msi.sh
            ${CMAKE_SOURCE_DIR}/tests/earlier_msi.sh
            ${CMAKE_BINARY_DIR}/stempix.wxs ${CMAKE_BINARY_DIR}/msi.env
            ${CMAKE_BINARY_DIR}/LIESMICH.txt ${CMAKE_BINARY_DIR}/stempix.ico
    COMMENT "Building the installers")
  add_custom_target(msi ALL DEPENDS ${msi} ${other_msi} ${older_msi}
                                    ${earlier_msis})
  # The package's own checks run no 32-bit code (./mk test runs them on the
  # host when the 32-bit suite goes to the emulated PC); the runs of the
  # installed program do.
  add_test(NAME msi COMMAND ${CMAKE_SOURCE_DIR}/tests/msi_test.sh package
                            ${msi} ${other_msi} ${older_msi}
                            ${CMAKE_BINARY_DIR}/stempix.ico ${earlier_msis})
  # Explorer's way to a verb of every file, for the installed verbs.
  add_executable(shell_verb tests/shell_verb-win32.cc)
  target_compile_options(shell_verb PRIVATE -municode)
  target_link_options(shell_verb PRIVATE -municode)
  target_link_libraries(shell_verb PRIVATE shell32)
  add_test(NAME msi_run COMMAND ${CMAKE_SOURCE_DIR}/tests/msi_test.sh run ${msi}
                                $<TARGET_FILE:shell_verb>)
  # Among the first to start (see the program tests' parts below): in an
  # emulated PC it takes nearly as long as one of them.
  set_tests_properties(msi_run PROPERTIES COST 900)
  # Both install the same product, into the suite's prefix where they share
  # one: side by side, each would find the other's installation.
  set_tests_properties(msi msi_run PROPERTIES RESOURCE_LOCK installed_product)
endif()

# A cross build without an emulator runs no program.
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  return()
endif()
# A cross build whose tests the host's kernel runs itself, by the target's
# loader: where this kernel runs none of its code, they cannot run at all.
if(STEMPIX_NATIVE_LOADER)
  execute_process(COMMAND ${STEMPIX_NATIVE_LOADER} --version
                  RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
  if(failed)
    message(FATAL_ERROR "this kernel cannot run ${STEMPIX_DEB_ARCH} programs,"
            " so the ${STEMPIX_DEB_ARCH} tests cannot run here; ./mk test runs"
            " them where it can (tests/can_run_32bit.sh)")
  endif()
endif()

# A name that is a symbolic link: the links are made on the host, as Wine
# makes none. LIESMICH's batch file over a folder's files, run by cmd. And
# the context menu's launcher.
if(WIN32)
  add_test(NAME links COMMAND ${CMAKE_SOURCE_DIR}/tests/links_test.sh
                              ${CMAKE_CROSSCOMPILING_EMULATOR}
                              $<TARGET_FILE:stempix>)
  add_test(NAME loop COMMAND ${CMAKE_SOURCE_DIR}/tests/loop_test.sh
                             $<TARGET_FILE:stempix> ${CMAKE_BINARY_DIR}/LIESMICH.txt)
  # The context menu's launcher, which runs the program beside it.
  add_test(NAME launcher COMMAND ${CMAKE_SOURCE_DIR}/tests/launcher_test.sh
                                 ${CMAKE_CROSSCOMPILING_EMULATOR}
                                 $<TARGET_FILE:stempixw>)
endif()

# GoogleTest: Debian's build for the host, its sources for a cross build.
if(CMAKE_CROSSCOMPILING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest
                   EXCLUDE_FROM_ALL SYSTEM)
  set(STEMPIX_GTEST gtest_main)
else()
  find_package(GTest REQUIRED)
  set(STEMPIX_GTEST GTest::gtest_main)
endif()

set(STEMPIX_UNIT_TESTS
  src/command_line_test.cc
  src/console_window_test.cc
  src/dated_name_test.cc
  src/path_syntax_test.cc
  src/quoting_test.cc
  src/messages_test.cc
  src/raw_command_line_test.cc
  src/stamp_test.cc
  src/time_zone_test.cc)
if(WIN32)
  list(APPEND STEMPIX_UNIT_TESTS src/paths-win32_test.cc src/utf16-win32_test.cc
                                 src/wow64-win32_test.cc src/launcher-win32_test.cc
                                 src/launcher-win32.cc)
else()
  list(APPEND STEMPIX_UNIT_TESTS src/fs_kind-posix_test.cc
                                 src/fallback_outcome-posix_test.cc src/os-posix_test.cc
                                 src/termination-posix_test.cc)
endif()
add_executable(stempix_unit_tests ${STEMPIX_UNIT_TESTS})
target_link_libraries(stempix_unit_tests PRIVATE stempix_core ${STEMPIX_GTEST})

set(STEMPIX_PROGRAM_TESTS src/stempix_test.cc src/stempix_arguments_test.cc
                          src/stempix_output_test.cc src/test_process.cc)
if(WIN32)
  list(APPEND STEMPIX_PROGRAM_TESTS src/command_line-win32_test.cc
                                    src/stempix-win32_test.cc
                                    src/test_process-win32.cc)
else()
  list(APPEND STEMPIX_PROGRAM_TESTS src/stempix-posix_test.cc
                                    src/fault_test.cc src/test_process-posix.cc)
endif()
add_executable(stempix_program_tests ${STEMPIX_PROGRAM_TESTS})
target_include_directories(stempix_program_tests PRIVATE
                           src ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(stempix_program_tests PRIVATE ${STEMPIX_GTEST})
# Where the tests find what they run, in a generated source file rather than
# on the compiler's command line: a path there would differ in every clone
# and keep a compiler cache (./mk test's ccache) from serving any of the
# tests' code, their precompiled header included.
string(CONCAT STEMPIX_TEST_PATHS
  "#include \"test_paths.h\"\n"
  "const char kBuiltProgram[] = \"$<TARGET_FILE:stempix>\";\n")
if(WIN32)
  string(APPEND STEMPIX_TEST_PATHS
    "const char kBuiltArgvEcho[] = \"$<TARGET_FILE:argv_echo>\";\n"
    "const char kFuzzCorpus[] = \"${CMAKE_SOURCE_DIR}/fuzz/command_line\";\n")
else()
  # The program is static: the emulator alone runs it, or nothing where
  # the kernel runs its code (cmake/linux-cross.cmake).
  string(APPEND STEMPIX_TEST_PATHS
    "const char kProgramEmulator[] = \"${STEMPIX_PROGRAM_EMULATOR}\";\n")
endif()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/generated/test_paths.cc
     CONTENT "${STEMPIX_TEST_PATHS}")
target_sources(stempix_program_tests PRIVATE
               ${CMAKE_BINARY_DIR}/generated/test_paths.cc)
add_dependencies(stempix_program_tests stempix)
if(WIN32)
  # Windows' own readings of the fuzzer's lines: shell32's
  # CommandLineToArgvW, and the C run-time's argv as a helper program gets
  # it.
  add_executable(argv_echo tests/argv_echo-win32.cc)
  target_compile_options(argv_echo PRIVATE -municode)
  target_link_options(argv_echo PRIVATE -municode)
  add_dependencies(stempix_program_tests argv_echo)
  target_link_libraries(stempix_program_tests PRIVATE shell32)
endif()

# The tests' own code is most of what a build compiles, and optimizing it
# is most of that time; it is built without, while the code under test,
# stempix_core and the program, keeps the build's optimization.
# GoogleTest's header, the larger part of what is left, is read once per
# target.
foreach(tests stempix_unit_tests stempix_program_tests)
  target_compile_options(${tests} PRIVATE -O0)
  target_precompile_headers(${tests} PRIVATE <gtest/gtest.h>)
endforeach()
if(CMAKE_CROSSCOMPILING)
  target_compile_options(gtest PRIVATE -O0)
  target_compile_options(gtest_main PRIVATE -O0)
endif()

if(CMAKE_CROSSCOMPILING AND WIN32)
  # Each test run starts the emulator, so each program is one test; the
  # program tests, by far the longest, are four parts, which start first
  # and run side by side where ctest runs tests so: the two longest tests
  # each alone, and the rest in two halves (GoogleTest's shards). The
  # halves alone kept one of the two longest each, and the half with the
  # command-line test ran on alone for a minute in the emulated PC.
  # Both programs run through tests/whole_output.sh, which waits for the
  # program alone, not for what Wine started from it.
  set_property(TARGET stempix_unit_tests stempix_program_tests
    PROPERTY CROSSCOMPILING_EMULATOR
    ${CMAKE_SOURCE_DIR}/tests/whole_output.sh ${CMAKE_CROSSCOMPILING_EMULATOR})
  add_test(NAME unit COMMAND stempix_unit_tests)
  set(longest
    "command_line CommandLineWindowsTest.ArgumentsAsTheCRuntimeReadsThem 950"
    "concurrent ProgramTest.ConcurrentRunsNeverLoseOrReplaceAFile 700")
  set(filters "")
  foreach(part IN LISTS longest)
    separate_arguments(part)
    list(GET part 0 name)
    list(GET part 1 filter)
    list(GET part 2 cost)
    add_test(NAME program_${name}
             COMMAND stempix_program_tests --gtest_filter=${filter})
    # A renamed test would leave the part with none.
    set_tests_properties(program_${name} PROPERTIES COST ${cost}
                         FAIL_REGULAR_EXPRESSION "Running 0 tests")
    list(APPEND filters ${filter})
  endforeach()
  string(JOIN ":" others ${filters})
  foreach(shard 0 1)
    add_test(NAME program_${shard}
             COMMAND stempix_program_tests --gtest_filter=-${others})
    set_tests_properties(program_${shard} PROPERTIES COST 1000 ENVIRONMENT
      "GTEST_TOTAL_SHARDS=2;GTEST_SHARD_INDEX=${shard}")
  endforeach()
  # Wine gives the Linux side a file's name in the locale's character set:
  # without a UTF-8 locale (none at all under "su -"), a name outside ASCII
  # cannot be made or found. Every test that runs Wine has one.
  get_property(wine_tests DIRECTORY PROPERTY TESTS)
  set_tests_properties(${wine_tests} PROPERTIES ENVIRONMENT_MODIFICATION
                       "LC_ALL=set:C.UTF-8")
else()
  # Under QEMU's user-mode emulator too (a cross build for Linux), each
  # test is one run of its program: QEMU starts in a moment.
  include(GoogleTest)
  # The locales of the target's C library are files in its byte order: a
  # cross build's tests take the C.UTF-8 locale from Debian's package for
  # the target (tools/sysroot.sh).
  set(locale "")
  if(STEMPIX_DEB_ARCH)
    set(locale ENVIRONMENT "LOCPATH=${STEMPIX_SYSROOT}/usr/lib/locale")
  endif()
  # Listing the tests runs each program once after its build; under QEMU,
  # on a machine busy with other steps of ./mk test, that can take longer
  # than the five seconds that CMake allows unless told.
  set(discovery DISCOVERY_TIMEOUT 300)
  gtest_discover_tests(stempix_unit_tests ${discovery}
                       PROPERTIES LABELS unit ${locale})
  # The tests that make the host's kernel do the work, labelled so: strace's
  # ptrace (which would trace QEMU, not the program) and FUSE mounts. A cross
  # build's tests leave them out (CMakePresets.json).
  set(host_kernel "FaultTest.*:FuseTest.*")
  gtest_discover_tests(stempix_program_tests ${discovery}
                       TEST_FILTER "-${host_kernel}"
                       PROPERTIES LABELS program ${locale})
  gtest_discover_tests(stempix_program_tests ${discovery}
                       TEST_FILTER "${host_kernel}"
                       PROPERTIES LABELS host_kernel)
endif()
