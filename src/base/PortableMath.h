// The trigonometric functions, their inverses, exp, log, pow and hypot in double, computed here
// from IEEE additions, multiplications, divisions and square roots alone, so that a level compiled
// and a picture rendered on any processor give the same bits. The C library's versions do not:
// glibc picks other code by processor at run time (x86-64 with and without FMA give different
// last bits) and its aarch64 hypot rounds differently from its x86-64 one. Within a unit in the
// last place of the C library's result (tan three, asin and pow of large results two or three);
// special arguments (NaN, infinities, signed zeros) give the C functions' results.
#pragma once

namespace quarnel {

class PortableMath {
public:
    virtual ~PortableMath() = default;

    static double sin(double x);
    static double cos(double x);
    static double tan(double x);
    // In [-pi/2, pi/2].
    static double atan(double x);
    // The angle of (x, y) in [-pi, pi], with the C function's signs for zeros and infinities.
    static double atan2(double y, double x);
    // NaN outside [-1, 1].
    static double asin(double x);
    static double acos(double x);
    static double exp(double x);
    // NaN below 0, -infinity at 0.
    static double log(double x);
    // With the C function's special cases; NaN for a negative x and a y that is no whole number.
    static double pow(double x, double y);
    // sqrt(x * x + y * y) without overflow or underflow on the way.
    static double hypot(double x, double y);
};

} // namespace quarnel
