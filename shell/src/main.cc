namespace app_lib {
[[noreturn]] void run();
}

int main() { app_lib::run(); }
