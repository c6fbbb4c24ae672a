/*
 * Builds the blocking commit on top of commit_async by waiting for its done callback.
 */
#include "store.h"

#include <future>

namespace uvo::backend {

Result<CommitResult> Store::commit(std::vector<Write> writes, WriteCheck check) {
  std::promise<Result<CommitResult>> promise;
  auto future = promise.get_future();
  // The promise is captured by reference; that is sound because future.get() keeps this frame
  // alive until done has run.
  commit_async(std::move(writes), std::move(check),
               [&promise](Result<CommitResult> r) { promise.set_value(std::move(r)); });
  return future.get();
}

}  // namespace uvo::backend
