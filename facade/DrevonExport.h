#pragma once
// The Drevon library is compiled with hidden visibility, and DREVON_API on a
// declaration makes it visible to the link (scripts/apply-export-macros puts
// the macro on every class and function its headers declare at namespace
// scope). What the shared library then exports is narrower: only what its
// face names (facade/DrevonFace.map): the facade object, the command table,
// scene access, files and host events, and the few family methods hosts call.
// The facade's own tests link DrevonInternal and reach the rest.
#define DREVON_API __attribute__((visibility("default")))
