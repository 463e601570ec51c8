/*
 * Scans a folder for images on a worker thread and edits the texture units that the selected
 * objects share, with no window toolkit involved. RefreshListCtrl joins any old worker and starts
 * Fill, which appends thumbnails under m_lock and reports through m_notify; OnFinishThread then
 * runs on the window's thread and fixes the item count. InitTextureSelection reads the first
 * object's units into m_bundle and completes them. Each On handler clamps its value, and an Apply
 * method writes it through UnitToWrite, which checks StillEditing first. Every change sits in one
 * undo key point, which EndEditing keeps or reverts.
 */
#include "dialogs/CTextureDlg.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <strings.h>

#include "utilities/image/Image2.h"
#include "engine/core/SgPathList.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/core/SgKeyPoint.h"
#include "engine/core/SgSeparator.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/helpers/SgGrid.h"
#include "engine/nodes/properties/SgLight.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgShapeHints.h"
#include "engine/viewer/SgViewer.h"
#include "engine/nodes/properties/SgTexture2D.h"
#include "engine/nodes/properties/SgTexture2Transform.h"
#include "engine/nodes/properties/SgTextureCombine.h"
#include "engine/nodes/properties/SgTextureFunction.h"
#include "engine/nodes/properties/SgTextureUnit.h"
#include "engine/nodes/properties/SgTransform.h"
#include "platform/Notifier.h"
#include "platform/SgChoosers.h"
#include "utilities/image/ImageRead.h"

namespace fs = std::filesystem;

namespace {

// Keys under which the folder and the file type are stored, both in an owner's dialog memory
// (static accessors) and in the dialog's own memory (member accessors).
constexpr const char *kDirectoryMemory = "texture.directory";
constexpr const char *kTypeMemory = "texture.type";

// The files of the type in the folder, by name.
std::vector<fs::path> ListFiles(const std::string &directory, const std::string &type)
{
    std::vector<fs::path> files;
    std::error_code error;
    // An empty folder name lists the root folder.
    const fs::path folder = directory.empty() ? fs::path("/") : fs::path(directory);
    // The error_code overloads throw nothing: a folder that cannot be opened, or a step that
    // fails, ends the loop with the files found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // An entry whose status cannot be read counts as not regular and is skipped.
        if (!it->is_regular_file(error))
            continue;
        const std::string extension = it->path().extension().string();
        // The extension keeps its dot, so the comparison starts one character in; a bare "." is
        // excluded. For example, "wall.Png" matches type "PNG" and "wall." matches nothing.
        if (extension.size() > 1 && strcasecmp(extension.c_str() + 1, type.c_str()) == 0)
            files.push_back(it->path());
    }
    // Sorted by full path, so GetDirCount and Fill see the same order as long as the folder does
    // not change between the two listings.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

// The array index is the value written to the texture's model and function fields; OnModel clamps
// it to 0..5 and OnFunction to 0..6. Entry i of kBoosts is the text for boost 1 << i.
const char *const CTextureDlg::kModels[6] = {"Modulate", "Decal", "Blend", "Subtruct", "Add Singed", "Interpolate"};
const char *const CTextureDlg::kFunctions[7] = {"Default", "Plane", "Reflection", "Sphere", "Cylinder", "Cube", "User"};
const char *const CTextureDlg::kBoosts[3] = {"1", "2", "4"};

CTextureDlg::CTextureDlg(SgDocument *document, void *parent) : CCadDlg(document, kDialogId, parent) {}

CTextureDlg::~CTextureDlg()
{
    // The worker holds `this`, so it has to be stopped and joined before any member it uses is
    // destroyed.
    TerminateThread();
    m_previewViewer.reset();
    // A dialog that goes without OK or Cancel keeps what was done.
    EndEditing(true);
}

void CTextureDlg::SetItemsDirectory(CDialogOwner *owner, const std::string &directory)
{
    // Without an owner nothing is stored.
    if (owner)
        owner->SetDialogMemory(kDirectoryMemory, directory);
}

std::string CTextureDlg::GetItemsDirectory(const CDialogOwner *owner)
{
    return owner ? owner->GetDialogMemory(kDirectoryMemory) : std::string();
}

void CTextureDlg::SetItemsType(CDialogOwner *owner, const std::string &type)
{
    if (owner)
        owner->SetDialogMemory(kTypeMemory, type);
}

std::string CTextureDlg::GetItemsType(const CDialogOwner *owner)
{
    const std::string type = owner ? owner->GetDialogMemory(kTypeMemory) : std::string();
    // An owner that has no type stored (or no owner at all) gives the first entry of kTypes.
    return type.empty() ? kTypes[0] : type;
}

void CTextureDlg::SetItemsDirectory(const std::string &directory)
{
    SetMemory(kDirectoryMemory, directory);
}

std::string CTextureDlg::GetItemsDirectory() const
{
    return GetMemory(kDirectoryMemory);
}

void CTextureDlg::SetItemsType(const std::string &type)
{
    SetMemory(kTypeMemory, type);
}

std::string CTextureDlg::GetItemsType() const
{
    const std::string type = GetMemory(kTypeMemory);
    // As for the owner version, an empty stored type falls back to kTypes[0].
    return type.empty() ? kTypes[0] : type;
}

int CTextureDlg::DecodeImageSize(ImageSize code)
{
    // kMedium and any value outside the enum both give 64.
    switch (code) {
    case kSmall: return 32;
    case kLarge: return 128;
    default: return 64;
    }
}

void CTextureDlg::SetImageSize(int width, int height)
{
    // Each side is clamped on its own: (0, 1000) becomes (1, 512).
    m_iThumbWidth = std::clamp(width, 1, 512);
    m_iThumbHeight = std::clamp(height, 1, 512);
}

void CTextureDlg::SetImageSize(ImageSize code)
{
    SetImageSize(DecodeImageSize(code), DecodeImageSize(code));
}

int CTextureDlg::GetDirCount(const std::string &directory, const std::string &type)
{
    // Builds a full listing only to count it; RefreshListCtrl uses this as the progress range
    // before the worker lists the folder again.
    return int(ListFiles(directory, type).size());
}

void CTextureDlg::TerminateThread()
{
    // The stop request is raised only when a worker exists; Fill polls it between files, so the
    // join waits at most for one image read.
    if (m_worker.joinable()) {
        m_bStop = true;
        m_worker.join();
    }
    // Both flags are cleared after the join so the next scan starts from a clean state, including
    // the case where no worker ever ran.
    m_bStop = false;
    m_bFilling = false;
}

void CTextureDlg::RefreshListCtrl()
{
    // The old worker has to be gone before the vectors are cleared, or it could append to them
    // while they are reset.
    TerminateThread();
    const std::string directory = GetItemsDirectory();
    const std::string type = GetItemsType();
    m_iRange = GetDirCount(directory, type);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Cleared under the lock because GetThumbnails, FindItem and GetUnloaded may be reading
        // from another thread.
        m_thumbnails.clear();
        m_unloaded.clear();
    }
    m_iAdded = 0;
    m_nItems = 0;
    m_bFilling = true;
    // The worker gets its own copies of folder and type. The side is the smaller thumbnail
    // dimension, so thumbnails are square: 64 x 128 gives 64.
    m_worker = std::thread(&CTextureDlg::Fill, this, directory, type, std::min(m_iThumbWidth, m_iThumbHeight));
}

