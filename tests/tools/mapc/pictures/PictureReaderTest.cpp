// The budget on the pixels a level's generators paint: a texture or sprite that would pass it is
// refused at its size before anything is painted, counting what the textures before it took.
#include "CompileHelpers.h"

#include "mapc/pictures/PictureReader.h"

#include <gtest/gtest.h>

namespace quarnel::test {
namespace {

std::string generated(const std::string& section, const std::string& name, const std::string& generator,
                      const std::string& size, int frames) {
    return "\n[[" + section + "]]\nname = \"" + name + "\"\ngenerator = \"" + generator +
           "\"\nsize = " + size + "\nframes = " + std::to_string(frames) + "\n";
}

struct BudgetCase {
    const char* name;
    std::string pictures;
    std::string message; // empty: compiles
};

TEST(PictureReader, GeneratedPixelsStayWithinTheLevelsBudget) {
    static_assert(mapc::PictureReader::MaxGeneratedPixels == 16777216);
    const std::string full = generated("textures", "most", "solid", "[512, 4096]", 7) +
                             generated("textures", "rest", "solid", "[512, 4080]", 1);
    const BudgetCase cases[] = {
        {"noise of 512 x 4096 x 64 frames", generated("textures", "big", "noise", "[512, 4096]", 64),
         "texture 'big' would paint 134217728 pixels (512 x 4096 x 64 frames), more than the 16769024 left"},
        // basicTextures() paints 8192 pixels of the budget.
        {"exactly the budget", full, ""},
        {"one pixel past it", full + generated("sprites", "dot", "mote", "[1, 1]", 1),
         "sprite 'dot' would paint 1 pixels (1 x 1 x 1 frame), more than the 0 left"},
        {"two that fit alone",
         generated("textures", "a", "solid", "[512, 4096]", 5) +
             generated("textures", "b", "solid", "[512, 4096]", 5),
         "texture 'b' would paint 10485760 pixels (512 x 4096 x 5 frames), more than the 6283264 left"},
    };
    for (const BudgetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Compiled out =
            compileText(basicTextures() + c.pictures + zoneSection("hall", "[0, 0, 256, 256]") +
                        cameraSection("hall", "[128, 128]"));
        const std::string messages = out.diagnostics.format();
        if (c.message.empty()) {
            EXPECT_EQ(messages.find("would paint"), std::string::npos) << messages;
            continue;
        }
        ASSERT_FALSE(out.ok);
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
        // Its keys were read, not left over as unknown ones.
        EXPECT_EQ(messages.find("unknown key"), std::string::npos) << messages;
    }
}

} // namespace
} // namespace quarnel::test
