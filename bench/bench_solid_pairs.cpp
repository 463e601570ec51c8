// Our side of the boolean comparison with other kernels
// (bench/compare_solids.py): union, intersection and difference of the
// fixture sphere pair of one resolution through the library's installed
// headers alone, in a process of its own. Prints one line per operation:
// segments, operation, the median CPU time in milliseconds, the result's
// face count and volume.
//
//   bench_solid_pairs SEGMENTS [SAMPLES]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <vector>

#include "PublicBooleans.h"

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
    if (segments < 4 || samples < 1) {
        std::fprintf(stderr, "usage: bench_solid_pairs SEGMENTS [SAMPLES]\n");
        return 2;
    }
    try {
        auto [pa, pb] = fixtures::FixturePaths(segments);
        auto a = fixtures::PublicSolid(fixtures::ReadOff(pa));
        auto b = fixtures::PublicSolid(fixtures::ReadOff(pb));
        for (fixtures::PublicOp op : fixtures::kPublicOps) {
            // One untimed run tells how many make a sample of about 0.2 s,
            // as the other kernels' sides do.
            double t0 = CpuMillis();
            auto first = fixtures::PublicBoolean(op, *a, *b);
            const int batch = std::max(1, static_cast<int>(200.0 / std::max(CpuMillis() - t0, 0.01) + 0.5));
            std::vector<double> times;
            for (int s = 0; s < samples; ++s) {
                t0 = CpuMillis();
                for (int i = 0; i < batch; ++i) {
                    fixtures::PublicBoolean(op, *a, *b);
                }
                times.push_back((CpuMillis() - t0) / batch);
            }
            std::sort(times.begin(), times.end());
            std::printf("%d %s %.3f %d %.6f\n", segments, fixtures::PublicOpName(op), times[times.size() / 2],
                        first->faceCount(), first->volume());
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_solid_pairs: %s\n", e.what());
        return 1;
    }
    return 0;
}
