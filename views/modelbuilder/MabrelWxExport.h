#pragma once
// The MabrelWx library is compiled with hidden visibility, and MABRELWX_API on
// a declaration makes it visible to the link (scripts/apply-export-macros puts
// the macro on every class and function its headers declare at namespace
// scope). What the shared library exports is what its installed headers
// (views/modelbuilder/MabrelWx.headers) declare, each class whole; the rest stays
// inside it. Its tests and probes link MabrelWxInternal and reach the rest.
#define MABRELWX_API __attribute__((visibility("default")))
