// The peer renderer of `make bench-peer`: Mesa's llvmpipe through OSMesa draws the two-plane scene
// (two full-picture textured planes, the far one first, so every fragment passes the depth test)
// with the picture, view and plane depths of the Quarnel level the driver script builds, times
// each frame from the depth clear to glFinish, and checks the fragments each plane wrote. The
// texture is spread once over the picture, or with --repeat 1 repeated at one texel per unit of
// length, as Quarnel lays textures on tiles.
#include <GL/gl.h>
#include <GL/osmesa.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr GLenum samplesPassed = 0x8914; // GL_SAMPLES_PASSED
constexpr GLenum queryResult = 0x8866;   // GL_QUERY_RESULT
constexpr int textureSize = 256;

using GenQueries = void (*)(GLsizei, GLuint*);
using BeginQuery = void (*)(GLenum, GLuint);
using EndQuery = void (*)(GLenum);
using GetQueryObjectuiv = void (*)(GLuint, GLenum, GLuint*);

struct Settings {
    int width = 640;
    int height = 400;
    int frames = 200;
    int warmup = 10;
    double projection = 554.0; // pixels: one unit across at this depth is one pixel
    double nearDepth = 360.0;
    double farDepth = 440.0;
    bool repeat = false; // the texture repeats every 256 units instead of spanning the picture
};

bool readArguments(int argc, char** argv, Settings& settings) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const double value = std::atof(argv[i + 1]);
        if (name == "--width") {
            settings.width = static_cast<int>(value);
        } else if (name == "--height") {
            settings.height = static_cast<int>(value);
        } else if (name == "--frames") {
            settings.frames = static_cast<int>(value);
        } else if (name == "--projection") {
            settings.projection = value;
        } else if (name == "--near") {
            settings.nearDepth = value;
        } else if (name == "--far") {
            settings.farDepth = value;
        } else if (name == "--repeat") {
            settings.repeat = value != 0.0;
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && settings.width >= 16 && settings.height >= 16 && settings.frames >= 1 &&
           settings.projection > 0.0 && settings.nearDepth < settings.farDepth && settings.nearDepth > 1.0;
}

// A 256 x 256 RGBA texture of noise in one hue: red over blue for the far plane, blue over red
// for the near one, so a read-back tells the planes apart.
std::vector<std::uint8_t> texture(bool far) {
    std::vector<std::uint8_t> texels(std::size_t(textureSize) * textureSize * 4);
    std::uint32_t state = far ? 1u : 2u;
    for (std::size_t i = 0; i < texels.size(); i += 4) {
        state = state * 214013u + 2531011u;
        const auto shade = static_cast<std::uint8_t>(128 + ((state >> 16) & 127));
        const auto low = static_cast<std::uint8_t>(shade / 4);
        texels[i + 0] = far ? shade : low;
        texels[i + 1] = low;
        texels[i + 2] = far ? low : shade;
        texels[i + 3] = 255;
    }
    return texels;
}

// The plane at `depth` covering the picture and a little beyond, its texture spread over the
// picture (the Quarnel level clamps its texel coordinates at the picture's edges the same way),
// or repeated every 256 units.
void drawPlane(const Settings& s, double depth) {
    const double margin = 1.01;
    const double x = depth * (s.width / 2.0) / s.projection * margin;
    const double y = depth * (s.height / 2.0) / s.projection * margin;
    const double left = s.repeat ? -x / textureSize : 0.5 - 0.5 * margin;
    const double right = s.repeat ? x / textureSize : 0.5 + 0.5 * margin;
    const double top = s.repeat ? -y / textureSize : 0.5 - 0.5 * margin;
    const double bottom = s.repeat ? y / textureSize : 0.5 + 0.5 * margin;
    glBegin(GL_QUADS);
    glTexCoord2d(left, bottom);
    glVertex3d(-x, -y, -depth);
    glTexCoord2d(right, bottom);
    glVertex3d(x, -y, -depth);
    glTexCoord2d(right, top);
    glVertex3d(x, y, -depth);
    glTexCoord2d(left, top);
    glVertex3d(-x, y, -depth);
    glEnd();
}

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

} // namespace

