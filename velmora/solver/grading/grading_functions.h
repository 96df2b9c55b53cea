#pragma once
// Grading profiles of the absorbing layers, evaluated at depth x into a layer of
// thickness d.

namespace velmora {

// c * sin^2(pi*x/(2d)), computed as sin(x*pi/(d+d)) squared, times c.
double conductivityProfile(float x, float d, float c);

// (x/d)^m * c + 1, with the quotient in double and the general power function.
double stretchingProfile(float x, float d, float c, int m);

}  // namespace velmora
