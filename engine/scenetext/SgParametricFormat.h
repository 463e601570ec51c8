#pragma once
// The "ParametricModel" and "ParametricObject" blocks of scene files, which
// the engines' models and instances are written and read as.
class SgFieldMngr;
class SgNode;
class SgSaveAction;
class Vrml1InStream;

// Writes a parametric model or instance as its block.
void SgWriteParametric(SgSaveAction *action, SgNode *node);
// Reads a "ParametricModel" (`model`) or "ParametricObject" block from its
// "{"; returns the container without a reference of its own, or null after
// its messages.
SgFieldMngr *SgReadParametric(Vrml1InStream &stream, bool model);
