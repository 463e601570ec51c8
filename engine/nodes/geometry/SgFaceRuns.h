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
            size_t first = i;
            size_t count = 3;
            // The usual face of a mesh of triangles, three corners and a
            // separator, taken in one test (the three together have the
            // sign bit set when one of them has): most lists hold nothing
            // else, and the entry by entry walk costs more than the face.
            // One call of visit below, so that it is inlined as before.
            if (i + 3 < total && (indexes[i] | indexes[i + 1] | indexes[i + 2]) >= 0 && indexes[i + 3] < 0) {
                i += 4;
            } else {
                while (i < total && indexes[i] < 0)
                    ++i;
                first = i;
                while (i < total && indexes[i] >= 0)
                    ++i;
                count = i - first;
                if (count == 0)
                    continue;
            }
            visit(first, count);
        }
    }
};
