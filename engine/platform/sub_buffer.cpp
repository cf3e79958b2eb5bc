/*
 * Finds the GLX entry points that copy a rectangle of the back buffer to an X11 window and that
 * tell the age of the back buffer. Open must run first, since it fills the display, the drawable
 * and the two function pointers. Copy and BackBufferAge each test their own pointer, so either can
 * be missing without the other.
 */
#include <kov_platform/sub_buffer.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>

namespace KOV {

namespace {

// The extension's name as a whole word of the list.
bool Lists(const char* list, const char* name) {
    const std::size_t n = std::strlen(name);
    // A hit inside a longer name is passed over: for GLX_A in "GLX_AB GLX_A" the first is followed
    // by B, so the search goes on five characters later and finds the second. A null list gives
    // false.
    for (const char* at = list; at != nullptr && (at = std::strstr(at, name)) != nullptr; at += n) {
        const bool starts = at == list || at[-1] == ' ';
        if (starts && (at[n] == ' ' || at[n] == '\0')) return true;
    }
    return false;
}

}  // namespace

bool KC_SUB_BUFFER_COPY::Open(SDL_Window* window) {
    m_copy = nullptr;
    m_query_drawable = nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11)
        return false;
    // glXGetProcAddress answers for any name, so the server's and the driver's list is asked too.
    using QUERY = const char* (*)(void* display, int screen);
    const auto query = reinterpret_cast<QUERY>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
    if (query == nullptr) return false;
    Display* display = info.info.x11.display;
    const char* extensions = query(display, DefaultScreen(display));
    m_display = display;
    m_drawable = info.info.x11.window;
    // Comes before the test for the copy extension, so BackBufferAge can answer even when Open
    // returns false.
    if (Lists(extensions, "GLX_EXT_buffer_age"))
        m_query_drawable = reinterpret_cast<QUERY_DRAWABLE>(SDL_GL_GetProcAddress("glXQueryDrawable"));
    if (!Lists(extensions, "GLX_MESA_copy_sub_buffer")) return false;
    m_copy = reinterpret_cast<COPY>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
    return m_copy != nullptr;
}

void KC_SUB_BUFFER_COPY::Copy(i32 x, i32 y, i32 width, i32 height) const {
    if (m_copy != nullptr && width > 0 && height > 0) m_copy(m_display, m_drawable, x, y, width, height);
}

i32 KC_SUB_BUFFER_COPY::BackBufferAge() const {
    // -1 says the age can't be asked; 0 is an answer of its own, a buffer with undefined contents.
    if (m_query_drawable == nullptr) return -1;
    constexpr int kBackBufferAge = 0x20F4;  // GLX_BACK_BUFFER_AGE_EXT
    unsigned int age = 0;
    m_query_drawable(m_display, m_drawable, kBackBufferAge, &age);
    return static_cast<i32>(age);
}

}  // namespace KOV
