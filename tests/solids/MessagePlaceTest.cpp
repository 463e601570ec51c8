// A message about a node said after the read (when a shape is built or a
// boolean evaluated for an export) leads with where the file gave the node,
// as the reader's own messages do; an unnamed node is named by its kind
// alone, never by an empty name.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/SgPath.h"
#include "engine/core/SgPathList.h"
#include "engine/core/SgSeparator.h"
#include "engine/scenetext/SgOpenAction.h"
#include "engine/scenetext/Vrml1InStream.h"
#include "platform/SgDiagHandler.h"
#include "solids/SgExportStlAction.h"
#include "solids/Solvane.h"

namespace {

class MessagePlace : public ::testing::Test {
protected:
    static void SetUpTestSuite() { solvane::Solvane::Init(); }
};

TEST_F(MessagePlace, MessagesSaidAfterTheReadNameTheFileAndLine)
{
    const struct {
        const char *what;
        std::string body;  // from line 2 on
        std::string said;  // a part of the message
        int line;          // the node's
    } cases[] = {
        {"a cone of no slices", "Separator {\nCone {\n slices 0\n}\n}\n", "SgCone: \"slices\" 0 is below 3", 3},
        {"a cylinder of too many slices", "Separator {\n\nCylinder { slices 999999 }\n}\n",
         "SgCylinder: \"slices\" 999999 is above", 4},
        {"an unnamed boolean of no operation",
         "Separator {\nBoolean { operation 7 booleanEngine 0\n"
         "Separator { Separator { Cube { } } Separator { Sphere { } } } }\n}\n",
         "SgBoolean: operation 7 refused", 3},
        {"a boolean of no engine",
         "Separator {\nBoolean { booleanEngine 9\n"
         "Separator { Separator { Cube { } } Separator { Sphere { } } } }\n}\n",
         "SgBoolean: booleanEngine 9 refused", 3},
        {"a face of two coinciding corners",
         "Separator {\nCoordinate3 { point [0 0 0, 1 0 0, 1 1 0] }\n"
         "IndexedFaceSet { coordIndex [0, 1, 2, -1, 0, 2, 2, -1] }\n}\n",
         "SgIndexedFaceSet: 1 polygon of \"coordIndex\" refused", 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SgDiagCapture capture;
        std::istringstream in("#VRML V1.0 ascii 102\n" + c.body);
        Vrml1InStream stream(in, "scene.kvrx");
        stream.SetNotifyUser(false);
        SgRef<SgSeparator> root = new SgSeparator;
        ASSERT_TRUE(SgOpenAction::ReadScene(stream, *root)) << stream.FormatMessages();
        SgPathList paths;
        paths.Add(SgPath(*root));
        std::string why;
        SgExportStlAction::ExportPaths(::testing::TempDir() + "message_place.stl", paths, &why);
        const std::string said = capture.GetText();
        const std::string wanted = "scene.kvrx:" + std::to_string(c.line) + ": " + c.said;
        EXPECT_NE(said.find(wanted), std::string::npos) << "wanted \"" << wanted << "\" in:\n" << said;
        EXPECT_EQ(said.find("''"), std::string::npos) << "an empty name in:\n" << said;
    }
}

} // namespace