// Runs on m_worker. It reaches the dialog only through the lock-held vectors, the atomics and
// m_notify.
void CTextureDlg::Fill(CTextureDlg *dialog, std::string directory, std::string type, int side)
{
    if (!dialog)
        return;
    for (const fs::path &path : ListFiles(directory, type)) {
        // The stop request is seen only between files, never during a read.
        if (dialog->m_bStop)
            break;
        long fileWidth = 0, fileHeight = 0;
        unsigned char *pixels = ReadImageWithScale(side, side, path.c_str(), &fileWidth, &fileHeight, 1);
        // A picture that cannot be loaded is left out of the list and named
        // when the scan ends.
        if (!pixels) {
            std::lock_guard<std::mutex> hold(dialog->m_lock);
            dialog->m_unloaded.push_back(path.filename().string());
            continue;
        }
        Thumbnail thumbnail;
        thumbnail.item.path = path.string();
        thumbnail.item.width = int(fileWidth);
        thumbnail.item.height = int(fileHeight);
        thumbnail.name = path.filename().string();
        char size[48];
        std::snprintf(size, sizeof size, "%d x %d", int(fileWidth), int(fileHeight));
        thumbnail.sizeText = size;
        thumbnail.side = side;
        // The copy covers side * side * 4 bytes, after which the reader's buffer is freed, so the
        // thumbnail owns its pixels outright.
        thumbnail.pixels.assign(pixels, pixels + std::size_t(side) * side * 4);
        ImageFree(pixels);
        int added = 0;
        {
            std::lock_guard<std::mutex> hold(dialog->m_lock);
            dialog->m_thumbnails.push_back(std::move(thumbnail));
            // The count is taken under the same lock as the append, so each Progress notice
            // carries the exact size after this file.
            added = int(dialog->m_thumbnails.size());
        }
        dialog->m_iAdded = added;
        if (dialog->m_notify)
            dialog->m_notify(Notice::Progress, added);
    }
    // The count is read before m_bFilling drops, so the Finished notice carries the final number
    // of thumbnails.
    const int count = dialog->m_iAdded.load();
    dialog->m_bFilling = false;
    if (dialog->m_notify)
        dialog->m_notify(Notice::Finished, count);
}

