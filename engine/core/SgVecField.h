#pragma once
// The field that holds an ordered array of values of type T; N is its field
// type id. Elements compare, blend, read and write exactly as the single-value
// field of the same type does. Every edit that is not quiet is one change: at
// most one undo record, one notice to the container, and one invalidation of
// everything downstream of the field's dataflow module. The record of an edit
// of some elements (set, insert, append, delete) holds those elements before
// and after; that of a change of the whole array (set all, read, empty, an
// edit bracket) holds the whole array before and after.
//
// Text form: "[" elements separated by " , " "]"; strings and image paths are
// quoted. Reading accepts optional separators, "#" comments up to the line
// end, any number of lines, and a bare value as a one-element array. A read
// that fails (bad element, missing "]", unclosed quote) leaves the field as it
// was and the stream in its error state.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <istream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/DxModule.h"
#include "engine/core/SgFieldChange.h"
#include "engine/core/SgFieldMngr.h"
#include "engine/core/SgFieldValue.h"
#include "engine/core/SgGenVecField.h"
#include "engine/core/SgNode.h"
#include "engine/core/SgSceneText.h"
#include "platform/SgDiagnostics.h"
#include "platform/SgError.h"
#include "platform/SgHeap.h"
#include "utilities/math/NumberText.h"
#include "engine/core/NodaraExport.h"

namespace SgVecFieldText {
// A null function reference inside an array: a word that names no function
// class, so it reads back as a null element instead of vanishing.
inline constexpr const char *kNullFunctionWord = "NULL";
// Function class names are short identifiers; a longer word is no name.
constexpr int kMaxFunctionWord = 255;

// Reads a function class name: it ends at a blank or at the list's own
// punctuation, so "[SinFunc , SinFunc]" and "[SinFunc,SinFunc]" both hold two.
NODARA_API bool ReadFunctionWord(std::istream &in, std::string &word);
// A function reference by its class name, or NULL for none.
NODARA_API bool ReadFunctionElement(std::istream &in, CountPtr<R1Func> &value);
NODARA_API bool ReadFunctionElement(std::istream &in, CountPtr<R2Func> &value);
// Why an element cannot stand in the array text; null when it can.
NODARA_API const char *Unwritable(const std::string &text, size_t maxLength);
} // namespace SgVecFieldText

template <class T, int N>
class NODARA_API SgVecField : public SgGenVecField {
public:
    using value_type = T;
    using Array = std::vector<T>;
    static constexpr int TypeId = N;
    // The most elements an array holds: an index past it is a caller's error,
    // refused before anything is allocated or an index computed overflows.
    static constexpr int kMaxCount = 1 << 26;

    static int ClassID() { return s_iClassID; }
    static const char *ClassName() { return SgFieldValue::TypeNames<N>::array; }
    static int ClassOffset() { return s_iClassID - SgField::GetBase(); }
    static SgField *Creator() { return new (std::nothrow) SgVecField; }
    static int AssignClassID()
    {
        if (!s_iClassID)
            s_iClassID = SgField::Family().TakeID();
        return s_iClassID;
    }
    static void InitClass() { SgField::RegisterClass(AssignClassID(), 0, ClassName(), &Creator); }
    int GetClassID() const override { return s_iClassID; }
    int GetOffset() const override { return s_iClassID - SgField::GetBase(); }
    const char *GetClassName() const override { return ClassName(); }
    int GetTypeId() const override { return N; }

    explicit SgVecField(SgFieldMngr *container = nullptr)
    {
        if (container)
            SetContainer(container, false);
    }
    SgVecField(const T &initial, SgFieldMngr *container) : SgVecField(container) { PushBack(initial); }
    SgVecField(const SgVecField &other) : SgGenVecField(other)
    {
        m_values.reserve(other.m_values.size());
        for (const T &value : other.m_values)
            PushBack(value);
    }
    ~SgVecField() override
    {
        // The module exposes the values: it goes before they do.
        DeleteModules();
        Truncate(0);
    }

    // --- Access ----------------------------------------------------------

    int GetCount() const override { return static_cast<int>(m_values.size()); }

