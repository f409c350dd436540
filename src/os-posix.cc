// The operating system layer for Linux and other POSIX hosts.

#include "os-posix.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <limits.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <uninorm.h>
#include <unistd.h>

#include <iterator>
#include <optional>
#include <tuple>
#include <utility>

#include "errors-posix.h"
#include "no_replace-posix.h"
#include "os.h"
#include "path_syntax.h"
#include "termination-posix.h"
#include "time_zone.h"

namespace {

// Why a write to an output failed: a closed output has reasons of its own.
OsStatus WriteError(int code) {
  if (code == EPIPE || code == EBADF) return {OsError::kOutputClosed, code};
  return FromErrno(code);
}

// True when the zone file |file| holds a zone, or, for the default zone,
// when there is none (then the time is UTC, as it says).
bool ZoneFileLoads(const std::string& file, bool default_zone) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return default_zone && errno == ENOENT;
  char magic[4];
  const bool zone = read(fd, magic, sizeof magic) == sizeof magic &&
                    memcmp(magic, "TZif", sizeof magic) == 0;
  close(fd);
  return zone;
}

// After tzset(): true when the time zone that TZ or /etc/localtime names was
// loaded. The C library takes one that cannot be for UTC without a word, and
// the stamp would be wrong. An empty TZ, a POSIX rule and an unset TZ
// without /etc/localtime need no file and mean what they say.
//
// The C library has read the zone file already; its names tell, without a
// second read, in all but two cases. A zone file that loads names both
// halves of the year (the standard name twice where the zone keeps no
// daylight time), while a TZ whose file does not load leaves the daylight
// name empty, unless the value begins like a rule (a name, then an offset),
// which the library then reads in part. And an unset TZ whose
// /etc/localtime does not load reads as UTC, as a UTC zone file does.
bool ZoneLoaded() {
  const char* tz = getenv("TZ");
  if (tz == nullptr) {
    const bool utc = strcmp(tzname[0], "UTC") == 0 &&
                     strcmp(tzname[1], "UTC") == 0 && timezone == 0;
    return !utc || ZoneFileLoads("/etc/localtime", true);
  }
  std::string_view spec = tz;
  if (spec.starts_with(':')) spec.remove_prefix(1);
  if (spec.empty() || spec == "UTC" || spec == "GMT" || IsPosixTzRule(spec))
    return true;
  if (!BeginsLikePosixTzRule(spec)) return tzname[1][0] != '\0';
  std::string file;
  if (spec.front() != '/') {
    const char* dir = getenv("TZDIR");
    file = dir != nullptr && *dir != '\0' ? dir : "/usr/share/zoneinfo";
    file += '/';
  }
  file += spec;
  return ZoneFileLoads(file, false);
}

OsStatus WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written > 0) {
      text.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    // Nothing taken and no error: a file system that does this would keep
    // the loop busy for ever.
    if (written == 0) return {OsError::kOutputStalled, 0};
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN) return WriteError(errno);
    // An output that does not block and takes nothing: wait for room, but
    // not for ever.
    struct pollfd room = {fd, POLLOUT, 0};
    const int ready = poll(&room, 1, kStalledWriteMilliseconds);
    if (ready < 0 && errno != EINTR) return WriteError(errno);
    if (ready == 0) return {OsError::kOutputStalled, EAGAIN};
  }
  return kOk;
}

}  // namespace

std::optional<LocalTime> LocalTimeAt(const struct timespec& moment) {
  struct tm local;
  if (localtime_r(&moment.tv_sec, &local) == nullptr) return std::nullopt;
  const long year = local.tm_year + 1900L;
  if (year < 0 || year > UINT16_MAX) return std::nullopt;
  return LocalTime{static_cast<std::uint16_t>(year),
                   static_cast<std::uint16_t>(local.tm_mon + 1),
                   static_cast<std::uint16_t>(local.tm_mday),
                   static_cast<std::uint16_t>(local.tm_hour),
                   static_cast<std::uint16_t>(local.tm_min),
                   static_cast<std::uint16_t>(local.tm_sec),
                   static_cast<std::uint16_t>(moment.tv_nsec / 1000000)};
}

bool OutputTakesUtf8() {
  // Only a message needs the locale, so only a message loads it.
  static const bool utf8 = [] {
    setlocale(LC_CTYPE, "");
    return strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  }();
  return utf8;
}

std::string ErrorCodeName(int code) {
  const char* name = strerrorname_np(code);
  return name ? name : "";
}

void PrepareProcess() {
  // A closed pipe and a file size limit give errors, not deaths by signal.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

CommandLine ProgramArguments(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    // The shell keeps no trace of what separated the words it split.
    line.push_back({.text = argv[i], .separator = i + 1 < argc ? " " : ""});
  }
  return line;
}

bool EntryExists(const std::string& name) {
  struct stat status;
  return fstatat(AT_FDCWD, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

std::vector<std::string> EntriesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* const listing = opendir(folder.empty() ? "." : folder.c_str());
  if (listing == nullptr) return names;
  while (const struct dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(listing);
  return names;
}

namespace {

// |name| in the normal form |form|; nothing where it is not UTF-8.
std::optional<std::string> Normalized(const std::string& name, uninorm_t form) {
  std::size_t length = 0;
  uint8_t* const normal =
      u8_normalize(form, reinterpret_cast<const uint8_t*>(name.data()),
                   name.size(), nullptr, &length);
  if (!normal) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(normal), length);
  free(normal);
  return text;
}

}  // namespace

std::optional<std::string> LookAlikeEntry(const std::string& name) {
  for (const uninorm_t form : {UNINORM_NFC, UNINORM_NFD}) {
    const std::optional<std::string> other = Normalized(name, form);
    if (other && *other != name && EntryExists(*other)) return other;
  }
  return std::nullopt;
}

NameRules HostNameRules() { return kPosixNameRules; }

std::optional<LocalTime> ReadLocalClock() {
  struct timespec now;
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return std::nullopt;
  tzset();
  if (!ZoneLoaded()) return std::nullopt;
  return LocalTimeAt(now);
}

std::optional<KilledRun> LeftByAKilledRun(const std::string& name) {
  return LeftByAnotherRun(name);
}

void EndIfTerminated() { TerminationsDeferred::EndIfTerminated(); }

// Names are spelled one way only, and the rename goes by name: nothing is
// held.
struct EntryToRename::Held {};

// A name meant as a directory ends in a slash, which the kernel takes as
// meaning only a directory itself.
EntryToRename::EntryToRename(const std::string& name, bool /*directory_only*/)
    : name_(name), spelled_(WithoutTrailingSeparators(name, kPosixNameRules)) {}

EntryToRename::~EntryToRename() = default;

RenameResult EntryToRename::RenameTo(const std::string& to) {
  return RenameNoReplace(name_, to);
}

OsStatus WriteStdout(std::string_view text) {
  return WriteAll(STDOUT_FILENO, text);
}

void WriteStderr(std::string_view text) { WriteAll(STDERR_FILENO, text); }

// A terminal stays open after the run: nothing to wait for.
ConsoleFacts ReadConsoleFacts() { return {}; }

void WaitForKey(std::string_view) {}
