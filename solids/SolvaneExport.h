#pragma once
// The Solvane library is compiled with hidden visibility, and SOLVANE_API on
// a declaration makes it visible to the link (scripts/apply-export-macros
// puts the macro on every class and function its headers declare at
// namespace scope). What the shared library then exports is narrower: only
// the declarations its face names (solids/SolvaneFace.map); the library's own
// tests and benchmarks link SolvaneInternal and reach the rest.
#define SOLVANE_API __attribute__((visibility("default")))