    // Element i; with `evaluate` a driving module copies its values in first.
    const T &GetValue(int i, bool evaluate = true)
    {
        if (evaluate)
            EvaluateAll();
        return m_values[CheckIndex(i)];
    }
    const T &operator[](int i) { return GetValue(i, true); }
    // Index -1 gives the whole value array, never evaluated.
    const void *GetValuePtr(int index, bool evaluate) override
    {
        if (index == -1)
            return &m_values;
        return &GetValue(index, evaluate);
    }
    const Array &GetValues()
    {
        EvaluateAll();
        return m_values;
    }
    const Array &GetValues() const { return m_values; }
    // The storage the field's own module exposes through its output. Handing
    // it out counts as an edit: the holder may write through it.
    Array *GetValueArray()
    {
        ++m_edits;
        return &m_values;
    }
    // Grows with every change of the elements, by whatever path (recorded,
    // quiet, module output, resize): an index built over the elements is
    // current while this number stays what it was when the index was built.
    std::uint64_t GetEditCount() const { return m_edits; }

    // First index holding an equal element; -1 when none.
    int FindElement(const T &value) const
    {
        for (size_t i = 0; i < m_values.size(); ++i) {
            if (SgFieldValue::Equal(m_values[i], value))
                return static_cast<int>(i);
        }
        return -1;
    }

    // --- Editing -----------------------------------------------------------

    int AddVal(const T &value)
    {
        const int index = GetCount();
        ChangeElements(true, false, index, 0, Array{value});
        return index;
    }
    // Appends without a record, a notice or an invalidation: for code that
    // fills a fresh array and announces the result itself.
    int AddVal1(const T &value)
    {
        const int index = GetCount();
        PushBack(value);
        return index;
    }
    void AddVals(int count, const T *source)
    {
        ChangeElements(true, false, GetCount(), 0, CopyIn(count, source));
    }
    void SetVals(int count, const T *source)
    {
        Array values = CopyIn(count, source);
        Edit(true, false, [&] { Adopt(std::move(values)); });
    }
    // Stores at i, growing the array with default elements when i is past its end.
    void SetValue(int i, const T &value) { StoreElement(true, false, i, value); }
    // Inserts before element i; at or past the end it appends (after defaults up to i).
    virtual void InsertVal(int i, const T &value)
    {
        CheckNotNegative(i);
        if (i < GetCount())
            ChangeElements(true, false, i, 0, Array{value});
        else
            ChangeElements(true, false, GetCount(), 0, Placed(i, value));
    }
    void Delete(int i) { DeleteElement(i); }
    virtual void DeleteElement(int i)
    {
        CheckIndex(i);
        ChangeElements(true, false, i, 1, Array());
    }
    // A range reaching past the end changes nothing; negative arguments are refused.
    void DeleteValues(int first, int count) override
    {
        if (first < 0 || count < 0)
            throw SgInvalidArgument("array range " + std::to_string(first) + ", " +
                                    std::to_string(count) + " is negative");
        if (count == 0 || first > GetCount() - count)
            return;
        ChangeElements(true, false, first, count, Array());
    }
    void RemoveAll()
    {
        Edit(true, false, [&] { Truncate(0); });
    }
    // Resizes without a record or a notice: the field's module and code that
    // refills the array right away use it.
    void SetSize(int size) override { Resize(size); }
    void SetCount(int size) { Resize(size); }

    SgVecField &operator=(const SgVecField &other)
    {
        if (this != &other) {
            Array values = other.m_values;
            Edit(true, false, [&] { Adopt(std::move(values)); });
        }
        return *this;
    }

    // index -1: `value` is a whole value array (undo records hold these);
    // index -2: element 0; otherwise element `index`, growing the array.
    void SetValuePtr(const void *value, int index, bool undo, bool quiet) override
    {
        if (!value)
            throw SgInvalidArgument("no value given for an array field");
        if (index == -1) {
            const auto &source = *static_cast<const Array *>(value);
            if (&source == &m_values)
                return;
            Array values = source;
            Edit(undo, quiet, [&] { Adopt(std::move(values)); });
            return;
        }
        if (index < -2)
            throw SgInvalidArgument("array index " + std::to_string(index) + " is negative");
        StoreElement(undo, quiet, index == -2 ? 0 : index, *static_cast<const T *>(value));
    }

    // --- Edit bracket --------------------------------------------------------

    // Takes a snapshot when the change is to be recorded. Brackets do not
    // nest: a second StartEdit starts over. Edits made inside a bracket are
    // covered by its record and make none of their own.
    void StartEdit()
    {
        KeepSnapshot(UndoRecordingNode() ? new Array(m_values) : nullptr, &DeleteUI);
    }
    // Hands the before and after arrays to the document as one record, then
    // sends the change notice.
    void EndEdit()
    {
        RecordEdit();
        NotifyParent();
    }
    // Frees an array that an undo record holds.
    static void DeleteUI(void *array) { delete static_cast<Array *>(array); }

