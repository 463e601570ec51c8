/*
 * Keeps a box index of a geometry's live faces: one entry per face with its box, whether it is
 * plain, and for faces with holes a summary of the holes' box and how many holes reach each of its
 * six sides. A rebuild compacts the entries and builds a median-split tree over the plain ones;
 * faces added later are appended as loose entries past m_indexed, and removed ones are only marked
 * dead. update adds before it removes, keeps the box of all entries current, and rebuilds once
 * loose or dead entries grow too many. Of shares one index per geometry.
 */
#include "solids/GmFaceIndex.h"

#include <algorithm>
#include <atomic>
#include <numeric>

#include "solids/GmElements.h"

namespace solvane {

namespace {
// Process-wide counters: the constructor counts each whole build, and update counts every corner
// it reads for an added face.
std::atomic<long> g_indexesMadeWhole{0};
std::atomic<long> g_cornersReadForAdded{0};

// A leaf holds this many faces at most.
constexpr uint32_t kLeafFaces = 8;

// An empty box gives 0, so it adds nothing to m_sizeSum.
double LargestSide(const GmBox &b)
{
    return b.empty() ? 0.0 : std::max({b.max.x - b.min.x, b.max.y - b.min.y, b.max.z - b.min.z});
}
}  // namespace

long GmFaceBoxIndex::madeWhole() { return g_indexesMadeWhole.load(); }
long GmFaceBoxIndex::cornersReadForAdded() { return g_cornersReadForAdded.load(); }

// The index the geometry already holds is returned; otherwise one is built over all live faces and
// given to the geometry, so the next call returns that same index.
std::shared_ptr<GmFaceBoxIndex> GmFaceBoxIndex::Of(GmGeom &geom)
{
    if (std::shared_ptr<GmFaceBoxIndex> held = geom.faceIndex()) {
        return held;
    }
    auto index = std::make_shared<GmFaceBoxIndex>(geom);
    geom.keepFaceIndex(index);
    return index;
}

// m_byId maps a face id to its entry index plus one, 0 meaning none; every face is added first and
// a single rebuild then puts them all in the tree.
GmFaceBoxIndex::GmFaceBoxIndex(const GmGeom &geom) : m_tolerance(geom.tolerance())
{
    ++g_indexesMadeWhole;
    const std::vector<GmFace *> faces = geom.liveFaces();
    m_entries.reserve(faces.size());
    m_dead.reserve(faces.size());
    m_byId.assign(geom.idLimit(), 0);
    for (const GmFace *f : faces) {
        add(f);
    }
    rebuild();
}

namespace {

// Component by component, as extending by every corner would: a loop
// whose corners are not all numbers still gives the sides they reach.
void Unite(GmBox &into, const GmBox &b)
{
    // A comparison with NaN is false, so a NaN component never replaces the one already held.
    for (int k = 0; k < 3; ++k) {
        into.min[k] = b.min[k] < into.min[k] ? b.min[k] : into.min[k];
        into.max[k] = into.max[k] < b.max[k] ? b.max[k] : into.max[k];
    }
}

GmBox LoopBox(const GmLoop *l)
{
    GmBox b;
    for (const GmEdgeRef *u : l->uses) {
        b.extend(u->start()->position);
    }
    return b;
}

// Adds a hole's box to the box of the holes, counting the holes on each
// side.
void AddHole(GmBox &holes, uint32_t (&onSide)[6], const GmBox &b)
{
    // onSide[k] counts the holes reaching the min side k and onSide[3 + k] those reaching the max
    // side; a hole going past restarts the count at 1, a tie adds one. With min x at 0 held by one
    // hole, a hole at -1 gives -1 with 1, and another at -1 makes it 2.
    for (int k = 0; k < 3; ++k) {
        if (b.min[k] < holes.min[k]) {
            holes.min[k] = b.min[k];
            onSide[k] = 1;
        } else if (b.min[k] == holes.min[k]) {
            ++onSide[k];
        }
        if (holes.max[k] < b.max[k]) {
            holes.max[k] = b.max[k];
            onSide[3 + k] = 1;
        } else if (b.max[k] == holes.max[k]) {
            ++onSide[3 + k];
        }
    }
}

}  // namespace

std::vector<GmBox> GmFaceBoxIndex::HoleBoxes(const GmFace *f)
{
    std::vector<GmBox> boxes;
    for (size_t li = 1; li < f->loops.size(); ++li) {
        boxes.push_back(LoopBox(f->loops[li]));
    }
    return boxes;
}

// Plain needs every loop in [0, last) to have at least three corners and no corner equal to the
// next one, wrap-around included; each loop's box joins e.box, and loops after the first also join
// the holes' summary.
void GmFaceBoxIndex::plainAndBox(const GmFace *f, size_t last, Entry &e, Holes &holes) const
{
    for (size_t li = 0; li < last; ++li) {
        const GmLoop *l = f->loops[li];
        const size_t n = l->uses.size();
        e.plain = e.plain && n >= 3;
        GmBox b;
        for (size_t i = 0; i < n; ++i) {
            const GmNode *a = l->uses[i]->start();
            e.plain = e.plain && a != l->uses[i + 1 == n ? 0 : i + 1]->start();
            b.extend(a->position);
        }
        if (li > 0) {
            AddHole(holes.box, holes.onSide, b);
        }
        Unite(e.box, b);
    }
    if (e.box.empty() || f->loops.empty()) {
        e.plain = false;
        return;
    }
    if (e.plain) {
        // Area well clear of what a boolean drops as none (a face it would
        // drop must not be left as it is): Newell's sum of the outer loop.
        const auto &uses = f->loops[0]->uses;
        Vec3 normal;
        for (size_t i = 0; i < uses.size(); ++i) {
            const Vec3 &a = uses[i]->start()->position;
            const Vec3 &b = uses[i + 1 == uses.size() ? 0 : i + 1]->start()->position;
            normal.x += (a.y - b.y) * (a.z + b.z);
            normal.y += (a.z - b.z) * (a.x + b.x);
            normal.z += (a.x - b.x) * (a.y + b.y);
        }
        const double t2 = m_tolerance * m_tolerance;
        // Newell's vector is twice the area, so its squared length above 64 t^4 means an area
        // above 4 t^2; with t = 0.01 the vector must be longer than 0.0008. isfinite rejects
        // overflowed or NaN sums.
        e.plain = normal.Dot(normal) > 64.0 * t2 * t2 && std::isfinite(normal.Dot(normal));
    }
}

GmFaceBoxIndex::Entry GmFaceBoxIndex::entryOf(const GmFace *f, Holes &holes) const
{
    Entry e;
    e.face = f;
    // Cleared so nothing of an earlier face's holes stays in the summary.
    holes = Holes();
    plainAndBox(f, f->loops.size(), e, holes);
    return e;
}

bool GmFaceBoxIndex::entryOfTaken(const HolesTaken &t, const Entry &from, Entry &e, Holes &holes) const
{
    // t.to keeps its own loops [0, t.own) and takes the rest as holes from t.from; reusing
    // t.from's hole summary spares reading the taken holes' corners, which needs a plain source
    // with holes and at least one taken loop.
    if (!from.plain || from.holes == 0 || t.own == 0 || t.own >= t.to->loops.size()) {
        return false;
    }
    e = Entry();
    e.face = t.to;
    // The holes taken: those of the face they came from but the ones left,
    // whose sides are told while a hole taken still reaches each.
    holes = m_holes[from.holes - 1];
    // Each hole left behind no longer reaches the sides it touched; with min x counted 2 and one
    // left hole on it, 1 remains. A side counted down to 0 means the summary's box is too large,
    // so the caller reads the face whole.
    for (const GmBox &b : t.left) {
        for (int k = 0; k < 3; ++k) {
            holes.onSide[k] -= b.min[k] == holes.box.min[k] ? 1 : 0;
            holes.onSide[3 + k] -= b.max[k] == holes.box.max[k] ? 1 : 0;
        }
    }
    if (std::any_of(std::begin(holes.onSide), std::end(holes.onSide), [](uint32_t n) { return n == 0; })) {
        return false;
    }
    // The taken holes' box joins the entry; plainAndBox then reads only the face's own loops, the
    // holes' plainness coming from the source entry.
    Unite(e.box, holes.box);
    plainAndBox(t.to, t.own, e, holes);
    return true;
}

void GmFaceBoxIndex::add(const GmFace *f)
{
    Holes holes;
    const Entry e = entryOf(f, holes);
    add(f, e, holes);
}

void GmFaceBoxIndex::add(const GmFace *f, Entry entry, const Holes &holes)
{
    // The new entry's index, stored in m_byId as at + 1.
    const uint32_t at = static_cast<uint32_t>(m_entries.size());
    entry.holes = 0;
    if (f->loops.size() > 1) {
        m_holes.push_back(holes);
        entry.holes = static_cast<uint32_t>(m_holes.size());
    }
    m_entries.push_back(entry);
    m_dead.push_back(0);
    // Grows by at least half again, so a run of rising ids resizes seldom.
    if (f->id >= m_byId.size()) {
        m_byId.resize(std::max<size_t>(f->id + 1, m_byId.size() + m_byId.size() / 2), 0);
    }
    m_byId[f->id] = at + 1;
    // Entries that are not plain stay out of the tree and are listed in m_odd.
    if (!m_entries.back().plain) {
        m_odd.push_back(at);
    }
    m_sizeSum += LargestSide(m_entries.back().box);
    const GmBox &b = m_entries.back().box;
    // A side that moves outward drops its count to 0, and countSides then counts this box on it;
    // unchanged sides count it only on a tie.
    if (m_allKnown && !b.empty()) {
        for (int k = 0; k < 3; ++k) {
            if (b.min[k] < m_all.min[k]) {
                m_all.min[k] = b.min[k];
                m_onSide[k] = 0;
            }
            if (b.max[k] > m_all.max[k]) {
                m_all.max[k] = b.max[k];
                m_onSide[3 + k] = 0;
            }
        }
        countSides(b, 1);
    }
    ++m_live;
}

// sign is +1 or -1; -1 cast to size_t wraps, which subtracts one.
void GmFaceBoxIndex::countSides(const GmBox &b, int sign) const
{
    for (int k = 0; k < 3; ++k) {
        if (b.min[k] == m_all.min[k]) {
            m_onSide[k] += static_cast<size_t>(sign);
        }
        if (b.max[k] == m_all.max[k]) {
            m_onSide[3 + k] += static_cast<size_t>(sign);
        }
    }
}

bool GmFaceBoxIndex::holds(const GmFace *f) const
{
    // An id whose slot is 0 or past the table has no entry; the face check rejects a slot pointing
    // at another face's entry.
    if (f->id >= m_byId.size() || m_byId[f->id] == 0) {
        return false;
    }
    const uint32_t e = m_byId[f->id] - 1;
    return m_entries[e].face == f && !m_dead[e];
}

bool GmFaceBoxIndex::plain(const GmFace *f) const
{
    return holds(f) && m_entries[m_byId[f->id] - 1].plain;
}

const GmBox &GmFaceBoxIndex::all() const
{
    // Recomputed from the live entries after a removal has left some side of the box with no box
    // on it.
    if (!m_allKnown) {
        m_all = GmBox();
        for (size_t e = 0; e < m_entries.size(); ++e) {
            if (!m_dead[e]) {
                m_all.extend(m_entries[e].box);
            }
        }
        std::fill(std::begin(m_onSide), std::end(m_onSide), 0);
        for (size_t e = 0; e < m_entries.size(); ++e) {
            if (!m_dead[e] && !m_entries[e].box.empty()) {
                countSides(m_entries[e].box, 1);
            }
        }
        m_allKnown = true;
    }
    return m_all;
}

void GmFaceBoxIndex::update(const std::vector<GmFace *> &removed, const std::vector<GmFace *> &added,
                            const std::vector<HolesTaken> &taken)
{
    // The added first: a piece of a face on the rim that comes back
    // reaches the side before the face goes.
    auto read = [](const GmFace *f, size_t loops) {
        long corners = 0;
        for (size_t li = 0; li < std::min(loops, f->loops.size()); ++li) {
            corners += static_cast<long>(f->loops[li]->uses.size());
        }
        g_cornersReadForAdded += corners;
    };
    // In the order added (the order of the entries is the order queries
    // visit the loose ones in); `taken` holds a few faces a step.
    for (const GmFace *f : added) {
        // A face already held, such as one listed twice, is added once.
        if (f->removed || holds(f)) {
            continue;
        }
        const HolesTaken *t = nullptr;
        // Of several HolesTaken for the same face, the last one wins.
        for (const HolesTaken &k : taken) {
            t = k.to == f ? &k : t;
        }
        Entry e;
        Holes holes;
        // The source face is read while still held, since removals follow the adds.
        if (t && holds(t->from) && entryOfTaken(*t, m_entries[m_byId[t->from->id] - 1], e, holes)) {
            read(f, t->own);
        } else {
            read(f, SIZE_MAX);
            e = entryOf(f, holes);
        }
        add(f, e, holes);
    }
    for (const GmFace *f : removed) {
        if (!holds(f)) {
            continue;
        }
        const uint32_t e = m_byId[f->id] - 1;
        // The dead entry stays in m_entries and in the tree until the next rebuild.
        m_dead[e] = 1;
        m_byId[f->id] = 0;
        --m_live;
        ++m_deadCount;
        m_sizeSum -= LargestSide(m_entries[e].box);
        // The box of all shrinks only where the last box on a side went.
        const GmBox &b = m_entries[e].box;
        if (m_allKnown && !b.empty()) {
            countSides(b, -1);
            // Any side left with no box marks the box of all unknown, and all() rebuilds it.
            m_allKnown = std::none_of(std::begin(m_onSide), std::end(m_onSide), [](size_t n) { return n == 0; });
        }
    }
    // The added faces are searched one by one, the removed ones still
    // visited in the tree: made again once either is a share of the whole.
    const size_t loose = m_entries.size() - m_indexed;
    if (loose > 1024 + m_live / 8 || m_deadCount > 1024 + m_live / 4) {
        rebuild();
    }
}

bool GmFaceBoxIndex::renamed(const std::vector<GmFace *> &before, const std::vector<GmFace *> &after, uint32_t idLimit)
{
    // Only a renaming of exactly the live set is accepted: the same count, every old face held;
    // entries keep their boxes and take the new faces pairwise.
    if (before.size() != after.size() || before.size() != m_live ||
        !std::all_of(before.begin(), before.end(), [this](const GmFace *f) { return holds(f); })) {
        return false;
    }
    std::vector<uint32_t> entryOf(before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        entryOf[i] = m_byId[before[i]->id] - 1;
    }
    m_byId.assign(idLimit, 0);
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i]->id >= m_byId.size()) {
            m_byId.resize(after[i]->id + 1, 0);
        }
        m_entries[entryOf[i]].face = after[i];
        m_byId[after[i]->id] = entryOf[i] + 1;
    }
    return true;
}

