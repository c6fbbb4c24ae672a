/*
 * Checks build_context_on_thread. The factory runs on a thread other than the caller's, named
 * "gen-context", with at least 8 MiB of stack. A returned error, or a thrown exception's text,
 * comes back as the result's error message.
 */
#include "uvo/shell/app_context.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>

namespace uvo::shell {
namespace {

TEST(ContextThread, RunsTheConstructorOnItsOwnThreadWithAnEightMebibyteStack) {
  pthread_t caller = pthread_self();
  bool other_thread = false;
  std::size_t stack = 0;
  char name[32] = {};
  auto result = build_context_on_thread([&]() -> Result<AppContext> {
    other_thread = !pthread_equal(caller, pthread_self());
    pthread_attr_t attr;
    // Reads the running thread's own attributes, so the size checked is the stack the thread
    // actually got rather than the size that was requested.
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    // A deep frame that would not fit a small default thread stack.
    volatile char big[6 * 1024 * 1024];
    big[0] = 1;
    big[sizeof big - 1] = big[0];
    pthread_getname_np(pthread_self(), name, sizeof name);
    AppContext ctx;
    ctx.package_name = "Uvo Studio";
    return ctx;
  });
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value().package_name, "Uvo Studio");
  EXPECT_TRUE(other_thread);
  // The check is "at least" rather than "equal", since the size read back is not required to match
  // the request exactly.
  EXPECT_GE(stack, 8u * 1024u * 1024u);
  EXPECT_STREQ(name, "gen-context");
}

TEST(ContextThread, HandsBackTheConstructorsFailure) {
  auto failed = build_context_on_thread([]() -> Result<AppContext> { return Result<AppContext>::error("bad config"); });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error_message(), "bad config");
  // The exception's what() text becomes the error message unchanged, with no prefix added.
  auto threw = build_context_on_thread([]() -> Result<AppContext> { throw std::runtime_error("boom"); });
  ASSERT_FALSE(threw.ok());
  EXPECT_EQ(threw.error_message(), "boom");
}

}  // namespace
}  // namespace uvo::shell
