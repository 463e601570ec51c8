#pragma once
// The ArbeloWx library is compiled with hidden visibility, and ARBELOWX_API on
// a declaration makes it visible to the link (scripts/apply-export-macros puts
// the macro on every class and function its headers declare at namespace
// scope). What the shared library then exports is narrower: only what its face
// names (treepanel/wx/ArbeloWxFace.map): the scene-tree pane's window and the
// scene-tree dialog. Its tests and probes link ArbeloWxInternal and reach the
// rest.
#define ARBELOWX_API __attribute__((visibility("default")))