    // --- Comparison, interpolation, modules ----------------------------------

    bool Compare(SgField *a, SgField *b) override
    {
        auto *fa = dynamic_cast<SgVecField *>(a);
        auto *fb = dynamic_cast<SgVecField *>(b);
        if (!fa || !fb)
            return false;
        const Array &va = fa->GetValues();
        const Array &vb = fb->GetValues();
        if (va.size() != vb.size())
            return false;
        for (size_t i = 0; i < va.size(); ++i) {
            if (!SgFieldValue::Equal(va[i], vb[i]))
                return false;
        }
        return true;
    }

    // Blends element by element into `result`, which takes the whole blended
    // array as one change. Operands of different sizes are refused before
    // anything is stored.
    void Interpolate(SgField *a, SgField *b, double t, SgField *result) override
    {
        auto *fa = dynamic_cast<SgVecField *>(a);
        auto *fb = dynamic_cast<SgVecField *>(b);
        auto *fr = dynamic_cast<SgVecField *>(result);
        if (!fa || !fb || !fr) {
            ReportInterpolationRefused(ClassName(), a, b, result);
            return;
        }
        const Array &va = fa->GetValues();
        const Array &vb = fb->GetValues();
        if (va.size() != vb.size())
            throw SgInvalidArgument("interpolated arrays differ in size: " + std::to_string(va.size()) +
                                    " and " + std::to_string(vb.size()));
        Array blend;
        blend.reserve(va.size());
        for (size_t i = 0; i < va.size(); ++i)
            blend.push_back(SgFieldValue::Interpolate(va[i], vb[i], t));
        fr->SetValuePtr(&blend, -1, true, false);
    }

    DxOutBase *GetModuleSource() const override
    {
        GeneicFieldModule *module = GetFieldModule();
        return module ? module->GetInput()->GetSource() : nullptr;
    }

    DxModule *CreateModule() override
    {
        ModuleFactory factory = GetModuleFactory(N, true);
        return factory ? factory(this) : nullptr;
    }

    // --- Text form -----------------------------------------------------------

    // Elements first to last (-1: the array's last). The whole array is
    // bracketed; a range ends with a separator when it stops before the
    // array's last element. Nothing is written when a bound is outside the
    // array or an element has no text that would read back.
    void WriteToStream(std::ostream &out, int first = 0, int last = -1) override
    {
        EvaluateAll();
        const int lastIndex = GetCount() - 1;
        const int end = last == -1 ? lastIndex : last;
        if (first <= end && (first < 0 || end > lastIndex))
            throw SgInvalidArgument("array range " + std::to_string(first) + ".." + std::to_string(end) +
                                    " outside 0.." + std::to_string(lastIndex));
        for (int i = first; i <= end; ++i)
            CheckWritable(m_values[i]);
        const bool whole = first == 0 && end == lastIndex;
        if constexpr (SgFieldValue::kFormatsToChars<T>) {
            WriteNumbers(out, first, end, whole);
            return;
        }
        if (whole)
            SgSceneText::WriteListOpen(out);
        for (int i = first; i <= end; ++i) {
            WriteElement(out, m_values[i]);
            if (i < lastIndex)
                SgSceneText::WriteListSeparator(out);
        }
        if (whole)
            SgSceneText::WriteListClose(out);
    }

    void ReadFromStream(std::istream &in, bool undo) override
    {
        Array values;
        ReserveForList(in, values);
        if (!ReadArray(in, values))
            return;
        // An array that grew by doubling while it was read would keep up to
        // half as much again unused; one sized from the text holds at most
        // a few elements more (a "[" standing apart counts as a word).
        if (values.capacity() - values.size() > values.size() / 64 + 16)
            values.shrink_to_fit();
        Edit(undo, false, [&] { Adopt(std::move(values)); });
    }

    // Reads one element into index i (index -2: element 0) or inserts it there.
    void ReadElementFromStream(std::istream &in, int index, bool undo, bool insert) override
    {
        if (insert ? index < 0 : (index == -1 || index < -2))
            throw SgInvalidArgument("array index " + std::to_string(index) + " is negative");
        T value = SgFieldValue::Default<T>();
        if (!ReadElement(in, value))
            return;
        if (insert)
            InsertVal(index, value);
        else
            SetValuePtr(&value, index, undo, false);
    }

private:
    static constexpr bool kHoldsNodes = std::is_same_v<T, NodePtr>;
    // Element types that have no text of their own.
    static constexpr bool kTextless = kHoldsNodes || std::is_same_v<T, R3Func *>;
    static constexpr bool kFunctionRef =
        std::is_same_v<T, CountPtr<R1Func>> || std::is_same_v<T, CountPtr<R2Func>>;

