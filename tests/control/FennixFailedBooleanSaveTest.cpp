// A script that asks for the scene, to a file or as text, gets either the
// whole scene or a refusal naming the boolean that cannot be evaluated and
// why: never the text of a scene whose solid is missing.
#include <string>

#include "control/FennixDispatch.h"
#include "platform/SgDiagHandler.h"
#include "tests/control/ControlTestSupport.h"

using namespace fennix;
using controltest::ControlTest;

namespace {

// An operand whose points are not all finite: the boolean that holds it fails.
const char *const kBrokenTetrahedron =
    "Separator { Coordinate3 { point [(0,0,0) , (1,0,0) , (0,1,0) , (nan,0,1)] }\n"
    "IndexedFaceSet { coordIndex [0, 2, 1, -1, 0, 1, 3, -1, 1, 2, 3, -1, 2, 0, 3, -1] } }\n";

struct Case {
    const char *label;
    std::string scene;
    // The words the refusal names the boolean by; empty when the scene's booleans all hold.
    const char *names;
};

std::string Scene(const std::string &body)
{
    return "#VRML V1.0 ascii\nSeparator {\n" + body + "}\n";
}

const Case kCases[] = {
    {"a named boolean, its inner one failing",
     Scene("DEF outer Boolean { operation 0\n"
           "  Separator { Transform { translation (0,6,0) } Sphere { } }\n"
           "  Separator { Boolean { operation 2\n"
           "    Separator { Sphere { radius 2 } }\n" +
           std::string(kBrokenTetrahedron) + "  } }\n}\n"),
     "\"outer\""},
    {"an unnamed top boolean", Scene("Boolean { operation 1\n  Separator { Cube { } }\n" + std::string(kBrokenTetrahedron) + "}\n"),
     "Boolean 1"},
    {"a difference after a good object",
     Scene("Separator { Cube { } }\nDEF cut Boolean { operation 2\n" + std::string(kBrokenTetrahedron) +
           "  Separator { Sphere { radius 0.5 } }\n}\n"),
     "\"cut\""},
    {"a boolean that holds", Scene("DEF fine Boolean { operation 2\n  Separator { Cube { } }\n  Separator { Sphere { radius 0.5 } }\n}\n"),
     ""},
};

} // namespace

// Save to a file and SaveToString refuse alike, each naming the boolean and
// the reason; a scene whose booleans hold is given whole.
TEST_F(ControlTest, ASceneWithAFailedBooleanIsNeitherSavedNorGivenAsText)
{
    Create();
    SgDiagCapture quiet;
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(m_control.Call("file", {DispValue::Str(c.scene)}).ok);
        const DispResult text = m_control.Call("SaveToString", {});
        const DispResult saved = m_control.Call("Save", {DispValue::Int(0)});
        if (*c.names == 0) {
            EXPECT_TRUE(text.ok) << text.message;
            EXPECT_NE(text.value.text.find("NodeName\t\"fine\""), std::string::npos) << text.value.text;
            continue;
        }
        for (const DispResult *r : {&text, &saved}) {
            EXPECT_FALSE(r->ok) << "answered with " << r->value.text.size() << " bytes of text";
            EXPECT_EQ(r->code, kErrFailed) << r->message;
            const size_t name = r->message.find(c.names);
            EXPECT_NE(name, std::string::npos) << r->message;
            EXPECT_LT(r->message.find("the boolean "), name) << r->message;
            EXPECT_NE(r->message.find(" could not be evaluated: ", name), std::string::npos) << r->message;
            EXPECT_TRUE(r->value.text.empty()) << r->value.text;
        }
        EXPECT_EQ(text.message.rfind("SaveToString: ", 0), 0u) << text.message;
        // The reason follows the name: something is said after it.
        EXPECT_GT(text.message.size(), text.message.find("could not be evaluated: ") + 24) << text.message;
    }
}
