#include "platform/foundation/sqlite_reader_vfs.h"

#include <sqlite3.h>

#include <mutex>

namespace platform {
namespace {

sqlite3_vfs* systemVfs = nullptr;
sqlite3_vfs readerVfs{};

int openWalReadOnly(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  // SQLite marks the log read-only when the open reports SQLITE_OPEN_READONLY, as when a folder's
  // permissions leave it no other way; every other file opens as the system's VFS opens it.
  if (flags & SQLITE_OPEN_WAL)
    flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
  return systemVfs->xOpen(systemVfs, name, file, flags, outFlags);
}

}  // namespace

const char* sqliteReaderVfs() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    systemVfs = sqlite3_vfs_find(nullptr);
    // Everything but the open is the system VFS's own (its files are its own size and kind).
    readerVfs = *systemVfs;
    readerVfs.pNext = nullptr;
    readerVfs.zName = "platform-reader";
    readerVfs.xOpen = openWalReadOnly;
    sqlite3_vfs_register(&readerVfs, 0);
  });
  return readerVfs.zName;
}

}  // namespace platform
