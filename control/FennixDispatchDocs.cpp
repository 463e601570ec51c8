#include "control/FennixDispatchDocs.h"

#include <map>
#include <string_view>

#include "facade/CommandRecord.h"

namespace fennix {

namespace {

const char *const kNodeOrZero = "a handle, or 0 for none";

// A menu label as a sentence says it: "&Sphere..." is "Sphere".
std::string Plain(std::string_view label)
{
    std::string text;
    for (char c : label)
        if (c != '&')
            text += c;
    while (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

// "23: Sphere, 24: Box, ..." for the commands a method chooses among by
// their buttons, from their records, so the list never goes stale.
std::string ButtonCodes(std::string_view script)
{
    int count = 0;
    const drevon::CommandRecord *records = drevon::GetCommands(count);
    std::string codes;
    for (int k = 0; k < count; ++k) {
        const drevon::CommandRecord &r = records[k];
        if (!r.script || script != r.script || r.button == drevon::kNoButton || !r.label)
            continue;
        codes += (codes.empty() ? "" : ", ") + std::to_string(r.button) + ": " + Plain(r.label);
    }
    return codes;
}

// The creation commands that draw a curve, as ButtonCodes lists them:
// CreatePolyline starts any of them.
std::string CurveCodes()
{
    int count = 0;
    const drevon::CommandRecord *records = drevon::GetCommands(count);
    std::string codes;
    for (int k = 0; k < count; ++k) {
        const drevon::CommandRecord &r = records[k];
        if (!r.creates || r.creates->tool == drevon::CreationDescriptor::Tool::Shape || !r.label)
            continue;
        codes += (codes.empty() ? "" : ", ") + std::to_string(r.button) + ": " + Plain(r.label);
    }
    return codes;
}

// "80: Material, ..., 84 and 93: Scene Tree, ..." for the dialogs OpenDialog
// opens, from the dialog commands' records in the order of their numbers.
std::string DialogCodes()
{
    int count = 0;
    const drevon::CommandRecord *records = drevon::GetCommands(count);
    std::map<int, std::string> byButton;
    // A number hosts know, whose dialog no record opens.
    byButton[drevon::kUnofferedDialog] =
        std::to_string(drevon::kUnofferedDialog) + ": Scene Configuration (not in this system)";
    for (int k = 0; k < count; ++k) {
        const drevon::CommandRecord &r = records[k];
        const int button = drevon::OpeningButton(r);
        if (button == 0 || !r.label)
            continue;
        std::string code = std::to_string(button);
        if (r.opens.secondButton != 0)
            code += " and " + std::to_string(r.opens.secondButton);
        byButton[button] = code + ": " + Plain(r.label);
    }
    std::string codes;
    for (const auto &[button, code] : byButton)
        codes += (codes.empty() ? "" : ", ") + code;
    return codes;
}

std::map<std::string, DispDoc> MakeDocs()
{
    // What a script author needs beside the types: each parameter's name and
    // meaning, and what the result says. Properties are read with no
    // parameter and set with `value`.
    return {
        {"FileName", {"The scene file the control shows; setting it opens that file (an error, and nothing changed, when it cannot be read).", {{"value", "a file path"}}, "the path, \"\" when the scene is untitled"}},
        {"N1", {"A number kept for the host.", {{"value", "any 32-bit integer"}}, "the number"}},
        {"BGColor", {"The view's background as 0x00BBGGRR.", {{"value", "the colour"}}, "the colour"}},
        {"Cookies", {"A text kept for the host.", {{"value", "any text"}}, "the text"}},
        {"file", {"A whole scene given as text; it replaces the scene, which becomes untitled.", {{"value", "scene text"}}, "the text last given"}},
        {"texturePath", {"Folders searched for textures, each closed by \";\".", {{"value", "the folders"}}, "the folders"}},
        {"ClientFrame", {"-1: the view has a sunken edge while panes stand beside it.", {{"value", "-1 or 0"}}, "the value"}},
        {"ToolBarConfig", {"Which panes show at start (0: none).", {{"value", "the configuration"}}, "the configuration"}},
        {"CacheLoadedUrl", {"Whether files fetched from addresses are kept.", {{"value", "0 or 1"}}, "the value"}},
        {"RotateSceneTool", {"Turns on the tool that turns the view.", {}, ""}},
        {"FlyThroughTool", {"Turns on the fly-through tool.", {}, ""}},
        {"SelectionHandlebox", {"The handles new selections get.", {{"kind", "0: the handle box, 1: the trackball (turning), 2: highlight only, 3: the constraint handles, 4: the bounding box, 5: the move arrows, 6: the scale handles, 7: the parameter handles"}}, ""}},
        {"BooleanOperation", {"A Boolean of the selected objects (an error with fewer than two).", {{"operation", "the operation's button (" + ButtonCodes("BooleanOperation") + "; 0-3 the same in that order), or its name: \"union\", \"intersection\", \"difference\", \"difference from the last\""}}, ""}},
        {"DeleteOperation", {"Deletes the selection (an error when nothing is selected).", {}, ""}},
        {"CreatePolyline", {"Starts drawing a curve.", {{"kind", "the curve's creation button: " + CurveCodes()}}, ""}},
        {"EditPolyline", {"Edits the selected curve's points.", {}, ""}},
        {"Extrude", {"Extrudes the selected curve (an error without one).", {}, ""}},
        {"Clone", {"Copies the selection (an error when nothing is selected).", {}, ""}},
        {"PasteClone", {"Pastes what Clone copied (an error when nothing was).", {}, ""}},
        {"LoadFile", {"Reads a scene file (an error, and nothing changed, when none is read).", {{"name", "a file path; \"\" lets the user pick one (for a script: none, an error)"}, {"replace", "true: it replaces the scene, false: it is added"}, {"root", std::string("where it is added: ") + kNodeOrZero}}, ""}},
        {"OpenTree", {"Kept for old callers; does nothing.", {}, ""}},
        {"Redraw", {"Draws the views again.", {}, ""}},
        {"OnCreateTool", {"Starts a creation tool.", {{"tool", "the creation command's button: " + ButtonCodes("OnCreateTool")}}, ""}},
        {"OnExtrude", {"As Extrude.", {}, ""}},
        {"GroupSelection", {"Groups or ungroups the selection (an error when there is nothing to group or ungroup).", {{"group", "true: group, false: ungroup"}}, ""}},
        {"Undo", {"Takes back the last step, or does it again (an error when there is none).", {{"redo", "false: undo, true: redo"}}, ""}},
        {"SelectByFence", {"Starts selecting with a rubber band.", {}, ""}},
        {"Scatter", {"Places copies of the first selected object at the points of the second (an error without two).", {}, ""}},
        {"TogleStyle", {"Switches a drawing style.", {{"style", "0-6: the view's draw style becomes that value (a DrawStyle node's style field); 7 or more: the next of 2, 6 and 4, in that order, refused while the style is none of them"}}, ""}},
        {"Save", {"Saves the scene (an error when nothing was written: no name given, or the write failed).", {{"mode", "0: under its name (an untitled scene asks for one), 1: under a new name, 2: the layout"}}, ""}},
        {"ToggleGrid", {"Shows or hides the grid.", {}, ""}},
        {"Play", {"Starts or stops the animation (an error without a view).", {}, ""}},
        {"Navigate", {"Moves the selection through the scene (an error when there is nowhere to go).", {{"direction", "the direction's button (" + ButtonCodes("Navigate") + "; 0-3 the same in that order), or its name: \"next sibling\", \"previous sibling\", \"first child\", \"parent\""}}, ""}},
        {"SetFieldVal", {"Sets a field of a named node from its scene text (an error when nothing changed).", {{"node", "the node's name"}, {"field", "the field's name"}, {"text", "the value as in a scene file"}}, ""}},
        {"GetFieldValue", {"A field of a named node as scene text.", {{"node", "the node's name"}, {"field", "the field's name"}}, "the text, \"\" when there is no such field"}},
        {"WrapAlongSpline", {"Lays the first selected object along the curve selected second (an error without two).", {}, ""}},
        {"EnableEvent", {"Turns on ClickEvent (any kind but 3) or follows the frames of the view in use (3).", {{"kind", "3: the frames of the view in use, any other number: ClickEvent"}}, ""}},
        {"OnOpenTree", {"Opens the scene-tree dialog.", {}, ""}},
        {"CreateViewer", {"Opens a view of the scene in a window of its own (offscreen without a display); it becomes the view the view methods work in.", {{"name", "the window's title, or \"fullscreen\""}, {"width", "pixels, at most the screen's (without one, what offscreen GL draws: 16384)"}, {"height", "pixels, likewise"}}, "the view's handle (at least 1025)"}},
        {"ChangeView", {"Looks at the scene from a standard direction.", {{"view", "the direction's button (" + ButtonCodes("ChangeView") + "; 0-5 the same in that order), or its name: \"bottom\", \"top\", \"left\", \"right\", \"back\", \"front\""}}, ""}},
        {"CameraMode", {"Perspective or parallel projection.", {{"mode", "0: parallel, 1: perspective, -1 or 72 (its button): the other one"}}, ""}},
        {"ZoomTool", {"Turns on the zoom tool.", {}, ""}},
        {"AnimationOp", {"Kept for old callers; does nothing.", {{"operation", "ignored"}}, ""}},
        {"OpenDialog", {"Opens a dialog (one that does not open is an error reply saying why) or toggles a pane (20-24; an error in a window without panes).", {{"dialog", "20: the scene tree's pane, 21-23: toolbars 1-3, 24: every pane; " + DialogCodes()}, {"name", "for " + std::to_string(drevon::kCustomDialog) + ": the custom dialog's name"}}, ""}},
        {"ActivateViewTool", {"Turns on a view tool.", {{"tool", "1 turn, 2 zoom, 3 pan, 4 fly"}}, ""}},
        {"GetStateInt", {"Kept for old callers.", {{"which", "ignored"}}, "0"}},
        {"TestFunc", {"Starts the compound-object tool.", {{"kind", "10: the measuring tape, 11: the second measuring tape"}, {"text", "ignored"}}, "\"\""}},
        {"SetHtmlDocument", {"Kept for old callers; does nothing.", {{"document", "ignored"}}, ""}},
        {"SaveToString", {"The whole scene as scene text.", {}, "the text"}},
        {"TextureDialog", {"Opens the texture dialog.", {}, ""}},
        {"GetThumbnail", {"A picture of the view, drawn a band of rows at a time: the channel answers its other clients, the window draws and signals are taken between the bands, and the reply comes when the last is drawn.", {{"width", "pixels, 1 to 16384; width x height at most 16777216 pixels (4096 x 4096, 16384 x 1024), since the reply carries the picture in base64 on one line of at most 64 MB: a larger picture is refused with error -32602 naming that limit"}, {"height", "pixels, 1 to 16384"}}, "a BMP file in base64"}},
        {"Select", {"Turns on selecting.", {{"mode", "ignored"}}, ""}},
        {"MaterialDialog", {"Opens the colour (0) or texture (1) dialog.", {{"which", "0 or 1"}}, ""}},
        {"UndoOp", {"An undo operation.", {{"operation", "0 or 1: a key point (one undo step starts), 2: pause the recording, 3: resume it, 4: empty the undo history"}}, ""}},
        {"CreateNode", {"Makes a node, outside the scene until inserted.", {{"class", "the node's class or a keyword of the scene text (\"Sphere\", \"Cube\", \"Transform\", \"Texture2\", \"PerspectiveCamera\", ...)"}}, "its handle, 0 for an unknown class"}},
        {"InsertNode", {"Puts a node into a group.", {{"parent", std::string("the group: ") + kNodeOrZero + " (the scene)"}, {"node", "the node's handle"}, {"where", "0: before the reference, 1: after it"}, {"reference", kNodeOrZero}}, "1 when inserted, 0 otherwise"}},
        {"SetVal", {"Sets a field from its scene text.", {{"node", "a handle (a whole number) or a node's name"}, {"field", "the field's name"}, {"text", "the value as in a scene file"}}, "1 when set, 0 otherwise"}},
        {"SetAppParam", {"Keeps a named value for the host (at most 100 names).", {{"name", "compared without case"}, {"value", "any value"}}, ""}},
        {"GetAppParam", {"A value SetAppParam kept.", {{"name", "compared without case"}}, "the value, null when none"}},
        {"FindNode", {"Finds a node by name.", {{"below", "0 the scene, 1 the first selected node, 2 the next selected, or a handle to search below (3 to 9 are reserved: an error)"}, {"name", "the node's name"}}, "its handle, 0 when none"}},
        {"RemoveChild", {"Takes a node out of a group.", {{"parent", std::string("the group: ") + kNodeOrZero + " (the scene)"}, {"child", "the node's handle"}}, "1 when removed, 0 otherwise"}},
        {"SaveToUrl", {"Not supported: an error.", {{"url", "an address"}, {"options", "ignored"}}, "never given (the reply is an error)"}},
        {"AboutBox", {"Answers the about text; no box opens (a script never waits on a person, nor makes one click).", {}, "the about text"}},
        {"SetCurrentLayer", {"The layer new objects join.", {{"layer", "the layer's index"}}, ""}},
        {"GetCurrentLayer", {"The layer new objects join.", {}, "its index"}},
        {"AddLayer", {"Adds a layer (or finds one of that name).", {{"name", "the layer's name"}, {"flags", "ignored"}}, "the layer's index"}},
        {"SetLayerMode", {"Shows or hides a layer.", {{"layer", "the layer's index"}, {"on", "0 or not 0"}}, ""}},
        {"Refresh", {"Draws the views again.", {{"what", "1: redraw keeping the built shapes, any other value: build every shape again first"}}, ""}},
        {"ModifyView", {"Moves the view.", {{"how", "1: forward by x, 2: right by x, 8: turn the scene by x and y, 16: right by x and up by y"}, {"x", "a number"}, {"y", "a number"}}, ""}},
        {"PlugTo", {"Drives one field by another.", {{"output", "the handle of the driving node"}, {"outputField", "its field"}, {"input", "the handle of the driven node"}, {"inputField", "its field"}}, ""}},
        {"GetVal", {"A field as scene text.", {{"node", "a handle (a whole number) or a node's name"}, {"field", "the field's name"}}, "the text, \"\" when there is no such node or field"}},
        {"AddRef", {"Holds the node once more (let go with Release).", {{"node", "a handle"}}, ""}},
        {"GetToolState", {"Whether a dialog is open.", {{"dialog", "the dialog's code (80-97, 300-399)"}}, "1 when open, 0 otherwise"}},
        {"IsNull", {"Whether the value is the integer 0.", {{"value", "any value"}}, "1 or 0"}},
        {"AttachToGroup", {"Moves an object into or out of a group object.", {{"group", "the group object's handle"}, {"object", "the object's handle"}, {"attach", "not 0: attach, 0: detach"}}, "1 when done, 0 otherwise"}},
        {"ModelInfo", {"Facts about the scene.", {{"what", "1: the texture files used"}, {"root", kNodeOrZero}}, "the texture files, each closed by \";\""}},
    };
}

std::map<std::string, DispDoc> MakeEventDocs()
{
    return {
        {"ClickEvent", {"A click picked an object, once EnableEvent (any kind but 3) asked for clicks.", {{"name", "the picked object's name, \"\" when it has none"}}, ""}},
        {"StartSession", {"The session started: the first line a client hears, once per window (a client that comes later hears it first too).", {{"text", "\"views=N scene=FILE\": how many views the session has (0: the methods that work in a view are refused until CreateViewer opens one) and the scene's file, last since a name may hold spaces (\"\" while untitled)"}}, ""}},
        {"CustomEvent1", {"The scene or a dialog sent a text of its own: a formula's event, the custom spline dialog's Reset (\"r\" and the dialog's name).", {{"text", "the text sent"}}, ""}},
        {"ChangeButtonState", {"A button of the toolbars changed its state: a tool started or ended, a mode was switched (a script hears changes only).", {{"button", "the button's index, the number the methods that take a button take (OnCreateTool, BooleanOperation, ...)"}, {"state", "its new state: 0 off, 1 on; for a button of several images, the image's index"}}, ""}},
        {"CreateToolFinish", {"A creation tool made its object.", {{"code", "0 (kept for old callers)"}, {"object", "the new object's handle"}}, ""}},
        {"CreateToolStart", {"A creation tool started making an object (its first click).", {{"code", "0 (kept for old callers)"}, {"object", "the handle of the object being made"}}, ""}},
        {"StatusText", {"What a menu command of the modeller's window did, or why it could not act: the window's status line.", {{"text", "the status line's text, \"Label: what came of it\""}}, ""}},
    };
}

} // namespace

const DispDoc *FindEventDoc(const std::string &name)
{
    static const std::map<std::string, DispDoc> docs = MakeEventDocs();
    const auto it = docs.find(name);
    return it == docs.end() ? nullptr : &it->second;
}

const DispDoc *FindDoc(const std::string &name)
{
    static const std::map<std::string, DispDoc> docs = MakeDocs();
    const auto it = docs.find(name);
    return it == docs.end() ? nullptr : &it->second;
}

} // namespace fennix
