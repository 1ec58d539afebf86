/*
 * Measures how far PortableMath's results lie from those of the C library, counted in steps
 * between neighbouring doubles. One test draws pseudo-random arguments over set ranges and holds
 * the worst distance in each range to that range's limit; the other walks a fixed table of special
 * arguments. Both use the same distance helper, which takes two NaNs, and also 0 and -0, as equal,
 * so the second test compares signs separately. No expected values are stored: the reference is
 * the C library the test is built with.
 */
#include "base/PortableMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace quarnel {
namespace {

// Units in the last place between two finite doubles of the same sign, or 0 for two equal bit
// patterns (NaNs included); very large for anything else.
std::uint64_t ulps(double a, double b) {
    // NaNs can differ in sign and payload, so their bits would give a meaningless distance. A
    // quiet NaN on one side only goes on to the bit comparison, where it lies at least 2^51 steps
    // from infinity and further from finite values.
    if (std::isnan(a) && std::isnan(b)) {
        return 0;
    }
    std::int64_t x = 0;
    std::int64_t y = 0;
    // Copying the bytes reads the bit pattern without breaking the aliasing rules, as a pointer
    // cast would.
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    // Ordered as integers: negative doubles mirrored below zero.
    x = x < 0 ? std::numeric_limits<std::int64_t>::min() - x : x;
    // Negative doubles have the top bit set, and their integers grow as the value falls, so they
    // are flipped. The pattern of -0 is the minimum itself and becomes 0, the same as +0; the
    // smallest negative subnormal, minimum + 1, becomes -1. The subtraction cannot overflow, since
    // only negative integers reach it.
    y = y < 0 ? std::numeric_limits<std::int64_t>::min() - y : y;
    // The difference of values with opposite signs can exceed the signed range, so it is taken in
    // unsigned arithmetic, larger minus smaller: 3 and -2 give 5.
    return x > y ? static_cast<std::uint64_t>(x) - static_cast<std::uint64_t>(y)
                 : static_cast<std::uint64_t>(y) - static_cast<std::uint64_t>(x);
}

struct Sweep {
    const char* name;
    // Both sides take two arguments so that functions of one and of two arguments fit the same
    // table and loop.
    std::function<double(double, double)> ours;
    std::function<double(double, double)> library;
    double low, high;   // x drawn evenly from [low, high)
    double yLow, yHigh; // y likewise (functions of one argument ignore it)
    std::uint64_t most; // units in the last place allowed from the C library's result
};

// Against the C library (itself within a unit of the exact value) on many arguments of each range
// the engine and the compiler use, and beyond.
TEST(PortableMath, StaysWithinAFewUnitsOfTheCLibraryOverEachRange) {
    using M = PortableMath;
    // Several functions have extra rows because an even draw over a wide range hardly ever lands
    // near 0 or 1. The tan range stops short of the pole at about 1.5708. A negative base needs a
    // whole exponent, hence the trunc: otherwise both sides would give NaN and count as equal. In
    // the huge hypot row the squares would overflow although the result, at most about 1.42e308,
    // still fits a double.
    const Sweep sweeps[] = {
        {"sin", [](double x, double) { return M::sin(x); }, [](double x, double) { return std::sin(x); }, -40, 40, 0, 0, 1},
        {"sin small", [](double x, double) { return M::sin(x); }, [](double x, double) { return std::sin(x); }, -1e-3, 1e-3, 0, 0, 1},
        {"sin far", [](double x, double) { return M::sin(x); }, [](double x, double) { return std::sin(x); }, -1e5, 1e5, 0, 0, 1},
        {"cos", [](double x, double) { return M::cos(x); }, [](double x, double) { return std::cos(x); }, -40, 40, 0, 0, 1},
        {"cos far", [](double x, double) { return M::cos(x); }, [](double x, double) { return std::cos(x); }, -1e5, 1e5, 0, 0, 1},
        {"tan", [](double x, double) { return M::tan(x); }, [](double x, double) { return std::tan(x); }, -1.5, 1.5, 0, 0, 3},
        {"atan", [](double x, double) { return M::atan(x); }, [](double x, double) { return std::atan(x); }, -4, 4, 0, 0, 1},
        {"atan wide", [](double x, double) { return M::atan(x); }, [](double x, double) { return std::atan(x); }, -1e6, 1e6, 0, 0, 1},
        {"atan2", [](double x, double y) { return M::atan2(y, x); }, [](double x, double y) { return std::atan2(y, x); }, -3, 3, -3, 3, 2},
        {"asin", [](double x, double) { return M::asin(x); }, [](double x, double) { return std::asin(x); }, -1, 1, 0, 0, 2},
        {"acos", [](double x, double) { return M::acos(x); }, [](double x, double) { return std::acos(x); }, -1, 1, 0, 0, 1},
        {"exp", [](double x, double) { return M::exp(x); }, [](double x, double) { return std::exp(x); }, -700, 700, 0, 0, 1},
        {"exp near 0", [](double x, double) { return M::exp(x); }, [](double x, double) { return std::exp(x); }, -1, 1, 0, 0, 1},
        {"exp to subnormal", [](double x, double) { return M::exp(x); }, [](double x, double) { return std::exp(x); }, -745, -708, 0, 0, 1},
        {"log", [](double x, double) { return M::log(x); }, [](double x, double) { return std::log(x); }, 1e-6, 10, 0, 0, 1},
        {"log near 1", [](double x, double) { return M::log(x); }, [](double x, double) { return std::log(x); }, 0.9, 1.1, 0, 0, 1},
        {"log large", [](double x, double) { return M::log(x); }, [](double x, double) { return std::log(x); }, 1, 1e300, 0, 0, 1},
        {"pow", [](double x, double y) { return M::pow(x, y); }, [](double x, double y) { return std::pow(x, y); }, 0, 1, 0, 30, 2},
        {"pow wide", [](double x, double y) { return M::pow(x, y); }, [](double x, double y) { return std::pow(x, y); }, 0, 100, -150, 150, 3},
        {"pow negative whole", [](double x, double y) { return M::pow(x, std::trunc(y)); }, [](double x, double y) { return std::pow(x, std::trunc(y)); }, -10, 0, -30, 30, 2},
        {"hypot", [](double x, double y) { return M::hypot(x, y); }, [](double x, double y) { return std::hypot(x, y); }, -100, 100, -100, 100, 1},
        {"hypot huge", [](double x, double y) { return M::hypot(x, y); }, [](double x, double y) { return std::hypot(x, y); }, 1e300, 1e308, 1e300, 1e308, 1},
    };
    // The fixed seed makes each run draw the same arguments. It must not be 0, because the shifts
    // and xors below would then give 0 for ever. The state runs on from row to row, so adding or
    // moving a row changes the arguments of the rows after it.
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The top 53 bits fill a double's precision exactly, so the result is a multiple of 2^-53
        // from 0 up to 1 - 2^-53 and never reaches 1.
        return static_cast<double>(state >> 11) * 0x1p-53;
    };
    for (const Sweep& sweep : sweeps) {
        std::uint64_t worst = 0;
        double worstX = 0;
        double worstY = 0;
        for (int i = 0; i < 200000; ++i) {
            const double x = sweep.low + (sweep.high - sweep.low) * next();
            // Drawn for functions of one argument too, where both limits are 0 and y is 0, so each
            // step uses two numbers from the generator.
            const double y = sweep.yLow + (sweep.yHigh - sweep.yLow) * next();
            const std::uint64_t d = ulps(sweep.ours(x, y), sweep.library(x, y));
            // Strictly greater keeps the first arguments that reach the worst distance.
            if (d > worst) {
                worst = d;
                worstX = x;
                worstY = y;
            }
        }
        // Checked once per row, so a failure reports one worst case and not thousands of lines.
        EXPECT_LE(worst, sweep.most) << sweep.name << " at x = " << worstX << ", y = " << worstY;
    }
}

