#pragma once
// The formats a scene is written in by the program (--convert, and the
// window's --save-on-close), chosen by the output's extension as --render's
// picture is: a name that promises one format never holds another.
#include <string>

class SgDocument;

enum class SceneOutputKind {
    SceneText,     // .kvrx, .wrl: the scene text with its sections
    OpenInventor,  // .iv: the shapes' triangles as an Open Inventor text
    BinaryStl,     // .stl: the shapes' triangles, as File > Export writes them
};

// The name's extension with its dot, in lower case ("" when it has none):
// what chooses an output's format, here and for --render's picture.
std::string LowerExtension(const std::string &path);

// The extensions and what each writes, for messages and --help.
extern const char kSceneOutputFormats[];

// The format `path`'s extension (any case) chooses; false with `why` naming
// the extensions that are understood.
bool SceneOutputFor(const std::string &path, SceneOutputKind &kind, std::string &why);

// Writes the document's scene to `path` in `kind`. False with `why` when
// nothing could be written; `path` is then left as it was.
bool WriteSceneOutput(SgDocument &document, const std::string &path, SceneOutputKind kind, std::string &why);
