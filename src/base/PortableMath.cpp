// Each function reduces its argument exactly or nearly so (pi/2 and ln 2 in parts, Cody and
// Waite's way), then sums a Taylor series far enough that the first term left out is below a
// thousandth of a unit in the last place. pow carries log x in two doubles (Dekker's exact
// products, without fused multiply-adds: the build contracts nothing), so that y log x keeps its
// precision. Nothing here calls the C library's mathematics but exact operations (sqrt, ldexp,
// frexp, nearbyint, fmod, fabs).
#include "base/PortableMath.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

namespace quarnel {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// pi/2 in three parts, the first two with 25 significant bits so that k times them is exact.
constexpr double halfPi1 = 0x1.921fb5p+0;
constexpr double halfPi2 = 0x1.110b46p-26;
constexpr double halfPi3 = 0x1.1a62633145c07p-54;
constexpr double twoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 and pi as the nearest double and what is left.
constexpr double halfPiHi = 0x1.921fb54442d18p+0;
constexpr double halfPiLo = 0x1.1a62633145c07p-54;
constexpr double piHi = 0x1.921fb54442d18p+1;
constexpr double piLo = 0x1.1a62633145c07p-53;
// ln 2 with 32 significant bits (k times it is exact for every exponent) and what is left.
constexpr double ln2Hi = 0x1.62e42feep-1;
constexpr double ln2Lo = 0x1.a39ef35793c76p-33;
constexpr double invLn2 = 0x1.71547652b82fep+0;
constexpr double sqrtHalf = 0x1.6a09e667f3bcdp-1;

// 1/n! and 1/n, rounded once by the compiler.
constexpr double inverseFactorial(int n) {
    double f = 1.0;
    for (int i = 2; i <= n; ++i) {
        f *= i; // exact up to 22!
    }
    return 1.0 / f;
}

// sin r and cos r for |r| <= pi/4 (a little more after rounding): the series to r^17 and r^18.
double sinKernel(double r) {
    const double z = r * r;
    const double tail =
        inverseFactorial(5) -
        z * (inverseFactorial(7) -
             z * (inverseFactorial(9) -
                  z * (inverseFactorial(11) -
                       z * (inverseFactorial(13) - z * (inverseFactorial(15) - z * inverseFactorial(17))))));
    return r + r * z * (-inverseFactorial(3) + z * tail);
}

double cosKernel(double r) {
    const double z = r * r;
    const double tail =
        inverseFactorial(4) -
        z * (inverseFactorial(6) -
             z * (inverseFactorial(8) -
                  z * (inverseFactorial(10) -
                       z * (inverseFactorial(12) -
                            z * (inverseFactorial(14) - z * (inverseFactorial(16) - z * inverseFactorial(18)))))));
    return 1.0 - z * (0.5 - z * tail);
}

// x = quadrant * pi/2 + r with |r| <= pi/4 (up to rounding); quadrant in 0..3.
double reduce(double x, int& quadrant) {
    const double k = std::nearbyint(x * twoOverPi);
    quadrant = static_cast<int>(std::fmod(k, 4.0));
    if (quadrant < 0) {
        quadrant += 4;
    }
    return ((x - k * halfPi1) - k * halfPi2) - k * halfPi3;
}

// atan t for |t| <= 7/16: the series to t^61.
double atanKernel(double t) {
    const double z = t * t;
    double sum = 0.0;
    for (int n = 61; n >= 3; n -= 2) {
        sum = (n % 4 == 1 ? 1.0 : -1.0) / n + z * sum;
    }
    return t + t * z * sum;
}

// atan a for a >= 0: from a point c of 0.5, 1 or 1.5 nearby, atan a = atan c + atan((a - c) / (1 + a c)),
// the quotient at most 0.19; beyond 39/16, pi/2 - atan(1/a).
double atanPositive(double a) {
    struct Point {
        double below; // for a below this
        double c;
        double atanHi; // atan c as the nearest double and what is left
        double atanLo;
    };
    constexpr Point points[] = {{11.0 / 16.0, 0.5, 0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56},
                                {19.0 / 16.0, 1.0, 0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55},
                                {39.0 / 16.0, 1.5, 0x1.f730bd281f69bp-1, 0x1.007887af0cbbdp-56}};
    if (a < 7.0 / 16.0) {
        return atanKernel(a);
    }
    for (const Point& point : points) {
        if (a < point.below) {
            return point.atanHi + (atanKernel((a - point.c) / (1.0 + a * point.c)) + point.atanLo);
        }
    }
    return halfPiHi + (atanKernel(-1.0 / a) + halfPiLo);
}

// The series of asin t = sum of c_n t^(2n+1), c_n = (2n)! / (4^n (n!)^2 (2n + 1)), to n = 29.
constexpr int asinTerms = 30;
constexpr std::array<double, asinTerms> asinCoefficients = [] {
    std::array<double, asinTerms> c{};
    double central = 1.0; // (2n)! / (4^n (n!)^2)
    for (int n = 0; n < asinTerms; ++n) {
        c[static_cast<std::size_t>(n)] = central / (2 * n + 1);
        central = central * (2 * n + 1) / (2 * n + 2);
    }
    return c;
}();

// asin t for |t| <= 1/2.
double asinKernel(double t) {
    const double z = t * t;
    double sum = 0.0;
    for (int n = asinTerms - 1; n >= 1; --n) {
        sum = asinCoefficients[static_cast<std::size_t>(n)] + z * sum;
    }
    return t + t * z * sum;
}

// asin sqrt((1 - a) / 2) for 1/2 <= a <= 1, the argument exact but for the root.
double asinOfHalfRest(double a) {
    return asinKernel(std::sqrt((1.0 - a) * 0.5));
}

// Sums and products without rounding error, as pairs of doubles.
struct Pair {
    double hi;
    double lo;
};

Pair twoSum(double a, double b) {
    const double s = a + b;
    const double v = s - a;
    return {s, (a - (s - v)) + (b - v)};
}

Pair split(double a) {
    const double c = 134217729.0 * a; // 2^27 + 1
    const double hi = c - (c - a);
    return {hi, a - hi};
}

Pair twoProduct(double a, double b) {
    const double p = a * b;
    const Pair x = split(a);
    const Pair y = split(b);
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

// exp(hi + lo) for |lo| far below |hi|.
double expPair(double hi, double lo) {
    if (hi > 709.8) {
        return infinity;
    }
    if (hi < -745.2) {
        return 0.0;
    }
    const double k = std::nearbyint(hi * invLn2);
    const double r = ((hi - k * ln2Hi) - k * ln2Lo) + lo;
    double sum = inverseFactorial(14);
    for (int n = 13; n >= 2; --n) {
        sum = inverseFactorial(n) + r * sum;
    }
    const double e = 1.0 + (r + r * r * sum);
    return std::ldexp(e, static_cast<int>(k));
}

// log x for a finite x > 0, as a pair of doubles good to about 2^-60 of its value.
Pair logPair(double x) {
    int exponent = 0;
    double m = std::frexp(x, &exponent);
    if (m < sqrtHalf) {
        m *= 2.0;
        --exponent;
    }
    // log m = 2 atanh s with s = f / (2 + f), f = m - 1 exactly.
    const double f = m - 1.0;
    const Pair d = twoSum(2.0, f);
    const double s = f / d.hi;
    const Pair p = twoProduct(s, d.hi);
    const double sLo = ((f - p.hi) - p.lo - s * d.lo) / d.hi;
    const double z = s * s;
    double sum = 0.0;
    for (int n = 25; n >= 3; n -= 2) {
        sum = 2.0 / n + z * sum;
    }
    const double tail = s * z * sum;
    const double e = exponent;
    const Pair lead = twoSum(e * ln2Hi, 2.0 * s);
    const double rest = lead.lo + (e * ln2Lo + (2.0 * sLo + tail));
    return twoSum(lead.hi, rest);
}

// sin(x + turns pi/2): sin x for 0 turns, cos x for 1.
double sinOfQuarterTurns(double x, int turns) {
    if (!std::isfinite(x)) {
        return x - x;
    }
    int quadrant = 0;
    const double r = reduce(x, quadrant);
    switch ((quadrant + turns) % 4) {
    case 0:
        return sinKernel(r);
    case 1:
        return cosKernel(r);
    case 2:
        return -sinKernel(r);
    default:
        return -cosKernel(r);
    }
}

bool wholeNumber(double y) {
    return std::nearbyint(y) == y;
}

bool oddWhole(double y) {
    return wholeNumber(y) && std::fabs(std::fmod(y, 2.0)) == 1.0;
}

} // namespace

double PortableMath::sin(double x) {
    return x == 0.0 ? x : sinOfQuarterTurns(x, 0);
}

double PortableMath::cos(double x) {
    return sinOfQuarterTurns(x, 1);
}

double PortableMath::tan(double x) {
    if (!std::isfinite(x)) {
        return x - x;
    }
    if (x == 0.0) {
        return x;
    }
    int quadrant = 0;
    const double r = reduce(x, quadrant);
    return quadrant % 2 == 0 ? sinKernel(r) / cosKernel(r) : -cosKernel(r) / sinKernel(r);
}

double PortableMath::atan(double x) {
    if (std::isnan(x)) {
        return x;
    }
    if (x == 0.0) {
        return x;
    }
    const double angle = atanPositive(std::fabs(x));
    return x < 0.0 ? -angle : angle;
}

double PortableMath::atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) {
        return x + y;
    }
    const double sign = std::signbit(y) ? -1.0 : 1.0;
    if (y == 0.0) {
        return std::signbit(x) ? sign * piHi : sign * 0.0;
    }
    if (x == 0.0) {
        return sign * halfPiHi;
    }
    if (std::isinf(x)) {
        if (std::isinf(y)) {
            return sign * (x > 0.0 ? halfPiHi / 2.0 : 3.0 * halfPiHi / 2.0);
        }
        return x > 0.0 ? sign * 0.0 : sign * piHi;
    }
    if (std::isinf(y)) {
        return sign * halfPiHi;
    }
    const double a = atan(std::fabs(y / x));
    return sign * (x > 0.0 ? a : piHi - (a - piLo));
}