    // One change: recorded with `undo` when the node records, announced and
    // pushed downstream unless `quiet`. Arguments are checked before this
    // runs, so a refused edit records and announces nothing.
    template <class Change>
    void Edit(bool undo, bool quiet, Change &&change)
    {
        const bool record = undo && !GetSnapshot();
        if (record)
            StartEdit();
        change();
        if (record)
            RecordEdit();
        Announce(quiet);
    }

    void Announce(bool quiet)
    {
        if (!quiet) {
            NotifyParent();
            InvalidateModule();
        }
    }

    // The recorded form of an edit of some elements: at `first`, `removed`
    // gave way to `inserted`.
    class ElementChange : public SgFieldChange {
    public:
        ElementChange(int first, Array removed, Array inserted)
            : m_first(first), m_removed(std::move(removed)), m_inserted(std::move(inserted))
        {
        }
        void Apply(SgField &field, bool forward) override
        {
            auto *array = dynamic_cast<SgVecField *>(&field);
            if (!array)
                return;
            const Array &put = forward ? m_inserted : m_removed;
            const int taken = static_cast<int>((forward ? m_removed : m_inserted).size());
            // Edits made without a record (quiet ones) may have left the
            // array too short for the changed place; writing elsewhere would
            // corrupt it silently.
            if (m_first > array->GetCount() - taken) {
                SgDiagError("Fields", "%s of an edit of %s elements %d..%d refused: the array holds %d elements",
                            forward ? "redo" : "undo", ClassName(), m_first, m_first + taken - 1,
                            array->GetCount());
                return;
            }
            array->ChangeElements(false, false, m_first, taken, Array(put));
        }
        std::size_t HeldBytes() const override
        {
            return sizeof(*this) + ElementBytes(m_removed) + ElementBytes(m_inserted);
        }

    private:
        int m_first;
        Array m_removed;
        Array m_inserted;
    };

    static std::size_t ElementBytes(const Array &values)
    {
        std::size_t bytes = values.capacity() * sizeof(T);
        if constexpr (std::is_same_v<T, std::string>) {
            for (const T &value : values)
                bytes += value.capacity();
        }
        return bytes;
    }

    // One change of some elements: the `count` elements at `first` give way
    // to `values` (no part of this array). Recorded as just that with `undo`
    // when the node records and no edit bracket is open; announced unless
    // `quiet`. The range lies within the array.
    void ChangeElements(bool undo, bool quiet, int first, int count, Array &&values)
    {
        std::unique_ptr<ElementChange> change;
        if (undo && !GetSnapshot() && UndoRecordingNode() && !SameElements(first, count, values))
            change = std::make_unique<ElementChange>(
                first, Array(m_values.begin() + first, m_values.begin() + first + count), values);
        Replace(first, count, std::move(values));
        if (change)
            RecordChange(std::move(change));
        Announce(quiet);
    }

    // Stores at i, growing the array with default elements when i is past its end.
    void StoreElement(bool undo, bool quiet, int i, const T &value)
    {
        CheckNotNegative(i);
        if (i < GetCount())
            ChangeElements(undo, quiet, i, 1, Array{value});
        else
            ChangeElements(undo, quiet, GetCount(), 0, Placed(i, value));
    }

    // What a store at i past the end appends: defaults up to i, then the value.
    Array Placed(int i, const T &value) const
    {
        Array placed(static_cast<size_t>(i - GetCount()), SgFieldValue::Default<T>());
        placed.push_back(value);
        return placed;
    }

    // Whether `values` are the `count` elements at `first` as they stand: an
    // edit that changes nothing is no step to undo.
    bool SameElements(int first, int count, const Array &values) const
    {
        if (values.size() != static_cast<size_t>(count))
            return false;
        for (size_t i = 0; i < values.size(); ++i)
            if (!SgFieldValue::Equal(m_values[static_cast<size_t>(first) + i], values[i]))
                return false;
        return true;
    }

    void RecordEdit()
    {
        std::unique_ptr<Array> before(static_cast<Array *>(TakeSnapshot()));
        if (!before)
            return;
        if (!UndoRecordingNode() ||
            (before->size() == m_values.size() && SameElements(0, static_cast<int>(before->size()), *before)))
            return;
        auto after = std::make_unique<Array>(m_values);
        RecordUndo(before.release(), after.release(), &DeleteUI);
    }

public:
    std::size_t UndoBufferBytes(const void *buffer) const override
    {
        if (!buffer)
            return 0;
        return sizeof(Array) + ElementBytes(*static_cast<const Array *>(buffer));
    }

private:

