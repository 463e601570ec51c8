#pragma once
// A control whose window shows three named boxes in a row ("left",
// "middle", "right"), driven as a script drives it: by method name, with
// handles found by name and sent back as doubles.
#include <initializer_list>
#include <string>
#include <utility>

#include "engine/core/SgPath.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "facade/CDrevon.h"
#include "facade/SceneAccess.h"
#include "tests/control/ControlTestSupport.h"

namespace controltest {

inline const std::string kThreeBoxes = std::string(FENNIX_TEST_DATA) + "/three_yellow_boxes_in_a_row.kvrx";
// The same three names on shapes of different kinds and sizes, turned and
// scaled, none at the origin.
inline const std::string kThreeShapes = std::string(FENNIX_TEST_DATA) + "/three_shapes_turned_scaled_apart.kvrx";

class ThreeBoxesTest : public ControlTest {
public:
    void SetUp() override
    {
        ControlTest::SetUp();
        Create();
        Open();
    }
    void Open(const std::string &file = kThreeBoxes)
    {
        const fennix::DispResult opened = Run("FileName", {fennix::DispValue::Str(file)});
        ASSERT_TRUE(opened.ok) << opened.message;
    }
    drevon::CDrevon *Facade() { return m_control.GetFacade(); }
    SgDocument *Document() { return Facade()->GetDocument(); }
    fennix::DispResult Run(const char *name, fennix::DispArgs args) { return m_control.Call(name, std::move(args)); }
    std::string SceneText() { return Run("SaveToString", {}).value.text; }
    SgNode *Node(const char *name)
    {
        return Facade()->GetSceneAccess().FindNode(name, static_cast<SgNode *>(nullptr));
    }
    // A node's handle as a script whose numbers are doubles sends it.
    fennix::DispValue Handle(const char *name)
    {
        const fennix::DispResult found = Run("FindNode", {fennix::DispValue::Real(0), fennix::DispValue::Str(name)});
        EXPECT_TRUE(found.ok && found.value.integer != 0) << "no node " << name;
        return fennix::DispValue::Real(static_cast<double>(found.value.integer));
    }
    void Select(std::initializer_list<const char *> names)
    {
        SgSelectionHandler *selection = Document()->GetSelectionHandler();
        selection->DeselectAll();
        for (const char *name : names) {
            SgNode *object = Node(name);
            ASSERT_NE(object, nullptr) << name;
            SgPath path;
            path.Append(Facade()->GetRoot());
            path.Append(object);
            selection->Select(path, 0);
        }
    }
};

} // namespace controltest
