#pragma once
// The names the document gives the nodes of its own structure. A saved
// scene carries them, so the document that builds a new scene and the one
// that reads a file back must agree on them: one definition for both.

namespace SgDocumentNames {

// The group every scene hangs from.
inline constexpr const char *kRootName = "ROOT";
// The group of layer nodes under the root, and the layer a scene starts with.
inline constexpr const char *kLayersName = "Layers";
inline constexpr const char *kFirstLayer = "Layer0";

} // namespace SgDocumentNames