double PortableMath::asin(double x) {
    const double a = std::fabs(x);
    if (!(a <= 1.0)) {
        return nan;
    }
    if (a <= 0.5) {
        return x == 0.0 ? x : asinKernel(x);
    }
    // asin a = pi/2 - 2 asin sqrt((1 - a) / 2).
    const double angle = halfPiHi - (2.0 * asinOfHalfRest(a) - halfPiLo);
    return x < 0.0 ? -angle : angle;
}

double PortableMath::acos(double x) {
    if (!(std::fabs(x) <= 1.0)) {
        return nan;
    }
    if (std::fabs(x) <= 0.5) {
        return halfPiHi - (asinKernel(x) - halfPiLo);
    }
    // acos x = 2 asin sqrt((1 - x) / 2), and pi less that for a negative x.
    const double twice = 2.0 * asinOfHalfRest(std::fabs(x));
    return x > 0.0 ? twice : piHi - (twice - piLo);
}

double PortableMath::exp(double x) {
    if (std::isnan(x)) {
        return x;
    }
    return expPair(x, 0.0);
}

double PortableMath::log(double x) {
    if (std::isnan(x) || x < 0.0) {
        return nan;
    }
    if (x == 0.0) {
        return -infinity;
    }
    if (std::isinf(x)) {
        return x;
    }
    const Pair l = logPair(x);
    return l.hi + l.lo;
}

