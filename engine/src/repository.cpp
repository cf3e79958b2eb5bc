/*
 * Keeps an index of the files in the resources folder, its subfolders and zip archives, and turns
 * an entry into a texture, XML document or sound stream on first use. Load only lists names; the
 * getters of an entry read and convert its file, then keep the result, so later calls return the
 * same object. A use count guards that object: the by-name lookups raise it, ReleaseTexture lowers
 * it, and Purge frees entries whose count is not above zero. The maps own their entries, and an
 * entry owns its bytes and its converted object.
 */
#include <kov/repository.h>

#include <kov/callback.h>
#include <kov/file_system.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "letter_case.h"
#include "repository_convert.h"

namespace KOV {

// The by-name functions below treat null as a repository in which nothing is found.
KC_REPOSITORY* g_repository = nullptr;

namespace {

KC_RESOURCE* FindExact(const KC_RESOURCE_MAP& map, const std::string& name) {
    const auto it = map.find(name);
    return it == map.end() ? nullptr : it->second;
}

// Walks the whole map, unlike the exact find; among keys that differ only in case, the first in
// map order wins.
KC_RESOURCE* FindIgnoringCase(const KC_RESOURCE_MAP& map, const std::string& name) {
    for (const auto& [key, resource] : map) {
        if (SameIgnoringCase(key, name)) return resource;
    }
    return nullptr;
}

// Windows file names ignored case, and the data names one file in two cases: exact first, then any case.
KC_RESOURCE* FindIn(const KC_RESOURCE_MAP& map, const std::string& name) {
    if (KC_RESOURCE* exact = FindExact(map, name)) return exact;
    return FindIgnoringCase(map, name);
}

// Entries that hold nothing have a null m_data, so the caller must rule out a null object first.
KC_RESOURCE* FindHandleIn(const KC_RESOURCE_MAP& map, const void* object) {
    for (const auto& [key, resource] : map) {
        if (resource->m_data == object) return resource;
    }
    return nullptr;
}

void DeleteAll(KC_RESOURCE_MAP& map) {
    for (auto& [key, resource] : map) delete resource;
    map.clear();
}

}  // namespace

// ---- KC_RESOURCE -------------------------------------------------------------------------------

KC_RESOURCE::KC_RESOURCE(const KC_FILE_SYSTEM* files, std::string file_name, std::string repository,
                         std::string password)
    : m_file_name(std::move(file_name)),
      m_repository(std::move(repository)),
      m_password(std::move(password)),
      m_files(files) {}

KC_RESOURCE::~KC_RESOURCE() {
    // A count still above zero would make Release refuse and leak the object.
    m_use_count = 0;
    Release();
}

// Takes ownership of the array, which must come from new[]. m_loaded stays unset, since raw bytes
// are not yet a converted object and the getters still have to run.
void KC_RESOURCE::SetBytes(u8* bytes, u32 size, u32 length) {
    FreeData();
    m_bytes = bytes;
    m_size = size;
    m_length = length;
    m_data = bytes;
    m_kind = RESOURCE_BYTES;
}

void KC_RESOURCE::FreeData() {
    // A sound entry keeps its bytes while its kind is RESOURCE_SOUND, so this check stops them
    // being freed under a playing stream.
    if (m_kind != RESOURCE_BYTES) return;
    delete[] m_bytes;
    m_bytes = nullptr;
    m_data = nullptr;
    m_length = 0;
    m_kind = RESOURCE_NONE;
}

bool KC_RESOURCE::StoredSize(u64& size) const {
    return m_files != nullptr && m_files->StoredSize(*this, size);
}

KC_TEXTURE* KC_RESOURCE::GetTexture() {
    if (m_loaded) {
        // An entry already converted to another kind is not read over (that would leak it).
        return m_kind == RESOURCE_TEXTURE ? static_cast<KC_TEXTURE*>(m_data) : DefaultTexture();
    }
    if (!m_files || m_files->ReadFile(*this) != KC_RESULT_OK || !m_bytes) {
        FreeData();
        return DefaultTexture();
    }
    KC_TEXTURE* texture = MakeTexture(m_bytes, m_length);
    // FreeData also clears m_data and m_kind, so it has to run before the texture is stored in
    // them.
    FreeData();
    // Without a renderer nothing is marked loaded, so a later call reads the file again. A picture
    // that does not decode yields the default texture instead, which is stored and not retried.
    if (!texture) return DefaultTexture();
    m_data = texture;
    m_kind = RESOURCE_TEXTURE;
    m_loaded = 1;
    return texture;
}

pugi::xml_document* KC_RESOURCE::GetXml() {
    if (m_loaded) return m_kind == RESOURCE_XML ? static_cast<pugi::xml_document*>(m_data) : nullptr;
    if (!m_files || m_files->ReadFile(*this) != KC_RESULT_OK || !m_bytes) {
        FreeData();
        return nullptr;
    }
    auto* document = new pugi::xml_document;
    // load_buffer parses a copy of its own, so the bytes can go at once, whether or not parsing
    // worked.
    const bool parsed = document->load_buffer(m_bytes, m_length);
    FreeData();
    if (!parsed) {
        delete document;
        return nullptr;
    }
    m_data = document;
    m_kind = RESOURCE_XML;
    m_loaded = 1;
    // A fresh document starts with no references; GetXmlByName then raises the count to 1.
    m_use_count = 0;
    return document;
}

// Does not raise the use count: unless the caller does so, the next Purge removes the stream.
KC_SOUND_STREAM* KC_RESOURCE::GetSound() {
    if (m_loaded) return m_kind == RESOURCE_SOUND ? static_cast<KC_SOUND_STREAM*>(m_data) : nullptr;
    if (!m_files || m_files->ReadFile(*this) != KC_RESULT_OK || !m_bytes) {
        FreeData();
        return nullptr;
    }
    // The decoder gets the file's own bytes, without the NUL a folder read adds.
    KC_SOUND_STREAM* stream = MakeStream(m_bytes, m_length);
    if (!stream) {
        FreeData();
        return nullptr;
    }
    // The stream decodes straight from m_bytes, so they stay until the stream is removed.
    m_data = stream;
    m_kind = RESOURCE_SOUND;
    m_loaded = 1;
    return stream;
}

// Returns the entry to its unread state, so a later getter reads the file again. False means the
// entry is still in use and was left untouched; an entry that holds nothing returns true.
bool KC_RESOURCE::Release() {
    if (m_use_count > 0) return false;
    switch (m_kind) {
        case RESOURCE_TEXTURE: GiveBackTexture(static_cast<KC_TEXTURE*>(m_data)); break;
        case RESOURCE_SOUND: RemoveStream(static_cast<KC_SOUND_STREAM*>(m_data)); break;
        case RESOURCE_XML: delete static_cast<pugi::xml_document*>(m_data); break;
        case RESOURCE_BYTES:
        case RESOURCE_NONE: break;
    }
    // Only now that no stream can read them are the bytes freed.
    delete[] m_bytes;
    m_bytes = nullptr;
    m_length = 0;
    m_data = nullptr;
    m_kind = RESOURCE_NONE;
    m_size = 0;
    m_use_count = 0;
    m_loaded = 0;
    return true;
}

// ---- KC_SUB_REPOSITORY ---------------------------------------------------------------------------

KC_SUB_REPOSITORY::KC_SUB_REPOSITORY(std::string name, std::string password)
    : m_name(std::move(name)), m_password(std::move(password)) {}

KC_SUB_REPOSITORY::~KC_SUB_REPOSITORY() { DeleteAll(m_resources); }

// ---- KC_REPOSITORY -------------------------------------------------------------------------------

KC_REPOSITORY::KC_REPOSITORY(KC_FILE_SYSTEM* files) : m_files(files ? files : &KC_FILE_SYSTEM::GetPaths()) {}

KC_REPOSITORY::~KC_REPOSITORY() {
    for (KC_SUB_REPOSITORY* sub : m_subs) delete sub;
    DeleteAll(m_main);
}

i32 KC_REPOSITORY::Load(const char* name, const char* password) {
    // A null name fails, an empty one loads the main folder, and any other names a subfolder or
    // archive.
    if (!name) return KC_RESULT_FAIL;
    if (*name == 0) return LoadMain();
    return LoadSubRepository(name, password ? password : "");
}

i32 KC_REPOSITORY::LoadMain() {
    std::vector<std::string> names;
    KC_FILE_SYSTEM::ListDirectory(m_files->m_resources_path, names, KC_LIST_FILES, "*");
    if (names.empty()) return 0;
    // An entry already listed stays: replacing it would lose what it has loaded.
    for (const std::string& name : names) {
        if (!m_main.contains(name)) m_main.emplace(name, new KC_RESOURCE(m_files, name, "", ""));
    }
    FireSlot(g_on_message);
    return KC_RESULT_OK;
}

i32 KC_REPOSITORY::LoadSubRepository(const std::string& name, const std::string& password) {
    // Plain joining: m_resources_path has to end with its separator.
    const std::string path = m_files->m_resources_path + name;
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code given, a failed query does not throw but counts as no directory, and the
    // path is then tried as an archive.
    if (std::filesystem::is_directory(path, ec)) {
        KC_FILE_SYSTEM::ListDirectory(path, names, KC_LIST_FILES, "*");
    } else if (KC_FILE_SYSTEM::GetArchiveType(path) == KC_ZIP_ARCHIVE) {
        KC_FILE_SYSTEM::ListZip(path, names);
    } else {
        return KC_RESULT_FAIL;
    }
    if (names.empty()) return KC_RESULT_FAIL;

    KC_SUB_REPOSITORY* sub = FindSubRepository(name);
    // Only the counts are compared: with 5 entries held and 5 names listed, nothing is added. With
    // 3 held and 5 listed, the loop below adds those not yet known and keeps the objects already
    // loaded.
    if (sub && sub->m_resources.size() == names.size()) return KC_RESULT_ALREADY;
    if (!sub) {
        sub = new KC_SUB_REPOSITORY(name, password);
        m_subs.push_back(sub);
    }
    for (const std::string& file : names) {
        if (!sub->m_resources.contains(file)) {
            sub->m_resources.emplace(file, new KC_RESOURCE(m_files, file, name, password));
        }
    }
    return KC_RESULT_OK;
}

// Reports what mounting would meet without adding entries, so it can run before Load.
KC_MOUNT_CHECK KC_REPOSITORY::CheckMount(const std::string& name, const std::string& password) const {
    const std::string path = m_files->m_resources_path + name;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        std::vector<std::string> names;
        KC_FILE_SYSTEM::ListDirectory(path, names, KC_LIST_FILES, "*");
        return KC_MOUNT_CHECK::Of(names.empty() ? KC_MOUNT_EMPTY : KC_MOUNT_OK);
    }
    // Asked before the archive type, so that an absent path is told apart from a file of the wrong
    // type.
    if (!std::filesystem::exists(path, ec)) return KC_MOUNT_CHECK::Of(KC_MOUNT_MISSING);
    if (KC_FILE_SYSTEM::GetArchiveType(path) != KC_ZIP_ARCHIVE) return KC_MOUNT_CHECK::Of(KC_MOUNT_NOT_ARCHIVE);
    // The archive the reads use: a damaged entry the check names is then said once, not again on its read.
    return m_files->CheckZip(path, password);
}

