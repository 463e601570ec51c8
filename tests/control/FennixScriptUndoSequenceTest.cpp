// A script that makes a series of edits and then undoes them all gets back
// the scene it opened, byte for byte as saved; redoing them all gives back
// the edited scene. An edit the control refuses leaves the scene and the
// undo history as they were. The sequences are generated from seeds, over
// scenes with objects, groups, booleans, formulas and engines, and every
// kind of edit the channel offers that changes a scene.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/SgFieldMngr.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/handlers/SgEventHandler.h"
#include "engine/nodes/object/SgHelper.h"
#include "tests/control/ThreeBoxesTestSupport.h"

using namespace fennix;

namespace
{

// Generates seeded random sequences of scripted scene edits, then checks that undoing them all
// gives back the opened scene's saved text, that redoing them all gives back the edited text, and
// that any refused edit leaves both the scene and the undo history untouched.
// ScriptUndoSequenceTest adds helpers to the fixture: Nodes and TopObjects walk the scene,
// SelectSome fills the document's selection, and Mutated rewrites a field's text. RandomEdit then
// issues one randomly chosen kind of edit through Run and returns its reply, and several kinds act
// on whatever SelectSome selected just before. Two table-driven tests check calls that must be
// refused without a trace, and a hand-built sequence checks a Boolean of a shared parametric
// model.
const char *const kScenes[] = {
    "three_yellow_boxes_in_a_row.kvrx",     "three_shapes_turned_scaled_apart.kvrx",
    "solid_node_and_box_minus_sphere.kvrx", "parametric_model_two_instances.kvrx",
    "metaball_boolean_and_roof.kvrx",       "deep_objects.kvrx",
    "curves_text_star_fillet_caps.kvrx",    "sample_scene.kvrx",
    "primitives_of_many_sizes.kvrx",        "tiny_void_in_union.kvrx",
};

// Texts of every kind a field may be handed, most of them no value the
// field can keep.
const char *const kHostileTexts[] = {
    "",
    "0",
    "-1",
    "1",
    "2.5",
    "-7.25",
    "1e39",
    "-1e39",
    "nan",
    "inf",
    "-inf",
    "(nan,1,2)",
    "(1,2,3)",
    "(0,0,0)",
    "[(1,2,3) , (4,5,6)]",
    "\"text\"",
    "garbage",
    "0x7fffffff",
    "0x80000000",
    "1e-30",
    "[",
    "{",
    "TRUE",
    "[0 , 1 , 2]",
    "(1,0,0) 0.5",
    "(0.5,0.5,0.5,1)",
    "-0",
};

// S, B and N wrap a string, a bool and a double as script arguments for Run; handles also travel
// as reals through N.
DispValue S(const std::string &text)
{
    return DispValue::Str(text);
}
DispValue B(bool value)
{
    return DispValue::Bool(value);
}
DispValue N(double value)
{
    return DispValue::Real(value);
}

class ScriptUndoSequenceTest : public controltest::ThreeBoxesTest
{
public:
    using Rng = std::mt19937;

    // Uniform integer in [0, count-1], so Pick(rng, 14) gives 0 to 13; callers pass a count of at
    // least 1.
    int Pick(Rng &rng, int count) { return std::uniform_int_distribution<int>(0, count - 1)(rng); }

