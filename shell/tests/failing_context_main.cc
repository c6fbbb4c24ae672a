// The real start-up path with a context constructor that fails, so the test can watch the program's
// answer to it: one line on standard error, exit status 101, no window.
#include "uvo/shell/shell.h"
#include "uvo/shell/single_instance.h"

int main(int argc, char** argv) {
  return uvo::shell::run_shell(
      []() -> uvo::shell::Result<uvo::shell::AppContext> {
        return uvo::shell::Result<uvo::shell::AppContext>::error("the compiled-in configuration is invalid");
      },
      uvo::shell::own_hand_over(argc, argv));
}
