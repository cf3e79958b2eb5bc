// The generated resources, grouped by the mount that holds them, and their writing to disk.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace datagen {

using Bytes = std::vector<std::uint8_t>;

// One mount of the game: a plain folder or a password-protected zip archive under Resources/.
struct Mount {
    std::string name;                    // path relative to Resources, as the game mounts it
    bool archive = false;                // written as one zip file named like the mount
    std::map<std::string, Bytes> files;  // entry name to content
};

// Every mount the generator fills; owns the bytes until they are written.
class Bundle {
public:
    // The mount of that name, created on first use.
    Mount& Get(const std::string& name, bool archive);
    // Adds a file; a second file of the same name in any mount is a fault of the generator.
    void Add(const std::string& mount, bool archive, const std::string& file, Bytes data);
    void AddText(const std::string& mount, bool archive, const std::string& file, const std::string& text);
    // Adds a file that the game asks for only with its mount's name ("mount file"), so the same
    // file name may stand in several such mounts.
    void AddQualified(const std::string& mount, const std::string& file, Bytes data);
    // Moves every file of another bundle into this one, with the same checks as Add.
    void Merge(Bundle&& other);
    // Moves in the files of another bundle that no mount here has yet, leaving out the others:
    // stand-in pictures give way to the ones a screen's own generator makes.
    void MergeMissing(Bundle&& other);
    bool Has(const std::string& file) const;
    // Writes every mount below root; archives are encrypted with the password. Throws on failure.
    void Write(const std::string& root, const std::string& password) const;
    const std::vector<Mount>& Mounts() const { return m_mounts; }

private:
    std::vector<Mount> m_mounts;
    std::set<std::string> m_qualified;  // mounts whose files are asked for with the mount name
};

Bytes ReadFile(const std::string& path);
// Writes the file only when its content differs, so unchanged outputs keep their time stamps.
void WriteFileIfChanged(const std::string& path, const Bytes& data);

}  // namespace datagen
