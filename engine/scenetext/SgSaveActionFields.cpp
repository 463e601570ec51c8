// The field lines of the scene text writer: each field's value, its
// connection, or the name of a file it names, made relative to the file
// written.
#include "engine/scenetext/SgSaveAction.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "engine/scenetext/Vrml1Format.h"
#include "engine/scenetext/Vrml1Stream.h"
#include "engine/core/DxModule.h"
#include "engine/core/FieldModule.h"
#include "engine/core/SgField.h"
#include "engine/core/SgFieldMngr.h"
#include "engine/core/SgSceneText.h"
#include "engine/core/SgTField.h"
#include "engine/core/SgVecField.h"
#include "engine/nodes/geometry/SgExternalFile.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/groups/SgWWWAnchor.h"
#include "engine/nodes/groups/SgWWWInline.h"
#include "engine/nodes/properties/SgTexture2D.h"
#include "engine/nodes/properties/SgTransform.h"
#include "utilities/image/Image2.h"
#include "utilities/math/NumberText.h"
#include "platform/SgError.h"

namespace {

// A path as an address holds it: the bytes an address gives a meaning of
// their own ("%", "#", "?", spaces) are written as %XX codes.
std::string EncodedPath(const std::string &path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '%' || c == '#' || c == '?' || byte <= ' ' || byte >= 0x7f) {
            encoded.push_back('%');
            encoded.push_back(kHex[byte >> 4]);
            encoded.push_back(kHex[byte & 15]);
        } else {
            encoded.push_back(c);
        }
    }
    return encoded;
}

// Fields whose value has no text that reads back: never written, so that the
// reader never takes the next line for their value.
bool HasNoText(SgField *field)
{
    const int type = field->GetTypeId();
    if (type == SgFieldR3FuncRef)
        return true;
    return field->IsVector() && type == SgFieldNodePtr;
}

// A null function reference writes nothing of its own; the word that names
// no function class stands for it.
bool IsNullFunction(SgField *field)
{
    if (field->IsVector())
        return false;
    if (auto *f1 = dynamic_cast<SgFR1FuncRef *>(field))
        return !f1->Get(true).get();
    if (auto *f2 = dynamic_cast<SgFR2FuncRef *>(field))
        return !f2->Get(true).get();
    return false;
}

} // namespace

void SgSaveAction::WriteFields(SgFieldMngr *container)
{
    // A class without a creator has no defaults to leave out: every field is written.
    SgFieldMngr *fresh = FreshOfClass(container->GetClassID());
    const int count = container->GetFieldsCount();
    // Surface ids a reader supplied in place of none stay out of the text.
    auto *faceSet = dynamic_cast<SgFaceSet *>(container);
    const SgField *implied = faceSet && faceSet->SurfacesImplied() ? &faceSet->m_surfID : nullptr;
    for (int i = 0; i < count; ++i) {
        SgField *field = container->GetFieldAddress(i);
        const char *name = container->GetFieldName(i);
        if (field && field == implied)
            continue;
        if (field && name)
            WriteFieldLine(container, field, name, fresh ? fresh->GetFieldAddress(i) : nullptr, true);
    }
}

void SgSaveAction::WriteGeneralMatrix(const Transform3 &matrix)
{
    // As the standard writes it: the transpose of this system's matrix, row
    // by row, the translation in the last row. The decomposed fields do not
    // take part while the matrix stands in for them.
    std::ostream &out = m_pStream->getStream();
    out << "\tmatrix";
    const Mat4 &m = matrix.GetMatrix();
    for (int row = 0; row < 4; ++row) {
        out << (row ? "\n\t\t" : " ");
        for (int column = 0; column < 4; ++column)
            out << (column ? " " : "") << FormatNumber(m.Get(column, row));
    }
    out << '\n';
}

