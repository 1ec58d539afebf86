// The compiler's checks on what it reads: every number finite and in its range, the tile cap of a
// level, the size of a PNG taken from its header, and sources that are not regular files.
#include "CompileHelpers.h"

#include "mapc/pictures/FontRasteriser.h"
#include "mapc/pictures/PngFile.h"
#include "mapc/rooms/SurfaceTiler.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quarnel::test {
namespace {

// A level that uses every number key the table below spoils; {key} is replaced by the value of
// the case, or by the sound default.
const std::string Template = R"(
[[textures]]
name = "stone"
generator = "bricks"
size = {size}
seed = {seed}
color_key = {color_key}
brick = {brick}
color = {color}

[[textures]]
name = "lawn"
generator = "grass"
size = [32, 32]
density = {density}

[[textures]]
name = "fog"
generator = "noise"
size = [32, 32]
octaves = {octaves}

[[materials]]
name = "nothing"
textures = ["stone"]

[[zones]]
name = "hall"
box = {box}
floor = {floor}
ceiling = {ceiling}
material = "nothing"
lighting = { ambient = {ambient}, directional = 0.0, point = 0.5 }
lights = [{ position = {light}, {falloff} }]
blocks = [{ center = [48, 48], radius = {block_radius}, height = {block_height} }]
particles = [{ kind = 3, position = {particles} }]
tiles = [{ kind = "wall", material = {tile_material}, vertices = [[0, 0, 0, 0, 0], [0, 0, 64, 1, 0], [0, 64, {tile_z}, 1, 1]] }]

[[zones]]
name = "cell"
polygon = [[200, 0], [264, 0], [264, {corner}]]
ceiling = 64
material = "nothing"

[camera]
zone = "hall"
position = [16, 16]
eye_height = {eye}
yaw = {yaw}
pitch = {pitch}

[font]
size = {font_size}
)";

// One sound value for each mark in the template. The mark for falloff stands for a whole key and
// value, so a case can swap `radius` for `attenuation`. A new mark needs an entry here, or it
// stays in the text and the level no longer parses as intended.
const std::map<std::string, std::string> Defaults = {{"size", "[32, 32]"},
                                                     {"seed", "3"},
                                                     {"color_key", "-1"},
                                                     {"brick", "[16, 8]"},
                                                     {"color", "[200, 90, 40]"},
                                                     {"box", "[0, 0, 64, 64]"},
                                                     {"floor", "0"},
                                                     {"ceiling", "64"},
                                                     {"ambient", "0.5"},
                                                     {"light", "[16, 16, 16]"},
                                                     {"falloff", "radius = 100"},
                                                     {"block_radius", "8"},
                                                     {"block_height", "16"},
                                                     {"particles", "[16, 8, 16]"},
                                                     {"tile_material", "0"},
                                                     {"tile_z", "64"},
                                                     {"corner", "64"},
                                                     {"eye", "32"},
                                                     {"yaw", "0"},
                                                     {"pitch", "0"},
                                                     {"font_size", "0"},
                                                     {"density", "1"},
                                                     {"octaves", "5"}};

struct Spoilt {
    std::string text;
    // Stays 0 when no key was spoilt.
    int line = 0; // where the spoilt value was written
};

// Fills in the template, giving the named key the spoilt value and the others their defaults. With
// "seed" the result's line is 6, because the raw string begins with a line break and so its first
// line is empty. A key that is not in the defaults spoils nothing, and the case then fails because
// the level compiles.
Spoilt spoil(const std::string& key, const std::string& value) {
    Spoilt out;
    out.text = Template;
    for (const auto& [name, fallback] : Defaults) {
        const std::string mark = "{" + name + "}";
        // The mark includes both braces with no spaces inside, so it cannot match the braces of an
        // inline table such as `{ ambient = ...`. Only the first occurrence is replaced, so a mark
        // may stand in the template once.
        const std::size_t at = out.text.find(mark);
        if (at == std::string::npos) {
            ADD_FAILURE() << "no " << mark << " in the template";
            continue;
        }
        // Values hold no line breaks, so the line found here stays right whatever order the marks
        // are replaced in.
        if (name == key) {
            out.line = 1 + int(std::count(out.text.begin(), out.text.begin() + std::ptrdiff_t(at), '\n'));
        }
        out.text.replace(at, mark.size(), name == key ? value : fallback);
    }
    return out;
}

