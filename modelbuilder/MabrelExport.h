#pragma once
// The Mabrel library is compiled with hidden visibility, and MABREL_API on a
// declaration makes it visible to the link (scripts/apply-export-macros puts
// the macro on every class and function its headers declare at namespace
// scope). What the shared library then exports is narrower: only what its face
// names (modelbuilder/MabrelFace.map): the model builder's presenter as its
// window drives it. Its tests and probes link MabrelInternal and reach the
// rest.
#define MABREL_API __attribute__((visibility("default")))
