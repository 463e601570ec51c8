#pragma once
// The Platform library is compiled with hidden visibility, and PLATFORM_API on
// a declaration makes it visible to the link (scripts/apply-export-macros puts
// the macro on every class and function its headers declare at namespace
// scope). What the shared library exports is what its installed headers
// (platform/Platform.headers) declare, each class whole; the rest stays inside
// it. The platform's tests link the shared library beside the movie writer, so
// they call what its headers declare.
#define PLATFORM_API __attribute__((visibility("default")))