// The special values, exactly as the C functions give them (signed zeros, infinities, NaN).
TEST(PortableMath, SpecialArgumentsGiveTheCFunctionsResults) {
    using M = PortableMath;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string what;
        double ours;
        double library;
    };
    // Both results are computed while the table is built, so a row must pass the same arguments to
    // both functions. Some rows sit just past a limit: exp overflows above about 709.78 and rounds
    // to 0 below about -745.13. In the tiny hypot row the squares would vanish, though the result,
    // about 5e-320, is a subnormal.
    const Case cases[] = {
        {"sin -0", M::sin(-0.0), std::sin(-0.0)},
        {"sin inf", M::sin(inf), std::sin(inf)},
        {"cos 0", M::cos(0.0), std::cos(0.0)},
        {"cos nan", M::cos(nan), std::cos(nan)},
        {"tan -0", M::tan(-0.0), std::tan(-0.0)},
        {"atan -0", M::atan(-0.0), std::atan(-0.0)},
        {"atan inf", M::atan(inf), std::atan(inf)},
        {"atan -inf", M::atan(-inf), std::atan(-inf)},
        {"atan 1", M::atan(1.0), std::atan(1.0)},
        {"atan2 0 0", M::atan2(0.0, 0.0), std::atan2(0.0, 0.0)},
        {"atan2 0 -0", M::atan2(0.0, -0.0), std::atan2(0.0, -0.0)},
        {"atan2 -0 -0", M::atan2(-0.0, -0.0), std::atan2(-0.0, -0.0)},
        {"atan2 -0 1", M::atan2(-0.0, 1.0), std::atan2(-0.0, 1.0)},
        {"atan2 1 0", M::atan2(1.0, 0.0), std::atan2(1.0, 0.0)},
        {"atan2 -1 -0", M::atan2(-1.0, -0.0), std::atan2(-1.0, -0.0)},
        {"atan2 1 -inf", M::atan2(1.0, -inf), std::atan2(1.0, -inf)},
        {"atan2 -1 inf", M::atan2(-1.0, inf), std::atan2(-1.0, inf)},
        {"atan2 inf inf", M::atan2(inf, inf), std::atan2(inf, inf)},
        {"atan2 -inf -inf", M::atan2(-inf, -inf), std::atan2(-inf, -inf)},
        {"atan2 inf 1", M::atan2(inf, 1.0), std::atan2(inf, 1.0)},
        {"atan2 -1 -1", M::atan2(-1.0, -1.0), std::atan2(-1.0, -1.0)},
        {"asin 1", M::asin(1.0), std::asin(1.0)},
        {"asin -1", M::asin(-1.0), std::asin(-1.0)},
        {"asin 2", M::asin(2.0), std::asin(2.0)},
        {"acos 1", M::acos(1.0), std::acos(1.0)},
        {"acos -1", M::acos(-1.0), std::acos(-1.0)},
        {"acos 0", M::acos(0.0), std::acos(0.0)},
        {"exp 0", M::exp(0.0), std::exp(0.0)},
        {"exp 1", M::exp(1.0), std::exp(1.0)},
        {"exp 710", M::exp(710.0), std::exp(710.0)},
        {"exp -inf", M::exp(-inf), std::exp(-inf)},
        {"exp -746", M::exp(-746.0), std::exp(-746.0)},
        {"log 1", M::log(1.0), std::log(1.0)},
        {"log 0", M::log(0.0), std::log(0.0)},
        {"log -1", M::log(-1.0), std::log(-1.0)},
        {"log inf", M::log(inf), std::log(inf)},
        {"log smallest", M::log(std::numeric_limits<double>::denorm_min()), std::log(std::numeric_limits<double>::denorm_min())},
        {"pow 2 10", M::pow(2.0, 10.0), std::pow(2.0, 10.0)},
        {"pow -2 3", M::pow(-2.0, 3.0), std::pow(-2.0, 3.0)},
        {"pow -2 0.5", M::pow(-2.0, 0.5), std::pow(-2.0, 0.5)},
        {"pow nan 0", M::pow(nan, 0.0), std::pow(nan, 0.0)},
        {"pow 1 nan", M::pow(1.0, nan), std::pow(1.0, nan)},
        {"pow 0 2.5", M::pow(0.0, 2.5), std::pow(0.0, 2.5)},
        {"pow -0 3", M::pow(-0.0, 3.0), std::pow(-0.0, 3.0)},
        {"pow -0 -3", M::pow(-0.0, -3.0), std::pow(-0.0, -3.0)},
        {"pow 0 -2", M::pow(0.0, -2.0), std::pow(0.0, -2.0)},
        {"pow inf -1", M::pow(inf, -1.0), std::pow(inf, -1.0)},
        {"pow -inf 3", M::pow(-inf, 3.0), std::pow(-inf, 3.0)},
        {"pow 0.5 inf", M::pow(0.5, inf), std::pow(0.5, inf)},
        {"pow 2 -inf", M::pow(2.0, -inf), std::pow(2.0, -inf)},
        {"pow -1 inf", M::pow(-1.0, inf), std::pow(-1.0, inf)},
        {"pow 10 400", M::pow(10.0, 400.0), std::pow(10.0, 400.0)},
        {"pow 0.9 1e301", M::pow(0.9, 1e301), std::pow(0.9, 1e301)},
        {"hypot inf nan", M::hypot(inf, nan), std::hypot(inf, nan)},
        {"hypot 3 4", M::hypot(3.0, 4.0), std::hypot(3.0, 4.0)},
        {"hypot 0 -0", M::hypot(0.0, -0.0), std::hypot(0.0, -0.0)},
        {"hypot tiny", M::hypot(3e-320, 4e-320), std::hypot(3e-320, 4e-320)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::isnan(c.ours), std::isnan(c.library)) << c.what;
        // The sign of a NaN carries no meaning here, so NaN rows end with the check above.
        if (!std::isnan(c.library)) {
            // Needed because the distance between 0 and -0 is 0.
            EXPECT_EQ(std::signbit(c.ours), std::signbit(c.library)) << c.what;
            // Equal infinities give 0; finite results may differ by one step.
            EXPECT_LE(ulps(c.ours, c.library), 1u) << c.what << ": " << c.ours << " against " << c.library;
        }
    }
}

} // namespace
} // namespace quarnel