    int CheckIndex(int i) const
    {
        if (i < 0 || i >= GetCount())
            throw SgInvalidArgument("array index " + std::to_string(i) + " outside 0.." +
                                    std::to_string(GetCount() - 1));
        return i;
    }
    // A place an element may be stored at: not negative, not past the limit.
    static void CheckNotNegative(int i)
    {
        if (i < 0)
            throw SgInvalidArgument("array index " + std::to_string(i) + " is negative");
        if (i >= kMaxCount)
            throw SgInvalidArgument("array index " + std::to_string(i) + " is past the largest array (" +
                                    std::to_string(kMaxCount) + " elements)");
    }
    // A private copy of the caller's values: they may lie inside this array.
    static Array CopyIn(int count, const T *source)
    {
        if (count < 0)
            throw SgInvalidArgument("negative element count " + std::to_string(count));
        if (count > kMaxCount)
            throw SgInvalidArgument("element count " + std::to_string(count) + " is past the largest array");
        if (count > 0 && !source)
            throw SgInvalidArgument("no values given for " + std::to_string(count) + " elements");
        return count ? Array(source, source + count) : Array();
    }

    // --- Element storage: node pointers keep their fathers lists right ------

    void PushBack(const T &value)
    {
        ++m_edits;
        if constexpr (kHoldsNodes) {
            T keep = value; // may be an element of this array
            m_values.emplace_back();
            SgFieldValue::Store(m_values.back(), keep, GetContainer());
        } else {
            m_values.push_back(value);
        }
    }
    void PushBack(T &&value)
    {
        ++m_edits;
        if constexpr (kHoldsNodes)
            PushBack(static_cast<const T &>(value));
        else
            m_values.push_back(std::move(value));
    }
    // The `count` elements at `first` give way to `values`.
    void Replace(int first, int count, Array &&values)
    {
        ++m_edits;
        const int given = static_cast<int>(values.size());
        const int same = std::min(count, given);
        // Stored in place where one element replaces another: setting one
        // element of a long array moves nothing.
        for (int k = 0; k < same; ++k)
            SgFieldValue::Store(m_values[first + k], values[k], GetContainer());
        if (count > given) {
            Erase(first + given, count - given);
            return;
        }
        if (given == count)
            return;
        const size_t at = static_cast<size_t>(first + same);
        const size_t added = static_cast<size_t>(given - same);
        const size_t needed = m_values.size() + added;
        // Grow geometrically: builders append a few values at a time.
        if (needed > m_values.capacity())
            m_values.reserve(std::max(needed, 2 * m_values.capacity()));
        if constexpr (kHoldsNodes) {
            // Node elements are stored one by one, so that each names this
            // field's node among its fathers.
            m_values.insert(m_values.begin() + at, added, SgFieldValue::Default<T>());
            for (size_t k = 0; k < added; ++k)
                SgFieldValue::Store(m_values[at + k], values[same + k], GetContainer());
        } else {
            m_values.insert(m_values.begin() + at, std::make_move_iterator(values.begin() + same),
                            std::make_move_iterator(values.end()));
        }
    }
    void Erase(int first, int count)
    {
        ++m_edits;
        for (int i = first; i < first + count; ++i)
            SgFieldValue::Detach(m_values[i], GetContainer());
        m_values.erase(m_values.begin() + first, m_values.begin() + first + count);
    }
    void Truncate(int size)
    {
        if (size < GetCount())
            Erase(size, GetCount() - size);
    }
    void Resize(int size)
    {
        if (size < 0)
            throw SgInvalidArgument("negative array size " + std::to_string(size));
        if (size > kMaxCount)
            throw SgInvalidArgument("array size " + std::to_string(size) + " is past the largest array (" +
                                    std::to_string(kMaxCount) + " elements)");
        ++m_edits;
        if (size < GetCount())
            Truncate(size);
        else
            m_values.resize(static_cast<size_t>(size), SgFieldValue::Default<T>());
    }
    // Replaces every element by `values`, which is not part of this array.
    void Adopt(Array &&values)
    {
        ++m_edits;
        Truncate(0);
        if constexpr (kHoldsNodes) {
            m_values.reserve(values.size());
            for (const T &value : values)
                PushBack(value);
        } else {
            m_values = std::move(values);
        }
    }