// Polls every 2 ms until the worker clears m_bFilling or the time runs out. When time runs out it
// returns false and leaves the worker running; otherwise it joins the worker and runs
// OnFinishThread on the caller's thread.
bool CTextureDlg::WaitForFill(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (m_bFilling && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (m_bFilling)
        return false;
    if (m_worker.joinable())
        m_worker.join();
    OnFinishThread();
    return true;
}

void CTextureDlg::OnFinishThread()
{
    // Names of unreadable files are joined with ", ", for example "a.png, b.png".
    std::string names;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // This is the only place outside SetItemsCount that sets m_nItems, so GetTotalText shows 0
        // during a scan (RefreshListCtrl zeroes it).
        m_nItems = unsigned(m_thumbnails.size());
        for (const std::string &name : m_unloaded)
            names += (names.empty() ? "" : ", ") + name;
    }
    // The message is shown outside the lock. It states the pixel limit in whole millions, since
    // the integer division rounds down.
    if (!names.empty())
        GetNotifier().Message("These pictures could not be loaded (larger than " +
                                  std::to_string(IMAGE_MAX_PIXELS / (1024 * 1024)) +
                                  " million pixels, or not readable): " + names,
                              "Texture", Notifier::Buttons::Ok, Notifier::Icon::Warning);
}

std::vector<std::string> CTextureDlg::GetUnloaded() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Returned as a copy under the lock, so callers can read while the worker appends.
    return m_unloaded;
}

std::string CTextureDlg::GetTotalText() const
{
    return "Total Image: " + std::to_string(m_nItems);
}

std::vector<CTextureDlg::Thumbnail> CTextureDlg::GetThumbnails() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_thumbnails;
}

int CTextureDlg::FindItem(const std::string &name) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    // A linear search that returns the first case-insensitive match.
    for (std::size_t i = 0; i < m_thumbnails.size(); ++i)
        if (strcasecmp(m_thumbnails[i].name.c_str(), name.c_str()) == 0)
            return int(i);
    return -1;
}

void CTextureDlg::SetRotation(double degrees)
{
    // A non-finite value becomes 0 before the clamp: 400 gives 360, and NaN gives 0.
    rotation = std::clamp(std::isfinite(degrees) ? degrees : 0.0, -360.0, 360.0);
}

void CTextureDlg::SetScale(double value)
{
    // A non-finite value becomes 1. Negative scales pass, down to -1000.
    scale = std::clamp(std::isfinite(value) ? value : 1.0, -1000.0, 1000.0);
}

void CTextureDlg::SetMove(double x, double y)
{
    // Each axis is cleaned and clamped on its own, with non-finite values becoming 0.
    moveX = std::clamp(std::isfinite(x) ? x : 0.0, -1000.0, 1000.0);
    moveY = std::clamp(std::isfinite(y) ? y : 0.0, -1000.0, 1000.0);
}

void CTextureDlg::SetBlend(int percent)
{
    blend = std::clamp(percent, 0, 100);
}

int CTextureDlg::ScaleSliderPosition() const
{
    // Ten slider steps per unit of scale, rounded half away from zero: 1.25 gives 13.
    return int(std::lround(scale * 10.0));
}

// ---- The textures of the selection ----------------------------------------------------------

namespace {

// ApplyRotation multiplies degrees by this factor before storing them, and UpdateDialog divides by
// it, so 90 degrees written reads back as 90.
constexpr double kDegree = 0.017453292519943295;

SgMaterial *FindMaterial(SgObject *object)
{
    // Returns the first material child, or null, in which case PlaceUnitNodes makes one.
    for (int i = 0; i < object->GetNumChildren(); ++i)
        if (auto *material = dynamic_cast<SgMaterial *>(object->GetChild(i)))
            return material;
    return nullptr;
}

// Puts `node` right after `anchor` among the object's children (at the
// start without an anchor).
void PlaceAfter(SgObject *object, SgNode *node, SgNode *&anchor)
{
    // A null node is skipped and the anchor stays where it was, so the next node still follows the
    // last one placed.
    if (!node)
        return;
    // Property nodes live in the object's own list, not in its inner group.
    SgRef<SgNode> hold(node);
    // A node that is already listed is taken out first. Calling this again on a placed unit
    // therefore moves its nodes rather than listing them twice.
    if (object->IndexOf(node) >= 0)
        object->DeletePropertyNode(node);
    object->AddPropertyNodeAfter(node, anchor, false);
    // Advancing the anchor keeps the nodes in the order the calls place them.
    anchor = node;
}

} // namespace

void CTextureDlg::SetPathList(const SgPathList &paths)
{
    // Replaces the previous selection entirely. Paths whose object is not an SgObject are skipped.
    m_objects.clear();
    POSITION position = paths.GetFirst();
    while (position) {
        SgPath path = paths.GetNext(position);
        if (auto *object = dynamic_cast<SgObject *>(path.GetObject(true)))
            m_objects.emplace_back(object);
    }
}

