/*
 * Keeps the section table in one function-local static vector that every member searches linearly
 * by keyword. Add replaces a section in place, so the order sections were first added holds. A
 * pointer from Find or a reference from All stays valid only until Add appends or Remove erases.
 */
#include "engine/scenetext/SgSceneSections.h"

#include <utility>

namespace {

std::vector<SgSceneSections::Section> &Table()
{
    // A function-local static is built on first use, so owners may add sections from other
    // statics' start-up without depending on initialization order.
    static std::vector<SgSceneSections::Section> sections;
    return sections;
}

} // namespace

void SgSceneSections::Add(Section section)
{
    for (Section &known : Table()) {
        if (known.keyword == section.keyword) {
            known = std::move(section);
            return;
        }
    }
    Table().push_back(std::move(section));
}

const SgSceneSections::Section *SgSceneSections::Find(std::string_view keyword)
{
    for (const Section &known : Table())
        if (known.keyword == keyword)
            return &known;
    return nullptr;
}

const std::vector<SgSceneSections::Section> &SgSceneSections::All()
{
    return Table();
}

void SgSceneSections::Remove(std::string_view keyword)
{
    std::vector<Section> &sections = Table();
    for (auto it = sections.begin(); it != sections.end(); ++it) {
        if (it->keyword == keyword) {
            // Erasing shifts the later sections down, so the rest keep their write order.
            sections.erase(it);
            return;
        }
    }
}

SgSceneSections::Reader SgSceneSections::SetReader(std::string_view keyword, Reader reader)
{
    for (Section &known : Table()) {
        if (known.keyword == keyword) {
            // The swap leaves the old reader in the parameter, which is returned; for an unknown
            // keyword the given reader is dropped and an empty one returned.
            std::swap(known.reader, reader);
            return reader;
        }
    }
    return Reader();
}
