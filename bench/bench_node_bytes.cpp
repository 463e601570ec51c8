// What one node of each kind that a scene of many objects holds costs: the
// heap bytes and the allocations of a node made by its class, and of the
// same node read from scene text (a separator holding a transform and one
// primitive, as bench/spheres_scene.py writes them). Counts, not times, so
// a loaded machine measures the same.
//
//   bench_node_bytes [COUNT]
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "engine/SgNodara.h"
#include "engine/core/SgFieldMngr.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/Vrml1InStream.h"

namespace {
long long g_allocations = 0;
}

void *operator new(std::size_t size)
{
    ++g_allocations;
    if (void *block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
void operator delete(void *block) noexcept { std::free(block); }
void operator delete(void *block, std::size_t) noexcept { std::free(block); }

namespace {

struct Cost {
    double bytes;
    double allocations;
};

template <class Make>
Cost Measure(int count, Make make)
{
    const std::size_t heapBefore = mallinfo2().uordblks;
    const long long allocationsBefore = g_allocations;
    make();
    return {static_cast<double>(mallinfo2().uordblks - heapBefore) / count,
            static_cast<double>(g_allocations - allocationsBefore) / count};
}

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    SgNodara::Init();
    std::printf("%-12s %10s %12s\n", "class", "bytes/node", "allocs/node");
    for (const char *name : {"SgSeparator", "SgTransform", "SgMaterial", "SgSphere", "SgCube", "SgCone", "SgCylinder"}) {
        const int id = SgFieldMngr::GetClassIDFromName(name);
        // The first node of a class records its field table: not a cost of each.
        SgRef<SgFieldMngr> first(SgFieldMngr::Create(id));
        std::vector<SgRef<SgFieldMngr>> nodes;
        nodes.reserve(count);
        const Cost cost = Measure(count, [&] {
            for (int i = 0; i < count; ++i)
                nodes.emplace_back(SgFieldMngr::Create(id));
        });
        // The vector's own room is counted out.
        std::printf("%-12s %10.0f %12.2f\n", name, cost.bytes - sizeof(SgRef<SgFieldMngr>), cost.allocations);
    }
    for (const char *primitive : {"Sphere { radius 0.3 }", "Cube { width 0.5 height 0.6 depth 0.7 }",
                                  "Cone { bottomRadius 0.3 height 0.6 }", "Cylinder { radius 0.3 height 0.6 }"}) {
        std::string text = "#VRML V1.0 ascii\n\nSeparator {\n";
        for (int i = 0; i < count; ++i)
            text += std::string("  Separator { Transform { translation 1.5 2.5 3.5 } ") + primitive + " }\n";
        text += "}\n";
        std::istringstream in(text);
        SgRef<SgSeparator> root(new SgSeparator);
        const Cost cost = Measure(count, [&] {
            Vrml1InStream stream(in, "objects");
            SgOpenAction::ReadScene(stream, *root);
        });
        std::printf("read object: %-40s %10.0f bytes %8.2f allocations\n", primitive, cost.bytes, cost.allocations);
    }
    return 0;
}