// The control for the table below: if the template itself were refused, the cases could fail to
// compile for a reason other than their spoilt value.
TEST(NumberChecks, TheTemplateCompilesWithItsDefaults) {
    const Compiled compiled = compileText(spoil("", "").text);
    EXPECT_TRUE(compiled.ok) << compiled.diagnostics.format();
}

// The cases have no names, so GoogleTest numbers them by their position in the table.
struct BadNumber {
    std::string key;      // the template's key
    std::string value;    // what is written there
    std::string expected; // the message, after "test.toml:line:col: error: "
};

class BadNumbers : public ::testing::TestWithParam<BadNumber> {};

// Checks the line and the wording of the first error but not its column, which the expected text
// leaves out.
TEST_P(BadNumbers, AreRefusedWhereTheyAreWrittenNamingTheKey) {
    const BadNumber& bad = GetParam();
    const Spoilt spoilt = spoil(bad.key, bad.value);
    const Compiled compiled = compileText(spoilt.text);
    EXPECT_FALSE(compiled.ok);
    // The first error is the refused value; what could not be built without it may follow.
    const std::vector<std::string> errors = compiled.errors();
    // Stops here when there is no error, since the lines below read the first one.
    ASSERT_FALSE(errors.empty());
    const std::string place = "test.toml:" + std::to_string(spoilt.line) + ":";
    EXPECT_EQ(errors[0].substr(0, place.size()), place) << errors[0];
    const std::size_t message = errors[0].find(": error: ");
    ASSERT_NE(message, std::string::npos);
    // The separator ": error: " is 9 characters long, so what follows is the message alone.
    EXPECT_EQ(errors[0].substr(message + 9), bad.expected);
}

// The limits are written as the messages print them, in the short exponent form; 1e7 in a
// description likewise comes back as 1e+07.
const std::string Coordinates = "a finite number from -1e+06 to 1e+06";
// nan and inf are valid TOML numbers, so they get past the parser and must be caught by the range
// checks. Values such as 1e308 are finite and show that testing for finiteness alone is not
// enough. Others sit just past a limit: 91 for the pitch, and 4294967296, which is 2 to the power
// 32, for a 32-bit material. For a list the first bad entry is reported, as in the box of four
// values that are all out of range.
INSTANTIATE_TEST_SUITE_P(
    NumberChecks, BadNumbers,
    ::testing::Values(
        BadNumber{"box", "[0, 0, nan, 64]", "'box' of zone 'hall' must be " + Coordinates + ", not nan"},
        BadNumber{"box", "[nan, 0, 64, 64]", "'box' of zone 'hall' must be " + Coordinates + ", not nan"},
        BadNumber{"box", "[0, 0, 1e308, 64]", "'box' of zone 'hall' must be " + Coordinates + ", not 1e+308"},
        BadNumber{"box", "[-1e7, -1e7, 1e7, 1e7]",
                  "'box' of zone 'hall' must be " + Coordinates + ", not -1e+07"},
        BadNumber{"ceiling", "inf", "'ceiling' of zone 'hall' must be " + Coordinates + ", not inf"},
        BadNumber{"ceiling", "1e300", "'ceiling' of zone 'hall' must be " + Coordinates + ", not 1e+300"},
        BadNumber{"floor", "-inf", "'floor' of zone 'hall' must be " + Coordinates + ", not -inf"},
        BadNumber{"corner", "nan", "'polygon' of zone 'cell' must be " + Coordinates + ", not nan"},
        BadNumber{"yaw", "nan", "'yaw' of the camera must be a finite number from -360 to 360, not nan"},
        BadNumber{"pitch", "91", "'pitch' of the camera must be a finite number from -90 to 90, not 91"},
        BadNumber{"eye", "-5", "'eye_height' of the camera must be a whole number from 0 to 1000000, not -5"},
        BadNumber{"falloff", "radius = nan",
                  "'radius' of a light of zone 'hall' must be " + Coordinates + ", not nan"},
        BadNumber{"falloff", "attenuation = [1, 0, nan]",
                  "'attenuation' of a light of zone 'hall' must be a finite number from 0 to 1e+06, not nan"},
        BadNumber{"light", "[16, 1e9, 16]",
                  "'position' of a light of zone 'hall' must be " + Coordinates + ", not 1e+09"},
        BadNumber{"ambient", "-1",
                  "'ambient' of the lighting of zone 'hall' must be a finite number from 0 to 1000, not -1"},
        BadNumber{"block_radius", "nan",
                  "'radius' of a block of zone 'hall' must be " + Coordinates + ", not nan"},
        BadNumber{"block_height", "inf",
                  "'height' of a block of zone 'hall' must be " + Coordinates + ", not inf"},
        BadNumber{"particles", "[0, inf, 0]",
                  "'position' of particles of zone 'hall' must be " + Coordinates + ", not inf"},
        BadNumber{"tile_z", "nan",
                  "'vertices' of a tile of zone 'hall' must be " + Coordinates + ", not nan"},
        BadNumber{"tile_material", "4294967296",
                  "'material' must be a whole number that fits 32 bits, not 4294967296"},
        BadNumber{"size", "[nan, 32]", "'size' of texture must be " + Coordinates + ", not nan"},
        BadNumber{"seed", "-1", "'seed' of texture must be a whole number from 0 to 4294967295, not -1"},
        BadNumber{"color_key", "300",
                  "'color_key' of texture must be a whole number from -1 to 255, not 300"},
        BadNumber{"brick", "[nan, 8]", "'brick' of texture must be " + Coordinates + ", not nan"},
        BadNumber{"color", "[300, 0, 0]",
                  "'color' must be a colour: \"#rrggbb\" or [red, green, blue] of 0 to 255"},
        BadNumber{"density", "1e6", "'density' must be a number from 0 to 16"},
        BadNumber{"octaves", "100", "'octaves' must be a whole number from 1 to 16"},
        BadNumber{"font_size", "100000",
                  "'size' of the font must be a whole number from 0 to 64, not 100000"}));