// Each text is the end of a sentence, meant to follow the name of the mount.
const char* DescribeMountState(KC_MOUNT_STATE state) {
    switch (state) {
        case KC_MOUNT_OK: return "is in place";
        case KC_MOUNT_MISSING: return "is missing";
        case KC_MOUNT_NOT_ARCHIVE: return "is not a zip archive";
        case KC_MOUNT_EMPTY: return "is empty";
        case KC_MOUNT_DAMAGED: return "is damaged";
        case KC_MOUNT_WRONG_PASSWORD: return "cannot be opened: wrong password";
    }
    return "cannot be read";
}

KC_SUB_REPOSITORY* KC_REPOSITORY::FindSubRepository(const std::string& name) const {
    const auto it = std::find_if(m_subs.begin(), m_subs.end(),
                                 [&](const KC_SUB_REPOSITORY* sub) { return sub->m_name == name; });
    return it == m_subs.end() ? nullptr : *it;
}

// An exact match anywhere beats a match in another case. With Logo.png in the main folder and
// logo.png in a subrepository, asking for logo.png gives the latter. Within each pass the main
// folder comes first, then the subrepositories in the order they were loaded.
KC_RESOURCE* KC_REPOSITORY::FindResource(const std::string& name) const {
    if (KC_RESOURCE* found = FindExact(m_main, name)) return found;
    for (const KC_SUB_REPOSITORY* sub : m_subs) {
        if (KC_RESOURCE* found = FindExact(sub->m_resources, name)) return found;
    }
    if (KC_RESOURCE* found = FindIgnoringCase(m_main, name)) return found;
    for (const KC_SUB_REPOSITORY* sub : m_subs) {
        if (KC_RESOURCE* found = FindIgnoringCase(sub->m_resources, name)) return found;
    }
    return nullptr;
}