    // The scene's nodes, root first, walked through children: the
    // document's handlers and tools live among them but are no content of
    // the scene (no file holds them), and neither is what they hold.
    std::vector<SgNode *> Nodes()
    {
        std::vector<SgNode *> nodes;
        // A node reachable along two paths is listed once per path, since nothing here removes
        // repeats; below depth 64 nothing is listed.
        std::function<void(SgNode *, int)> walk = [&](SgNode *node, int depth) {
            // Tools, manipulators, temporaries and event handlers are skipped together with their
            // whole subtree, not just themselves.
            if (!node || depth > 64 || node->IsTool() || node->IsManipulator() || node->IsTemporary() ||
                node->IsDerivedFrom(SgEventHandler::ClassID()))
                return;
            nodes.push_back(node);
            // A helper's children (a grid's lines) are made from its fields.
            if (node->IsDerivedFrom(SgHelper::ClassID()))
                return;
            // Children are walked in index order, so the list is a depth-first preorder with the
            // root first.
            for (int i = 0; i < node->GetNumChildren(); ++i)
                walk(node->GetChild(i), depth + 1);
        };
        walk(Facade()->GetRoot(), 0);
        return nodes;
    }
    // Unlike Nodes, this keeps every direct child of the root, handlers and lights included; it is
    // empty when there is no root.
    std::vector<SgNode *> TopObjects()
    {
        std::vector<SgNode *> objects;
        SgNode *root = Facade()->GetRoot();
        for (int i = 0; root && i < root->GetNumChildren(); ++i)
            objects.push_back(root->GetChild(i));
        return objects;
    }
    // Selects `count` distinct objects of the scene's top level, in a random order.
    std::string SelectSome(Rng &rng, int count)
    {
        std::vector<SgNode *> objects = TopObjects();
        // Mostly what a person would pick (objects and groups of the scene),
        // now and then anything at the top, handlers and lights too.
        if (Pick(rng, 4) != 0) {
            std::vector<SgNode *> content;
            for (SgNode *node : objects)
                if ((node->IsObject() || node->IsSeparator()) && !node->IsDerivedFrom(SgHelper::ClassID()) &&
                    !node->IsDerivedFrom(SgEventHandler::ClassID()) && !node->IsTool())
                    content.push_back(node);
            objects = content;
        }
        std::shuffle(objects.begin(), objects.end(), rng);
        // Shuffling first, then cutting, picks a random subset; with fewer candidates than `count`
        // all are taken, and a count of 0 leaves the selection empty after DeselectAll.
        objects.resize(std::min<size_t>(objects.size(), static_cast<size_t>(count)));
        SgSelectionHandler *selection = Document()->GetSelectionHandler();
        selection->DeselectAll();
        std::string what = "[";
        for (SgNode *object : objects) {
            SgPath path;
            // Each object is selected by a two-step path from the root, which is valid only for
            // top-level children.
            path.Append(Facade()->GetRoot());
            path.Append(object);
            selection->Select(path, 0);
            // The returned text holds class names only and is used just for the log.
            what += std::string(object->GetClassName()) + " ";
        }
        return what + "]";
    }
    // Case 11 can call this with nullptr when the top level is empty, so then the control's handle
    // for null is what gets sent.
    DispValue HandleOf(SgFieldMngr *container) { return N(static_cast<double>(m_control.HandleFor(container))); }

    // A text of the field's own kind: its current value with every number changed.
    static std::string Mutated(const std::string &text, Rng &rng)
    {
        // Matches an optional minus, digits with an optional fraction or a fraction starting with
        // a dot, and an optional exponent; in "(1,2.5,-3e2)" it finds 1, 2.5 and -3e2.
        static const std::regex number(R"(-?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)");
        std::string out;
        auto last = text.cbegin();
        for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it) {
            // The text between matches is copied unchanged, so brackets, commas and words keep the
            // field's own form.
            out.append(last, text.cbegin() + it->position());
            const double value = std::stod(it->str());
            // For a value of 2 the choices are 3.25, -2, 0, 3 and 3; every number in the text
            // draws its own choice.
            const double changed[] = {value * 1.5 + 0.25, -value, 0.0, value + 1.0, 3.0};
            std::ostringstream written;
            // A default stream writes at most six significant digits, so 1.5 × 1.2345678 + 0.25
            // comes out as "2.05185".
            written << changed[std::uniform_int_distribution<int>(0, 4)(rng)];
            out += written.str();
            last = text.cbegin() + it->position() + it->length();
        }
        // The tail after the last match is kept; a text with no number comes back unchanged.
        out.append(last, text.cend());
        return out;
    }