int main(int argc, char** argv) {
    Settings s;
    if (!readArguments(argc, argv, s)) {
        std::fprintf(stderr, "usage: bench_peer_gl [--width W] [--height H] [--frames N] [--projection D] "
                             "[--near Z] [--far Z] [--repeat 0|1]\n");
        return 2;
    }
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    if (context == nullptr) {
        std::fprintf(stderr, "bench_peer_gl: OSMesa made no context\n");
        return 1;
    }
    std::vector<std::uint8_t> picture(std::size_t(s.width) * s.height * 4);
    if (!OSMesaMakeCurrent(context, picture.data(), GL_UNSIGNED_BYTE, s.width, s.height)) {
        std::fprintf(stderr, "bench_peer_gl: OSMesa cannot draw into the picture\n");
        return 1;
    }
    auto genQueries = reinterpret_cast<GenQueries>(OSMesaGetProcAddress("glGenQueries"));
    auto beginQuery = reinterpret_cast<BeginQuery>(OSMesaGetProcAddress("glBeginQuery"));
    auto endQuery = reinterpret_cast<EndQuery>(OSMesaGetProcAddress("glEndQuery"));
    auto getQuery = reinterpret_cast<GetQueryObjectuiv>(OSMesaGetProcAddress("glGetQueryObjectuiv"));
    if (genQueries == nullptr || beginQuery == nullptr || endQuery == nullptr || getQuery == nullptr) {
        std::fprintf(stderr, "bench_peer_gl: no occlusion queries\n");
        return 1;
    }

    glViewport(0, 0, s.width, s.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The Quarnel view: x and y over z times the projection distance, in pixels from the centre.
    const double zNear = 1.0;
    glFrustum(-zNear * (s.width / 2.0) / s.projection, zNear * (s.width / 2.0) / s.projection,
              -zNear * (s.height / 2.0) / s.projection, zNear * (s.height / 2.0) / s.projection, zNear, 4000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_DITHER);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    GLuint textures[2];
    glGenTextures(2, textures);
    for (int i = 0; i < 2; ++i) {
        const std::vector<std::uint8_t> texels = texture(i == 0);
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        const GLint wrap = s.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, textureSize, textureSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texels.data());
    }
    GLuint queries[2];
    genQueries(2, queries);

    auto frame = [&](bool counted) {
        glClear(GL_DEPTH_BUFFER_BIT);
        const double depths[2] = {s.farDepth, s.nearDepth};
        for (int i = 0; i < 2; ++i) {
            glBindTexture(GL_TEXTURE_2D, textures[i]);
            if (counted) {
                beginQuery(samplesPassed, queries[i]);
            }
            drawPlane(s, depths[i]);
            if (counted) {
                endQuery(samplesPassed);
            }
        }
        glFinish();
    };

    // The first frame counts the fragments each plane wrote and reads the picture back.
    frame(true);
    GLuint written[2] = {0, 0};
    getQuery(queries[0], queryResult, &written[0]);
    getQuery(queries[1], queryResult, &written[1]);
    std::int64_t nearPixels = 0;
    for (std::size_t i = 0; i < picture.size(); i += 4) {
        nearPixels += picture[i + 2] > picture[i] ? 1 : 0;
    }
    for (int i = 0; i < s.warmup; ++i) {
        frame(false);
    }
    std::vector<double> ms;
    ms.reserve(std::size_t(s.frames));
    for (int i = 0; i < s.frames; ++i) {
        const double start = now();
        frame(false);
        ms.push_back((now() - start) * 1e3);
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t half = sorted.size() / 2;
    const double median = sorted.size() % 2 == 1 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2.0;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("renderer: %s\n", renderer != nullptr ? renderer : "?");
    std::printf("threads: %s\n", threads != nullptr ? threads : "default");
    std::printf("picture: %dx%d\n", s.width, s.height);
    std::printf("fragments: far %u, near %u\n", written[0], written[1]);
    std::printf("near pixels: %lld\n", static_cast<long long>(nearPixels));
    std::printf("frames: %d\n", s.frames);
    std::printf("ms per frame: median %.4f, min %.4f, max %.4f\n", median, sorted.front(), sorted.back());
    OSMesaDestroyContext(context);
    return 0;
}
