// The velmora program: runs scripts of the host command language against the host layer.
#include <cstdio>

int main() {
    std::fputs("velmora: not built yet\n", stderr);
    return 2;
}
