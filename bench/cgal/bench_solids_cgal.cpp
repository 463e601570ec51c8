// Union, intersection and difference of a fixture pair (16 to 256
// segments: the two UV spheres of bench_solids unless a pair of
// bench/SolidFixtures.h is named, read from the same OFF files) with
// CGAL's corefinement and with the Solvane kernel in the same run,
// single-threaded; prints the CPU time per operation of both and their
// ratio.
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Surface_mesh.h>

#include <algorithm>
#include <exception>
#include <ctime>
#include <sys/resource.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <functional>
#include <memory>
#include <vector>

#include "PublicBooleans.h"

namespace PMP = CGAL::Polygon_mesh_processing;
using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<K::Point_3>;

namespace {

Mesh ToCgal(const fixtures::Tri &t)
{
    Mesh m;
    std::vector<Mesh::Vertex_index> v;
    for (size_t i = 0; i < t.xyz.size(); i += 3) {
        v.push_back(m.add_vertex(K::Point_3(t.xyz[i], t.xyz[i + 1], t.xyz[i + 2])));
    }
    for (size_t i = 0; i < t.tris.size(); i += 3) {
        m.add_face(v[static_cast<size_t>(t.tris[i])], v[static_cast<size_t>(t.tris[i + 1])],
                   v[static_cast<size_t>(t.tris[i + 2])]);
    }
    return m;
}

double Median(std::vector<double> t)
{
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// The calling thread's CPU time (user and system, page faults included) in
// milliseconds: on a shared machine the wall clock also counts the time
// other processes held the core.
double ThreadCpuMillis()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Minor page faults of the calling thread so far.
long ThreadMinorFaults()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt;
}

double Millis(const std::function<void()> &f, long *faults = nullptr)
{
    const long f0 = ThreadMinorFaults();
    const double a = ThreadCpuMillis();
    f();
    const double t = ThreadCpuMillis() - a;
    if (faults) {
        *faults = ThreadMinorFaults() - f0;
    }
    return t;
}

}  // namespace

// Arguments (all optional): a segment count to run alone, an operation
// (0 union, 1 intersection, 2 difference) and a kernel ("ours" or "cgal")
// to run alone, for a profiler, and the fixture pair. The two sides are timed alternately, run by
// run, so that a load that changes during the run weighs on both alike; the
// medians are printed. Our side goes through the library's installed
// headers (PublicBooleans.h), the validity check of each result included.
int main(int argc, char **argv)
{
    const int onlySize = argc > 1 ? std::atoi(argv[1]) : 0;
    const int onlyOp = argc > 2 ? std::atoi(argv[2]) : -1;
    const std::string onlyKernel = argc > 3 ? argv[3] : "";
    const std::string pair = argc > 4 ? argv[4] : "sphere";
    const bool ours = onlyKernel != "cgal", theirs = onlyKernel != "ours";
    if (argc > 1 && onlySize < 4) {
        std::fprintf(stderr, "usage: bench_solids_cgal [SEGMENTS [OP [ours|cgal [PAIR]]]] (SEGMENTS 4 or more)\n");
        return 2;
    }
    // A size asked for is made whatever it is, as the other kernels' harnesses
    // make it: a size left out would print no line, and the comparison would
    // have nothing to set beside theirs.
    const std::vector<int> sizes = onlySize != 0 ? std::vector<int>{onlySize} : std::vector<int>{16, 32, 64, 128, 256};
    std::printf("%-8s %-13s %12s %12s %8s %14s\n", "segments", "operation", "solvane cpu", "cgal cpu", "ratio",
                "solvane faults");
    for (int n : sizes) {
        auto [pa, pb] = fixtures::FixturePaths(n, pair);
        fixtures::Tri ta = fixtures::ReadOff(pa), tb = fixtures::ReadOff(pb);
        std::unique_ptr<solvane::GmGeom> A = fixtures::PublicSolid(ta), B = fixtures::PublicSolid(tb);
        Mesh ca = ToCgal(ta), cb = ToCgal(tb);
        int runs = n <= 64 ? 9 : 7;
        for (int o = 0; o < 3; ++o) {
            if (onlyOp >= 0 && o != onlyOp) {
                continue;
            }
            const fixtures::PublicOp op = fixtures::kPublicOps[o];
            std::vector<double> oursMs, theirsMs, ourFaults;
            for (int r = 0; r < runs; ++r) {
                if (ours) {
                    long faults = 0;
                    oursMs.push_back(Millis(
                        [&] {
                            try {
                                fixtures::PublicBoolean(op, *A, *B);
                            } catch (const std::exception &e) {
                                std::fprintf(stderr, "solvane failed: %s\n", e.what());
                            }
                        },
                        &faults));
                    ourFaults.push_back(static_cast<double>(faults));
                }
                if (theirs) {
                    theirsMs.push_back(Millis([&] {
                        Mesh a = ca, b = cb, out;
                        bool ok = o == 0   ? PMP::corefine_and_compute_union(a, b, out)
                                  : o == 1 ? PMP::corefine_and_compute_intersection(a, b, out)
                                           : PMP::corefine_and_compute_difference(a, b, out);
                        if (!ok) {
                            std::fprintf(stderr, "cgal failed\n");
                        }
                    }));
                }
            }
            const double m = ours ? Median(oursMs) : 0.0, t = theirs ? Median(theirsMs) : 0.0;
            std::printf("%-8d %-13s %12.2f %12.2f %8.2f %14.0f\n", n, fixtures::PublicOpName(op), m, t,
                        ours && theirs ? m / t : 0.0, ours ? Median(ourFaults) : 0.0);
        }
    }
    return 0;
}
