#include "engine/scenetext/Vrml1StandardNodes.h"

#include <iterator>
#include <unordered_map>

namespace Vrml1StandardNodes {

namespace {

// Node kinds without fields stand in the table with a null field, so that
// the list of kinds is the table's.
const Field kFields[] = {
    // Shapes
    {"AsciiText", "string", "\"\""},
    {"AsciiText", "spacing", "1"},
    {"AsciiText", "justification", "LEFT"},
    {"AsciiText", "width", "0"},
    {"Cone", "parts", "ALL"},
    {"Cone", "bottomRadius", "1"},
    {"Cone", "height", "2"},
    {"Cube", "width", "2"},
    {"Cube", "height", "2"},
    {"Cube", "depth", "2"},
    {"Cylinder", "parts", "ALL"},
    {"Cylinder", "radius", "1"},
    {"Cylinder", "height", "2"},
    {"IndexedFaceSet", "coordIndex", "0"},
    {"IndexedFaceSet", "materialIndex", "-1"},
    {"IndexedFaceSet", "normalIndex", "-1"},
    {"IndexedFaceSet", "textureCoordIndex", "-1"},
    {"IndexedLineSet", "coordIndex", "0"},
    {"IndexedLineSet", "materialIndex", "-1"},
    {"IndexedLineSet", "normalIndex", "-1"},
    {"IndexedLineSet", "textureCoordIndex", "-1"},
    {"PointSet", "startIndex", "0"},
    {"PointSet", "numPoints", "-1"},
    {"Sphere", "radius", "1"},
    // Properties
    {"Coordinate3", "point", "0 0 0"},
    {"FontStyle", "size", "10"},
    {"FontStyle", "family", "SERIF"},
    {"FontStyle", "style", "NONE"},
    {"Info", "string", "\"<Undefined info>\""},
    {"LOD", "range", "[]"},
    {"LOD", "center", "0 0 0"},
    {"Material", "ambientColor", "0.2 0.2 0.2"},
    {"Material", "diffuseColor", "0.8 0.8 0.8"},
    {"Material", "specularColor", "0 0 0"},
    {"Material", "emissiveColor", "0 0 0"},
    {"Material", "shininess", "0.2"},
    {"Material", "transparency", "0"},
    {"MaterialBinding", "value", "OVERALL"},
    {"Normal", "vector", "[]"},
    {"NormalBinding", "value", "DEFAULT"},
    {"Texture2", "filename", "\"\""},
    {"Texture2", "image", "0 0 0"},
    {"Texture2", "wrapS", "REPEAT"},
    {"Texture2", "wrapT", "REPEAT"},
    {"Texture2Transform", "translation", "0 0"},
    {"Texture2Transform", "rotation", "0"},
    {"Texture2Transform", "scaleFactor", "1 1"},
    {"Texture2Transform", "center", "0 0"},
    {"TextureCoordinate2", "point", "0 0"},
    {"ShapeHints", "vertexOrdering", "UNKNOWN_ORDERING"},
    {"ShapeHints", "shapeType", "UNKNOWN_SHAPE_TYPE"},
    {"ShapeHints", "faceType", "CONVEX"},
    {"ShapeHints", "creaseAngle", "0.5"},
    // Transforms
    {"MatrixTransform", "matrix", "1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1"},
    {"Rotation", "rotation", "0 0 1 0"},
    {"Scale", "scaleFactor", "1 1 1"},
    {"Transform", "translation", "0 0 0"},
    {"Transform", "rotation", "0 0 1 0"},
    {"Transform", "scaleFactor", "1 1 1"},
    {"Transform", "scaleOrientation", "0 0 1 0"},
    {"Transform", "center", "0 0 0"},
    {"Translation", "translation", "0 0 0"},
    // Cameras
    {"OrthographicCamera", "position", "0 0 1"},
    {"OrthographicCamera", "orientation", "0 0 1 0"},
    {"OrthographicCamera", "focalDistance", "5"},
    {"OrthographicCamera", "height", "2"},
    {"PerspectiveCamera", "position", "0 0 1"},
    {"PerspectiveCamera", "orientation", "0 0 1 0"},
    {"PerspectiveCamera", "focalDistance", "5"},
    {"PerspectiveCamera", "heightAngle", "0.7853981633974483"},
    // Lights
    {"DirectionalLight", "on", "TRUE"},
    {"DirectionalLight", "intensity", "1"},
    {"DirectionalLight", "color", "1 1 1"},
    {"DirectionalLight", "direction", "0 0 -1"},
    {"PointLight", "on", "TRUE"},
    {"PointLight", "intensity", "1"},
    {"PointLight", "color", "1 1 1"},
    {"PointLight", "location", "0 0 1"},
    {"SpotLight", "on", "TRUE"},
    {"SpotLight", "intensity", "1"},
    {"SpotLight", "color", "1 1 1"},
    {"SpotLight", "location", "0 0 1"},
    {"SpotLight", "direction", "0 0 -1"},
    {"SpotLight", "dropOffRate", "0"},
    {"SpotLight", "cutOffAngle", "0.7853981633974483"},
    // Groups
    {"Group", nullptr, nullptr},
    {"Separator", "renderCulling", "AUTO"},
    {"Switch", "whichChild", "-1"},
    {"TransformSeparator", nullptr, nullptr},
    {"WWWAnchor", "name", "\"\""},
    {"WWWAnchor", "description", "\"\""},
    {"WWWAnchor", "map", "NONE"},
    {"WWWInline", "name", "\"\""},
    {"WWWInline", "bboxSize", "0 0 0"},
    {"WWWInline", "bboxCenter", "0 0 0"},
};

// Fields of this system's own nodes, not of the standard, that make a node
// of the standard draw as the standard has it where the system's default
// draws otherwise: a cube's colours in the standard's face order, textures
// round the round shapes from their backs and up them, a text's texture a
// font height to a unit, and lights that light
// only what follows them in their separator.
const Field kBehaviourFields[] = {
    {"AsciiText", "textureMapType", "3"},
    {"Cone", "textureMapType", "3"},
    {"Cube", "faceOrder", "1"},
    {"Cylinder", "textureMapType", "3"},
    {"Sphere", "textureMapType", "3"},
    {"DirectionalLight", "scope", "2"},
    {"PointLight", "scope", "2"},
    {"SpotLight", "scope", "2"},
};

// The run of entries of a keyword in a table: where it starts and how long
// it is.
template <size_t N>
const Field *RunIn(const Field (&table)[N], std::string_view keyword, int &count)
{
    count = 0;
    const Field *first = nullptr;
    for (const Field &entry : table) {
        if (keyword != entry.keyword) {
            if (first)
                break;
            continue;
        }
        if (!first)
            first = &entry;
        ++count;
    }
    return first;
}

// The runs of the field table by keyword: every node of another program's
// file asks for its kind's run, and a walk along the table compares the
// keyword with each entry before it.
struct RunPlace {
    const Field *first;
    int count;
};

const std::unordered_map<std::string_view, RunPlace> &RunsByKeyword()
{
    static const std::unordered_map<std::string_view, RunPlace> runs = [] {
        std::unordered_map<std::string_view, RunPlace> made;
        for (const Field &entry : kFields) {
            auto [place, added] = made.try_emplace(entry.keyword, RunPlace{&entry, 0});
            ++place->second.count;
        }
        return made;
    }();
    return runs;
}

const Field *Run(std::string_view keyword, int &count)
{
    const auto &runs = RunsByKeyword();
    const auto found = runs.find(keyword);
    if (found == runs.end()) {
        count = 0;
        return nullptr;
    }
    count = found->second.count;
    return found->second.first;
}

} // namespace

const Field *BehaviourFieldsOf(std::string_view keyword, int &count)
{
    return RunIn(kBehaviourFields, keyword, count);
}

const Field *FieldsOf(std::string_view keyword, int &count)
{
    const Field *first = Run(keyword, count);
    if (first && !first->field) {
        count = 0;
        return nullptr;
    }
    return first;
}

bool IsStandardNode(std::string_view keyword)
{
    int count = 0;
    return Run(keyword, count) != nullptr;
}

int NodeKindCount()
{
    int kinds = 0;
    std::string_view last;
    for (const Field &entry : kFields) {
        if (last != entry.keyword)
            ++kinds;
        last = entry.keyword;
    }
    return kinds;
}

const char *NodeKind(int index)
{
    std::string_view last;
    int kind = -1;
    for (const Field &entry : kFields) {
        if (last != entry.keyword && ++kind == index)
            return entry.keyword;
        last = entry.keyword;
    }
    return nullptr;
}

} // namespace Vrml1StandardNodes