    // One edit: what it was, and its reply. `changes` is false for a call
    // that makes no scene change of its own (a copy).
    struct Edit {
        // The label's first word, up to a '(' or space, is the kind tallied in the done/tried
        // summary.
        std::string what;
        // Where the reply's integer signals a refusal, the edit sets `ok` false itself, so the
        // sequence test checks that scene and history stayed put.
        DispResult result;
        bool changes = true;
    };
    // Usually returns one edit, two for a clone followed by a paste, and none when the
    // AttachToGroup case finds fewer than two top-level objects.
    std::vector<Edit> RandomEdit(Rng &rng, int serial)
    {
        static const char *const kClasses[] = {"Sphere",    "Cube",     "Cylinder", "Cone",       "Transform",
                                               "Separator", "Material", "Object",   "NoSuchClass"};
        static const DispValue kOperations[] = {DispValue::Int(0),
                                                DispValue::Int(1),
                                                DispValue::Int(2),
                                                DispValue::Int(3),
                                                DispValue::Int(109),
                                                DispValue::Int(112),
                                                S("union"),
                                                S("difference"),
                                                DispValue::Int(7),
                                                S("xor"),
                                                N(2.5)};
        // Kinds 0 to 2 share the field case, so field edits make up 3 in 14 draws; 13 falls to the
        // default, AttachToGroup.
        const int kind = Pick(rng, 14);
        std::vector<Edit> edits;
        switch (kind) {
        case 0:
        case 1:
        case 2: { // a field of any node, by handle or by name
            const std::vector<SgNode *> nodes = Nodes();
            // Never empty while a root exists, since the root itself is listed.
            SgNode *node = nodes[Pick(rng, static_cast<int>(nodes.size()))];
            const int count = node->GetFieldsCount();
            // A node with no fields is edited through "name"; one draw in ten forces "name" on any
            // node.
            std::string field = count > 0 ? node->GetFieldName(Pick(rng, count)) : "name";
            if (Pick(rng, 10) == 0)
                field = "name";
            std::string text;
            if (field == "name")
                text = Pick(rng, 3) == 0 ? "" : "renamed" + std::to_string(serial);
            else if (Pick(rng, 2) == 0)
                text = Mutated(Run("GetVal", {HandleOf(node), S(field)}).value.text, rng);
            else
                text = kHostileTexts[Pick(rng, static_cast<int>(std::size(kHostileTexts)))];
            // Case 2 addresses the node by this name only when it has one; an unnamed node falls
            // back to SetVal by handle.
            const std::string name = Run("GetVal", {HandleOf(node), S("name")}).value.text;
            const bool byName = kind == 2 && !name.empty();
            Edit e;
            e.what = std::string(byName ? "SetFieldVal(" : "SetVal(") + node->GetClassName() + " \"" + name + "\", " +
                     field + ", \"" + text + "\")";
            e.result = byName ? Run("SetFieldVal", {S(name), S(field), S(text)})
                              : Run("SetVal", {HandleOf(node), S(field), S(text)});
            // This test counts any reply other than 1 from SetVal as a refusal and sends it down
            // the refused path.
            if (!byName && e.result.ok && e.result.value.integer != 1)
                e.result.ok = false; // SetVal answers 0 for a value it refused
            edits.push_back(e);
            break;
        }
        case 3: {
            // The list mixes integer codes, operation names and a real; `opText` only labels the
            // log.
            const DispValue &op = kOperations[Pick(rng, static_cast<int>(std::size(kOperations)))];
            // The operation takes no node argument, so it acts on the one to three objects
            // selected here.
            const std::string selected = SelectSome(rng, 1 + Pick(rng, 3));
            const std::string opText = op.kind == DispValue::Kind::String ? op.text
                                       : op.kind == DispValue::Kind::Real ? std::to_string(op.real)
                                                                          : std::to_string(op.integer);
            edits.push_back({"BooleanOperation(" + opText + ") of " + selected, Run("BooleanOperation", {op})});
            break;
        }
        case 4: {
            // Zero-object selections are included, so a delete with nothing selected is tried too.
            const std::string selected = SelectSome(rng, Pick(rng, 3));
            edits.push_back({"DeleteOperation of " + selected, Run("DeleteOperation", {})});
            break;
        }
        case 5: {
            const std::string selected = SelectSome(rng, Pick(rng, 3));
            // The clone is tallied but neither undone nor checked as refused; the paste is the
            // edit that counts. The paste runs even when the clone failed.
            edits.push_back({"Clone of " + selected, Run("Clone", {}), false});
            edits.push_back({"PasteClone", Run("PasteClone", {})});
            break;
        }
        case 6: {
            // Grouping is tried with zero to three objects selected.
            const std::string selected = SelectSome(rng, Pick(rng, 4));
            edits.push_back({"GroupSelection(true) of " + selected, Run("GroupSelection", {B(true)})});
            break;
        }
        case 7: {
            const std::string selected = SelectSome(rng, 1 + Pick(rng, 2));
            edits.push_back({"GroupSelection(false) of " + selected, Run("GroupSelection", {B(false)})});
            break;
        }
        case 8: {
            const std::string selected = SelectSome(rng, 1);
            // Both calls are logged under the one label "Extrude".
            edits.push_back({"Extrude of " + selected, Run(Pick(rng, 2) ? "Extrude" : "OnExtrude", {})});
            break;
        }
        case 9: {
            const std::string selected = SelectSome(rng, 1 + Pick(rng, 2));
            edits.push_back({"Scatter of " + selected, Run("Scatter", {})});
            break;
        }
        case 10: {
            const char *cls = kClasses[Pick(rng, static_cast<int>(std::size(kClasses)))];
            // CreateNode answers a handle in the integer; a failure or a 0 leaves nothing to
            // insert, so the edit counts as refused without a second call.
            const DispResult made = Run("CreateNode", {S(cls)});
            Edit e{std::string("CreateNode(") + cls + ") + InsertNode", made};
            if (made.ok && made.value.integer != 0) {
                e.result = Run("InsertNode",
                               {N(0), N(static_cast<double>(made.value.integer)), DispValue::Int(Pick(rng, 2)), N(0)});
                // Only an answer of 1 counts as inserted.
                if (e.result.ok && e.result.value.integer != 1)
                    e.result.ok = false;
            } else {
                e.result.ok = false;
            }
            edits.push_back(e);
            break;
        }
        case 11: {
            const std::vector<SgNode *> objects = TopObjects();
            // With an empty top level the child is nullptr and the label says "none".
            SgNode *child = objects.empty() ? nullptr : objects[Pick(rng, static_cast<int>(objects.size()))];
            edits.push_back({std::string("RemoveChild of ") + (child ? child->GetClassName() : "none"),
                             Run("RemoveChild", {N(0), HandleOf(child)})});
            // RemoveChild answering 0 counts as a refusal.
            if (edits.back().result.ok && edits.back().result.value.integer == 0)
                edits.back().result.ok = false;
            break;
        }
        case 12: {
            // Two objects are selected when at least two qualify.
            const std::string selected = SelectSome(rng, 2);
            edits.push_back({"WrapAlongSpline of " + selected, Run("WrapAlongSpline", {})});
            break;
        }
        default: {
            const std::vector<SgNode *> objects = TopObjects();
            // With fewer than two top-level objects this round makes no edit and the sequence just
            // moves on.
            if (objects.size() < 2)
                break;
            // Group and object are drawn independently, so they can be the same node.
            SgNode *group = objects[Pick(rng, static_cast<int>(objects.size()))];
            SgNode *object = objects[Pick(rng, static_cast<int>(objects.size()))];
            const int attach = Pick(rng, 2);
            edits.push_back({std::string("AttachToGroup(") + group->GetClassName() + ", " + object->GetClassName() +
                                 ", " + std::to_string(attach) + ")",
                             Run("AttachToGroup", {HandleOf(group), HandleOf(object), DispValue::Int(attach)})});
            break;
        }
        }
        return edits;
    }
};