// Rooms of 64-texel textures: a floor and a ceiling of (side / 64)² tiles each.
std::string bigRooms(int count, int side) {
    std::string text = R"(
[[textures]]
name = "plain"
generator = "solid"
size = [64, 64]

[[materials]]
name = "plain"
textures = ["plain"]
)";
    // Rooms stand in a row along x, room i reaching from i * side to (i + 1) * side. The camera
    // stands at (32, 32) in room0, so a side must be greater than 32.
    for (int i = 0; i < count; ++i) {
        const int x = i * side;
        text += "\n[[zones]]\nname = \"room" + std::to_string(i) + "\"\nbox = [" + std::to_string(x) +
                ", 0, " + std::to_string(x + side) + ", " + std::to_string(side) +
                "]\nceiling = 64\nmaterial = \"plain\"\n";
    }
    text += "\n[camera]\nzone = \"room0\"\nposition = [32, 32]\n";
    return text;
}

// The single error names the zone's header, and its limit is read from the constant, so the
// wording follows a change of the cap.
TEST(TileCap, ARoomOfMoreTilesThanALevelMayHoldIsRefusedBeforeItIsCut) {
    // A million texels square: 244 million cells of 64 x 64 on its floor alone.
    const Compiled huge = compileText(bigRooms(1, 1000000));
    EXPECT_FALSE(huge.ok);
    // One error exactly: the refused room must not lead to further complaints about what it lacks.
    ASSERT_EQ(huge.errors().size(), 1u) << huge.diagnostics.format();
    EXPECT_EQ(huge.errors()[0],
              "test.toml:11:1: error: zone 'room0' would make the level's tiles more than " +
                  std::to_string(mapc::TileBudget::MaxLevelTiles) +
                  ", the most a level may hold; give it larger textures or make it smaller");
}

