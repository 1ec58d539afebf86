// The sky: a cube of six textured faces around the eye, built in code at a fixed size; the
// level only chooses each face's material. The sky pass rotates it with the view, never moves it.
#pragma once

#include "base/SingleInstance.h"
#include "io/LevelFormat.h"
#include "world/Tile.h"

#include <array>
#include <memory>

namespace quarnel {

class DataInputStream;

class SkyBox : public SingleInstance<SkyBox> {
public:
    static constexpr int faceCount = LevelFormat::skyFaces;
    static constexpr float halfSize = 256.0f; // the cube spans -256 to 256 on every axis

    virtual ~SkyBox() = default;
    SkyBox(const SkyBox&) = delete;
    SkyBox& operator=(const SkyBox&) = delete;

    // The map loader, for the sky box section: one material position per face, in face order.
    // Positions outside the material list are logged and leave the face on material 0; a
    // failed read is logged and the faces not yet read keep what they had.
    void load(DataInputStream& stream);

    // Face order: x = -256, z = 256, y = -256 (floor), y = 256 (ceiling), x = 256, z = -256.
    // Every normal points away from the centre, so the eye at the origin is behind all six.
    std::array<std::unique_ptr<Tile>, faceCount> faces;

private:
    friend class SingleInstance<SkyBox>;
    SkyBox();
};

} // namespace quarnel
