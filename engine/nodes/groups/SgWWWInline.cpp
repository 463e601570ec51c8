#include "engine/nodes/groups/SgWWWInline.h"

SG_CLASS_SOURCE(SgWWWInline, SgSeparator, SgFieldMngr, "SgWWWInline")

SgWWWInline::SgWWWInline()
{
    AddField(m_name, "name", std::string());
    AddField(m_bboxSize, "bboxSize", Vec3(0.0, 0.0, 0.0));
    AddField(m_bboxCenter, "bboxCenter", Vec3(0.0, 0.0, 0.0));
    // The content is the file's: the writer leaves it out and the reader
    // keeps no child of the node's own block.
    SetBuiltinMacro(true);
}

void SgWWWInline::OnChange(SgField *field)
{
    // Another file: what was read from the old one no longer stands for it
    // once the document reads the new one in.
    if (field == &m_name)
        m_bLoaded = false;
    SgSeparator::OnChange(field);
}
