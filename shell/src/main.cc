/*
 * Hands the command line to app_lib::run, which never returns.
 */
namespace app_lib {
[[noreturn]] void run(int argc, const char* const* argv);
}

int main(int argc, char** argv) { app_lib::run(argc, argv); }
