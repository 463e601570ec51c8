#pragma once
// The Platform library is compiled with hidden visibility, and PLATFORM_API on
// a declaration makes it visible to the link (scripts/apply-export-macros puts
// the macro on every class and function its headers declare at namespace
// scope). What the shared library then exports is narrower: only the
// declarations its face names (platform/PlatformFace.map); the platform's
// tests link the shared library beside the movie writer, so what they call is
// named there too.
#define PLATFORM_API __attribute__((visibility("default")))
