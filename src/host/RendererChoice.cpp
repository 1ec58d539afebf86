// SDL_RENDER_DRIVER, when set, is the user's choice and is taken as it is.
#include "host/RendererChoice.h"

#include <SDL2/SDL.h>

#include <array>
#include <cstring>

namespace quarnel {

namespace {

constexpr unsigned glRendererName = 0x1F01; // GL_RENDERER

} // namespace

bool RendererChoice::softwareOpenGL(const std::string& glRenderer) {
    static constexpr std::array<const char*, 5> cpuRasterizers = {"llvmpipe", "softpipe", "Software Rasterizer",
                                                                  "swrast", "SWR"};
    for (const char* name : cpuRasterizers) {
        if (glRenderer.find(name) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string RendererChoice::probeOpenGL() {
    // A window of its own, never shown, made before the host's: a GL renderer made on the host's
    // window and dropped again leaves SDL waking the event loop through a window that is gone.
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (probe == nullptr) {
        return {};
    }
    std::string name;
    SDL_GLContext context = SDL_GL_CreateContext(probe);
    if (context != nullptr) {
        using GetString = const unsigned char* (*)(unsigned);
        auto* getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        const unsigned char* text = getString != nullptr ? getString(glRendererName) : nullptr;
        name = text != nullptr ? reinterpret_cast<const char*>(text) : "";
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(probe);
    return name;
}

RendererChoice::RendererChoice() {
    const char* requested = SDL_getenv("SDL_RENDER_DRIVER");
    if (requested != nullptr && *requested != '\0') {
        why = " (SDL_RENDER_DRIVER)";
        software = SDL_strcasecmp(requested, "software") == 0;
        return;
    }
    const std::string gl = probeOpenGL();
    software = softwareOpenGL(gl);
    if (software) {
        why = " (the only OpenGL here is " + gl + ", which draws on the CPU)";
    }
}

SDL_Renderer* RendererChoice::create(SDL_Window* window, bool vsync, std::string& description) const {
    const std::uint32_t sync = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    SDL_Renderer* renderer = nullptr;
    if (!software) {
        renderer = SDL_CreateRenderer(window, -1, sync);
    }
    if (renderer == nullptr) {
        // The window's surface straight to the display, not through a texture of OpenGL's.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | sync);
    }
    if (renderer == nullptr) {
        return nullptr;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    description = std::string("presenting with SDL's ") + (info.name != nullptr ? info.name : "unknown") +
                  " renderer" + why +
                  ((info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 ? ", at the display's refresh" : ", vsync off");
    return renderer;
}

} // namespace quarnel