// Undo count and cursor taken together; an equal mark means no step was recorded or stepped over.
struct HistoryMark {
    int count;
    int cursor;
    bool operator==(const HistoryMark &o) const { return count == o.count && cursor == o.cursor; }
};

// Calls that would change nothing: each is refused (an error, or 0 where
// the method answers a count), and neither the scene nor the undo history
// moves, so that a script counting its edits undoes exactly those.
class CallsThatChangeNothingTest;
// A refused-call case: its label, the call, and the scene to open, which defaults to the
// three-shapes fixture.
struct NothingToChangeCase {
    const char *what;
    std::function<DispResult(CallsThatChangeNothingTest &)> call;
    std::string scene = controltest::kThreeShapes;
};

// Depth-first preorder search for the first node whose class name matches exactly; nullptr when
// none does.
SgNode *FirstOfClass(SgNode *node, const char *className)
{
    if (!node)
        return nullptr;
    if (std::string(node->GetClassName()) == className)
        return node;
    for (int i = 0; i < node->GetNumChildren(); ++i)
        if (SgNode *found = FirstOfClass(node->GetChild(i), className))
            return found;
    return nullptr;
}

// Re-declares HandleOf and Run as public so the case lambdas can call them through a reference to
// the fixture.
class CallsThatChangeNothingTest : public ScriptUndoSequenceTest
{
public:
    using ScriptUndoSequenceTest::HandleOf;
    using ScriptUndoSequenceTest::Run;
};