double PortableMath::pow(double x, double y) {
    if (y == 0.0 || x == 1.0) {
        return 1.0;
    }
    if (std::isnan(x) || std::isnan(y)) {
        return x + y;
    }
    if (std::isinf(y)) {
        const double a = std::fabs(x);
        if (a == 1.0) {
            return 1.0;
        }
        return (a < 1.0) == (y > 0.0) ? 0.0 : infinity;
    }
    const bool negative = std::signbit(x) && oddWhole(y);
    if (x == 0.0 || std::isinf(x)) {
        // |x| to a positive power is 0 for 0 and infinity for infinity, the other way round for a negative one.
        const double magnitude = (x == 0.0) == (y > 0.0) ? 0.0 : infinity;
        return negative ? -magnitude : magnitude;
    }
    if (x < 0.0 && !wholeNumber(y)) {
        return nan;
    }
    if (std::fabs(y) > 0x1p+900) {
        // An even whole number, so large that y log x is far beyond the range of exp for every x but 1.
        return (std::fabs(x) < 1.0) == (y > 0.0) ? 0.0 : infinity;
    }
    const Pair l = logPair(std::fabs(x));
    const Pair p = twoProduct(y, l.hi);
    const double magnitude = expPair(p.hi, p.lo + y * l.lo);
    return negative ? -magnitude : magnitude;
}

double PortableMath::hypot(double x, double y) {
    double a = std::fabs(x);
    double b = std::fabs(y);
    if (std::isinf(a) || std::isinf(b)) {
        return infinity;
    }
    if (std::isnan(a) || std::isnan(b)) {
        return a + b;
    }
    // Scaled by a power of two (exactly) where the squares would overflow or lose bits.
    double scale = 1.0;
    const double big = a > b ? a : b;
    if (big > 0x1p+500) {
        a *= 0x1p-600;
        b *= 0x1p-600;
        scale = 0x1p+600;
    } else if (big < 0x1p-500) {
        a *= 0x1p+600;
        b *= 0x1p+600;
        scale = 0x1p-600;
    }
    return scale * std::sqrt(a * a + b * b);
}

} // namespace quarnel
