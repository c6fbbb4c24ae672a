#pragma once
// SQLite VFSes over the platform's own, one for each of the store's two writing connections.
//
// The writer's: SQLite writes each log frame with two calls (its header, then the page), so a commit of many
// pages costs thousands of system calls. Here consecutive writes to a log file collect in memory and reach the
// file in one write before anything reads, sizes, truncates, syncs or closes it; a commit is still durable
// when its sync returns.
//
// The checkpointer's: a checkpoint copies thousands of pages into the database file and then syncs it, and a
// commit's sync of the log meanwhile waits behind that whole flush on the same disk. Here the database file's
// writes reach the disk in small steps as they are made, with a short pause after each, so a commit's sync
// waits behind one step at most; the checkpoint's own sync still makes it durable.
//
// Every other file is the platform VFS's own.

namespace uvo::backend {

// The VFS name for the writer's connection (sqlite3_open_v2's zVfs); registers both VFSes on first use. Null
// when they cannot be registered (the caller then uses the default VFS).
const char* writer_vfs_name();
// The VFS name for the checkpointer's connection; null as above.
const char* checkpointer_vfs_name();

}  // namespace uvo::backend