TEST_F(CallsThatChangeNothingTest, AreRefusedAndTakeNoUndoStep)
{
    using T = CallsThatChangeNothingTest;
    // Handles are looked up inside each case, after its scene is opened, because they belong to
    // that scene.
    auto cylinder = [](T &t) { return t.HandleOf(FirstOfClass(t.Facade()->GetRoot(), "SgCylinder")); };
    auto selectionHandler = [](T &t) { return t.HandleOf(t.Document()->GetSelectionHandler()); };
    const std::vector<NothingToChangeCase> cases = {
        {"SetFieldVal renaming a node to its own name",
         [](T &t) {
             return t.Run("SetFieldVal", {S("left"), S("name"), S("left")});
         }},
        {"SetVal renaming a node to its own name",
         [](T &t) {
             return t.Run("SetVal", {S("left"), S("name"), S("left")});
         }},
        {"SetVal naming an unnamed node \"\"",
         [cylinder](T &t) {
             return t.Run("SetVal", {cylinder(t), S("name"), S("")});
         }},
        {"SetVal of the value a field holds",
         [cylinder](T &t) {
             // Expects the first SgCylinder's radius to hold 0.4; the next case spells the same
             // number as 4e-1.
             return t.Run("SetVal", {cylinder(t), S("radius"), S("0.4")});
         }},
        {"SetVal of the value a field holds, written otherwise",
         [cylinder](T &t) {
             return t.Run("SetVal", {cylinder(t), S("radius"), S("4e-1")});
         }},
        {"SetVal of a negative zero where the field holds zero",
         [](T &t) {
             // "[-0]" has to compare equal to the zero transparency the material holds.
             return t.Run("SetVal", {t.HandleOf(FirstOfClass(t.Facade()->GetRoot(), "SgMaterial")), S("transparency"),
                                     S("[-0]")});
         }},
        {"SetFieldVal of the value a field holds",
         [](T &t) {
             // Reads the current hide text first, so the set writes back exactly what is held.
             const std::string now = t.Run("GetFieldValue", {S("middle"), S("hide")}).value.text;
             return t.Run("SetFieldVal", {S("middle"), S("hide"), S(now)});
         }},
        {"SetVal of an operation a Boolean does not take",
         [](T &t) {
             return t.Run("SetVal",
                          {t.HandleOf(FirstOfClass(t.Facade()->GetRoot(), "SgBoolean")), S("operation"), S("-2")});
         },
         std::string(FENNIX_TEST_DATA) + "/solid_node_and_box_minus_sphere.kvrx"},
        {"SetVal of an engine a Boolean does not have",
         [](T &t) {
             return t.Run("SetVal",
                          {t.HandleOf(FirstOfClass(t.Facade()->GetRoot(), "SgBoolean")), S("booleanEngine"), S("3")});
         },
         std::string(FENNIX_TEST_DATA) + "/solid_node_and_box_minus_sphere.kvrx"},
        {"RemoveChild of the document's selection handler from wherever it is",
         [selectionHandler](T &t) {
             return t.Run("RemoveChild", {N(0), selectionHandler(t)});
         }},
        {"RemoveChild of the document's selection handler from the scene's root",
         [selectionHandler](T &t) {
             return t.Run("RemoveChild", {t.HandleOf(t.Facade()->GetRoot()), selectionHandler(t)});
         }},
    };
    for (const NothingToChangeCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case opens its scene afresh, so nothing from one case carries into the next.
        Open(c.scene);
        SgUndoHistory &history = Document()->History();
        const std::string before = SceneText();
        const HistoryMark mark{history.GetUndoCount(), history.GetUndoCursor()};
        SgSelectionHandler *selection = Document()->GetSelectionHandler();
        // The RemoveChild cases must leave the selection handler with as many parents as before.
        const std::size_t handlerFathers = selection->GetFatherList().size();
        const DispResult result = c.call(*this);
        // Refused means an error or an integer reply of 0; any other accepted reply fails this
        // case.
        const bool refused = !result.ok || (result.value.kind == DispValue::Kind::Integer && result.value.integer == 0);
        EXPECT_TRUE(refused) << "answered " << result.value.integer << " " << result.message
                             << " for a call that changed nothing";
        EXPECT_EQ(SceneText(), before) << "the scene changed";
        const HistoryMark now{history.GetUndoCount(), history.GetUndoCursor()};
        EXPECT_TRUE(now == mark) << "the undo history moved";
        EXPECT_EQ(selection->GetFatherList().size(), handlerFathers) << "the selection handler left its place";
        // Relies on a freshly opened scene having nothing to undo, so a successful undo can only
        // be a step this call made.
        EXPECT_FALSE(Run("Undo", {B(false)}).ok) << "an undo step came from a call that changed nothing";
    }
}