const TextureBundle::Unit &CTextureDlg::GetUnit(int unit) const
{
    static const TextureBundle::Unit none;
    // An index out of range gets a static default unit, so callers test its node pointers instead
    // of the index.
    return unit >= 0 && unit < TextureBundle::kUnits ? m_bundle.units[unit] : none;
}

bool CTextureDlg::StillEditing()
{
    // With no objects there is nothing to lose, so editing goes on.
    if (m_objects.empty())
        return true;
    // The units belong to the first object (the others share its nodes).
    SgObject *first = m_objects.front().get();
    // When the first object has left the scene, the user is told and nothing is re-read.
    if (!IsInScene(first)) {
        TellGone("The objects this dialog edited are gone", "Texture", false);
        return false;
    }
    // This is where lazy placement happens: the first write after an opening puts the bundle's
    // nodes on the objects.
    if (!m_bPlaced)
        PlaceUnitNodes();
    const TextureBundle::Unit &u = GetUnit(m_iUnit);
    bool shown = true;
    // Every node the current unit has must still be listed on the first object; a missing (null)
    // node does not count against it.
    for (const SgNode *node : {static_cast<const SgNode *>(u.unit), static_cast<const SgNode *>(u.transform),
                               static_cast<const SgNode *>(u.texture), static_cast<const SgNode *>(u.function)})
        shown = shown && (!node || first->IndexOf(node) >= 0);
    if (shown)
        return true;
    // A main-window undo took the texture back (or put another in its
    // place): the dialog reads the objects' units as opening does, and the
    // edit that found them gone is not made.
    TellGone("The texture this dialog edited is gone", "Texture", true);
    // Re-reads with the unit kept in range: m_iUnit 2 with 2 units asks for unit 1. With no units
    // the 0 floor asks for unit 0, which re-reads without placing.
    InitTextureSelection(std::max(0, std::min(m_iUnit, m_nUnits - 1)));
    // Bumps the change count so that the preview is drawn again from the re-read nodes.
    ++m_iChanges;
    return false;
}

const TextureBundle::Unit &CTextureDlg::UnitToWrite()
{
    static const TextureBundle::Unit none;
    // The empty unit has no nodes, so every Apply method skips its write but still calls
    // UpdateSelection.
    return StillEditing() ? GetUnit(m_iUnit) : none;
}

void CTextureDlg::InitTextureSelection(int unit)
{
    SgDocument *document = GetDocument();
    if (m_objects.empty() || !document)
        return;
    // Undo off: no key point (ending one would close someone else's).
    if (!IsKeyPointOpen())
        StartKeyPoint();
    // The nodes of the units dropped: they leave every object, not only the
    // first, since all of them share the first object's nodes.
    std::vector<SgRef<SgNode>> dropped;
    // The units the first object has, one more or one less.
    {
        SgObject *object = m_objects.front().get();
        m_bundle.Clear();
        // The returned count is the number of units the first object already carries.
        const int found = scanTextureUnits(object, &m_bundle);
        int count = found;
        // The add-layer call passes the current unit count: 2 units found and unit 2 give 3. At
        // opening, unit 0 with m_nUnits 0 adds nothing.
        if (unit == m_nUnits && unit > 0)
            ++count;
        if (unit == -1)
            --count;
        // The clamp keeps the count within the bundle's slots: removing from 0 units stays at 0.
        count = std::clamp(count, 0, int(TextureBundle::kUnits));
        // Every slot from the new count up is emptied, and its nodes are kept in `dropped` so they
        // can still be taken off the objects below.
        for (int i = count; i < TextureBundle::kUnits; ++i) {
            TextureBundle::Unit &u = m_bundle.units[i];
            for (SgNode *node : {static_cast<SgNode *>(u.unit), static_cast<SgNode *>(u.transform),
                                 static_cast<SgNode *>(u.texture), static_cast<SgNode *>(u.function)})
                if (node)
                    dropped.emplace_back(node);
            u = TextureBundle::Unit();
        }
        m_nUnits = count;
        // Missing nodes are made once, from the first object's tables.
        for (int i = 0; i < m_nUnits; ++i) {
            TextureBundle::Unit &u = m_bundle.units[i];
            // Unit 0 never gets a unit node; each further unit gets one carrying its own index.
            if (i >= 1 && !u.unit) {
                u.unit = new SgTextureUnit;
                u.unit->m_unit.Set(i);
            }
            if (!u.transform)
                u.transform = new SgTexture2Transform;
            if (!u.texture) {
                u.texture = new SgTexture2D;
                // A new texture starts with a combine node, and a new function with a map
                // transform, so later code reading those fields finds them.
                u.texture->m_combine.Set(new SgTextureCombine);
            }
            if (!u.function) {
                u.function = new SgTextureFunction;
                u.function->m_mapTransform.Set(new SgTransform);
            }
        }
    }
    // Dropped nodes are removed from every selected object that lists them, not only the first.
    for (const SgRef<SgObject> &held : m_objects)
        for (const SgRef<SgNode> &node : dropped)
            if (held->IndexOf(node.get()) >= 0)
                held->DeletePropertyNode(node.get());
    // The bundle's nodes are the objects'; held here too, a node a
    // main-window undo took and its next edit forgot stays what the dialog
    // compares and reads, never another node made where it lay.
    m_unitNodes.clear();
    // Rebuilt from the whole bundle on every call; slots emptied above contribute nothing.
    for (const TextureBundle::Unit &u : m_bundle.units)
        for (SgNode *node : {static_cast<SgNode *>(u.unit), static_cast<SgNode *>(u.function),
                             static_cast<SgNode *>(u.transform), static_cast<SgNode *>(u.texture)})
            if (node)
                m_unitNodes.emplace_back(node);
    // Opening only reads: the objects get the nodes that carry a texture
    // when the first value is written (a layer added or removed is one).
    m_bPlaced = false;
    // Only unit 0 leaves the objects untouched. Adding (unit n) and removing (-1) place the nodes
    // immediately.
    if (unit != 0)
        PlaceUnitNodes();
    // After a removal (-1) the dialog shows unit 0.
    UpdateDialog(unit < 0 ? 0 : unit);
}

