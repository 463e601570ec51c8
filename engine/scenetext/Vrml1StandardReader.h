#pragma once
// The standard nodes of other programs' files read onto the system's nodes:
// the fields the table of Vrml1Format renames, converts or lays out (angles,
// bit masks, parts, matrices, font families, inline images, the text node's
// strings and layout), the standard's defaults where the class's differ
// (worked out once per node kind from the table of Vrml1StandardNodes, read as
// a file would state them), the standard's ways of saying "none" and "the
// default", shapes that stand along y, and the transform separator's scope.
#include <string>
#include <vector>
#include "engine/core/NodaraExport.h"

class Image2;
class SgField;
class SgFieldMngr;
class SgGroup;
class Vrml1InStream;
namespace Vrml1Format {
struct StandardField;
}

class NODARA_API Vrml1StandardReader {
public:
    // A field of a standard node kind whose standard default differs from
    // the default of the class it is read onto, and the text that gives it
    // the standard's value.
    struct StandardDefaultValue {
        int field;
        std::string text;
        // The value as read, in a node of the class that the reader keeps
        // for good: each node takes a copy rather than reading the text.
        SgField *value = nullptr;
    };

    // Whether the "Rotation" block ahead is the standard rotation (its one
    // field is "rotation"), not this system's particle effect.
    static bool IsStandardRotation(Vrml1InStream &stream);
    // The standard's defaults where the class's differ, before the block of a
    // file of another program is read.
    static void SetStandardDefaults(Vrml1InStream &stream, SgFieldMngr *container, const std::string &keyword);
    // Index lists that the standard's "-1" marks as not used are emptied.
    static void DropUnusedIndexLists(SgFieldMngr *container);
    // Gives each list of a standard material that the file left empty its
    // default value.
    static void DefaultEmptyLists(SgFieldMngr *container);
    // A field of a standard node of another program, as its table entry says.
    static void ReadStandardField(Vrml1InStream &stream, SgFieldMngr *container,
                                  const Vrml1Format::StandardField &standard);
    // The cone or cylinder of a file of another program, in a separator that
    // turns it to stand along y as the standard has it.
    static SgFieldMngr *StandAlongY(SgFieldMngr *shape);
    // The same for a cone or cylinder that ends a group's block, before it is
    // added there: the transform that places it takes the quarter turn, so
    // the shape needs no separator and turn of its own. Only a transform
    // that is the group's last child (materials may follow it), that nothing
    // else holds and that composes its fields without pivot, scale
    // orientation, reset, limit or general matrix; false, with nothing
    // changed, when there is none such.
    static bool TurnLastTransform(SgGroup &group);
    // Ends a transform separator's group with the inverse of the transforms
    // its children leave in force.
    static void UndoTransformsAtEnd(Vrml1InStream &stream, SgGroup &group);

    // The most pixels an inline image may hold.
    static constexpr long long kMaxInlinePixels = 16LL * 1024 * 1024;

private:
    // The fields of the class in which the standard's defaults for the node
    // kind differ from the class's, with the text of the standard's value.
    static std::vector<StandardDefaultValue> ReadStandardDefaults(const std::string &keyword, int classId);
    // The same, worked out once per node kind and class and kept.
    static const std::vector<StandardDefaultValue> &StandardDefaultsOf(const std::string &keyword, int classId);
    // StandardDefaultsOf through the map shared by all threads.
    static const std::vector<StandardDefaultValue> &FindOrReadStandardDefaults(const std::string &keyword,
                                                                               int classId);
    // The standard fields the reader lays out itself (the text node's and the
    // inline image): `ok` tells whether the value was good. False when a
    // message said what was wrong already.
    static bool ReadLaidOutField(Vrml1InStream &stream, SgFieldMngr *container,
                                 const Vrml1Format::StandardField &standard, SgField *field, bool &ok);
    // The standard's inline image: width, height, components (1 to 4) and a
    // number per pixel. False when the text is no such image.
    static bool ReadInlineImage(Vrml1InStream &stream, Image2 &image);
};
