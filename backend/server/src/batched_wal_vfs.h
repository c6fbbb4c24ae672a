#pragma once
// A SQLite VFS over the platform's own that gathers the writes to a write-ahead log: SQLite writes each log
// frame with two calls (its header, then the page), so a commit of many pages costs thousands of system
// calls. Here consecutive writes to a log file collect in memory and reach the file in one write before
// anything reads, sizes, truncates, syncs or closes it; a commit is still durable when its sync returns.
// Every other file is the platform VFS's own.

namespace uvo::backend {

// The name to open a connection with (sqlite3_open_v2's zVfs); registers the VFS on first use. Null when it
// cannot be registered (the caller then uses the default VFS).
const char* batched_wal_vfs_name();

}  // namespace uvo::backend
