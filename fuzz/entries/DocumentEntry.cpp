// Reads arbitrary bytes as a whole document (scene, Scenario, Layout, Layers
// and View sections), saves it, reads the saved text into a second document
// and saves that: the two saved texts must be equal. Undo and redo run on
// the read document in between and must leave it as it was.
#include <string>

#include "fuzz/FuzzEntries.h"

namespace fuzzentry {

int Document(const uint8_t *data, size_t size)
{
    Start();
    return RoundTripDocument(std::string(reinterpret_cast<const char *>(data), size), true);
}

} // namespace fuzzentry