TEST_F(ScriptUndoSequenceTest, UndoingEveryEditGivesBackTheOpenedSceneAndRedoingGivesBackTheEditedOne)
{
    // FENNIX_UNDO_SEEDS runs more seeds by hand; FENNIX_ALL_SEEDS goes on past a failing one.
    const char *wanted = std::getenv("FENNIX_UNDO_SEEDS");
    // The seed count is an end bound: with FENNIX_UNDO_FIRST_SEED=150 and FENNIX_UNDO_SEEDS=160,
    // seeds 150 to 159 run.
    const int seeds = wanted ? std::atoi(wanted) : 200;
    const char *first = std::getenv("FENNIX_UNDO_FIRST_SEED");
    std::map<std::string, int> succeeded, refused;
    for (int seed = first ? std::atoi(first) : 0; seed < seeds; ++seed) {
        // Scenes cycle with the seed modulo 10, so seed 13 opens
        // parametric_model_two_instances.kvrx.
        const std::string scene = std::string(FENNIX_TEST_DATA) + "/" + kScenes[seed % std::size(kScenes)];
        // The same seed gives the same edits, so a failing seed can be run again on its own.
        Rng rng(static_cast<unsigned>(seed));
        Open(scene);
        SgUndoHistory &history = Document()->History();
        const std::string original = SceneText();
        // Each sequence makes 1 to 15 edits.
        const int edits = 1 + Pick(rng, 15);
        int done = 0;
        std::string log;
        // The i-th entries belong to the i-th edit counted in `done`; refused and non-changing
        // calls get none.
        std::vector<std::string> textsBefore, whatWasDone; // of each edit done
        for (int k = 0; k < edits; ++k) {
            // Taken once per round, so a paste is compared against the scene from before its
            // clone.
            const std::string before = SceneText();
            const HistoryMark mark{history.GetUndoCount(), history.GetUndoCursor()};
            for (const Edit &e : RandomEdit(rng, k)) {
                // The kind is the text up to the first '(' or space, such as "SetVal",
                // "CreateNode" or "PasteClone".
                const std::string kind = e.what.substr(0, e.what.find_first_of("( "));
                log += "\n  " + e.what + (e.result.ok ? " -> ok" : " -> refused: " + e.result.message);
                (e.result.ok ? succeeded : refused)[kind]++;
                if (!e.changes)
                    continue;
                if (e.result.ok) {
                    ++done;
                    textsBefore.push_back(before);
                    whatWasDone.push_back(e.what);
                    const HistoryMark now{history.GetUndoCount(), history.GetUndoCursor()};
                    // An accepted edit without an undo step is only noted here, yet it still
                    // counts in `done`, so it later shows up as a refused undo.
                    if (now == mark)
                        log += " (no undo step)";
                    if (SceneText() == before)
                        log += " (scene unchanged)";
                } else {
                    EXPECT_EQ(SceneText(), before)
                        << "seed " << seed << " in " << scene << ": a refused edit changed the scene:" << log;
                    const HistoryMark now{history.GetUndoCount(), history.GetUndoCursor()};
                    EXPECT_TRUE(now == mark)
                        << "seed " << seed << " in " << scene << ": a refused edit changed the undo history:" << log;
                }
            }
        }
        const std::string edited = SceneText();
        // Undoes newest first: with done = 3, the first undo must give textsBefore[2] and the last
        // textsBefore[0].
        for (int k = 0; k < done; ++k) {
            const DispResult undone = Run("Undo", {B(false)});
            EXPECT_TRUE(undone.ok) << "seed " << seed << " in " << scene << ": undo " << k + 1 << " of " << done
                                   << " refused: " << undone.message << log;
            // Each undo gives back the scene as it was before its edit, the
            // first that does not names the edit at fault.
            const int undoneEdit = done - 1 - k;
            // Comparing only while nothing has failed reports the first wrong undo rather than
            // every one after it.
            if (undone.ok && !HasFailure()) {
                EXPECT_EQ(SceneText(), textsBefore[undoneEdit])
                    << "seed " << seed << " in " << scene << ": undoing " << whatWasDone[undoneEdit]
                    << " did not give back the scene before it:" << log;
            }
        }
        // One more undo must be refused, which proves there were exactly `done` steps.
        EXPECT_FALSE(Run("Undo", {B(false)}).ok)
            << "seed " << seed << " in " << scene << ": more than " << done << " steps to undo:" << log;
        EXPECT_EQ(SceneText(), original) << "seed " << seed << " in " << scene
                                         << ": undoing every edit did not give back the opened scene:" << log;
        for (int k = 0; k < done; ++k) {
            // Undo(true) redoes one step each time, oldest undone step first.
            const DispResult redone = Run("Undo", {B(true)});
            EXPECT_TRUE(redone.ok) << "seed " << seed << " in " << scene << ": redo " << k + 1 << " of " << done
                                   << " refused: " << redone.message << log;
        }
        EXPECT_FALSE(Run("Undo", {B(true)}).ok)
            << "seed " << seed << " in " << scene << ": more than " << done << " steps to redo:" << log;
        EXPECT_EQ(SceneText(), edited) << "seed " << seed << " in " << scene
                                       << ": redoing every edit did not give back the edited scene:" << log;
        if (std::getenv("FENNIX_UNDO_LOG"))
            std::printf("seed %d in %s:%s\n", seed, scene.c_str(), log.c_str());
        // Stops at the first failing seed unless FENNIX_ALL_SEEDS is set.
        if (HasFailure())
            if (!std::getenv("FENNIX_ALL_SEEDS"))
                break; // the first failing seed says enough; later ones would repeat it
    }
    std::string counts;
    // Each kind reads done/tried, for instance SetVal=12/30; kinds that never succeeded are added
    // after as 0/n.
    for (const auto &[kind, n] : succeeded)
        counts += " " + kind + "=" + std::to_string(n) + "/" + std::to_string(n + refused[kind]);
    for (const auto &[kind, n] : refused)
        if (!succeeded.count(kind))
            counts += " " + kind + "=0/" + std::to_string(n);
    // The same summary is stored as a test property and printed.
    RecordProperty("edits_done_of_tried", counts);
    std::printf("edits done/tried by kind:%s\n", counts.c_str());
}

} // namespace