// One blank separates a subrepository from a file: "ui logo.png" looks for logo.png in ui alone,
// with no fallback to the main folder. If no subrepository is called ui, in exactly that case, the
// whole text is taken as a file name. Names with two or more blanks are not found.
KC_RESOURCE* KC_REPOSITORY::GetResource(const std::string& name) const {
    const auto blanks = std::count(name.begin(), name.end(), ' ');
    if (blanks == 0) return FindResource(name);
    if (blanks > 1) return nullptr;
    const std::size_t blank = name.find(' ');
    if (const KC_SUB_REPOSITORY* sub = FindSubRepository(name.substr(0, blank))) {
        return FindIn(sub->m_resources, name.substr(blank + 1));
    }
    return FindResource(name);
}

KC_RESOURCE* KC_REPOSITORY::FindByHandle(const void* object) const {
    if (!object) return nullptr;
    if (KC_RESOURCE* found = FindHandleIn(m_main, object)) return found;
    for (const KC_SUB_REPOSITORY* sub : m_subs) {
        if (KC_RESOURCE* found = FindHandleIn(sub->m_resources, object)) return found;
    }
    return nullptr;
}

bool KC_REPOSITORY::ReleaseTexture(KC_TEXTURE* texture) {
    // The default texture is shared and can sit in several entries, so a search by handle could
    // lower the count of the wrong one.
    if (!texture || texture == DefaultTexture()) return false;
    KC_RESOURCE* resource = FindByHandle(texture);
    if (!resource) return false;
    // Gives back one reference only; the texture stays loaded for reuse until Purge.
    --resource->m_use_count;
    return true;
}