// The side is chosen so that one room fits under the cap and two do not: two floors and two
// ceilings alone come to 262144 tiles. If the cap changes, the side must be chosen again to keep
// both halves true.
TEST(TileCap, CountsTheTilesOfTheWholeLevel) {
    // 16384 / 64 = 256: a floor and a ceiling of 65536 tiles each, 131072 and the walls per room.
    const Compiled one = compileText(bigRooms(1, 16384));
    ASSERT_TRUE(one.ok) << one.diagnostics.format();
    // Strictly greater, because the walls add to the 131072 tiles of floor and ceiling.
    EXPECT_GT(one.level.zones[0].tiles.size(), 131072u);
    const Compiled two = compileText(bigRooms(2, 16384));
    EXPECT_FALSE(two.ok);
    ASSERT_EQ(two.errors().size(), 1u) << two.diagnostics.format();
    // The second room is blamed, which shows that the budget carries over from one zone to the
    // next and that room0 was still within it.
    EXPECT_NE(two.errors()[0].find("zone 'room1' would make the level's tiles more than"), std::string::npos)
        << two.errors()[0];
}

// The square is 640 on a side, so 64 × 64 textures cut it into 10 × 10 = 100 tiles, exactly the
// budget. Spending the last tile is not yet an excess; the flag is set by the second call, which
// asks for more and must leave the tile list untouched.
TEST(TileCap, TheTilerTakesNoTileOfASurfaceThatPassesTheBudget) {
    const std::vector<mapc::V3> square = {{0, 0, 0}, {640, 0, 0}, {640, 0, 640}, {0, 0, 640}};
    const mapc::TextureFrame frame = mapc::SurfaceTiler::flatFrame({0, 1, 0});
    std::vector<TileRecord> tiles;
    mapc::TileBudget budget;
    budget.left = 100;
    mapc::SurfaceTiler::tile(square, {0, -1, 0}, frame, 64, 64, TileRecord{}, true, tiles, budget);
    EXPECT_EQ(tiles.size(), 100u);
    EXPECT_EQ(budget.left, 0u);
    EXPECT_FALSE(budget.exhausted);
    mapc::SurfaceTiler::tile(square, {0, -1, 0}, frame, 64, 64, TileRecord{}, true, tiles, budget);
    EXPECT_EQ(tiles.size(), 100u);
    EXPECT_TRUE(budget.exhausted);
}

// The signature and an IHDR chunk of a width × height 8-bit palette PNG, and an IDAT that does not
// decode: only a reader that stops at the header can say what is wrong with the size.
void writePngHeader(const std::string& path, std::uint32_t width, std::uint32_t height) {
    std::string bytes = "\x89PNG\r\n\x1a\n";
    // Appends one PNG chunk: the length of the data, the type, the data and a checksum. The length
    // leaves out the type, while the checksum covers type and data but not the length.
    auto chunk = [&bytes](const std::string& type, const std::string& data) {
        const std::uint32_t length = std::uint32_t(data.size());
        // PNG stores numbers with the highest byte first: 8192 is 0x2000 and becomes 00 00 20 00.
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes += char((length >> shift) & 0xFF);
        }
        const std::string body = type + data;
        bytes += body;
        const std::uint32_t crc = std::uint32_t(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes += char((crc >> shift) & 0xFF);
        }
    };
    std::string ihdr;
    for (std::uint32_t value : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            ihdr += char((value >> shift) & 0xFF);
        }
    }
    // The length 5 is given because the bytes contain zeros, at which a plain literal would end.
    // They are bit depth 8, colour type 3 for a palette, and zero for compression, filter and
    // interlacing; with width and height this makes the 13 bytes an IHDR must have.
    ihdr += std::string("\x08\x03\x00\x00\x00", 5);
    chunk("IHDR", ihdr);
    // Two palette entries of three bytes each; a palette's length must be a multiple of 3.
    chunk("PLTE", std::string(6, '\0'));
    chunk("IDAT", "not a zlib stream");
    chunk("IEND", "");
    std::ofstream(path, std::ios::binary) << bytes;
}

// A level of one room whose description also holds the picture tables given.
std::string levelReading(const std::string& pictures) {
    return basicTextures() + pictures + zoneSection("a", "[0, 0, 256, 256]") +
           cameraSection("a", "[128, 128]");
}