namespace
{

// The scene's root is named by the system: files mark it so, and a reader
// takes a root by that name for the scene's own. A script that renames it
// is refused, and a scene opened later is the file's whatever was tried.
struct RootRenameCase {
    // Each case gives a label and a call that tries to rename the root.
    const char *what;
    std::function<DispResult(ScriptUndoSequenceTest &)> call;
};

TEST_F(ScriptUndoSequenceTest, TheScenesRootKeepsItsNameAndAFileOpenedAgainReadsAsBefore)
{
    using T = ScriptUndoSequenceTest;
    const std::vector<RootRenameCase> cases = {
        {"SetVal by handle",
         [](T &t) {
             return t.Run("SetVal", {t.HandleOf(t.Facade()->GetRoot()), S("name"), S("stage")});
         }},
        {"SetVal by name",
         [](T &t) {
             // Addresses the root by the name "ROOT".
             return t.Run("SetVal", {S("ROOT"), S("name"), S("stage")});
         }},
        {"SetFieldVal",
         [](T &t) {
             return t.Run("SetFieldVal", {S("ROOT"), S("name"), S("stage")});
         }},
        {"SetVal to nothing",
         [](T &t) {
             return t.Run("SetVal", {t.HandleOf(t.Facade()->GetRoot()), S("name"), S("")});
         }},
    };
    // Every case runs on both files, eight runs in all.
    for (const std::string &file :
         {controltest::kThreeShapes, std::string(FENNIX_TEST_DATA) + "/parametric_model_two_instances.kvrx"})
        for (const RootRenameCase &c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in " + file);
            Open(file);
            const std::string opened = SceneText();
            const DispResult result = c.call(*this);
            const bool refused =
                !result.ok || (result.value.kind == DispValue::Kind::Integer && result.value.integer == 0);
            EXPECT_TRUE(refused) << "the root was renamed: " << SceneText().substr(0, 60);
            EXPECT_EQ(SceneText(), opened) << "a refused rename changed the scene";
            // Opening the file again after the refused attempt must read exactly as the first
            // opening did.
            Open(file);
            EXPECT_EQ(SceneText(), opened) << "the same file opened again reads otherwise";
        }
}

} // namespace

