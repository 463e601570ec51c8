#pragma once
// What the headless commands and the window share about the scene file they
// were given; built into both the program and the window module.
#include <string>

class SgDocument;

// Textures a scene names by a relative path are looked for beside the scene
// file, as its external files are, wherever the program was started.
void FindTexturesBesideScene(SgDocument *document, const char *scenePath);

// Says on standard error, one line each, which external files the scene
// read into the document names but cannot show, after importing those not
// imported yet; true when there is one. An inlined file that could not be
// read had its message when the scene was read and fails nothing.
bool ReportUnreadableParts(SgDocument &document, const char *scenePath);

// Says on standard error, one line each, which booleans of the scene read
// into the document could not be evaluated (evaluating those not evaluated
// yet) and why; true when there is one. What writes or draws the scene
// would otherwise hand over a result without them as if it were whole.
bool ReportFailedBooleans(SgDocument &document, const char *scenePath);
