#pragma once
/// The resource repository: every data file found by name in the top of "Resources" and in mounted
/// folders or zip archives, converted once into a texture, an XML document or a sound stream and
/// shared by reference count. The repository owns every entry and every converted object.

#include <kov/types.h>

#include <pugixml.hpp>

#include <map>
#include <string>
#include <vector>

namespace KOV {

class KC_FILE_SYSTEM;
struct KC_TEXTURE;
class KC_SOUND_STREAM;

/// What a resource's m_data holds.
enum RESOURCE_KIND : u32 {
    RESOURCE_NONE = 0,
    RESOURCE_BYTES = 1,    ///< raw bytes read, not converted (u8[] of m_size)
    RESOURCE_TEXTURE = 2,  ///< a KC_TEXTURE made by the renderer
    RESOURCE_SOUND = 3,    ///< a KC_SOUND_STREAM of the sound system, decoding from m_bytes
    RESOURCE_XML = 4,      ///< a pugi::xml_document owned by the entry
};

/// One entry of the repository, created by a mount and living until the process ends.
class KC_RESOURCE {
public:
    /// An empty entry read through `files` (borrowed; it outlives the entry).
    KC_RESOURCE(const KC_FILE_SYSTEM* files, std::string file_name, std::string repository,
                std::string password);
    /// Frees what it holds, giving textures and streams back to g_render and g_sound when they exist.
    ~KC_RESOURCE();
    KC_RESOURCE(const KC_RESOURCE&) = delete;
    KC_RESOURCE& operator=(const KC_RESOURCE&) = delete;

    /// The texture (no reference taken); the renderer's default texture on any failure.
    KC_TEXTURE* GetTexture();
    /// The parsed document (no reference taken), or null when unreadable or not XML.
    pugi::xml_document* GetXml();
    /// The sound stream (no reference taken), or null when unreadable, not a sound, or no sound system.
    KC_SOUND_STREAM* GetSound();
    /// Frees what is held unless references are out (false); afterwards the entry is empty again.
    bool Release();
    /// Frees raw bytes (kind RESOURCE_BYTES) and sets the kind to RESOURCE_NONE.
    void FreeData();
    /// The size of its file as stored, found without reading it; false when it cannot be found.
    bool StoredSize(u64& size) const;

    /// Takes raw bytes (from ReadFile, new[]) as RESOURCE_BYTES: m_size = `size`, of which the first
    /// `length` are the file's own (a folder file has one NUL more).
    void SetBytes(u8* bytes, u32 size, u32 length);
    /// The raw bytes while the kind is RESOURCE_BYTES, or those a sound stream decodes from.
    const u8* Bytes() const { return m_bytes; }
    /// How many of Bytes() are the file's own, without the added NUL.
    u32 Length() const { return m_length; }

    std::string m_file_name;   ///< key: file name in a folder, or entry path in an archive
    std::string m_repository;  ///< mount name of its sub-repository; empty for the main one
    std::string m_password;    ///< archive password from the mount; never logged or shown
    u32 m_size = 0;            ///< size of the raw bytes (folder file + 1 for the NUL); 0 after release
    void* m_data = nullptr;    ///< what m_kind says; null when nothing is held
    i32 m_use_count = 0;       ///< references handed out and not yet given back
    RESOURCE_KIND m_kind = RESOURCE_NONE;
    u8 m_loaded = 0;           ///< 1 once converted

private:
    const KC_FILE_SYSTEM* m_files;
    u8* m_bytes = nullptr;  // raw bytes, kept under a sound stream that decodes from them
    u32 m_length = 0;
};

/// Entries keyed by name in byte order.
using KC_RESOURCE_MAP = std::map<std::string, KC_RESOURCE*>;

/// One mounted folder or zip archive; owns its entries.
class KC_SUB_REPOSITORY {
public:
    KC_SUB_REPOSITORY(std::string name, std::string password);
    ~KC_SUB_REPOSITORY();
    KC_SUB_REPOSITORY(const KC_SUB_REPOSITORY&) = delete;
    KC_SUB_REPOSITORY& operator=(const KC_SUB_REPOSITORY&) = delete;

