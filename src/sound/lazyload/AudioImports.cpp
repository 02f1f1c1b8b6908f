// SPDX-License-Identifier: GPL-3.0-or-later
// The resolving half of the audio libraries' entry points (AudioImports.S).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <iterator>
#include <mutex>

namespace {

enum Library { GSTREAMER, GOBJECT, MECAB, kLibraries };

// The sonames the linker would have recorded.
constexpr const char* kSonames[kLibraries] = {"libgstreamer-1.0.so.0", "libgobject-2.0.so.0", "libmecab.so.2"};

struct Import {
    const char* name;
    Library library;
};

constexpr Import kImports[] = {
#define TABRINO_AUDIO_IMPORT(name, library) {#name, library},
#include "AudioImports.def"
#undef TABRINO_AUDIO_IMPORT
};

[[noreturn]] void fail(const char* what, const char* why)
{
    // As the dynamic loader would have said at start-up, had the library been linked.
    std::fprintf(stderr, "tabrino: %s: %s\n", what, why ? why : "not found");
    std::abort();
}

void* openLibrary(Library library)
{
    static std::mutex lock;
    static void* handles[kLibraries] = {};
    std::lock_guard guard(lock);
    if (!handles[library]) {
        // Global, as a linked library is: GStreamer's plug-ins find the same one.
        handles[library] = dlopen(kSonames[library], RTLD_NOW | RTLD_GLOBAL);
        if (!handles[library])
            fail(kSonames[library], dlerror());
    }
    return handles[library];
}

} // namespace

extern "C" {

// Read by the entry points; one per import, in the list's order.
__attribute__((visibility("hidden"))) void* tabrino_audio_slots[std::size(kImports)] = {};

__attribute__((visibility("hidden"))) void* tabrino_audio_resolve(long index)
{
    const Import& import = kImports[index];
    // From the library itself: a lookup by name from here would find the entry point.
    void* function = dlsym(openLibrary(import.library), import.name);
    if (!function)
        fail(import.name, dlerror());
    // Two threads may resolve one import at once; both find the same function.
    std::atomic_ref<void*>(tabrino_audio_slots[index]).store(function, std::memory_order_release);
    return function;
}

} // extern "C"
