#pragma once
// Uniting many solids that come one at a time.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "solids/GmError.h"
#include "solids/GmGeom.h"
#include "solids/SolvaneExport.h"

namespace solvane {

// The union of operands that come one at a time, as a balanced tree: level k
// holds the union of 2^k operands, and two of a level unite into one of the
// next, as the carries of a binary count. Every operand takes part in about
// log2(n) unions of solids of like size, where uniting each into the running
// result makes the union of n operands take time of the order of n squared;
// and no more than one solid per level is held.
class SOLVANE_API GmBalancedUnion {
public:
    // How a caller knows the run of the operands it added `first` to `last`
    // (their places, as Add was given them), for a refusal to name the
    // sides that met.
    using RunName = std::function<std::string(int first, int last)>;

    // `place` is what the caller knows the operand by (its order when not given).
    void Add(std::unique_ptr<GmGeom> solid, int place = -1)
    {
        if (place < 0)
            place = m_added;
        ++m_added;
        Level next{0, std::move(solid), place, place};
        while (!m_levels.empty() && m_levels.back().level == next.level) {
            Level earlier = std::move(m_levels.back());
            m_levels.pop_back();
            Unite(earlier, next);
            next = std::move(earlier);
            ++next.level;
        }
        m_levels.push_back(std::move(next));
    }
    // The union of everything added (null when nothing was); the earlier
    // operands stay first, as in the running form.
    std::unique_ptr<GmGeom> Finish()
    {
        std::optional<Level> result;
        while (!m_levels.empty()) {
            Level earlier = std::move(m_levels.back());
            m_levels.pop_back();
            if (result)
                Unite(earlier, *result);
            result = std::move(earlier);
        }
        return result ? std::move(result->solid) : nullptr;
    }
    void Clear() { m_levels.clear(); }
    // Without names, a refusal keeps the kernel's "operand A" and "operand B".
    void SetRunName(RunName name) { m_runName = std::move(name); }

private:
    struct Level {
        int level;
        std::unique_ptr<GmGeom> solid;
        int first, last;
    };
    // `into` becomes the union of both runs (the later one follows it).
    void Unite(Level &into, Level &later)
    {
        try {
            into.solid->unite(later.solid.get());
        } catch (const GmOperandRefused &refused) {
            if (!m_runName)
                throw;
            const std::string a = m_runName(into.first, into.last), b = m_runName(later.first, later.last);
            throw GmOperationFailed(refused.Within("uniting " + a + " with " + b, a, b));
        }
        into.solid->mergeSolids();
        into.last = later.last;
    }

    std::vector<Level> m_levels;
    int m_added = 0;
    RunName m_runName;
};

} // namespace solvane
