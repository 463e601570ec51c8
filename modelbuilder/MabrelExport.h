#pragma once
// The Mabrel library is compiled with hidden visibility, and MABREL_API on a
// declaration makes it visible to the link (scripts/apply-export-macros puts
// the macro on every class and function its headers declare at namespace
// scope). What the shared library exports is what its installed headers
// (modelbuilder/Mabrel.headers) declare, each class whole; the rest stays
// inside it. Its tests and probes link MabrelInternal and reach the rest.
#define MABREL_API __attribute__((visibility("default")))