    // --- Element text ----------------------------------------------------------

    static void CheckWritable(const T &value)
    {
        if constexpr (kTextless) {
            (void)value;
            throw SgError(std::string("an array of class ") + ClassName() +
                          " has no text form for its elements; it is not written");
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (const char *why = SgVecFieldText::Unwritable(value, SgFieldValue::kMaxStringLength))
                throw SgError(std::string("array text \"") + value.substr(0, 40) + "\" " + why);
        } else if constexpr (std::is_same_v<T, Image2>) {
            if (const char *why = SgVecFieldText::Unwritable(value.GetPath(), Image2::kMaxPathText))
                throw SgError("image path \"" + value.GetPath().substr(0, 40) + "\" " + why);
        } else {
            (void)value;
        }
    }

    // The text WriteToStream gives, gathered in a buffer and handed to the
    // stream a few kilobytes at a time: long number arrays are most of a
    // scene file, and a stream call per number was most of its writing.
    template <class U = T, std::enable_if_t<SgFieldValue::kFormatsToChars<U>, int> = 0>
    void WriteNumbers(std::ostream &out, int first, int end, bool whole) const
    {
        constexpr int kChunk = 8192;
        constexpr int kElementRoom = SgFieldValue::kFormattedTextSize + SgSceneText::kListSeparatorLength + 1;
        char chunk[kChunk];
        int used = 0;
        if (whole)
            chunk[used++] = SgSceneText::kListOpen;
        const int lastIndex = GetCount() - 1;
        for (int i = first; i <= end; ++i) {
            if (used > kChunk - kElementRoom) {
                out.write(chunk, used);
                used = 0;
            }
            if constexpr (std::is_same_v<T, int>) {
                // Index lists are most of a large mesh's text: their digits go
                // straight into the chunk (FormatInteger's text, without a call).
                used = static_cast<int>(PutInteger(chunk + used, m_values[i]) - chunk);
            } else {
                used += SgFieldValue::Format(chunk + used, m_values[i]);
            }
            if (i < lastIndex) {
                std::memcpy(chunk + used, SgSceneText::kListSeparatorText, SgSceneText::kListSeparatorLength);
                used += SgSceneText::kListSeparatorLength;
            }
        }
        if (whole)
            chunk[used++] = SgSceneText::kListClose;
        out.write(chunk, used);
    }

    static void WriteElement(std::ostream &out, const T &value)
    {
        if constexpr (std::is_same_v<T, std::string>) {
            out.put('"');
            out.write(value.data(), static_cast<std::streamsize>(value.size()));
            out.put('"');
        } else if constexpr (kFunctionRef) {
            if (value.get())
                SgFieldValue::Write(out, value);
            else
                out << SgVecFieldText::kNullFunctionWord;
        } else {
            SgFieldValue::Write(out, value);
        }
    }

    static bool ReadElement(std::istream &in, T &value)
    {
        if constexpr (kTextless) {
            (void)value;
            in.setstate(std::ios::failbit);
            return false;
        } else if constexpr (kFunctionRef) {
            return SgVecFieldText::ReadFunctionElement(in, value);
        } else {
            return SgFieldValue::Read(in, value) && !in.fail();
        }
    }

    // One working value serves the whole read, so a component an element
    // leaves out keeps the value it had in the element before: a colour
    // written with three numbers takes the alpha of the colour before it.
    static bool ReadArray(std::istream &in, Array &values)
    {
        struct Reading {
            T value;
            Array *values;
        } reading{SgFieldValue::Default<T>(), &values};
        auto readOne = [](std::istream &text, void *data) {
            auto *r = static_cast<Reading *>(data);
            if constexpr (kScannable) {
                // Long arrays of numbers: an element must end where a word
                // does, and a bad one may be passed over (see
                // SgSceneText::BadElementScope).
                const bool parenthesised = PeekNonBlank(text) == '(';
                if (ReadElement(text, r->value) && SgSceneText::AtElementEnd(text)) {
                    r->values->push_back(r->value);
                    return true;
                }
                return SgSceneText::SkipBadElement(text, parenthesised, !std::is_arithmetic_v<T>);
            } else {
                if (!ReadElement(text, r->value))
                    return false;
                r->values->push_back(r->value);
                return true;
            }
        };
        if constexpr (kScannable) {
            // Elements that follow one another with nothing but blanks and
            // separators between them are read in one go, as the list reader
            // would read them one at a time; anything else (a comment, the
            // list's end, an element that needs the stream) goes back to it.
            auto scanOne = [&reading](const char *&p, const char *end) {
                Array &values = *reading.values;
                const char *at = p;
                if constexpr (std::is_same_v<T, int>)
                    at = ScanPlainIndices(at, end, values, reading.value);
                else if constexpr (std::is_same_v<T, Vec3> || std::is_same_v<T, Vec3f>)
                    at = ScanPlainPoints(at, end, values, reading.value);
                for (;;) {
                    // What does not end where a word ends goes the stream's
                    // way, which judges it.
                    const char *next = at;
                    if (!ScanElement(next, end, reading.value) || next == end ||
                        !SgSceneText::Detail::kEndsElement[static_cast<unsigned char>(*next)])
                        break;
                    values.push_back(reading.value);
                    at = next;
                    while (at < end && SgSceneText::Detail::kBetweenElements[static_cast<unsigned char>(*at)])
                        ++at;
                }
                if (at == p)
                    return false;
                p = at;
                return true;
            };
            return SgSceneText::ReadListScanning(in, readOne, scanOne, &reading, true);
        } else {
            return SgSceneText::ReadList(in, readOne, &reading, true);
        }
    }

