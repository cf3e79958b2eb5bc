// Arbitrary bytes as a mounted zip archive: listing it and reading every entry it names, with the
// archive password and without, must never crash, hang or hand out more than the entry holds.
#include <kov/file_system.h>
#include <kov/repository.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const std::string& Folder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/kov-fuzz-zip-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return std::string(made ? made : "/tmp") + "/";
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string archive = Folder() + "archive";
    if (std::FILE* file = std::fopen(archive.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    KOV::KC_FILE_SYSTEM files;
    files.m_resources_path = Folder();
    std::vector<std::string> names;
    KOV::KC_FILE_SYSTEM::ListZip(archive, names);
    names.push_back("absent");
    for (const std::string& name : names) {
        for (const char* password : {"", "secret"}) {
            KOV::KC_RESOURCE resource(&files, name, "archive", password);
            const int result = files.ReadFile(resource);
            if (result != 1 && resource.Bytes() != nullptr) std::abort();
            if (resource.m_size > KOV::KC_MAX_ZIP_ENTRY_SIZE) std::abort();
        }
    }
    return 0;
}
