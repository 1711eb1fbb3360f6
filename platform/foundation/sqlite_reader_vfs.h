#pragma once

namespace platform {

// The name of an SQLite VFS, registered on first use, that is the system's own except that it opens a
// database's -wal read-only and never creates it: SQLite asks to open the -wal for writing even on a
// connection that only reads, and a reader of a file another process writes must leave the file's side files
// as it found them. SQLite reads a -wal it may not write as it does one a read-only folder holds (its
// "read-only WAL databases"): with the -shm mapped read-only too (`readonly_shm`), a reader with a writer
// attached follows the writer's index, and one without builds a private index from the -wal. A -wal that is
// missing cannot be opened through it: open such a database another way.
const char* sqliteReaderVfs();

}  // namespace platform
