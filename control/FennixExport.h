#pragma once
// The Fennix library is compiled with hidden visibility, and FENNIX_API on a
// declaration makes it visible to the link (scripts/apply-export-macros puts
// the macro on every class and function its headers declare at namespace
// scope). What the shared library exports is what its installed headers
// (control/Fennix.headers) declare, each class whole; the rest stays inside
// it. Its tests, benchmarks and fuzz targets link FennixInternal and reach the
// rest.
#define FENNIX_API __attribute__((visibility("default")))