void CTextureDlg::PlaceUnitNodes()
{
    // Set first, so a StillEditing check made during placement does not place the nodes again.
    m_bPlaced = true;
    for (const SgRef<SgObject> &held : m_objects) {
        SgObject *object = held.get();
        // A material to carry the texture.
        SgMaterial *material = FindMaterial(object);
        // A new material is white and is put right after the object's transform, so the texture
        // nodes that follow it come after the transform.
        if (!material) {
            material = new SgMaterial;
            const Color white(1.0f, 1.0f, 1.0f);
            material->m_diffuseColor.SetValue(0, white);
            material->m_ambientColor.SetValue(0, white);
            material->m_specularColor.SetValue(0, white);
            material->m_shininess.SetValue(0, 1.0f);
            object->AddPropertyNodeAfter(material, object->GetTransform(false), false);
        }
        // The nodes in order after the material, shared by every object.
        SgNode *anchor = material;
        // Each object receives the same node instances. With 2 units the order after the material
        // is transform 0, texture 0, function 0, unit node 1, transform 1, texture 1, function 1.
        for (int i = 0; i < m_nUnits; ++i) {
            TextureBundle::Unit &u = m_bundle.units[i];
            if (i >= 1)
                PlaceAfter(object, u.unit, anchor);
            PlaceAfter(object, u.transform, anchor);
            PlaceAfter(object, u.texture, anchor);
            PlaceAfter(object, u.function, anchor);
        }
    }
}

void CTextureDlg::UpdateDialog(int unit)
{
    // A unit out of range shows unit 0, and that is also what becomes the current unit.
    m_iUnit = unit >= 0 && unit < m_nUnits ? unit : 0;
    const TextureBundle::Unit &u = GetUnit(m_iUnit);
    if (u.transform) {
        rotation = u.transform->m_rotation.Get(true) / kDegree;
        // The absolute value is taken, so a flipped (negative) factor still shows as a positive
        // scale.
        scale = std::fabs(u.transform->m_scaleFactor.Get(true).x);
        moveX = u.transform->m_translation.Get(true).x;
        moveY = u.transform->m_translation.Get(true).y;
    }
    if (u.texture) {
        // Wrap value 0 is shown as repeat (true) and any other value as false; ApplyWraps writes
        // back 0 or 1.
        wrapS = u.texture->m_wrapS.Get(true) == 0;
        wrapT = u.texture->m_wrapT.Get(true) == 0;
        model = u.texture->m_model.Get(true);
        // The red channel of the blend colour gives the percent: 0.25 shows as 25.
        blend = int(std::lround(u.texture->m_blendColor.Get(true).r * 100.0));
        // The combo index is the base-2 logarithm of the boost; a boost
        // below 1 has none.
        const int factor = u.texture->m_boostFactor.Get(true);
        // A factor of 4 gives index 2, 1 gives 0, and 3 gives 1 (the log is truncated).
        boost = factor >= 1 ? int(std::log2(double(factor))) : -1;
    }
    if (u.function)
        function = u.function->m_on.Get(true) ? u.function->m_type.Get(true) : 0;
}