void GmFaceBoxIndex::rebuild()
{
    // The live entries, in their order, the dead ones dropped.
    std::vector<Entry> entries;
    // Dead entries are dropped, hole summaries compacted and renumbered, and m_byId pointed at the
    // new positions.
    entries.reserve(m_live);
    std::vector<Holes> holes;
    m_odd.clear();
    m_sizeSum = 0.0;
    for (size_t e = 0; e < m_entries.size(); ++e) {
        if (m_dead[e]) {
            continue;
        }
        const uint32_t at = static_cast<uint32_t>(entries.size());
        entries.push_back(m_entries[e]);
        if (entries.back().holes != 0) {
            holes.push_back(m_holes[entries.back().holes - 1]);
            entries.back().holes = static_cast<uint32_t>(holes.size());
        }
        m_byId[entries.back().face->id] = at + 1;
        if (!entries.back().plain) {
            m_odd.push_back(at);
        }
        m_sizeSum += LargestSide(entries.back().box);
    }
    m_entries = std::move(entries);
    m_holes = std::move(holes);
    m_dead.assign(m_entries.size(), 0);
    m_deadCount = 0;
    m_live = m_entries.size();
    m_order.clear();
    m_nodes.clear();
    // Only plain entries go in the tree; m_indexed covering every entry leaves none loose.
    for (uint32_t e = 0; e < m_entries.size(); ++e) {
        if (m_entries[e].plain) {
            m_order.push_back(e);
        }
    }
    m_indexed = static_cast<uint32_t>(m_entries.size());
    if (!m_order.empty()) {
        // About two nodes per leaf of up to kLeafFaces entries.
        m_nodes.reserve(2 * (m_order.size() / kLeafFaces + 1));
        m_nodes.emplace_back();
        build(0, static_cast<uint32_t>(m_order.size()));
    }
}

