// The VYR interpreter's entry point.
#include <cstdio>

int main() {
    std::fputs("\n\n(* VYR: Start of initializations *)\n", stdout);
    return 0;
}