    // Elements the tight loops below take, handed to the array in groups:
    // an append per element would cost a third of an index. Whatever is
    // left is handed over by Flush once the loop ends, however it ends.
    class Batch {
    public:
        explicit Batch(Array &values) : m_values(values) {}
        __attribute__((always_inline)) void Add(const T &item)
        {
            m_items[m_count] = item;
            if (++m_count == kSize)
                Flush();
        }
        __attribute__((always_inline)) void Flush()
        {
            Append(m_values, m_items, m_count);
            m_count = 0;
        }

    private:
        static constexpr int kSize = 64;
        // Out of the loops: the count stays where the loop keeps it.
        __attribute__((noinline)) static void Append(Array &values, const T *items, int count)
        {
            values.insert(values.end(), items, items + count);
        }
        Array &m_values;
        T m_items[kSize];
        int m_count = 0;
    };

    // Two characters as one number, to compare them at once.
    __attribute__((always_inline)) static std::uint16_t Chars2(const char *p)
    {
        std::uint16_t pair = 0;
        std::memcpy(&pair, p, sizeof pair);
        return pair;
    }

    // The index lists of large meshes ("322, -1,\n"): a sign and one to
    // seven digits each, ended and followed by blanks and separators, taken
    // here in one tight loop; the first element of any other kind (eight
    // digits or more, "+", an exponent, a comment) and the last few
    // characters of the buffer go on to the general loop, which reads the
    // same value from the same text. Returns where it stopped; `last` is the
    // last value taken.
    __attribute__((always_inline)) static const char *ScanPlainIndices(const char *at, const char *end,
                                                                       Array &values, T &last)
    {
        using SgSceneText::Detail::kEndsElement;
        if constexpr (std::is_same_v<T, int>) {
            using SgSceneText::Detail::kBetweenElements;
            Batch batch(values);
            SgSceneText::Detail::GapSkipper lineGaps;
            int value = last;
            // Room for a sign, the eight characters read at once and the
            // one after the digits.
            while (end - at >= 16) {
                const char *q = at;
                // The end of each face of a mesh.
                if (Chars2(q) == Chars2("-1") && kEndsElement[static_cast<unsigned char>(q[2])]) {
                    value = -1;
                    q += 2;
                } else {
                    const bool negative = *q == '-';
                    q += negative;
                    std::uint64_t magnitude = 0;
                    const int digits = NumberTextDetail::LeadingDigits8(q, magnitude);
                    if (digits == 0 || digits == 8)
                        break;
                    q += digits;
                    if (!kEndsElement[static_cast<unsigned char>(*q)])
                        break;
                    value = negative ? -static_cast<int>(magnitude) : static_cast<int>(magnitude);
                }
                batch.Add(value);
                // The gap within a line, then the one that ends it.
                if (Chars2(q) == Chars2(", ") && !kBetweenElements[static_cast<unsigned char>(q[2])])
                    at = q + 2;
                else
                    at = lineGaps.Skip(q, end);
            }
            batch.Flush();
            last = value;
        } else {
            (void)end;
            (void)values;
            (void)last;
        }
        return at;
    }