// Fills node `at` (made by the caller) with the entries m_order[first,
// first + count): a leaf of a few, or two halves split at the median
// centre along the widest side of their centres.
uint32_t GmFaceBoxIndex::build(uint32_t first, uint32_t count)
{
    struct Task {
        uint32_t node, first, count;
    };
    // An explicit stack replaces recursion; a node's two children sit side by side, an inner node
    // keeping count 0 and first as its left child, a leaf keeping its range of m_order.
    std::vector<Task> tasks{{0, first, count}};
    while (!tasks.empty()) {
        const Task t = tasks.back();
        tasks.pop_back();
        GmBox box, centres;
        for (uint32_t k = t.first; k < t.first + t.count; ++k) {
            const GmBox &b = m_entries[m_order[k]].box;
            box.extend(b);
            centres.extend((b.min + b.max) * 0.5);
        }
        m_nodes[t.node].box = box;
        if (t.count <= kLeafFaces) {
            m_nodes[t.node].first = t.first;
            m_nodes[t.node].count = t.count;
            continue;
        }
        int axis = 0;
        for (int k = 1; k < 3; ++k) {
            // The split axis is the one along which the centres spread widest.
            if (centres.max[k] - centres.min[k] > centres.max[axis] - centres.min[axis]) {
                axis = k;
            }
        }
        const uint32_t half = t.count / 2;
        auto begin = m_order.begin() + t.first;
        // Partitions around the median by min + max (twice the centre), ties broken by entry index
        // so that the split does not depend on the sort's order.
        std::nth_element(begin, begin + half, begin + t.count, [&](uint32_t a, uint32_t b) {
            const GmBox &x = m_entries[a].box, &y = m_entries[b].box;
            const double cx = x.min[axis] + x.max[axis], cy = y.min[axis] + y.max[axis];
            return cx < cy || (cx == cy && a < b);
        });
        const uint32_t child = static_cast<uint32_t>(m_nodes.size());
        m_nodes.emplace_back();
        m_nodes.emplace_back();
        m_nodes[t.node].first = child;
        m_nodes[t.node].count = 0;
        tasks.push_back({child, t.first, half});
        tasks.push_back({child + 1, t.first + half, t.count - half});
    }
    return 0;
}

}  // namespace solvane
