// Shows the frame buffer in a window: uploads the picture into a streaming SDL texture and copies
// it into the client area with the one-pixel outline. The window host presents every repaint
// with it; the host benchmark times it on its own.
#pragma once

struct SDL_Renderer;
struct SDL_Texture;

namespace quarnel {

class Canvas3D;

class FramePresenter {
public:
    FramePresenter() = default;
    virtual ~FramePresenter();
    FramePresenter(const FramePresenter&) = delete;
    FramePresenter& operator=(const FramePresenter&) = delete;

    // The window host, once the renderer exists: a texture of the picture size. False (with
    // SDL_GetError telling why) when SDL cannot make it.
    bool create(SDL_Renderer* renderer, int pictureWidth, int pictureHeight);
    // Every repaint, after the facade has been resized: clears the window, fills the client area
    // white, uploads and copies the picture at its offset, draws the outline and presents.
    void present(const Canvas3D& canvas);
    // Before the renderer goes: releases the texture.
    void destroy();

private:
    SDL_Renderer* renderer = nullptr; // the window's; not owned
    SDL_Texture* texture = nullptr;   // BGR24, streaming, the picture's size
};

} // namespace quarnel
