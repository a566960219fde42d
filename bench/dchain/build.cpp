// build.vyr as a C++ loop: the path of 50000 edges, the last vertex's uid.
#include "complex.h"

int main() {
    Complex cx;
    std::printf("%d\n", path(cx, 50000));
}
