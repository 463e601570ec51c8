#pragma once
// A separator whose children are another scene file's nodes: "name" names the
// file (relative to the file that holds this node, or an address), which the
// document reads in right after the scene that holds the node, as it finds
// external files. The children are the file's, never written back: the node
// is saved as its fields alone, and reading the scene again reads the file
// again. "bboxSize" and "bboxCenter" give the box the file's content is said
// to fill (a size of 0 0 0: not given).
#include <string>
#include <utility>

#include "engine/core/SgSeparator.h"
#include "engine/core/SgTField.h"
#include "engine/core/NodaraExport.h"

class NODARA_API SgWWWInline : public SgSeparator {
    SG_CLASS_HEADER(SgWWWInline, SgFieldMngr)

    SgWWWInline();

    // Whether the file has been read into the node (it may have held nothing).
    bool IsLoaded() const { return m_bLoaded; }
    void SetLoaded(bool loaded) { m_bLoaded = loaded; }
    // Why the last read of the file gave nothing ("file not found", ...);
    // empty when it was read.
    const std::string &GetLoadProblem() const { return m_loadProblem; }
    void SetLoadProblem(std::string problem) { m_loadProblem = std::move(problem); }
    void OnChange(SgField *field) override;

    SgFStr m_name;
    SgFVec3 m_bboxSize;
    SgFVec3 m_bboxCenter;

protected:
    ~SgWWWInline() override = default;

private:
    bool m_bLoaded = false;
    std::string m_loadProblem;
};
