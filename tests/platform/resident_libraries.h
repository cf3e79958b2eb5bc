#pragma once
// The window tests under the leak checker: Mesa unloads its GL driver when the last window's
// display closes, before the check at exit, and the blocks it leaves then look like our own leaks
// with no frame to tell where they came from. A test calls this while its GL window is open: every
// library loaded by then (SDL's, GL's and the driver) stays loaded to the end of the run, so what
// they keep stays reachable and what they lose is traced to them (tests/lsan.supp).

#include <dlfcn.h>
#include <link.h>

namespace kov_test {

inline void KeepLoadedLibrariesResident() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // Only raises the count of a library already loaded, never loads one.
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

}  // namespace kov_test
