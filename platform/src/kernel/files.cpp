// KERNEL32 files over POSIX: CreateFile (a directory is refused, as without backup semantics),
// ReadFile/WriteFile looping on interruptions, SetFilePointer, GetFileSize, CloseHandle, file
// attributes, deletion, moving and replacing, with errno mapped to the last error.
#include <win32/kernel.h>

#include "handles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>

namespace kernel {
namespace {
// Maps Win32 file calls onto POSIX descriptors. CreateFileA wraps an open descriptor in a File,
// which the files() map owns while the handle table records a plain pointer to it; the calls that
// take a handle get it back through file_of, and CloseHandle undoes all three. The calls that take
// names work directly on paths. Failed system calls mostly pass errno through from_errno, whose
// default is ERROR_INVALID_FUNCTION.
struct File {
  int fd = -1;
};
std::map<uint32_t, std::unique_ptr<File>>& files() {
  static std::map<uint32_t, std::unique_ptr<File>> f;
  return f;
}
// Sets the last error itself, so callers can simply return their failure value.
File* file_of(HANDLE h) {
  File* f = plat::handle_get<File>(h, plat::HandleKind::File);
  if (!f) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}
DWORD from_errno(int e) {
  switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    // Opening a directory for writing fails in open with EISDIR, and this gives it the same error
    // as the directory check in CreateFileA.
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EFBIG: return ERROR_DISK_FULL;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF: return ERROR_INVALID_HANDLE;
    default: return ERROR_INVALID_FUNCTION;
  }
}
}  // namespace
}  // namespace kernel

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD /*share*/, LPSECURITY_ATTRIBUTES /*sa*/, DWORD disposition,
                   DWORD flags, HANDLE /*tmpl*/) {
  if (!name || !*name) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Keeps the descriptor from being inherited by a program started with exec.
  int oflags = O_CLOEXEC;
  bool rd = access & GENERIC_READ, wr = access & GENERIC_WRITE;
  // Access with neither generic right falls to O_RDONLY, since POSIX has no plain query mode, so
  // read permission is still needed.
  oflags |= (rd && wr) ? O_RDWR : wr ? O_WRONLY : O_RDONLY;
  switch (disposition) {
    // O_EXCL makes an existing file fail with EEXIST, which becomes ERROR_FILE_EXISTS.
    case CREATE_NEW: oflags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: oflags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: oflags |= O_CREAT; break;
    case TRUNCATE_EXISTING: oflags |= O_TRUNC; break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  int fd = open(name, oflags, 0666);
  if (fd < 0) {
    SetLastError(kernel::from_errno(errno));
    return INVALID_HANDLE_VALUE;
  }
  struct stat sb{};
  // POSIX opens a directory for reading without complaint, so the type is checked afterwards, on
  // the descriptor rather than the name.
  if (fstat(fd, &sb) != 0 || (S_ISDIR(sb.st_mode) && !(flags & FILE_FLAG_BACKUP_SEMANTICS))) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  auto f = std::make_unique<kernel::File>();
  f->fd = fd;
  uint32_t h = plat::handle_alloc(plat::HandleKind::File, f.get());
  // Moving the unique_ptr does not move the File, so the pointer recorded in the handle table
  // stays good.
  kernel::files()[h] = std::move(f);
  return plat::handle_cast<HANDLE>(h);
}

BOOL ReadFile(HANDLE file, LPVOID buf, DWORD n, LPDWORD done, LPOVERLAPPED /*ov*/) {
  if (done) *done = 0;
  kernel::File* f = kernel::file_of(file);
  if (!f || (!buf && n)) return FALSE;
  DWORD total = 0;
  while (total < n) {
    // A single read may return less than asked, so the loop goes on until n bytes or end of file;
    // on a pipe this can block until the whole count arrives.
    ssize_t r = read(f->fd, static_cast<char*>(buf) + total, n - total);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      SetLastError(kernel::from_errno(errno));
      // Bytes transferred before the error are still reported.
      if (done) *done = total;
      return FALSE;
    }
    if (r == 0) break;  // end of file: success with what there was
    total += static_cast<DWORD>(r);
  }
  if (done) *done = total;
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buf, DWORD n, LPDWORD done, LPOVERLAPPED /*ov*/) {
  if (done) *done = 0;
  kernel::File* f = kernel::file_of(file);
  if (!f || (!buf && n)) return FALSE;
  DWORD total = 0;
  while (total < n) {
    ssize_t w = write(f->fd, static_cast<const char*>(buf) + total, n - total);
    if (w < 0 && errno == EINTR) continue;
    // A write that returns 0 is treated as a full disk; retrying it could loop forever.
    if (w <= 0) {
      SetLastError(w < 0 ? kernel::from_errno(errno) : ERROR_DISK_FULL);
      if (done) *done = total;
      return FALSE;
    }
    total += static_cast<DWORD>(w);
  }
  if (done) *done = total;
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distance_high, DWORD method) {
  kernel::File* f = kernel::file_of(file);
  if (!f) return INVALID_SET_FILE_POINTER;
  // With a high half, the low half is taken as unsigned bits, or its sign would overwrite the high
  // one: high -1 with low -16 gives -16, and high 0 with low 0x80000000 gives 2 GiB. Without it
  // the distance is a signed 32-bit value.
  int64_t off = distance_high ? (static_cast<int64_t>(*distance_high) << 32) | static_cast<uint32_t>(distance)
                              : static_cast<int64_t>(distance);
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // The base is found first so that a target before the start gets its own error: from the end of
  // a 100-byte file, -120 gives -20 and is refused.
  off_t base = whence == SEEK_SET ? 0 : lseek(f->fd, 0, whence);
  if (base < 0 || static_cast<int64_t>(base) + off < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  off_t pos = lseek(f->fd, static_cast<off_t>(base + off), SEEK_SET);
  if (pos < 0) {
    SetLastError(kernel::from_errno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (distance_high) *distance_high = static_cast<LONG>(static_cast<uint64_t>(pos) >> 32);
  // A valid low half can equal INVALID_SET_FILE_POINTER, so callers tell the two apart by the last
  // error, which must be cleared here.
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(static_cast<uint64_t>(pos) & 0xFFFFFFFFu);
}

DWORD GetFileSize(HANDLE file, LPDWORD high) {
  kernel::File* f = kernel::file_of(file);
  struct stat sb{};
  if (!f || fstat(f->fd, &sb) != 0) return INVALID_FILE_SIZE;
  uint64_t size = static_cast<uint64_t>(sb.st_size);
  if (high) *high = static_cast<DWORD>(size >> 32);
  // Cleared for the same reason: a low half of 0xFFFFFFFF can be a real size.
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

BOOL CloseHandle(HANDLE handle) {
  kernel::File* f = kernel::file_of(handle);
  if (!f) return FALSE;
  close(f->fd);
  uint32_t v = plat::handle_value(handle);
  // The handle goes stale before the File is destroyed, so the table never holds a pointer to a
  // deleted object.
  plat::handle_free(v, plat::HandleKind::File);
  kernel::files().erase(v);
  return TRUE;
}

DWORD GetFileAttributesA(LPCSTR name) {
  struct stat sb{};
  if (!name || stat(name, &sb) != 0) {
    // With a null name stat was not called and errno would be left over from something else, hence
    // the fixed ENOENT.
    SetLastError(kernel::from_errno(name ? errno : ENOENT));
    return INVALID_FILE_ATTRIBUTES;
  }
  if (S_ISDIR(sb.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  if (!S_ISREG(sb.st_mode)) return FILE_ATTRIBUTE_DEVICE;
  return access(name, W_OK) == 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

BOOL DeleteFileA(LPCSTR name) {
  if (!name || unlink(name) != 0) {
    SetLastError(kernel::from_errno(name ? errno : ENOENT));
    return FALSE;
  }
  return TRUE;
}

BOOL MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags) {
  if (!existing || !target) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat sb{};
  // lstat does not follow links, so even a dangling symbolic link counts as an existing target.
  if (!(flags & MOVEFILE_REPLACE_EXISTING) && lstat(target, &sb) == 0) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  // rename cannot cross file systems; that failure, EXDEV, ends up as ERROR_INVALID_FUNCTION.
  if (rename(existing, target) != 0) {
    SetLastError(kernel::from_errno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL ReplaceFileA(LPCSTR replaced, LPCSTR replacement, LPCSTR backup, DWORD /*flags*/,
                  LPVOID /*exclude*/, LPVOID /*reserved*/) {
  // A backup name is refused before anything is touched, as no backup is made here.
  if (!replaced || !replacement || backup) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  char target[PATH_MAX];
  struct stat sb{};
  // Resolving links first makes the rename replace the file a link points to and leave the link
  // itself in place.
  if (!realpath(replaced, target) || stat(target, &sb) != 0) {
    SetLastError(kernel::from_errno(errno));
    return FALSE;
  }
  // Only a plain file can be replaced; a device or a pipe would lose its node.
  if (!S_ISREG(sb.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The mode is copied before the rename so that the new file already has it when it appears under
  // the target name. The mask drops the file type bits.
  if (chmod(replacement, sb.st_mode & 07777) != 0) {
    SetLastError(kernel::from_errno(errno));
    return FALSE;
  }
  [[maybe_unused]] int owner = chown(replacement, sb.st_uid, sb.st_gid);  // kept when allowed
  // The old contents stay in place until this step, so a failure up to here leaves the replaced
  // file intact.
  if (rename(replacement, target) != 0) {
    SetLastError(kernel::from_errno(errno));
    return FALSE;
  }
  return TRUE;
}
