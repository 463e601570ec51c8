#pragma once
// The form of a row of the control's dispatch table (FennixDispatch.cpp): a
// method's dispatch id and name, what it takes, what it calls and the words
// a script's author reads of it, in one place, so that a method is added or
// read in one spot and `fennix --describe` and the scripting reference
// follow it.
#include <cstdint>
#include <string>
#include <utility>

#include "control/FennixControl.h"
#include "control/FennixDispatch.h"
#include "facade/CDrevon.h"

namespace fennix::disp {

// The refusal of a call that needs the control's window before it exists.
inline DispResult NoWindow()
{
    return DispResult::Error(kErrNoWindow, "the control has no window yet");
}

// A method that works on the control's scene takes the facade the window
// made: before the window exists it is refused as such, before it runs.
// `Handler` is a function or a lambda taking (control, facade, arguments).
template <auto Handler>
DispResult InWindow(FennixControl &c, const DispArgs &a)
{
    drevon::CDrevon *f = c.GetFacade();
    if (!f)
        return NoWindow();
    return Handler(c, f, a);
}

// One row of the table: a method's dispatch id and name, what it takes,
// what it calls and the words a script's author reads of it, in one place.
// Its calls read as the row is read out:
//   Method(20, "LoadFile", "Reads a scene file ...")
//       .Param(T::Bstr, "name", "a file path ...")
//       .Calls(&InWindow<&LoadFile>)
class Row {
public:
    Row(int dispid, const char *name, std::string about)
    {
        m_entry.dispid = dispid;
        m_entry.name = name;
        m_entry.property = false;
        m_entry.result = DispType::Empty;
        m_entry.handler = nullptr;
        m_entry.doc.about = std::move(about);
    }
    // A parameter: its type, its name and what it means.
    Row &Param(DispType type, std::string name, std::string meaning)
    {
        m_entry.params.push_back(type);
        return Named(std::move(name), std::move(meaning));
    }
    // The name and meaning of a parameter whose type the row's kind gives: a
    // property's value, the argument of a choice among records.
    Row &Named(std::string name, std::string meaning)
    {
        m_entry.doc.params.emplace_back(std::move(name), std::move(meaning));
        return *this;
    }
    Row &Returns(DispType type, std::string meaning)
    {
        m_entry.result = type;
        return Returns(std::move(meaning));
    }
    // What a property's value (or a result of the type the row's kind gives) means.
    Row &Returns(std::string meaning)
    {
        m_entry.doc.result = std::move(meaning);
        return *this;
    }
    Row &Calls(DispHandler handler)
    {
        m_entry.handler = handler;
        return *this;
    }
    // It works in a view (DispView).
    Row &InView()
    {
        m_entry.view = DispView::Needed;
        return *this;
    }
    // It works on the undo history itself (DispStep).
    Row &OnHistory()
    {
        m_entry.step = DispStep::OnHistory;
        return *this;
    }
    // Parameter `param` takes a code; `names` says which numbers name something.
    Row &Codes(int param, bool (*names)(std::int64_t code))
    {
        m_entry.codes = {param, names};
        return *this;
    }
    // What the arguments must be beyond their types.
    Row &Checked(DispResult (*check)(const DispArgs &args))
    {
        m_entry.check = check;
        return *this;
    }
    // A parameter whose name and meaning follow with Named.
    Row &Takes(DispType type)
    {
        m_entry.params.push_back(type);
        return *this;
    }
    Row &AsProperty(DispType type)
    {
        m_entry.property = true;
        m_entry.result = type;
        return Takes(type);
    }
    operator DispEntry() const { return m_entry; }
    operator EventEntry() const { return {m_entry.dispid, m_entry.name, m_entry.params, m_entry.doc}; }

private:
    DispEntry m_entry{};
};

inline Row Method(int dispid, const char *name, std::string about)
{
    return Row(dispid, name, std::move(about));
}
// A property: read with no argument, set with one value of its type.
inline Row Property(int dispid, const char *name, DispType type, std::string about)
{
    return std::move(Row(dispid, name, std::move(about)).AsProperty(type));
}
// An event: what it carries; no handler, no result.
inline Row Event(int dispid, const char *name, std::string about)
{
    return Row(dispid, name, std::move(about));
}

} // namespace fennix::disp
