#pragma once
// The top level of a document file: the scene, then the sections that follow
// it. One SceneRead reads one file's text into the scene of what it is read
// for (a SceneReadTarget: the document implements it), putting the scene in
// only once it has been read whole, and hands each section to the reader the
// table of sections holds for its keyword (SgSceneSections).
#include <functional>
#include <string>
#include <vector>

#include "engine/core/NodaraExport.h"
#include "engine/core/SgRef.h"
#include "engine/scenetext/Vrml1InStream.h"

class SgFieldMngr;
class SgLayers;
class SgNode;
class SgSeparator;

// What a read of a whole file asks of the document it reads into.
class NODARA_API SceneReadTarget {
public:
    virtual ~SceneReadTarget() = default;
    // The scene's root; a read into it (rather than into a group of the
    // scene) makes sure the scene has a layer table once it is done.
    virtual SgSeparator *GetRoot() = 0;
    // A replacing read is about to put its first nodes in: the selection and
    // the scene that was go.
    virtual void ClearScene() = 0;
    // The root holds what was read: it belongs to the document now.
    virtual void AttachRoot(SgSeparator &root) = 0;
    // The document's layer table, null when it has none; one made when none is.
    virtual SgLayers *GetLayers() = 0;
    virtual SgLayers *EnsureLayersNode() = 0;
    // The name a layer table the file brings takes when it has none.
    virtual const char *GetLayersName() const = 0;
    // Layer numbers of the file -> the document's: objects read after a
    // merge are renumbered through it.
    virtual std::vector<int> &GetLayerMap() = 0;
};

class NODARA_API SceneRead {
public:
    // Results of Run, as the document's files name them.
    enum Result : int { kReadDone = -1, kNothingRead = 0, kIncomplete = -4 };

    SceneRead(SceneReadTarget &target, Vrml1InStream &stream, bool replace, SgSeparator &into);
    ~SceneRead();
    SceneRead(const SceneRead &) = delete;
    SceneRead &operator=(const SceneRead &) = delete;

    int Run();

    // Whether the scene has taken what was read (a failure then can no
    // longer leave it as it was).
    bool HasChangedScene() const { return m_bCommitted; }
    // The lights of the file's top level an insertion left out.
    int LightsLeftOut() const { return m_iLightsLeftOut; }
    // The cameras of the file's top level an insertion left out.
    int CamerasLeftOut() const { return m_iCamerasLeftOut; }

    // Visits every node below `top` once (a shared node once), parents
    // before children, without recursion: a file decides how deep its graph is.
    static void ForEachBelow(SgNode *top, const std::function<void(SgNode *)> &visit);
    // Every node below `top` and every engine that feeds one of them
    // (engines are written with ids too): what an insertion gives new ids.
    static void ForEachIdHolder(SgNode *top, const std::function<void(SgFieldMngr *)> &visit);

private:
    void AssignIds();
    void Take(SgFieldMngr *container);
    void Pend(SgNode *node);
    bool LeftOutCamera(const SgNode &node);
    void TakeLayersNode(SgLayers &layers);
    void Commit(bool finishing = false);
    void Finish();
    void MergeLayers(SgLayers &read);
    void Renumber();
    void ReadSection(const std::string &word);
    bool AtSectionNamingANode(std::string &keyword);
    bool AtWord(const std::string &word);

    SceneReadTarget &m_target;
    Vrml1InStream &m_stream;
    const bool m_bReplace;
    SgSeparator &m_into;
    std::vector<SgRef<SgNode>> m_pending;
    // The group the pending nodes also stand in while the file is read (see
    // Vrml1InStream::TopLevel); null outside Run.
    Vrml1InStream::TopLevel *m_pTopLevel = nullptr;
    std::vector<SgRef<SgLayers>> m_readLayers;
    bool m_bCommitted = false;
    bool m_bReceived = false;
    bool m_bTookAny = false;
    int m_iLightsLeftOut = 0;
    int m_iCamerasLeftOut = 0;
    bool m_bLayersTaken = false;
};
