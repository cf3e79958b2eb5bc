/*
 * Collects the names of the loaded objects in one walk, then reopens each by name, so that no
 * dlopen runs inside the walk.
 */
#include "libraries.h"

#include <dlfcn.h>
#include <link.h>

#include <cstddef>
#include <string>
#include <vector>

namespace KOV {
namespace {

int CollectLibrary(dl_phdr_info* info, std::size_t, void* names) {
    if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
        static_cast<std::vector<std::string>*>(names)->push_back(info->dlpi_name);
    return 0;
}

}  // namespace

void KeepLoadedLibraries() {
    std::vector<std::string> names;
    dl_iterate_phdr(&CollectLibrary, &names);
    // RTLD_NOLOAD brings in nothing new, and RTLD_NODELETE outlasts the handle, which is dropped.
    for (const std::string& name : names) dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace KOV