// The first picture has the greatest height allowed, so its width alone is refused; the sprite is
// the reverse, narrow enough but too high. The same limits are checked once on the reader directly
// and once through a description.
TEST(PngSize, IsCheckedFromTheHeaderBeforeThePictureIsDecoded) {
    TempDir dir;
    writePngHeader(dir.file("big.png"), 8192, 8192);
    mapc::PngFile::Contents contents;
    std::string error;
    // The limits come with the noun that the message uses for the picture.
    EXPECT_FALSE(mapc::PngFile::read(dir.file("big.png"), contents, &error, {512, 8192, "a texture"}));
    EXPECT_EQ(error, dir.file("big.png") + " is 8192 x 8192; a texture is at most 512 wide and 8192 high");
    EXPECT_TRUE(contents.indexed.indices.empty());

    writePngHeader(dir.file("sprite.png"), 16, 2048);
    const Compiled compiled = compileText(levelReading(R"(
[[textures]]
name = "big"
file = "big.png"

[[sprites]]
name = "tall"
file = "sprite.png"
)"),
                                          dir.path().string());
    EXPECT_FALSE(compiled.ok);
    const std::vector<std::string> errors = compiled.errors();
    // At least two, not exactly two, so later messages about what could not be built are allowed.
    ASSERT_GE(errors.size(), 2u) << compiled.diagnostics.format();
    EXPECT_EQ(errors[0], "test.toml:22:8: error: " + dir.file("big.png") +
                             " is 8192 x 8192; a texture is at most 512 wide and 8192 high");
    EXPECT_EQ(errors[1], "test.toml:26:8: error: " + dir.file("sprite.png") +
                             " is 16 x 2048; a sprite is at most 1024 wide and 1024 high");
}

// Opens the FIFO for writing while the test runs: a reader blocked in opening it (as the compiler
// once was) is released and sees an empty file, so the test fails instead of hanging.
class FifoReleaser {
public:
    explicit FifoReleaser(std::string fifo) : path(std::move(fifo)), worker([this] { run(); }) {}
    // The flag must be set before joining, or the loop would never end; destroying the thread
    // without joining would terminate the program. The wait is about one sleep of the loop, 200
    // milliseconds.
    ~FifoReleaser() {
        done = true;
        worker.join();
    }

private:
    void run() {
        while (!done) {
            // Without O_NONBLOCK this open would itself wait for a reader, and the loop could not
            // notice that the test is over. With it the call fails at once while nobody reads;
            // when a reader is waiting it succeeds, and closing straight away gives that reader
            // the end of the file.
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    // The order of the members matters: they are initialised as declared, and the thread starts
    // running as soon as it is constructed, so the path and the flag it reads must come before it.
    std::string path;
    std::atomic<bool> done{false};
    std::thread worker;
};

// Tries the three ways a file name reaches the tools: a texture of a description, the description
// itself and a font.
TEST(SourceFiles, AFifoIsRefusedWithoutWaitingForAWriter) {
    TempDir dir;
    const std::string fifo = dir.file("pipe.png");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Declared after the folder, so its thread is joined before the folder and the FIFO in it go
    // away.
    FifoReleaser releaser(fifo);

    const Compiled texture = compileText(levelReading(R"(
[[textures]]
name = "piped"
file = "pipe.png"
)"),
                                         dir.path().string());
    EXPECT_FALSE(texture.ok);
    ASSERT_FALSE(texture.errors().empty());
    EXPECT_EQ(texture.errors()[0], "test.toml:22:8: error: " + fifo + " is not a regular file");

    // Here the FIFO is the description, so no text was read and the message names the file without
    // a line or column.
    const Compiled description = compileFile(fifo);
    EXPECT_FALSE(description.ok);
    ASSERT_EQ(description.errors().size(), 1u);
    EXPECT_EQ(description.errors()[0],
              fifo + ": error: cannot open the level description: " + fifo + " is not a regular file");

    mapc::FontRasteriser::Options options;
    options.fontPath = fifo;
    TextureRecord font;
    std::string error;
    EXPECT_FALSE(mapc::FontRasteriser::rasterise(options, font, &error));
    EXPECT_EQ(error, "cannot load the font: " + fifo + " is not a regular file");
}

} // namespace
} // namespace quarnel::test
