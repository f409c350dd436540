// The reasons that POSIX error numbers give.

#include "errors-posix.h"

#include <errno.h>

OsStatus FromErrno(int code) {
  switch (code) {
    case ENOENT:
      return {OsError::kNotFound, code};
    case EEXIST:
    case ENOTEMPTY:
      return {OsError::kExists, code};
    case EACCES:
    case EPERM:
      return {OsError::kAccessDenied, code};
    case ENAMETOOLONG:
      return {OsError::kNameTooLong, code};
    case EINVAL:
      return {OsError::kInvalidName, code};
    case EBUSY:
    case ETXTBSY:
      return {OsError::kBusy, code};
    case EROFS:
      return {OsError::kReadOnly, code};
    case ENOTDIR:
      return {OsError::kNotDirectory, code};
    case ENOSPC:
    case EDQUOT:
      return {OsError::kNoSpace, code};
    case EFBIG:
      return {OsError::kTooLarge, code};
    case EAGAIN:
      return {OsError::kTryAgain, code};
    case EXDEV:
      return {OsError::kCrossDevice, code};
    case EIO:
      return {OsError::kIoError, code};
    case ELOOP:
      return {OsError::kLoop, code};
    case ENOSYS:
    case EOPNOTSUPP:
      return {OsError::kNotSupported, code};
    default:
      return {OsError::kOther, code};
  }
}

OsStatus LastError() { return FromErrno(errno); }

OsStatus RenameError(int code) {
  if (code == EXDEV) return {OsError::kFileSystemRefuses, code};
  return FromErrno(code);
}
