#pragma once
// The Nodara library is compiled with hidden visibility, and NODARA_API on a
// declaration makes it visible to the link (scripts/apply-export-macros puts
// the macro on every class and function its headers declare at namespace
// scope). What the shared library exports is what its installed headers
// (engine/Nodara.headers) declare, each class whole; the rest stays inside it.
// The engine's own tests link NodaraInternal and reach the rest.
#define NODARA_API __attribute__((visibility("default")))
