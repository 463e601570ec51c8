#pragma once
// The file commands of the facade: scene files opened from paths and
// addresses, STL imported, the scene saved and the selection exported, and
// whether the scene changed since it was last read or written. It owns the
// URL-cache flag and the undo position of the last save.
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include "facade/DrevonExport.h"

class SgDocument;
class SgNode;

namespace drevon {

class Creation;
class Workspace;

class DREVON_API SceneFiles {
public:
    static constexpr double kStlTolerance = 0.0003;

    SceneFiles(Workspace &workspace, Creation &creation);
    SceneFiles(const SceneFiles &) = delete;
    SceneFiles &operator=(const SceneFiles &) = delete;

    // Whether an address is read from the download cache (else fetched
    // with a cache-bypassing query).
    void SetUrlCache(bool on) { m_urlCache = on; }
    bool GetUrlCache() const { return m_urlCache; }
    // Whether the scene changed since it was last read or written (the undo
    // history is away from its saved point); MarkSaved says it is saved now.
    bool IsModified() const;
    void MarkSaved();
    // After a save: the scene the file got is the saved one (it left out
    // what dialogs still open preview).
    void MarkWritten();
    // Before the scene is replaced: when it holds unsaved changes, asks
    // "Save changes to NAME?" (Yes saves, No drops them). False when the
    // user cancels or the save failed, and the scene must stay.
    bool MayReplaceScene();
    // The same before the window closes ("Save changes to NAME before
    // closing?"). A save that fails says so once, and the window stays.
    bool MayClose();

    // A path or an "http://" address; a failed download of a server-side
    // model script ("get_url.php?g=G&s=S") falls back to Models/ModelG_S.kvrx
    // beside it. The reader's result (SgDocumentFiles::Result).
    // A scene read in place of the shown one is shown from its own saved
    // view, or else as a window opening it first shows it (framed).
    int OpenFile(const char *name, bool deleteScene, SgNode *root = nullptr);
    // The address OpenFile asks for, without the URL cache: the address with
    // the cache-bypassing query.
    std::string RequestAddress(const std::string &url) const;
    // The fallback address of a model script, or "" when the address is none.
    static std::string FallbackAddress(const std::string &url);
    // Asks for a scene file and opens it: the reader's result, or none when
    // no file was chosen (or the changes of the scene it would replace were
    // kept).
    std::optional<int> OnOpenFile(bool deleteScene);
    int ReadFileStream(std::istream &in, bool deleteScene, const char *name);
    void ImportFile(bool);
    // Adds the STL file as a new object under the root; false when nothing
    // could be read.
    bool ImportStl(const char *path);
    int Save(const char *path);
    int SaveStream(SgNode *root, std::ostream *out, const char *format);
    std::string SaveToStringFix();
    // The bytes after the last line that closes a block (reported when
    // there are any); 0 for texts under 100 characters.
    static size_t StrayBytesAfterLastBlock(const std::string &text);
    // Saving to an address is not offered: 0 with a message.
    int SaveToUrl(const char *url, const char *id);
    // What OnSaveFile writes: the scene, the scene under a new name, or (any
    // mode from kSaveLayout on) the layout.
    enum SaveMode : int { kSave = 0, kSaveAs = 1, kSaveLayout = 2 };
    // Whether the scene (or the layout, or the picture) was written: a name
    // the user did not give or a failed write answers false. What came of
    // it is the command's done text ("NAME saved", "nothing saved").
    bool OnSaveFile(int mode);
    void OnLoadLayout();
    // What ModelInfo reports on.
    enum ModelInfoKind : int { kTextureFiles = 1 };
    // kTextureFiles: the texture files below the root (null: the scene's),
    // each ended by ";"; other values "".
    std::string ModelInfo(int what, SgNode *root);
    // A BMP of the default viewer's picture at that size; false (with a
    // message) without a viewer or when it cannot be drawn.
    bool CreateThumbnail(int width, int height, std::ostream &out);
    // False (with a message) when the file cannot be written.
    bool ExportSelection(const char *path, const char *format);

private:
    // OnSaveFile's writing: `written` takes the path of what was written.
    bool WriteChosenFile(int mode, std::optional<std::string> &written);
    int ReadScene(SgDocument &document, const char *name, bool deleteScene, SgNode *root);
    // "Save changes to NAME" and `questionEnd`; Yes saves, No drops the changes.
    bool OfferToSave(const char *questionEnd);
    SgDocument *Document() const;
    // Asks for a file and opens it (the reader's result); a cancelled
    // request opens nothing.
    std::optional<int> OpenChosenFile(const char *title, const char *extension, const char *filter, bool deleteScene);
    bool DownloadTo(const std::string &url, bool withProgress, std::string &file, bool &failed);

    Workspace &m_workspace;
    Creation &m_creation;
    bool m_urlCache = false;
};

} // namespace drevon