namespace {

// The two instances of a parametric object share one model. With the first
// instance taken out of the scene and the second ungrouped, the model stands
// at the top of the scene and, still, in the removed instance: a Boolean of
// it takes it from the top only, so that undoing every step brings back the
// removed instance whole.
TEST_F(ScriptUndoSequenceTest, ABooleanOfAModelSharedWithARemovedInstanceLeavesThatInstanceWhole)
{
    // The clone of "left" is made in another scene; the test relies on it outliving the Open
    // below, to be pasted there.
    Open(controltest::kThreeShapes);
    Select({"left"});
    ASSERT_TRUE(Run("Clone", {}).ok);
    Open(std::string(FENNIX_TEST_DATA) + "/parametric_model_two_instances.kvrx");
    // Top-level nodes whose class name matches exactly, in child order.
    auto top = [this](const char *className) {
        std::vector<SgNode *> found;
        for (SgNode *node : TopObjects())
            if (std::string(node->GetClassName()) == className)
                found.push_back(node);
        return found;
    };
    auto select = [this](std::initializer_list<SgNode *> nodes) {
        SgSelectionHandler *selection = Document()->GetSelectionHandler();
        selection->DeselectAll();
        for (SgNode *node : nodes) {
            SgPath path;
            path.Append(Facade()->GetRoot());
            path.Append(node);
            selection->Select(path, 0);
        }
    };
    // texts[i] is the scene before step i+1: removal, paste, ungroup, then the Boolean.
    std::vector<std::string> texts{SceneText()};
    ASSERT_EQ(top("SgParametricObject").size(), 2u);
    // Removes the first instance with a parent argument of 0, as RemoveChild is called elsewhere
    // in this test.
    ASSERT_TRUE(Run("RemoveChild", {N(0), HandleOf(top("SgParametricObject")[0])}).ok);
    texts.push_back(SceneText());
    ASSERT_TRUE(Run("PasteClone", {}).ok);
    texts.push_back(SceneText());
    // The last top-level SgObject is taken to be the pasted clone.
    SgNode *pasted = top("SgObject").back();
    // After the removal, the remaining instance is the first parametric object at the top.
    select({top("SgParametricObject")[0]});
    ASSERT_TRUE(Run("GroupSelection", {B(false)}).ok);
    texts.push_back(SceneText());
    // Ungrouping must leave exactly one model at the top, the one the Boolean takes.
    ASSERT_EQ(top("SgParametricModel").size(), 1u);
    select({pasted, top("SgParametricModel")[0]});
    const DispResult united = Run("BooleanOperation", {S("union")});
    ASSERT_TRUE(united.ok) << united.message;
    // Undoes the four steps newest first; each must give back the text saved before its step.
    for (int k = static_cast<int>(texts.size()) - 1; k >= 0; --k) {
        ASSERT_TRUE(Run("Undo", {B(false)}).ok);
        EXPECT_EQ(SceneText(), texts[k]) << "undo " << texts.size() - k << " gave another scene than before its step";
    }
}

} // namespace