    // The point lists of large meshes ("-1.605000 -1.605000 0.045950,\n"):
    // three coordinates of the plain form ScanPointCoordinate takes with one
    // blank between them, as the index lists above. Anything else (a
    // parenthesis, a comma inside the point, a whole number, an exponent,
    // eight digits) and the last 64 characters of the buffer go on to the
    // general loop, which reads the same point from the same text.
    __attribute__((always_inline)) static const char *ScanPlainPoints(const char *at, const char *end,
                                                                      Array &values, T &last)
    {
        using SgSceneText::Detail::kEndsElement;
        if constexpr (std::is_same_v<T, Vec3> || std::is_same_v<T, Vec3f>) {
            using NumberTextDetail::ScanPointCoordinate;
            Batch batch(values);
            SgSceneText::Detail::GapSkipper gaps;
            // Three coordinates of 17 characters at most and the blanks
            // between them.
            while (end - at >= 64) {
                decltype(last.x) c[3];
                const char *q = ScanPointCoordinate(at, c[0]);
                if (!q || *q != ' ')
                    break;
                q = ScanPointCoordinate(q + 1, c[1]);
                if (!q || *q != ' ')
                    break;
                q = ScanPointCoordinate(q + 1, c[2]);
                if (!q || !kEndsElement[static_cast<unsigned char>(*q)])
                    break;
                last.x = c[0];
                last.y = c[1];
                last.z = c[2];
                batch.Add(last);
                at = gaps.Skip(q, end);
            }
            batch.Flush();
        } else {
            (void)end;
            (void)values;
            (void)last;
        }
        return at;
    }

    // Storage for a long list of numbers taken once, from the count of its
    // words where the stream can tell it (each number is one word at least).
    static void ReserveForList(std::istream &in, Array &values)
    {
        if constexpr (kScannable) {
            auto *counter = dynamic_cast<SgSceneText::ListWordCounter *>(in.rdbuf());
            if (!counter)
                return;
            constexpr long long kWordsPerElement =
                std::is_same_v<T, Vec2> || std::is_same_v<T, Vec2f>   ? 2
                : std::is_same_v<T, Vec3> || std::is_same_v<T, Vec3f> ? 3
                                                                      : 1;
            const long long words = counter->CountWordsToListClose();
            if (words <= 0)
                return;
            values.reserve(static_cast<size_t>(std::min<long long>(words / kWordsPerElement + 1, kMaxCount)));
            // The list fills what its text sized: a long one's pages are
            // mapped in at once rather than faulted in one by one.
            MapInBlockToFill(values.data(), values.capacity() * sizeof(T));
        } else {
            (void)in;
            (void)values;
        }
    }

    // Number and plain vector elements, which long arrays are made of, read in
    // place; ScanElement reads what ReadElement reads when it succeeds.
    static constexpr bool kScannable = std::is_same_v<T, int> || std::is_same_v<T, unsigned short> ||
                                       std::is_same_v<T, float> || std::is_same_v<T, double> ||
                                       std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> ||
                                       std::is_same_v<T, Vec2f> || std::is_same_v<T, Vec3f>;

    // Inside the list reader's loop, once per element of a long list: a
    // call per element would cost a third of the element.
    __attribute__((always_inline)) static bool ScanElement(const char *&p, const char *end, T &value)
    {
        if constexpr (std::is_same_v<T, Vec2> || std::is_same_v<T, Vec2f>) {
            decltype(value.x) c[2] = {value.x, value.y};
            if (!ScanTuple(p, end, c, 2))
                return false;
            value.x = c[0];
            value.y = c[1];
            return true;
        } else if constexpr (std::is_same_v<T, Vec3> || std::is_same_v<T, Vec3f>) {
            decltype(value.x) c[3] = {value.x, value.y, value.z};
            if (!ScanTuple(p, end, c, 3))
                return false;
            value.x = c[0];
            value.y = c[1];
            value.z = c[2];
            return true;
        } else if constexpr (kScannable) {
            return ScanNumber(p, end, value);
        } else {
            (void)p;
            (void)end;
            (void)value;
            return false;
        }
    }

    Array m_values;
    // The snapshot of an open edit bracket is kept in the field's side
    // record: few fields are ever edited in brackets.
    std::uint64_t m_edits = 0;
    // One per class for the whole process: defined with its instantiations
    // in SgVecField.cpp, never in each library that uses it.
    static int s_iClassID;
};

#define SG_FIELD_LIST_CLASS(T, Id, Name, Number, Text, Unit) \
    using SgVF##Name = SgVecField<T, Id>;                   \
    extern template class NODARA_API SgVecField<T, Id>;
SG_FIELD_KINDS(SG_FIELD_LIST_CLASS)
#undef SG_FIELD_LIST_CLASS
