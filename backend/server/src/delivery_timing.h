#pragma once
// Timing of a commit's way to its listeners, stage by stage, for finding where delivery time goes.
// Off unless the server runs with UVO_DELIVERY_TIMING=1; then every 10 s (and at exit) it prints one line
// per stage to stderr: the count and the p50/p99/max in milliseconds of the samples since the last print.
// Stages (each measured from the start of the commit's write, its commit time, on the system clock):
//   durable   the store hands the committed changes to the live queries
//   acked     the commit's answer is handed to the client's connection
//   matched   the live queries have worked out every listener's message
//   queued    every affected connection has its frame queued
//   written   a frame has been written to its socket
// and one measured from the commit request's arrival (decoded, handed to the store):
//   answered  the commit's answer is handed to the client's connection
#include <cstdint>

namespace uvo::backend::delivery_timing {

enum class Stage { kDurable, kAcked, kMatched, kQueued, kWritten, kAnswered };

// True when timing is on (read once from the environment).
bool enabled();
// Microseconds on the system clock, comparable with commit times.
int64_t now_us();
// Records that `stage` was reached `now_us() - since_us` after `since_us` (the commit's start, or for
// kAnswered its arrival). No-op when off.
void record(Stage stage, int64_t since_us);

}  // namespace uvo::backend::delivery_timing
