#pragma once
// The value of one field of the system's text: a plain value through the
// field's own reading, checked first where a number would not fit; a symbol
// of the field's table; a node in a node field; a connection ("= node.field")
// to a field or an engine output. A bad value is reported with its line and
// passed over whole, and the field keeps its value.
#include <string>
#include "engine/core/NodaraExport.h"

class SgField;
class SgFieldMngr;
class SgNode;
class Vrml1InStream;
namespace Vrml1Format {
struct Redirect;
struct SymbolTable;
}

class NODARA_API Vrml1FieldReader {
public:
    // True when a field of the container took the word. With a redirect the
    // field is the one the redirect names.
    static bool ReadField(Vrml1InStream &stream, SgFieldMngr *container, const std::string &word,
                          const Vrml1Format::Redirect *redirect);
    static void ReadFieldValue(Vrml1InStream &stream, SgFieldMngr *container, SgField *field,
                               const char *fieldName, const Vrml1Format::SymbolTable *symbols);
    static void ReadNodePointer(Vrml1InStream &stream, SgFieldMngr *holder, SgField *field, const char *fieldName);
    static void ReadConnection(Vrml1InStream &stream, SgFieldMngr *container, SgField *field,
                               const char *fieldName);
    // Symbol lookup with its message: the value, or false after "Illegal
    // Symbol: %s" (the caller keeps the field as it was).
    static bool ReadSymbolValue(Vrml1InStream &stream, const std::string &word,
                                const Vrml1Format::SymbolTable &table, int &value);
    // A quoted text (the grammar of Vrml1Format::ReadQuoted); false (after
    // a message) when none is there.
    static bool ReadQuotedString(Vrml1InStream &stream, std::string &text);
    static void ReadNodeName(Vrml1InStream &stream, SgNode *node);
    static void ReadNodeID(Vrml1InStream &stream, SgNode *node);
    static void ShowIllegalToken(Vrml1InStream &stream, const std::string &word, SgFieldMngr *container);

private:
    // A value of one number for an integer or float field, checked whole
    // before the field reads it: false when it was taken here (a whole
    // number stored, or one out of range, or no number, reported and
    // passed over, the field keeping its value); true when the field's own
    // reading is to take it.
    // Passes over the rest of a bad value: the words up to the next field
    // word of the container, its closing bracket or a node.
    static void SkipToNextField(Vrml1InStream &stream, SgFieldMngr *container);
    // Whether the file's word names a field of the container.
    static bool IsFieldWord(Vrml1InStream &stream, SgFieldMngr *container, const std::string &word);
    static bool TakeWholeNumber(Vrml1InStream &stream, SgFieldMngr *container, SgField *field,
                                const char *fieldName);
};