SgSeparator *CTextureDlg::GetPreviewScene()
{
    // The preview is no part of the document: none of this is undone.
    SgUndoRecordingPause pause(GetDocument());
    // The scene is built once and kept in m_preview across calls.
    if (!m_preview) {
        auto *root = new SgSeparator;
        m_preview = root;
        auto *sun = new SgDirLight;
        sun->m_direction.Set(Vec3(-2, 2, 5));
        root->AddChild(sun);
        auto *lamp = new SgPointLight;
        lamp->m_location.Set(Vec3(0, 0, 40));
        root->AddChild(lamp);
        auto *hints = new SgShapeHints;
        hints->m_shapeType.Set(1);
        root->AddChild(hints);
        auto *floor = new SgSeparator;
        auto *floorPlace = new SgTransform;
        floorPlace->m_rotation.Set(Rotation(Vec3(1, 0, 0), 1.5707963267948966));
        floorPlace->m_translation.Set(Vec3(0, -1, 0));
        floor->AddChild(floorPlace);
        auto *grid = new SgGrid;
        grid->m_dimension.Set(16.0);
        grid->m_space.Set(2.0);
        grid->m_subdivision.Set(5);
        floor->AddChild(grid);
        root->AddChild(floor);
        // The unit's texture nodes sit in a group of their own, so that a
        // change of unit swaps them in one place.
        m_previewUnit = new SgSeparator;
        root->AddChild(m_previewUnit.get());
        auto *cube = new SgSeparator;
        auto *cubePlace = new SgTransform;
        cubePlace->m_rotation.Set(Rotation(Vec3(1, 1, 0), 0.6108652381980153));
        cubePlace->m_translation.Set(Vec3(0, 0.3, 0));
        cube->AddChild(cubePlace);
        auto *box = new SgCube;
        box->m_width.Set(2.5);
        box->m_height.Set(2.5);
        box->m_depth.Set(2.5);
        cube->AddChild(box);
        m_previewUnit->AddChild(cube);
        auto *ball = new SgSeparator;
        auto *ballPlace = new SgTransform;
        ballPlace->m_translation.Set(Vec3(-2.8, 0.3, 0));
        ball->AddChild(ballPlace);
        auto *sphere = new SgSphere;
        sphere->m_radius.Set(1.5);
        sphere->m_complexity.Set(3);
        ball->AddChild(sphere);
        m_previewUnit->AddChild(ball);
    }
    // The current unit's nodes first in the textured group.
    SgSeparator *group = m_previewUnit.get();
    // The group ends with the cube and the sphere. Everything before those two is the previous
    // unit's nodes, and it is removed here.
    while (group->GetNumChildren() > 2)
        group->DeleteChild(group->GetChild(0));
    const TextureBundle::Unit &u = GetUnit(m_iUnit);
    // `at` advances only when a node is inserted, so with all three present the group becomes
    // transform, texture, function, cube, sphere. These are the same nodes the objects list.
    int at = 0;
    for (SgNode *node : {static_cast<SgNode *>(u.transform), static_cast<SgNode *>(u.texture),
                         static_cast<SgNode *>(u.function)})
        if (node)
            group->AddChildBefore(node, group->GetChild(at++));
    return m_preview.get();
}

SgViewer *CTextureDlg::GetPreviewViewer()
{
    SgSeparator *scene = GetPreviewScene();
    // The viewer is made once and bound to the scene; later calls only refresh the scene's unit
    // nodes.
    if (!m_previewViewer) {
        m_previewViewer = std::make_unique<SgViewer>(SgViewer::kWindowless);
        m_previewViewer->SetScene(scene);
        m_previewViewer->BuildDefaultView();
        m_previewViewer->SetRefineEnabled(false);
    }
    return m_previewViewer.get();
}

void CTextureDlg::UpdateSelection()
{
    // Enables Apply and bumps the change count. The document's viewers are redrawn only with
    // Instant Update on; otherwise OnApply redraws them.
    m_bApply = true;
    ++m_iChanges;
    if (instantUpdate)
        RedrawViewers();
}

void CTextureDlg::OnRotation(double degrees)
{
    SetRotation(degrees);
    ApplyRotation();
}

void CTextureDlg::OnScaleEdit(double value)
{
    SetScale(value);
    ApplyScale();
}

void CTextureDlg::OnScaleSlider(int position)
{
    // Ten slider steps per unit, matching ScaleSliderPosition: position 25 gives 2.5.
    SetScale(position / 10.0);
    ApplyScale();
}

void CTextureDlg::OnMoveEdit(int axis, double value)
{
    // Axis 0 sets x; any other axis sets y. The other coordinate keeps its current value.
    SetMove(axis == 0 ? value : moveX, axis == 0 ? moveY : value);
    ApplyMove();
}

void CTextureDlg::OnMoveSlider(int axis, int position)
{
    // The position is clamped before the division by 100: 1500 becomes 1000 and gives a move of
    // 10.0.
    OnMoveEdit(axis, std::clamp(position, -kMoveSliderRange, kMoveSliderRange) / 100.0);
}

int CTextureDlg::MoveSliderPosition(int axis) const
{
    const double move = axis == 0 ? moveX : moveY;
    // Rounded and clamped to the slider's range: a move of 12.0 gives 1200, shown as 1000.
    return int(std::clamp(std::lround(move * 100.0), long(-kMoveSliderRange), long(kMoveSliderRange)));
}

