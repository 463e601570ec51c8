#pragma once
// The MabrelWx library is compiled with hidden visibility, and MABRELWX_API on
// a declaration makes it visible to the link (scripts/apply-export-macros puts
// the macro on every class and function its headers declare at namespace
// scope). What the shared library then exports is narrower: only what its face
// names (modelbuilder/wx/MabrelWxFace.map): the function that makes the model
// builder's window. Its tests and probes link MabrelWxInternal and reach the
// rest.
#define MABRELWX_API __attribute__((visibility("default")))