    std::string m_name;      ///< the mount name, a path relative to "Resources"
    std::string m_password;  ///< the archive password; never logged or shown
    KC_RESOURCE_MAP m_resources;  ///< its entries by file name
};

/// What a mount finds where it looks; anything but KC_MOUNT_OK means its files cannot be read.
enum KC_MOUNT_STATE : i32 {
    KC_MOUNT_OK = 0,
    KC_MOUNT_MISSING = 1,         ///< nothing at the path
    KC_MOUNT_NOT_ARCHIVE = 2,     ///< a file that is not a zip archive
    KC_MOUNT_EMPTY = 3,           ///< a folder without files, or an archive without entries
    KC_MOUNT_DAMAGED = 4,         ///< an archive that cannot be opened or read
    KC_MOUNT_WRONG_PASSWORD = 5,  ///< encrypted entries the given password does not open
};

/// A short English phrase for a mount state, to follow the mount's name ("is missing").
const char* DescribeMountState(KC_MOUNT_STATE state);

/// What a mount check found, and in which entry.
struct KC_MOUNT_CHECK {
    KC_MOUNT_STATE state = KC_MOUNT_OK;
    /// With KC_MOUNT_DAMAGED, the damaged entry (empty: the archive itself). With
    /// KC_MOUNT_WRONG_PASSWORD, empty when the password failed an entry's one-byte check; else
    /// every entry passed it and none read, and this is the one a right password would find
    /// damaged, as it is when the password is known right from elsewhere.
    std::string entry;
    std::string why;             ///< libzip's words for that entry's failure ("CRC error")
    bool password_read = false;  ///< an encrypted entry was read whole: the password is the archive's

    /// A check that found `found` and nothing more to say.
    static KC_MOUNT_CHECK Of(KC_MOUNT_STATE found) {
        KC_MOUNT_CHECK check;
        check.state = found;
        return check;
    }
};

/// The one repository (g_repository). Owns its sub-repositories and all entries.
class KC_REPOSITORY {
public:
    /// Reads through `files`; null means the program's paths object (KC_FILE_SYSTEM::GetPaths).
    explicit KC_REPOSITORY(KC_FILE_SYSTEM* files = nullptr);
    ~KC_REPOSITORY();
    KC_REPOSITORY(const KC_REPOSITORY&) = delete;
    KC_REPOSITORY& operator=(const KC_REPOSITORY&) = delete;

    /// Mounts "" (the main repository) or a folder or zip archive under "Resources".
    /// 1 mounted, 0 the main repository has no files, -1 failure, -110 already mounted.
    i32 Load(const char* name, const char* password);
    /// Lists the plain files at the top of "Resources"; 1, or 0 when there are none.
    i32 LoadMain();
    /// Mounts one folder or zip archive; 1, -1 or -110.
    i32 LoadSubRepository(const std::string& name, const std::string& password);

    /// Looks at what mounting `name` with `password` reads, without mounting: the password is tried
    /// on each encrypted entry's one-byte check, and when all pass, the entries are read whole,
    /// smallest first, until one reads, so a wrong password is told from a good one and from a
    /// damaged entry.
    KC_MOUNT_CHECK CheckMount(const std::string& name, const std::string& password) const;

    /// The sub-repository with exactly that name, or null.
    KC_SUB_REPOSITORY* FindSubRepository(const std::string& name) const;
    /// The entry for a bare name: main first, then mounts in order; exact, then any letter case.
    KC_RESOURCE* FindResource(const std::string& name) const;
    /// The entry for "file" or "mount file"; null for two or more blanks or a missing name.
    KC_RESOURCE* GetResource(const std::string& name) const;
    /// The entry whose converted object is `object`, or null.
    KC_RESOURCE* FindByHandle(const void* object) const;
    /// Gives one reference of a texture back; false for the default texture or an unknown one.
    bool ReleaseTexture(KC_TEXTURE* texture);
    /// Releases every entry it can; returns how many releases succeeded.
    i32 Purge();

    /// The reader the entries use.
    const KC_FILE_SYSTEM& Files() const { return *m_files; }

    KC_RESOURCE_MAP m_main;                  ///< the top of "Resources"
    std::vector<KC_SUB_REPOSITORY*> m_subs;  ///< mounts in mount order

private:
    KC_FILE_SYSTEM* m_files;
};

/// The program's repository, created by InitEngine; null before.
extern KC_REPOSITORY* g_repository;

/// A texture by name with one more reference; the default texture (no reference) when missing.
KC_TEXTURE* GetTextureByName(const std::string& name);
/// A parsed document by name with one more reference; null when missing.
pugi::xml_document* GetXmlByName(const std::string& name);
/// Gives one reference of a texture back (g_repository's ReleaseTexture).
bool ReleaseTexture(KC_TEXTURE* texture);

}  // namespace KOV
