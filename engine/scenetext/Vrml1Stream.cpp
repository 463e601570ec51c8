/*
 * Writes each value to the wrapped output stream in the scene text's spelling. Booleans go out as
 * one digit, and texts as their characters. Vectors are separated by the settable delimiter (Vec3,
 * Vec3f) or by fixed spaces (one for Vec2, two for Vec2f and Vec4f). A rotation is its axis then
 * its angle, and an image is its coded path in quotes. WriteCamera builds the camera block from a
 * fixed order of named fields, and WriteCameraField writes each one in its own text form.
 */
#include "engine/scenetext/Vrml1Stream.h"

#include <ostream>

#include "engine/scenetext/Vrml1Format.h"
#include "utilities/image/Image2.h"
#include "engine/core/SgField.h"
#include "engine/nodes/properties/SgCamera.h"
#include "utilities/FileUtil.h"
#include "utilities/math/NumberText.h"
#include "utilities/math/Rotation.h"
#include "utilities/math/Vec2.h"
#include "utilities/math/Vec2f.h"
#include "utilities/math/Vec3.h"
#include "utilities/math/Vec3f.h"
#include "utilities/math/Vec4f.h"

Vrml1Stream &Vrml1Stream::operator<<(int value)
{
    WriteNumber(*m_pStream, value);
    return *this;
}

Vrml1Stream &Vrml1Stream::operator<<(double value)
{
    WriteNumber(*m_pStream, value);
    return *this;
}

Vrml1Stream &Vrml1Stream::operator<<(bool value)
{
    // A single character, not the number path: true is "1", false is "0".
    m_pStream->put(value ? '1' : '0');
    return *this;
}

Vrml1Stream &Vrml1Stream::operator<<(char value)
{
    m_pStream->put(value);
    return *this;
}

Vrml1Stream &Vrml1Stream::operator<<(const char *text)
{
    // A null pointer writes nothing, so an absent text can be passed.
    if (text)
        *m_pStream << text;
    return *this;
}

Vrml1Stream &Vrml1Stream::operator<<(std::string_view text)
{
    // write takes exactly size() bytes, so a view that is not null-terminated or holds a zero byte
    // still goes out whole.
    m_pStream->write(text.data(), static_cast<std::streamsize>(text.size()));
    return *this;
}

Vrml1Stream &Vrml1Stream::operator<<(const NodeID &id)
{
    if (!id.IsNull())
        *this << Vrml1Format::FormatNodeID(id);
    return *this;
}

Vrml1Stream &Vrml1Stream::operator<<(const Vec2 &v)
{
    return *this << v.x << ' ' << v.y;
}

Vrml1Stream &Vrml1Stream::operator<<(const Vec2f &v)
{
    // Widened to double so each part goes through the double operator; (1, 2) is written as "1
    // 2".
    return *this << static_cast<double>(v.x) << "  " << static_cast<double>(v.y);
}

Vrml1Stream &Vrml1Stream::operator<<(const Vec3 &v)
{
    // Parts go through the double operator with the settable delimiter between; with ',' set, (1,
    // 2, 3) is written as "1,2,3".
    return *this << v.x << m_cVectorDelim << v.y << m_cVectorDelim << v.z;
}

Vrml1Stream &Vrml1Stream::operator<<(const Vec3f &v)
{
    // Each float goes to WriteNumber as a float, not widened as Vec2f is; only the delimiter goes
    // through this stream.
    WriteNumber(*m_pStream, v.x);
    *this << m_cVectorDelim;
    WriteNumber(*m_pStream, v.y);
    *this << m_cVectorDelim;
    WriteNumber(*m_pStream, v.z);
    return *this;
}

Vrml1Stream &Vrml1Stream::operator<<(const Vec4f &v)
{
    // Copied into an array so the loop can put two spaces between parts and none before the first.
    const float c[4] = {v.x, v.y, v.z, v.w};
    for (int i = 0; i < 4; ++i) {
        if (i)
            *this << "  ";
        WriteNumber(*m_pStream, c[i]);
    }
    return *this;
}

Vrml1Stream &Vrml1Stream::operator<<(const Rotation &r)
{
    // The axis goes through the Vec3 operator, so the delimiter is used between its parts, but a
    // space always comes before the angle.
    return *this << r.GetAxis() << ' ' << r.GetAngle();
}

Vrml1Stream &Vrml1Stream::operator<<(const Image2 &image)
{
    std::string coded;
    FileUtil::CodePath(image.GetPath(), coded);
    *this << '\t';
    Vrml1Format::WriteQuoted(*m_pStream, coded);
    return *this;
}

namespace {

// One "\n\t<name>\t<value>" line of the camera block, the value in the
// field's own text form.
void WriteCameraField(Vrml1Stream &out, SgCamera &camera, const char *name)
{
    // A camera without a field of this name writes nothing for it, not even the name.
    SgField *field = camera.GetFieldAddressByName(name);
    if (!field)
        return;
    out << "\n\t" << name << '\t';
    // Vector and rotation fields go through this stream's operators, so the delimiter applies. Any
    // other field writes its own text straight to the raw stream.
    if (auto *vector = dynamic_cast<SgTField<Vec3f, SgFieldVec3f> *>(field))
        out << vector->Get(true);
    else if (auto *rotation = dynamic_cast<SgTField<Rotation, SgFieldRotation> *>(field))
        out << rotation->Get(true);
    else
        field->WriteToStream(out.getStream());
}

} // namespace

Vrml1Stream &Vrml1Stream::operator<<(SgCamera &camera)
{
    // The id line is written only for a camera with more than one parent; WriteCamera lets a
    // caller force it.
    WriteCamera(camera, camera.GetFatherList().size() > 1);
    return *this;
}

void Vrml1Stream::WriteCamera(SgCamera &camera, bool writeId)
{
    const bool perspective = camera.IsPerspective();
    *this << (perspective ? "\nPerspectiveCamera\t{" : "\nOrthographicCamera\t{");
    // Even when forced, a null id writes no id line.
    if (writeId && !camera.GetID().IsNull())
        *this << "\nNodeID " << camera.GetID() << '\n';
    // The name line is written only for a non-empty name, quoted straight to the raw stream.
    if (!camera.GetName().empty()) {
        *this << "NodeName\t";
        Vrml1Format::WriteQuoted(*m_pStream, camera.GetName());
        *this << '\n';
    }
    WriteCameraField(*this, camera, "position");
    WriteCameraField(*this, camera, "orientation");
    WriteCameraField(*this, camera, "farDistance");
    WriteCameraField(*this, camera, "nearDistance");
    // The projection's own size first; the other one, the aspect ratio and
    // the target distance follow so that no camera value is lost.
    WriteCameraField(*this, camera, perspective ? "height" : "heightAngle");
    WriteCameraField(*this, camera, perspective ? "heightAngle" : "height");
    WriteCameraField(*this, camera, "aspectRatio");
    WriteCameraField(*this, camera, "targetDistance");
    // The keyword says 0 or 1; any other value is stated, or it would read
    // back as 1.
    if (camera.m_perspective.Get(true) > 1)
        WriteCameraField(*this, camera, "perspective");
    *this << "\n}";
}
