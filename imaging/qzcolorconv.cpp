// Conversion of one sample to a byte, and of one CMYK, Y'CbCr, CIE L*a*b*, L*u*v* or XYZ pixel to
// RGB in its own data type. The constants are single-precision values.
#include <cmath>
#include <cstring>

#include "qzfile.h"

namespace {
// Converts single pixels by reading samples as double, working in float for most spaces and
// storing them in the same data type. Integer types are scaled to 0..1 by norm on the way in and
// scaled back by tail on the way out; floating types are taken as already in that range. XYZ,
// L*a*b* and L*u*v* all end in tail, while CMYK and Y'CbCr are computed directly in the range of
// the type.
struct Range {
  float m, z;  // largest value, chroma zero
};
Range rangeOf(int type) {
  switch (type) {
    case QZ_BYTE: return {255.0f, 128.0f};
    case QZ_USHORT: return {65535.0f, 32768.0f};
    // The int range is 24 bits wide, since 16777215 is still exact in a float.
    case QZ_INT: return {16777215.0f, 8388608.0f};
    default: return {1.0f, 0.5f};
  }
}

double get(int type, const void* p, int k) {
  switch (type) {
    case QZ_BYTE: return static_cast<const unsigned char*>(p)[k];
    case QZ_USHORT: {
      uint16_t v;
      // Samples are copied with memcpy, so the pixel needs no alignment.
      std::memcpy(&v, static_cast<const unsigned char*>(p) + 2 * k, 2);
      return v;
    }
    case QZ_INT: {
      int32_t v;
      std::memcpy(&v, static_cast<const unsigned char*>(p) + 4 * k, 4);
      return v;
    }
    case QZ_CFLOAT: {  // the magnitude
      float v[2];
      std::memcpy(v, static_cast<const unsigned char*>(p) + 8 * k, 8);
      return std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1]);
    }
    default: {
      float v;
      std::memcpy(&v, static_cast<const unsigned char*>(p) + 4 * k, 4);
      return v;
    }
  }
}

// Stores an already limited value.
void put(int type, void* p, int k, double v) {
  auto* b = static_cast<unsigned char*>(p);
  switch (type) {
    case QZ_BYTE: b[k] = static_cast<unsigned char>(v); break;
    // The casts cut off the fraction and do not clamp, so the caller must bring integer values
    // into range first.
    case QZ_USHORT: {
      uint16_t x = static_cast<uint16_t>(v);
      std::memcpy(b + 2 * k, &x, 2);
      break;
    }
    case QZ_INT: {
      int32_t x = static_cast<int32_t>(v);
      std::memcpy(b + 4 * k, &x, 4);
      break;
    }
    case QZ_CFLOAT: {
      float x[2] = {static_cast<float>(v), 0.0f};
      std::memcpy(b + 8 * k, x, 8);
      break;
    }
    default: {
      float x = static_cast<float>(v);
      std::memcpy(b + 4 * k, &x, 4);
    }
  }
}

bool isInteger(int type) { return type == QZ_BYTE || type == QZ_USHORT || type == QZ_INT; }

float norm(int type, double v) {
  if (!isInteger(type)) return static_cast<float>(v);
  float m = rangeOf(type).m;
  if (v <= 0) return 0.0f;
  if (v >= m) return 1.0f;
  // A value stands for the middle of its step: byte 128 gives 128.5 / 256, about 0.502. The two
  // ends are handled above so that they give exactly 0 and 1.
  return static_cast<float>((v + 0.5) / (double(m) + 1.0));
}

double limit(double v, double m) { return v < 0 ? 0 : v > m ? m : v; }

float inverse(float u) {
  // The cube meets the straight line near t, where both give about 0.00886.
  constexpr float t = 0.20689f, s = 0.13793103f, f = 0.1284f;
  return u > t ? u * u * u : (u - s) * f;
}

// XYZ (normalised) to RGB in the type.
void tail(int type, float X, float Y, float Z, void* out) {
  float c[3] = {3.2406f * X - 1.5372f * Y - 0.4986f * Z, -0.9689f * X + 1.8758f * Y + 0.0415f * Z,
                0.0557f * X - 0.2040f * Y + 1.0570f * Z};
  float m = rangeOf(type).m;
  for (int k = 0; k < 3; ++k) {
    float v = c[k] < 0 ? 0.0f : c[k] > 1 ? 1.0f : c[k];
    // The sRGB curve: a straight line near black, a power above it.
    v = v < 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
    double r;
    if (!isInteger(type))
      r = v;
    else
      r = v <= 0 ? 0.0 : v >= 1 ? double(m) : std::floor((double(m) + 1.0) * v);
    put(type, out, k, r);
  }
}
}  // namespace