void CTextureDlg::OnBlendEdit(double percent)
{
    // Non-finite input becomes 0, then the value is clamped and rounded: 33.6 gives 34.
    SetBlend(int(std::lround(std::clamp(std::isfinite(percent) ? percent : 0.0, 0.0, 100.0))));
    ApplyBlend();
}

void CTextureDlg::OnUnitEdit(int unit)
{
    // Only switches the unit shown; nothing is written to the nodes.
    UpdateDialog(unit);
    ++m_iChanges;
}

void CTextureDlg::OnModel(int index)
{
    model = std::clamp(index, 0, int(std::size(kModels)) - 1);
    ApplyModel();
}

void CTextureDlg::OnFunction(int index)
{
    function = std::clamp(index, 0, int(std::size(kFunctions)) - 1);
    ApplyFunction();
}

void CTextureDlg::OnBoost(int index)
{
    // Indexes 0..2 become boosts 1, 2 and 4 in ApplyBoost.
    boost = std::clamp(index, 0, int(std::size(kBoosts)) - 1);
    ApplyBoost();
}

void CTextureDlg::OnWraps(bool repeatS, bool repeatT)
{
    wrapS = repeatS;
    wrapT = repeatT;
    ApplyWraps();
}

void CTextureDlg::OnInstantUpdate(bool on)
{
    instantUpdate = on;
    if (on)
        RedrawViewers();
}

bool CTextureDlg::OnBrowse()
{
    // The chooser starts at the current folder. No answer means the user cancelled, and the folder
    // stays as it was.
    const std::optional<std::string> folder = ChooseFolder("Folder of the pictures", GetItemsDirectory());
    if (!folder)
        return false;
    SetItemsDirectory(*folder);
    RefreshListCtrl();
    return true;
}

void CTextureDlg::OnTypeChosen(const std::string &type)
{
    SetItemsType(type);
    RefreshListCtrl();
}

bool CTextureDlg::RenderPreview(int side, std::vector<unsigned char> &rgb)
{
    // A side of zero or less fails before any viewer is made.
    SgViewer *viewer = side > 0 ? GetPreviewViewer() : nullptr;
    if (!viewer)
        return false;
    GetPreviewScene();
    viewer->SetSize(side, side);
    return RenderViewerRgb(viewer, side, side, rgb);
}

std::string CTextureDlg::StoredImagePath(const std::string &image, const std::string &sceneFile)
{
    if (image.empty() || sceneFile.empty())
        return image;
    std::error_code error;
    // One error_code serves all the calls below; when it ends up set, the image path is returned
    // unchanged.
    const fs::path folder = fs::weakly_canonical(fs::absolute(fs::path(sceneFile), error).parent_path(), error);
    const fs::path picture = fs::weakly_canonical(fs::absolute(fs::path(image), error), error);
    if (error || folder.empty())
        return image;
    const fs::path relative = picture.lexically_relative(folder);
    // Beside or below the scene's folder only: a path that climbs out of it
    // would break when the scene moves with its pictures.
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..")
        return image;
    // Stored with forward slashes on every platform.
    return relative.generic_string();
}

void CTextureDlg::ApplyRotation()
{
    if (SgTexture2Transform *t = UnitToWrite().transform)
        t->m_rotation.Set(rotation * kDegree);
    UpdateSelection();
}

void CTextureDlg::ApplyScale()
{
    // Re-clamped because the field is public and may have been set directly.
    SetScale(scale);
    if (SgTexture2Transform *t = UnitToWrite().transform)
        t->m_scaleFactor.Set(Vec2(scale, scale));
    UpdateSelection();
}

void CTextureDlg::ApplyMove()
{
    SetMove(moveX, moveY);
    if (SgTexture2Transform *t = UnitToWrite().transform)
        t->m_translation.Set(Vec2(moveX, moveY));
    UpdateSelection();
}

void CTextureDlg::FlipHorizontal()
{
    if (SgTexture2Transform *t = UnitToWrite().transform) {
        Vec2 factor = t->m_scaleFactor.Get(true);
        // Negates the stored factor rather than `scale`; UpdateDialog shows the absolute value, so
        // the edit field does not change.
        factor.x = -factor.x;
        t->m_scaleFactor.Set(factor);
    }
    UpdateSelection();
}

void CTextureDlg::FlipVertical()
{
    if (SgTexture2Transform *t = UnitToWrite().transform) {
        Vec2 factor = t->m_scaleFactor.Get(true);
        factor.y = -factor.y;
        t->m_scaleFactor.Set(factor);
    }
    UpdateSelection();
}

