// model_gen: writes a generated model file to stdout (bench/model_generator.hpp).
// Usage: model_gen ITEMS [CHANGES [SEED [INSERTS]]]
#include "model_generator.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 5) {
        std::fprintf(stderr, "usage: model_gen ITEMS [CHANGES [SEED [INSERTS]]]\n");
        return 2;
    }
    pxu::bench::GeneratorOptions o;
    o.items = std::strtoull(argv[1], nullptr, 10);
    o.changes = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 0;
    o.seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    o.inserts = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 0;
    std::ios::sync_with_stdio(false);
    pxu::bench::writeModel(std::cout, o);
    return std::cout ? 0 : 1;
}
