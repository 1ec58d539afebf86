// The upload and copy of one frame, and the one-pixel outline the window draws around the picture.
#include "host/FramePresenter.h"

#include "engine/Canvas3D.h"

#include <SDL2/SDL.h>

namespace quarnel {

FramePresenter::~FramePresenter() {
    destroy();
}

bool FramePresenter::create(SDL_Renderer* newRenderer, int pictureWidth, int pictureHeight) {
    destroy();
    renderer = newRenderer;
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING, pictureWidth,
                                pictureHeight);
    return texture != nullptr;
}

void FramePresenter::destroy() {
    if (texture != nullptr) {
        SDL_DestroyTexture(texture);
        texture = nullptr;
    }
}

void FramePresenter::present(const Canvas3D& canvas) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const int x = canvas.getOffsetX();
    const int y = canvas.getOffsetY();
    const int w = canvas.getPictureWidth();
    const int h = canvas.getPictureHeight();
    const int clientWidth = canvas.getClientWidth();
    const int clientHeight = canvas.getClientHeight();
    const bool drawn = canvas.getPixels() != nullptr && texture != nullptr;
    // The client area is white where no picture covers it (the window's client area is the
    // picture's size, so only before the first frame); filling it under the picture is wasted.
    if (!drawn || x > 0 || y > 0 || x + w < clientWidth || y + h < clientHeight) {
        SDL_Rect client{0, 0, clientWidth, clientHeight};
        SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
        SDL_RenderFillRect(renderer, &client);
    }
    if (drawn) {
        SDL_UpdateTexture(texture, nullptr, canvas.getPicture(), canvas.getStride());
        SDL_Rect picture{x, y, w, h};
        SDL_RenderCopy(renderer, texture, nullptr, &picture);
    }
    // The one-pixel outline: over the picture's top row and left column, just outside its right
    // and bottom edges (where the client area usually ends).
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    const SDL_Rect outline[4] = {{x, y, w, 1}, {x + w, y, 1, h + 1}, {x, y + h, w + 1, 1}, {x, y, 1, h}};
    SDL_RenderFillRects(renderer, outline, 4);
    SDL_RenderPresent(renderer);
}

} // namespace quarnel