void SgSaveAction::WriteFieldLine(SgFieldMngr *container, SgField *field, const char *name, SgField *fresh,
                                  bool skipDefault)
{
    Vrml1Stream &out = *m_pStream;
    // Nodes that other programs read as the standard has them are written so.
    const Vrml1Format::FieldSpelling written = Vrml1Format::GetWrittenFieldSpelling(container, name);
    const std::string prefix = std::string("\t") + written.fileName + " ";
    const bool isNode = container->IsNode();
    // An engine's inputs are ports without a value of their own: only a
    // connection gives them one.
    auto *inputPort = dynamic_cast<DxInBase *>(field);
    DxOutBase *source = (!isNode && inputPort) ? inputPort->GetSource() : field->GetModuleSource();
    if (source && source->GetModule() && WriteConnection(source, prefix)) {
        out << '\n';
        return;
    }
    if (!isNode && inputPort) {
        out << '\n';
        return;
    }
    if (!field->IsVector() && field->GetTypeId() == SgFieldNodePtr) {
        // The node's block or USE ends its own line; a field that points at
        // nothing (or at nothing written) is left out, as at its default.
        SgNode *target = static_cast<SgFNodePtr *>(field)->Get(true).get();
        if (target && IsWritable(target)) {
            out << prefix;
            // Written by its class's visitor, as where a group holds it: a
            // parametric model's block has a layout of its own.
            Traverse(target);
        }
        return;
    }
    if (field->IsVector() && field->GetTypeId() == SgFieldNodePtr && field->GetCount() > 0) {
        // The text has no form for a list of nodes: leaving it out would read
        // back as an empty list, so the save stops rather than lose it.
        throw SgError(std::string("SgSaveAction: the node-pointer array \"") + name + "\" of " +
                      container->GetClassName() + " has no text form; the scene is not saved");
    }
    if (field->IsOutputOnly() || HasNoText(field))
        return;
    // Exactly the fields that differ from the class's default, whatever file
    // the scene came from: the reader gave a file of another program the
    // standard's defaults as values, so the first save of it is already
    // what every later save writes.
    if (skipDefault && fresh && field->Compare(field, fresh))
        return;
    if (auto *image = dynamic_cast<SgFImage *>(field);
        image && container->IsDerivedFrom(SgTexture2D::ClassID()) && Vrml1Format::IsInlineImage(image->Get(true))) {
        // Pixels that came without a file are written as the standard's
        // inline image, which every reader of the format takes.
        out << "\timage ";
        Vrml1Format::WriteInlineImage(out.getStream(), image->Get(true));
        out << '\n';
        return;
    }
    if (auto *images = dynamic_cast<SgVFImage *>(field); images && !m_targetFile.empty() && container->IsNode()) {
        // Each picture of a list moves with the file as a single one does.
        std::vector<std::string> names;
        bool moved = false;
        for (const Image2 &image : images->GetValues()) {
            const std::string rebased = RebasedName(static_cast<SgNode *>(container), image.GetPath(), true);
            moved = moved || !rebased.empty();
            names.push_back(rebased.empty() ? image.GetPath() : rebased);
        }
        if (moved) {
            out << prefix;
            SgSceneText::WriteListOpen(out.getStream());
            for (size_t i = 0; i < names.size(); ++i) {
                if (i > 0)
                    SgSceneText::WriteListSeparator(out.getStream());
                Vrml1Format::WriteQuoted(out.getStream(), names[i]);
            }
            SgSceneText::WriteListClose(out.getStream());
            out << '\n';
            return;
        }
    }
    if (!m_targetFile.empty() && Vrml1Format::IsQuotedField(field) && !field->IsVector()) {
        const std::string name = RebasedPartName(container, field);
        if (!name.empty()) {
            out << prefix;
            Vrml1Format::WriteQuoted(out.getStream(), name);
            out << '\n';
            return;
        }
    }
    out << prefix;
    const char *word = nullptr;
    if (auto *number = dynamic_cast<SgFInt *>(field); number && written.symbols)
        word = Vrml1Format::SymbolWord(*written.symbols, number->Get(true));
    if (word)
        out << word;
    else if (IsNullFunction(field))
        out << SgVecFieldText::kNullFunctionWord;
    else
        Vrml1Format::WriteFieldValue(out.getStream(), field);
    out << '\n';
}

