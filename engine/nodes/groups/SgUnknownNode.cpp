/*
 * Keeps the kind and declaration of a node this system does not know. Declare appends type, name
 * and value in one step, so index i names the same field in all three lists.
 */
#include "engine/nodes/groups/SgUnknownNode.h"

SG_CLASS_SOURCE(SgUnknownNode, SgSeparator, SgFieldMngr, "SgUnknownNode")

SgUnknownNode::SgUnknownNode()
{
    AddField(m_kind, "kind", std::string());
    AddField(m_declaredTypes, "declaredTypes");
    AddField(m_declaredNames, "declaredNames");
    AddField(m_declaredValues, "declaredValues");
    AddField(m_declaredNodes, "declaredNodes");
}

bool SgUnknownNode::IsNodeType(std::string_view type)
{
    return type == "SFNode" || type == "MFNode";
}

bool SgUnknownNode::IsNodeListType(std::string_view type)
{
    return type == "MFNode";
}

// Does not touch "declaredNodes"; for a node type the caller passes the node count as the value
// text.
void SgUnknownNode::Declare(const std::string &type, const std::string &name, const std::string &value)
{
    m_declaredTypes.AddVal(type);
    m_declaredNames.AddVal(name);
    m_declaredValues.AddVal(value);
}