void CTextureDlg::ApplyWraps()
{
    if (SgTexture2D *t = UnitToWrite().texture) {
        // Repeat is written as 0 and anything else as 1, which is the pairing UpdateDialog reads
        // back.
        t->m_wrapS.Set(wrapS ? 0 : 1);
        t->m_wrapT.Set(wrapT ? 0 : 1);
    }
    UpdateSelection();
}

void CTextureDlg::ApplyModel()
{
    if (SgTexture2D *t = UnitToWrite().texture)
        t->m_model.Set(model);
    UpdateSelection();
}

void CTextureDlg::ApplyFunction()
{
    if (SgTextureFunction *f = UnitToWrite().function) {
        // Every index from 0 up switches the function on, Default included. Only a negative field
        // value writes it off.
        f->m_on.Set(function >= 0 ? 1 : 0);
        f->m_type.Set(function);
    }
    UpdateSelection();
}

void CTextureDlg::ApplyBoost()
{
    // The shift is kept to 0..2, so 1 << boost is 1, 2 or 4.
    boost = std::clamp(boost, 0, 2);
    if (SgTexture2D *t = UnitToWrite().texture)
        t->m_boostFactor.Set(1 << boost);
    UpdateSelection();
}

void CTextureDlg::ApplyBlend()
{
    SetBlend(blend);
    // The percent becomes a grey: 50 gives (0.5, 0.5, 0.5).
    const float v = float(blend) / 100.0f;
    if (SgTexture2D *t = UnitToWrite().texture)
        t->m_blendColor.Set(Color(v, v, v));
    UpdateSelection();
}

bool CTextureDlg::PreviewItem(int index)
{
    std::string path;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // The path is copied under the lock; the node write happens after the lock is released.
        if (index < 0 || index >= int(m_thumbnails.size()))
            return false;
        path = m_thumbnails[std::size_t(index)].item.path;
    }
    // An empty path fails before StillEditing is consulted.
    SgTexture2D *texture = path.empty() ? nullptr : UnitToWrite().texture;
    if (!texture)
        return false;
    Image2 image;
    SgDocument *document = GetDocument();
    // The path is stored relative to the document's file when it has a file name and the image
    // lies in its folder or below.
    image.SetImagePath(StoredImagePath(path, document ? document->Files().GetFileName() : std::string()));
    texture->m_filename = image;
    UpdateSelection();
    return true;
}

std::string CTextureDlg::GetCurrentImage() const
{
    // Reads without the StillEditing check, since the method is const and only reads.
    SgTexture2D *texture = GetUnit(m_iUnit).texture;
    return texture ? texture->m_filename.Get(true).GetPath() : std::string();
}

void CTextureDlg::OnDefault()
{
    if (!StillEditing())
        return;
    // Resets wrapping, the model and the transform, centre included; blend, boost and function
    // keep their values.
    wrapS = wrapT = true;
    model = 0;
    if (SgTexture2D *t = GetUnit(m_iUnit).texture) {
        t->m_wrapS.Set(0);
        t->m_wrapT.Set(0);
        t->m_model.Set(0);
    }
    if (SgTexture2Transform *t = GetUnit(m_iUnit).transform) {
        t->m_translation.Set(Vec2(0, 0));
        t->m_rotation.Set(0.0);
        t->m_center.Set(Vec2(0, 0));
        t->m_scaleFactor.Set(Vec2(1, 1));
    }
    // The edit values are then read back from unit 0, which also becomes the current unit.
    UpdateDialog(0);
    UpdateSelection();
}

void CTextureDlg::OnAddLayer()
{
    if (!StillEditing())
        return;
    // With 2 units this asks for unit 2, a third one. With no units it asks for unit 0, which
    // re-reads and adds nothing.
    m_iUnit = m_nUnits;
    InitTextureSelection(m_nUnits);
}

void CTextureDlg::OnDelete()
{
    if (!StillEditing())
        return;
    // Removes the last unit and redraws at once.
    InitTextureSelection(-1);
    OnApply();
}

void CTextureDlg::OnApply()
{
    RedrawViewers();
    m_bApply = false;
}

void CTextureDlg::EndEditing(bool keep)
{
    SgDocument *document = GetDocument();
    if (!document)
        return;
    // Undo turned off meanwhile: what was done stays.
    const bool revert = !keep && document->IsUndoRecording();
    // Nothing is redrawn when the key point call reports false.
    if (!(revert ? RevertKeyPoint() : EndKeyPoint()))
        return;
    RedrawViewers();
}

void CTextureDlg::OnOK()
{
    // The worker is joined before the key point ends and the base class closes the dialog.
    TerminateThread();
    EndEditing(true);
    CCadDlg::OnOK();
}

void CTextureDlg::OnCancel()
{
    TerminateThread();
    EndEditing(false);
    CCadDlg::OnCancel();
}

void CTextureDlg::OnClose()
{
    // No key point is ended here; the destructor's EndEditing(true) keeps the changes.
    TerminateThread();
    CCadDlg::OnClose();
}
