// Console driver of the BASIC core: lists, converts and runs programs without a window.
// Used by tests and benchmarks; not a user feature.
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::fprintf(stderr, "usage: vbasic list FILE\n");
    return 2;
}