bool SgSaveAction::WriteConnection(DxOutBase *output, const std::string &prefix)
{
    DxModule *module = output->GetModule();
    SgFieldMngr *source = nullptr;
    std::string sourceName;
    switch (module->GetModuleKind()) {
    case DxModule::kField: {
        auto *fieldModule = dynamic_cast<GeneicFieldModule *>(module);
        SgField *sourceField = fieldModule ? fieldModule->GetFieldContainer() : nullptr;
        const char *name = sourceField ? sourceField->GetFieldName() : nullptr;
        source = sourceField ? sourceField->GetContainer() : nullptr;
        if (!source || !name)
            return false;
        sourceName = name;
        break;
    }
    case DxModule::kEngine: {
        source = dynamic_cast<SgFieldMngr *>(module);
        const int position = module->FindOutputPos(output);
        if (!source || position < 0)
            return false;
        sourceName = std::to_string(position);
        break;
    }
    default:
        // A plain module has no name in the text: the field keeps its value.
        return false;
    }
    if (source->IsNode()) {
        auto *node = static_cast<SgNode *>(source);
        // A source that is not written, or that is being written right now
        // without a name to refer to it by, cannot be named.
        if (!IsWritable(node) || (m_inProgress.count(node) && !m_mapWritten.count(node)))
            return false;
        *m_pStream << prefix << " = ";
        WriteNodeBlock(node, true);
    } else {
        if (m_inProgress.count(source))
            return false;
        *m_pStream << prefix << " = ";
        WriteContainer(source);
    }
    *m_pStream << " . " << sourceName;
    return true;
}

std::string SgSaveAction::RebasedPartName(SgFieldMngr *container, SgField *field) const
{
    namespace fs = std::filesystem;
    SgNode *node = container->IsNode() ? static_cast<SgNode *>(container) : nullptr;
    std::string name;
    // A picture's name (a texture's) may lead elsewhere: to the library
    // folder or a folder list. Only one found beside the file that named it
    // is that file's, and moves with it.
    bool mustExist = false;
    if (auto *inlined = dynamic_cast<SgWWWInline *>(node); inlined && field == &inlined->m_name) {
        name = inlined->m_name.Get(true);
    } else if (auto *anchor = dynamic_cast<SgWWWAnchor *>(node); anchor && field == &anchor->m_name) {
        // The place in the target ("#...") is the target's own: the file's
        // name before it moves, the place stays.
        name = anchor->m_name.Get(true);
        const size_t place = name.find('#');
        if (place == std::string::npos)
            return RebasedName(node, name, false);
        const std::string rebased = RebasedName(node, name.substr(0, place), false);
        return rebased.empty() ? std::string() : rebased + name.substr(place);
    } else if (auto *part = dynamic_cast<SgExternalFile *>(node); part && field == &part->m_filename) {
        name = part->m_filename.Get(true);
    } else if (auto *image = dynamic_cast<SgFImage *>(field); image && node) {
        name = image->Get(true).GetPath();
        mustExist = true;
    }
    return RebasedName(node, name, mustExist);
}

std::string SgSaveAction::RebasedName(SgNode *node, const std::string &name, bool mustExist) const
{
    namespace fs = std::filesystem;
    if (!node || name.empty() || name[0] == '$' || SgExternalFile::IsRemoteName(name))
        return {};
    // A "file:" address holds a path of this machine: an absolute one stays
    // as it is, a relative one moves as a plain name does and keeps its form.
    if (SgExternalFile::IsFileAddress(name)) {
        const std::string path = SgExternalFile::LocalName(name);
        if (path.empty() || path[0] == '/')
            return {};
        const std::string rebased = RebasedName(node, path, mustExist);
        return rebased.empty() ? std::string() : name.substr(0, 5) + EncodedPath(rebased);
    }
    // Any other address ("mailto:", "ftp:") names no file of this machine;
    // a single letter before the colon is a drive, left to the lookup rules.
    if (const size_t colon = name.find(':'); colon != std::string::npos && colon > 1 &&
        std::all_of(name.begin(), name.begin() + long(colon), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        }))
        return {};
    // Files written on another system name their folders with backslashes;
    // a drive letter is a foreign absolute path, left to the lookup rules.
    std::string slashed = name;
    for (char &c : slashed)
        if (c == '\\')
            c = '/';
    const fs::path relative(slashed);
    if (relative.is_absolute() || (slashed.size() > 1 && slashed[1] == ':'))
        return {};
    const std::string naming = node->GetReadFile();
    const std::string base = naming.empty() || naming == "<scene>" ? m_sceneFile : naming;
    if (base.empty())
        return {};
    std::error_code error;
    const fs::path from = fs::absolute(base, error).parent_path().lexically_normal();
    const fs::path to = fs::absolute(m_targetFile, error).parent_path().lexically_normal();
    if (error || from == to)
        return {};
    const fs::path target = (from / relative).lexically_normal();
    if (mustExist && !fs::is_regular_file(target, error))
        return {};
    const fs::path rebased = target.lexically_relative(to);
    return rebased.empty() ? target.generic_string() : rebased.generic_string();
}
