// Constant tables of the colour engine.
#include <cmath>

#include "colour/cil_engine.h"

namespace cil {

// In each set of three primaries the Y values add up to 1, so full RGB has luminance 1.
const double sRedXYZ[3] = {0.4124, 0.2126, 0.0193};
const double sGreenXYZ[3] = {0.3576, 0.7152, 0.1192};
const double sBlueXYZ[3] = {0.1805, 0.0722, 0.9505};
const double d50RedXYZ[3] = {0.4333, 0.2178, 0.0147};
const double d50GreenXYZ[3] = {0.3961, 0.7125, 0.0911};
const double d50BlueXYZ[3] = {0.1349, 0.0697, 0.7236};
const double k9300RedXYZ[3] = {0.3918, 0.2074, 0.0249};
const double k9300GreenXYZ[3] = {0.3208, 0.7177, 0.1534};
const double k9300BlueXYZ[3] = {0.2368, 0.0749, 1.2275};

const double d50XYZ[3] = {0.9642, 1.0, 0.8294};
const double d65XYZ[3] = {0.9504, 1.0, 1.0889};

// Row order, applied to a column of X, Y, Z. The D65 white gives about 1 in all three rows.
const double XYZ2sRGBMatrix[9] = {
    3.241,   -1.5374, -0.4986,  //
    -0.9692, 1.876,   0.0416,   //
    0.0556,  -0.204,  1.057,    //
};

const double wtRedxy[2] = {0.7465, 0.2535};
// A negative x is no real colour; these points serve only as axes for the adaptation.
const double wtGreenxy[2] = {-5.9428, 6.914};
const double wtBluexy[2] = {0.1748, 0.0044};

namespace {

Trc256 gammaTable(double gamma) {
  Trc256 t{};
  // Rounds to nearest, whereas Gamma2Lut truncates, so the two can differ by one for the same
  // gamma.
  for (int i = 0; i < 256; ++i) t[i] = (WORD)std::lround(std::pow(i / 255.0, gamma) * 65535.0);
  return t;
}

std::array<BYTE, 4096> srgbEncodeTable() {
  std::array<BYTE, 4096> t{};
  for (int i = 0; i < 4096; ++i) {
    double v = i / 4095.0;
    // The straight part covers entries 0 to 12, as 13 / 4095 is already above 0.0031308.
    double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
    t[i] = (BYTE)std::lround(255.0 * e);
  }
  return t;
}

}  // namespace

// Computed during start-up, so the initialiser of a static object in another source file must not
// depend on these tables.
const Trc256 gamma10TRC = gammaTable(1.0);
const Trc256 gamma14TRC = gammaTable(1.4);
const Trc256 gamma18TRC = gammaTable(1.8);
const Trc256 gamma22TRC = gammaTable(2.2);
const Trc256 gamma26TRC = gammaTable(2.6);
const std::array<BYTE, 4096> XYZ2sRGBTrc = srgbEncodeTable();

}  // namespace cil
