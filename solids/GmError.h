#pragma once
// Trouble reporting of the solid library. An internal error ends
// the request that raised it with a GmInternalError, which the boundary of
// that request (a boolean, a conversion) catches; nothing stops the process
// and no geometry code opens a modal box. Warnings go to the log and to an
// optional per-thread collector so that callers and tests can read them.
#include <string>
#include <vector>

#include "platform/SgError.h"
#include "solids/SolvaneExport.h"

namespace solvane {

class SOLVANE_API GmInternalError : public SgError {
public:
    // The text is the formatted "Internal Error: %s ".
    explicit GmInternalError(const std::string &message);
    const std::string &message() const { return m_message; }

private:
    std::string m_message;
};

// A boolean or another whole request that could not give a sound result.
class SOLVANE_API GmOperationFailed : public SgError {
public:
    explicit GmOperationFailed(const std::string &text) : SgError(text) {}
};

// A boolean refused for what one of its two operands is. The kernel knows
// them only as its sides, "operand A" (0) and "operand B" (1), and says so;
// a caller that knows what each side was made of (the scene's operands, or
// the run of them united so far) tells it in those words with Within.
class SOLVANE_API GmOperandRefused : public GmOperationFailed {
public:
    // The text is `before` + "operand A" or "operand B" + `after`.
    GmOperandRefused(int side, const std::string &before, const std::string &after)
        : GmOperationFailed(before + (side == 0 ? "operand A" : "operand B") + after),
          m_side(side), m_before(before), m_after(after)
    {
    }
    int side() const { return m_side; }
    // "`step`: " and the text with the refused side called `a` or `b`
    // (`step` says what was being done, naming both, so the kernel's own
    // "boolean: " in front is left out).
    std::string Within(const std::string &step, const std::string &a, const std::string &b) const
    {
        static const std::string kernel = "boolean: ";
        const size_t from = m_before.compare(0, kernel.size(), kernel) == 0 ? kernel.size() : 0;
        return step + ": " + m_before.substr(from) + (m_side == 0 ? a : b) + m_after;
    }

private:
    int m_side;
    std::string m_before;
    std::string m_after;
};

// Throws GmInternalError with the message.
[[noreturn]] SOLVANE_API void internal_error(const std::string &message);

// Logs the warning (package "Solvane", level WARN) and appends it to the
// current collector, if one is installed. Never stops anything.
SOLVANE_API void warning(const std::string &message);

// Collects the warnings issued on this thread while it lives.
class SOLVANE_API GmWarningCollector {
public:
    GmWarningCollector();
    ~GmWarningCollector();
    GmWarningCollector(const GmWarningCollector &) = delete;
    GmWarningCollector &operator=(const GmWarningCollector &) = delete;
    const std::vector<std::string> &warnings() const { return m_warnings; }

private:
    friend void warning(const std::string &message);
    std::vector<std::string> m_warnings;
    GmWarningCollector *m_previous;
};

}  // namespace solvane
