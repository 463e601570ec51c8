#pragma once
// The Solvane library is compiled with hidden visibility, and SOLVANE_API on a
// declaration makes it visible to the link (scripts/apply-export-macros puts
// the macro on every class and function its headers declare at namespace
// scope). What the shared library exports is what its installed headers
// (solids/Solvane.headers) declare, each class whole; the rest stays inside
// it. The library's own tests and benchmarks link SolvaneInternal and reach
// the rest.
#define SOLVANE_API __attribute__((visibility("default")))