// Bytes pass unchanged. Other types are cut into 256 equal steps of 0..1, so a float 0.5 gives
// 128, and values outside the range go to 0 or 255.
unsigned char qzSampleToByte(int type, const void* sample) {
  if (type == QZ_BYTE) return *static_cast<const unsigned char*>(sample);
  double x = get(type, sample, 0);
  float v = isInteger(type) ? norm(type, x) : static_cast<float>(x);
  if (!(v > 0)) return 0;  // NaN too
  if (v >= 1) return 255;
  return static_cast<unsigned char>(256.0f * v);
}

// The input and output may be the same pixel, because each sample is read before its place is
// written.
void qzColorConvertToRGB(int space, int type, const void* in, void* out) {
  const Range r = rangeOf(type);
  const bool integer = isInteger(type);
  switch (space) {
    case QZ_CMYK: {
      double c = get(type, in, 0), mg = get(type, in, 1), y = get(type, in, 2), k = get(type, in, 3);
      double v[3] = {c, mg, y};
      for (int i = 0; i < 3; ++i) {
        double res;
        if (integer) {
          int64_t m = static_cast<int64_t>(r.m);
          // The product needs 64 bits, as two 24-bit factors can fill 48. For bytes with v 55 and
          // k 155 it is 200 * 100 / 255 = 78.
          int64_t a = m - static_cast<int64_t>(v[i]), b = m - static_cast<int64_t>(k);
          res = double((a * b) / m);
        } else {
          res = (1.0 - v[i]) * (1.0 - k);
        }
        put(type, out, i, integer ? limit(res, r.m) : res);
      }
      return;
    }
    case QZ_YCBCR: {
      float Y = static_cast<float>(get(type, in, 0)), cb = static_cast<float>(get(type, in, 1)) - r.z,
            cr = static_cast<float>(get(type, in, 2)) - r.z;
      // For bytes, Y 100, cb 128 and cr 178 leave chroma 0 and 50, so red is 170.1, stored as 170,
      // and green is 64.3, stored as 64.
      float v[3] = {Y + 1.402f * cr, Y - 0.344f * cb - 0.714f * cr, Y + 1.772f * cb};
      for (int i = 0; i < 3; ++i) {
        double x = limit(v[i], r.m);
        put(type, out, i, integer ? std::trunc(x) : x);
      }
      return;
    }
    case QZ_XYZ:
      tail(type, norm(type, get(type, in, 0)), norm(type, get(type, in, 1)),
           norm(type, get(type, in, 2)), out);
      return;
    case QZ_LAB: {
      float L = norm(type, get(type, in, 0)), a = norm(type, get(type, in, 1)) - 0.5f,
            b = norm(type, get(type, in, 2)) - 0.5f;
      float fy = (L + 0.16f) / 1.16f, Y = inverse(fy);
      // Y is turned back into its cube-root form, with the linear branch for dark values, before
      // the chroma offsets are applied.
      float fy2 = Y > 0.008856f ? std::cbrt(Y) : 7.787f * Y + 0.13793103f;
      float fx = a / 2.5f + fy2, fz = fy2 - b;
      // The factors are the white point. In float, L 1 with a and b at 0.5 gives X 0.9505, Y 1 and
      // Z 1.089, which is white.
      tail(type, inverse(fx) * 0.9505f, Y, inverse(fz) * 1.089f, out);
      return;
    }
    case QZ_LUV: {
      float L = norm(type, get(type, in, 0)), u = norm(type, get(type, in, 1)) - 0.5f,
            v = norm(type, get(type, in, 2)) - 0.5f;
      float Y = inverse((L + 0.16f) / 1.16f);
      float up = 0.1978f, vp = 0.4683f;
      // A zero L would divide by zero, so black keeps the white point's chromaticity.
      if (L != 0) {
        up = u / (6.5f * L) + 0.1978f;
        vp = v / (6.5f * L) + 0.4683f;
      }
      float X = 0, Z = 0;
      if (vp != 0) {
        X = 9.0f * up / (4.0f * vp) * Y;
        Z = (12.0f - 3.0f * up - 20.0f * vp) / (4.0f * vp) * Y;
      }
      tail(type, X, Y, Z, out);
      return;
    }
    default:  // RGB, map, gray and binary are not converted
      // The three samples are copied, except that complex ones become their magnitude with a zero
      // imaginary part.
      for (int i = 0; i < 3; ++i) put(type, out, i, get(type, in, i));
  }
}
