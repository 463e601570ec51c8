#pragma once
// fennix --convert IN OUT: opens a scene (a file, an http or https address,
// or a cabinet holding one) in a document and writes it in the format OUT's
// extension names (host/common/SceneOutput.h).

// The reader's messages go to standard error. Returns 0 when OUT was written;
// 2 when OUT's extension names no format (nothing is read or written);
// otherwise 1 with a one-line error, and OUT is left as it was.
int RunConvertCommand(const char *inPath, const char *outPath);
