// Union, intersection and difference of one boolean fixture pair (the OFF
// files that bench_solid_pairs writes: TMP/fennix_solid_fixtures/
// PAIR_{a,b}_SEGMENTS.off) with a native build of the Manifold library, one
// thread, timed as our side and the WebAssembly harness time theirs: the
// operands built once, the process's CPU time of batches of about 0.2 s,
// the median of SAMPLES batches; asking for the result's triangle count
// makes the lazily evaluated boolean.
//
//   manifold_native_pairs SEGMENTS [SAMPLES] [PAIR]
//
// Prints one line per operation: segments, operation, median milliseconds,
// triangles. Built outside the project against Manifold compiled from its
// source (bench/README.md); never part of the project's build.
#include <manifold/manifold.h>

#include "off_mesh.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {


double CpuMillis()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

}  // namespace

int main(int argc, char **argv)
{
    const int segments = argc > 1 ? std::atoi(argv[1]) : 0;
    const int samples = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::string pair = argc > 3 ? argv[3] : "sphere";
    if (segments < 4 || samples < 1) {
        std::fprintf(stderr, "usage: manifold_native_pairs SEGMENTS [SAMPLES] [PAIR]\n");
        return 2;
    }
    const char *tmp = std::getenv("TMPDIR");
    const std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/fennix_solid_fixtures/";
    manifold::MeshGL ma, mb;
    const std::string pa = dir + pair + "_a_" + std::to_string(segments) + ".off";
    const std::string pb = dir + pair + "_b_" + std::to_string(segments) + ".off";
    if (!ReadOff(pa, ma) || !ReadOff(pb, mb)) {
        std::fprintf(stderr, "cannot read %s or %s (bench_solid_pairs writes them)\n", pa.c_str(), pb.c_str());
        return 1;
    }
    const manifold::Manifold a(ma), b(mb);
    if (a.Status() != manifold::Manifold::Error::NoError || b.Status() != manifold::Manifold::Error::NoError) {
        std::fprintf(stderr, "the operands of %s are not closed solids\n", pair.c_str());
        return 1;
    }
    const char *names[3] = {"union", "intersection", "difference"};
    const manifold::OpType ops[3] = {manifold::OpType::Add, manifold::OpType::Intersect,
                                     manifold::OpType::Subtract};
    for (int o = 0; o < 3; ++o) {
        auto once = [&] { return a.Boolean(b, ops[o]).NumTri(); };
        double t0 = CpuMillis();
        once();
        const int batch = std::max(1, static_cast<int>(200.0 / std::max(CpuMillis() - t0, 0.01)));
        std::vector<double> times;
        size_t triangles = 0;
        for (int s = 0; s < samples; ++s) {
            t0 = CpuMillis();
            for (int i = 0; i < batch; ++i) {
                triangles = once();
            }
            times.push_back((CpuMillis() - t0) / batch);
        }
        std::sort(times.begin(), times.end());
        std::printf("%d %s %.3f %zu\n", segments, names[o], times[times.size() / 2], triangles);
    }
    return 0;
}
