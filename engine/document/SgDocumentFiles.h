#pragma once
// A document's files: reading scene files into it (OpenFile, ReadFile,
// ReadFileStream), saving it (Save, SaveStream), the name of its file and
// what the last read found; what they answer, and the limits and address
// rule they share. The service reads into and writes the document it is
// given: its scene, layers, layout, viewers' view trees and undo history.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>
#include "engine/core/NodaraExport.h"
#include "engine/core/SgRef.h"

class SgDocument;
class SgNode;
class SgSaveAction;
class SgSelectionHandler;
class SgSeparator;
class Vrml1InStream;
class Vrml1Stream;

class NODARA_API SgDocumentFiles {
public:
    // The read results. A caller tests for kReadDone; every other value is a
    // failure whose messages the user has been shown.
    enum Result : int {
        kReadDone = -1,    // the whole file was read
        kNothingRead = 0,  // missing, unreadable, no scene text, a failed download: the scene is unchanged
        kCabinet = -2,     // ReadFile met a cabinet; OpenFile unpacks it first
        kCompressed = -3,  // gzip-compressed: nothing was read
        kIncomplete = -4,  // the scene was read, but a section after it broke off
    };

    // One line for a result, for callers that print a single error.
    static const char *Describe(int result);

    // Longer names are not opened (the local-name buffer of the format holds 512
    // characters with its terminator).
    static constexpr size_t kMaxNameLength = 511;
    // View trees kept per View section; further ones are read and let go.
    static constexpr int kMaxViewTrees = 16;
    // A layout tree deeper or larger than this is damaged, not a screen layout.
    static constexpr int kMaxLayoutDepth = 16;
    static constexpr int kMaxLayoutNodes = 1024;

    // The address with the query that makes every download a fresh one: "?"
    // unless the address already holds one after its first character, then
    // "&abc=" and the count.
    static std::string BypassCache(const std::string &url, int64_t count);

    // Whether `path` names a file that is there and must not be replaced: one
    // whose write permission, for the user this process runs as, is off. The
    // permission bits decide even for a user whom the system would let write
    // anyway (root), and a save replaces the file through its folder, so that
    // only this check keeps such a file from being overwritten.
    static bool IsReadOnlyFile(const std::string &path);

    explicit SgDocumentFiles(SgDocument &document);
    SgDocumentFiles(const SgDocumentFiles &) = delete;
    SgDocumentFiles &operator=(const SgDocumentFiles &) = delete;
    ~SgDocumentFiles();

    // Results as Result lists them.
    int OpenFile(const char *name, bool replace, SgNode *parent = nullptr);
    int ReadFile(const char *path, bool replace, SgNode *parent = nullptr);
    int ReadFileStream(std::istream &stream, const char *name, bool replace, SgSeparator *target = nullptr);
    int ReadView(Vrml1InStream &stream, SgRef<SgSeparator> *trees, bool keyword);
    int Save(const char *path, const char *kind);
    int SaveStream(SgNode *root, std::ostream *stream, const char *kind);
    // `scene`, when given, is the action that wrote the scene before it: a
    // scene node a view tree shares is named by USE, not written again.
    void SaveView(Vrml1Stream &stream, bool allViewers, const SgSaveAction *scene = nullptr);
    // View trees read when no viewer can show them; written back by SaveView.
    void KeepUnviewedTrees(std::vector<SgRef<SgNode>> trees);
    // The document goes: the trees kept go first.
    void ForgetUnviewedTrees();
    int SaveSelection(SgSelectionHandler *handler, const char *path);

    const std::string &GetFileName() const { return m_fileName; }
    // Whether the scene file read last (replacing the scene) was written by
    // another program: its header named no format version of this system.
    bool IsForeignFile() const { return m_bForeignFile; }
    void SetFileName(const std::string &name) { m_fileName = name; }
    // 1: downloads may come from the cache; 0: every download bypasses it.
    unsigned char GetCachedDownload() const { return m_bCachedDownload; }
    void SetCachedDownload(unsigned char cached) { m_bCachedDownload = cached; }
    // Whether scene content may reach the network (external files named by
    // an address); off unless the host allows it.
    bool IsRemoteContentAllowed() const { return m_bAllowRemoteContent; }
    void SetRemoteContentAllowed(bool allowed) { m_bAllowRemoteContent = allowed; }
    // The file that a cabinet scene was unpacked to while it is read.
    std::string &GetCabinetPath() { return m_cabinetPath; }
    // The lights at the top level of the file the last read inserted (one
    // that did not replace the scene), which it left out: they would light
    // the whole scene, as the file's materials and hints would colour it.
    int GetLightsLeftOut() const { return m_iLightsLeftOut; }
    // The cameras at the top level of the file the last read inserted, which
    // it left out: one would become the view of the whole scene.
    int GetCamerasLeftOut() const { return m_iCamerasLeftOut; }
    // Whether the parts of a file another program wrote are put into objects
    // as it is read, so that they can be clicked and edited (see
    // SgForeignObjects); off unless the host edits scenes (a window does, a
    // conversion keeps the file's own groups).
    bool IsMakingObjectsOfForeignFiles() const { return m_bObjectsOfForeignFiles; }
    void SetMakingObjectsOfForeignFiles(bool on) { m_bObjectsOfForeignFiles = on; }

private:
    // The scene reader's run under ReadFileStream, with undo recording off.
    int ReadSceneUnrecorded(std::istream &stream, const char *name, bool replace, SgSeparator &into);
    // Records the children of `into` that are not in `before` as added, in
    // one key point: an inserted scene is undone in one step.
    void RecordInserted(SgSeparator &into, const std::vector<SgNode *> &before);

    SgDocument &m_document;
    std::string m_fileName;
    std::string m_cabinetPath;
    // The file a Save is writing now: the names of parts relative to the
    // file that named them are written relative to it.
    std::string m_savingTo;
    // View trees read while no viewer could take them (a conversion): kept
    // as read, so that saving writes back what was read.
    std::vector<SgRef<SgNode>> m_unviewedTrees;
    int m_iLightsLeftOut = 0;
    int m_iCamerasLeftOut = 0;
    bool m_bForeignFile = false;
    bool m_bObjectsOfForeignFiles = false;
    // Reads under way: an inlined file is read while its parent is.
    int m_iReadDepth = 0;
    unsigned char m_bCachedDownload = 1;
    bool m_bAllowRemoteContent = false;
};
