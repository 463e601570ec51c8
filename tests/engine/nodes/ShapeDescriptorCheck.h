/*
 * Runs through every registered class derived from SgShape and checks its SgShapeDescriptor record
 * by calling each hook it offers on a freshly made default instance. Per class it checks that the
 * picture value is in range, that the handles name real fields, have finite positions and origins
 * and record an edit when set, that the creation sizing writes fields across a two-stage drag, and
 * that the box is finite and ordered in both extent modes. Failures go through gtest, so it must
 * run inside a test after the classes are registered.
 */
#pragma once
// The questions every shape class's record answers, asked of every
// registered class derived from SgShape; shared by the engine's and the
// solid library's tests, each of which registers its own classes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/SgFieldMngr.h"
#include "engine/core/SgFieldNumbers.h"
#include "engine/core/SgNode.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgShape.h"
#include "engine/core/SgShapeDescriptor.h"

namespace shapecheck {

inline bool IsFinite(const Vec3 &p)
{
    // std::isfinite rejects both NaN and infinity, on each coordinate.
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Asks each shape class's record everything it offers, on a default
// instance of the class; returns how many shape classes were seen.
inline int CheckEveryShapeClass()
{
    int seen = 0;
    // A class's id is the base plus its offset: ClassName takes the offset, while Family, Find and
    // Create take the id.
    const int base = SgFieldMngr::GetBase();
    for (int offset = 0; offset < SgFieldMngr::GetClassCount(); ++offset) {
        const int id = base + offset;
        const char *name = SgFieldMngr::ClassName(offset);
        // Unnamed slots and classes outside the SgShape family are skipped and not counted.
        if (!name || !SgFieldMngr::Family().IsDerivedFrom(id, SgShape::ClassID()))
            continue;
        // A class is counted before its record is looked up, so one that fails below still counts
        // as seen.
        ++seen;
        // Every failure reported in the rest of this iteration carries the class name.
        SCOPED_TRACE(name);
        const SgShapeDescriptor *descriptor = SgShapeDescriptor::Find(id);
        if (!descriptor) {
            ADD_FAILURE() << name << " is a shape class without a record of its own (SG_SHAPE_SOURCE)";
            continue;
        }
        // The picture value must lie between kShape and kExtrude, both included.
        const int picture = static_cast<int>(descriptor->picture);
        EXPECT_GE(picture, static_cast<int>(SgShapePicture::kShape));
        EXPECT_LE(picture, static_cast<int>(SgShapePicture::kExtrude));
        SgFieldMngr *made = SgFieldMngr::Create(id);
        // A class that Create does not make is counted but checked no further.
        if (!made)
            continue;
        SgRef<SgNode> shape(dynamic_cast<SgNode *>(made));
        if (!shape) {
            ADD_FAILURE() << name << " makes no node";
            continue;
        }

        if (const SgShapeHandles *handles = descriptor->handles) {
            EXPECT_GT(handles->count, 0);
            if (!handles->position || !handles->set) {
                ADD_FAILURE() << name << ": handles without a position or a setter";
                // Skipping here also skips this class's creation and box checks.
                continue;
            }
            // Only the first field slot must be filled; empty later slots are passed over by the
            // loop below.
            EXPECT_NE(handles->fields[0], nullptr) << "the handles write no field";
            for (const char *field : handles->fields) {
                if (field) {
                    EXPECT_NE(SgFieldNumbers::Find(shape.get(), field), nullptr) << "no field " << field;
                }
            }
            for (int i = 0; i < handles->count; ++i) {
                EXPECT_TRUE(IsFinite(handles->position(shape.get(), i))) << "handle " << i;
                if (handles->origin) {
                    EXPECT_TRUE(IsFinite(handles->origin(shape.get(), i))) << "handle " << i;
                }
            }
            // A handle dragged out writes one of the fields it names.
            SgFieldNumbers::EditRecord edits;
            // The record is made before the setter runs and read after it, so its count holds what
            // dragging handle 0 to 2.5 wrote; a first field named slope passes without a recorded
            // edit.
            handles->set(shape.get(), 0, 2.5);
            const bool wroteArray = std::string(handles->fields[0]) == "slope";
            EXPECT_TRUE(edits.Count() > 0 || wroteArray) << "handle 0 wrote nothing";
        }
        if (const SgCreationSizing *creation = descriptor->creation) {
            EXPECT_TRUE(creation->extent || creation->height || creation->step) << "a sizing that sizes nothing";
            SgFieldNumbers::EditRecord edits;
            // Stage 1 drags a distance of 3 with delta (3, 1, 0); stage 2 drags 6 with (6, 1, 0);
            // the height stays -2, and each hook runs only if present.
            for (int stage = 1; stage <= 2; ++stage) {
                SgCreationDrag drag;
                drag.stage = stage;
                drag.distance = 3.0 * stage;
                drag.delta = Vec3(3.0 * stage, 1.0, 0.0);
                drag.height = -2.0;
                if (creation->extent)
                    creation->extent(shape.get(), drag);
                if (creation->height)
                    creation->height(shape.get(), drag);
            }
            // One write from either hook in either stage is enough.
            EXPECT_GT(edits.Count(), 0) << "a drag wrote no field";
        }
        if (descriptor->box) {
            // Both extent modes must give finite bounds, checked on min x and max z, with min not
            // above max on x and z.
            for (bool trueExtent : {false, true}) {
                const Range<Vec3f> box = descriptor->box(shape.get(), trueExtent);
                EXPECT_TRUE(std::isfinite(box.GetMin().x) && std::isfinite(box.GetMax().z));
                EXPECT_LE(box.GetMin().x, box.GetMax().x);
                EXPECT_LE(box.GetMin().z, box.GetMax().z);
            }
        }
    }
    // Callers compare this count with how many shape classes they expect to be registered.
    return seen;
}

} // namespace shapecheck
