/*
 * Sets up the anchor's address, description and click mode, with "map" starting at NONE.
 */
#include "engine/nodes/groups/SgWWWAnchor.h"

SG_CLASS_SOURCE(SgWWWAnchor, SgSeparator, SgFieldMngr, "SgWWWAnchor")

SgWWWAnchor::SgWWWAnchor()
{
    AddField(m_name, "name", std::string());
    AddField(m_description, "description", std::string());
    AddField(m_map, "map", static_cast<int>(NONE));
}
