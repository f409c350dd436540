#include "errors-win32.h"

OsStatus FromWindowsError(DWORD code) {
  const int number = static_cast<int>(code);
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return {OsError::kNotFound, number};
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return {OsError::kExists, number};
    case ERROR_ACCESS_DENIED:
      return {OsError::kAccessDenied, number};
    case ERROR_FILENAME_EXCED_RANGE:
      return {OsError::kNameTooLong, number};
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_PARAMETER:
      return {OsError::kInvalidName, number};
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return {OsError::kBusy, number};
    case ERROR_WRITE_PROTECT:
      return {OsError::kReadOnly, number};
    case ERROR_NOT_SAME_DEVICE:
      return {OsError::kCrossDevice, number};
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return {OsError::kNotSupported, number};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return {OsError::kNoSpace, number};
    default:
      return {OsError::kOther, number};
  }
}