// Pointers handed out earlier for the released entries are invalid afterwards. The result also
// counts entries that were never loaded, because Release succeeds on them too.
i32 KC_REPOSITORY::Purge() {
    i32 released = 0;
    for (KC_SUB_REPOSITORY* sub : m_subs) {
        for (auto& [name, resource] : sub->m_resources) released += resource->Release() ? 1 : 0;
    }
    for (auto& [name, resource] : m_main) released += resource->Release() ? 1 : 0;
    return released;
}

// ---- lookups with a reference ------------------------------------------------------------------

KC_TEXTURE* GetTextureByName(const std::string& name) {
    KC_RESOURCE* resource = g_repository ? g_repository->GetResource(name) : nullptr;
    if (!resource) return DefaultTexture();
    KC_TEXTURE* texture = resource->GetTexture();
    // A file that cannot be read, an entry of another kind, and the default texture (a picture
    // that did not decode) hand out no reference: ReleaseTexture never takes one back for it.
    if (!resource->m_loaded || resource->m_kind != RESOURCE_TEXTURE || texture == DefaultTexture()) {
        return texture;
    }
    // Pairs with one ReleaseTexture call: two lookups of the same name return the same texture and
    // need two releases before Purge can free it.
    ++resource->m_use_count;
    return texture;
}

pugi::xml_document* GetXmlByName(const std::string& name) {
    KC_RESOURCE* resource = g_repository ? g_repository->GetResource(name) : nullptr;
    if (!resource) return nullptr;
    pugi::xml_document* document = resource->GetXml();
    if (document) ++resource->m_use_count;
    return document;
}

bool ReleaseTexture(KC_TEXTURE* texture) { return g_repository && g_repository->ReleaseTexture(texture); }

}  // namespace KOV
