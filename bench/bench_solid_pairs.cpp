// Our side of the boolean comparison with other kernels
// (bench/compare_solids.py): union, intersection and difference of one
// fixture pair (bench/SolidFixtures.h; the sphere pair unless PAIR names
// another) of one resolution through the library's installed headers
// alone, in a process of its own. Prints one line per operation: segments,
// operation, the median CPU time in milliseconds, the result's face count
// and volume.
//
//   bench_solid_pairs SEGMENTS [SAMPLES] [PAIR]
//   bench_solid_pairs SEGMENTS --digest [PAIR]
//
// With --digest nothing is timed: each operation runs once and its line
// gives the face count, the volume to the last bit and two hashes of the
// result, one of its points as a set and one of its faces' loops in order,
// so that a change meant to leave results alone can be shown to.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>
#include <vector>

#include "PublicBooleans.h"

namespace {

double CpuMillis()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

uint64_t Mix(uint64_t h, double v)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return (h ^ bits) * 0x100000001B3ull + (h >> 29);
}

// The points as a set (order-free), and the faces' loops as they stand.
void PrintDigest(int segments, fixtures::PublicOp op, solvane::GmGeom &g)
{
    std::vector<uint64_t> points;
    for (const solvane::GmNode *n : g.liveNodes()) {
        points.push_back(Mix(Mix(Mix(0xCBF29CE484222325ull, n->position.x), n->position.y), n->position.z));
    }
    std::sort(points.begin(), points.end());
    uint64_t pointHash = 0xCBF29CE484222325ull, faceHash = pointHash;
    for (uint64_t p : points) {
        pointHash = (pointHash ^ p) * 0x100000001B3ull;
    }
    for (const solvane::GmFace *f : g.liveFaces()) {
        for (const solvane::GmLoop *l : f->loops) {
            for (const solvane::GmEdgeRef *u : l->uses) {
                const Vec3 &p = u->start()->position;
                faceHash = Mix(Mix(Mix(faceHash, p.x), p.y), p.z);
            }
            faceHash = Mix(faceHash, -1.0);
        }
    }
    std::printf("%d %s faces %d volume %.17g points %016llx faces %016llx\n", segments, fixtures::PublicOpName(op),
                g.faceCount(), g.volume(), static_cast<unsigned long long>(pointHash),
                static_cast<unsigned long long>(faceHash));
}

}  // namespace

int main(int argc, char **argv)
{
    const int segments = argc > 1 ? std::atoi(argv[1]) : 0;
    const bool digest = argc > 2 && std::strcmp(argv[2], "--digest") == 0;
    const int samples = argc > 2 && !digest ? std::atoi(argv[2]) : 5;
    const std::string pair = argc > 3 ? argv[3] : "sphere";
    if (segments < 4 || samples < 1 || argc > 4) {
        std::fprintf(stderr, "usage: bench_solid_pairs SEGMENTS [SAMPLES | --digest] [PAIR]\n");
        return 2;
    }
    try {
        auto [pa, pb] = fixtures::FixturePaths(segments, pair);
        auto a = fixtures::PublicSolid(fixtures::ReadOff(pa));
        auto b = fixtures::PublicSolid(fixtures::ReadOff(pb));
        int refused = 0;
        for (fixtures::PublicOp op : fixtures::kPublicOps) {
            // A refusal is this operation's line ("refused" and the reason
            // on standard error), so the other two are still measured.
            try {
                if (digest) {
                    PrintDigest(segments, op, *fixtures::PublicBoolean(op, *a, *b));
                    continue;
                }
                // One untimed run tells how many make a sample of about
                // 0.2 s, as the other kernels' sides do.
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
            } catch (const std::exception &e) {
                std::printf("%d %s refused\n", segments, fixtures::PublicOpName(op));
                std::fprintf(stderr, "bench_solid_pairs: %s %d %s: %s\n", pair.c_str(), segments,
                             fixtures::PublicOpName(op), e.what());
                ++refused;
            }
        }
        if (refused > 0) {
            return 3;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_solid_pairs: %s\n", e.what());
        return 1;
    }
    return 0;
}
