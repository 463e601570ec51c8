#pragma once
// The Fennix library is compiled with hidden visibility, and FENNIX_API on a
// declaration makes it visible to the link (scripts/apply-export-macros puts
// the macro on every class and function its headers declare at namespace
// scope). What the shared library then exports is narrower: only what its face
// names (control/FennixFace.map): the control as its window, the host's
// channel and socket server and the desktop registration use it. Its tests,
// benchmarks and fuzz targets link FennixInternal and reach the rest.
#define FENNIX_API __attribute__((visibility("default")))
