#pragma once
// The Nodara library is compiled with hidden visibility, and NODARA_API on a
// declaration makes it visible to the link (scripts/apply-export-macros puts
// the macro on every class and function its headers declare at namespace
// scope). What the shared library then exports is narrower: only the
// declarations its face names (engine/NodaraFace.map); the engine's own tests
// link NodaraInternal and reach the rest.
#define NODARA_API __attribute__((visibility("default")))
