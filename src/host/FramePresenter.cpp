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
    SDL_Rect client{0, 0, canvas.getClientWidth(), canvas.getClientHeight()};
    SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
    SDL_RenderFillRect(renderer, &client);
    const int x = canvas.getOffsetX();
    const int y = canvas.getOffsetY();
    const int w = canvas.getPictureWidth();
    const int h = canvas.getPictureHeight();
    if (canvas.getPixels() != nullptr && texture != nullptr) {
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
