// Which SDL renderer the window presents with. A GPU's OpenGL is used when there is one; where
// the only OpenGL is a software one (Mesa's llvmpipe on a machine without a GPU driver), SDL's
// own software renderer presents the frame for a fraction of the cost, and SDL is kept from
// routing even that through OpenGL.
#pragma once

#include <string>

struct SDL_Window;
struct SDL_Renderer;

namespace quarnel {

class RendererChoice {
public:
    // Once SDL's video runs and before the window is made: asks which OpenGL there is, unless
    // SDL_RENDER_DRIVER names the renderer (the user's choice is taken as it is).
    RendererChoice();
    virtual ~RendererChoice() = default;

    // Makes the window's renderer, presenting at the display's refresh when `vsync`. Returns
    // nullptr (SDL_GetError tells why) when no renderer can be made; otherwise `description` says
    // which renderer was chosen and why, for the log.
    SDL_Renderer* create(SDL_Window* window, bool vsync, std::string& description) const;

    // Whether an OpenGL renderer string (GL_RENDERER) names a rasterizer that runs on the CPU.
    static bool softwareOpenGL(const std::string& glRenderer);

private:
    // The GL_RENDERER of an OpenGL context SDL makes here, or empty when it makes none.
    static std::string probeOpenGL();

    bool software = false; // present with SDL's software renderer
    std::string why;       // the reason, for the log
};

} // namespace quarnel
