#pragma once
// The faces of an index list as meshes hold them ("coordIndex"): runs of
// indexes that are not negative, each ended by a negative entry or by the
// end of the list. The last face needs no -1 after it, and separators in a
// row make no face. Every reader of such a list (normals and drawing,
// picking, export, the solid kernel) walks it here, so that all of them
// see the same faces.
#include <cstddef>

struct SgFaceRuns {
    // Calls visit(first, count) for each run in list order (count >= 1). A
    // run of fewer than three corners is no face: each caller says what it
    // does with one.
    template <class Visit>
    static void ForEach(const int *indexes, size_t total, Visit &&visit)
    {
        size_t i = 0;
        while (i < total) {
            while (i < total && indexes[i] < 0)
                ++i;
            const size_t first = i;
            while (i < total && indexes[i] >= 0)
                ++i;
            if (i > first)
                visit(first, i - first);
        }
    }
};
