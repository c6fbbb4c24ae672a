/*
 * Runs a context factory on a new thread with an 8 MiB stack and waits for it to finish. The
 * result is what the factory returned, or an error carrying the message of anything it threw. The
 * caller blocks in the join, so the job on the caller's stack outlives the thread that fills it.
 */
#include "uvo/shell/app_context.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace uvo::shell {

namespace {

struct ThreadJob {
  const ContextFactory* factory;
  std::optional<Result<AppContext>> result;
};

void* run_job(void* arg) {
  // Named from inside, so the name is in place before the constructor runs.
  pthread_setname_np(pthread_self(), "gen-context");
  auto* job = static_cast<ThreadJob*>(arg);
  try {
    job->result.emplace((*job->factory)());
  } catch (const std::exception& e) {
    job->result.emplace(Result<AppContext>::error(e.what()));
  } catch (...) {
    job->result.emplace(Result<AppContext>::error("unknown failure"));
  }
  return nullptr;
}

}  // namespace

Result<AppContext> build_context_on_thread(const ContextFactory& factory) {
  constexpr std::size_t kStackBytes = 8u * 1024u * 1024u;
  ThreadJob job{&factory, std::nullopt};
  pthread_attr_t attr;
  pthread_t thread;
  bool created = pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, kStackBytes) == 0 &&
                 pthread_create(&thread, &attr, run_job, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!created) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    // Without the thread there is no context, so the process ends here with the same status 101
    // that run_shell reports for a context that cannot be built.
    std::exit(101);
  }
  pthread_join(thread, nullptr);
  // Every path through run_job emplaces a result before returning, so after the join the optional
  // is filled.
  return std::move(*job.result);
}

}  // namespace uvo::shell
