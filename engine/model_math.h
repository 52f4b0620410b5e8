// Matrix helpers in Direct3D's conventions: row vectors (v' = v * M), so a
// product A * B applies A first; left-handed view and projection.
#pragma once
#include <cmath>

#include "platform/gfx_device.h"

namespace mm {

// Builds the product in a separate matrix, so both arguments may be the same one. Order matters:
// Mul(Scaling, Translation) leaves the offset unscaled, the reverse scales it.
inline plat::Matrix Mul(const plat::Matrix& a, const plat::Matrix& b) {
  plat::Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

inline plat::Matrix Scaling(float x, float y, float z) {
  plat::Matrix r = plat::Matrix::Identity();
  r.m[0][0] = x;
  r.m[1][1] = y;
  r.m[2][2] = z;
  return r;
}

// The offset sits in the fourth row because points are row vectors: (0, 0, 0, 1) becomes (x, y, z,
// 1).
inline plat::Matrix Translation(float x, float y, float z) {
  plat::Matrix r = plat::Matrix::Identity();
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}

// Radians; a quarter turn takes +Y to +Z.
inline plat::Matrix RotationX(float a) {
  plat::Matrix r = plat::Matrix::Identity();
  float c = std::cos(a), s = std::sin(a);
  r.m[1][1] = c;
  r.m[1][2] = s;
  r.m[2][1] = -s;
  r.m[2][2] = c;
  return r;
}

// A quarter turn takes +Z to +X, which is why the minus sign sits in the first row here.
inline plat::Matrix RotationY(float a) {
  plat::Matrix r = plat::Matrix::Identity();
  float c = std::cos(a), s = std::sin(a);
  r.m[0][0] = c;
  r.m[0][2] = -s;
  r.m[2][0] = s;
  r.m[2][2] = c;
  return r;
}

// A quarter turn takes +X to +Y.
inline plat::Matrix RotationZ(float a) {
  plat::Matrix r = plat::Matrix::Identity();
  float c = std::cos(a), s = std::sin(a);
  r.m[0][0] = c;
  r.m[0][1] = s;
  r.m[1][0] = -s;
  r.m[1][1] = c;
  return r;
}

// Roll about Z first, then pitch about X, then yaw about Y.
inline plat::Matrix YawPitchRoll(float yaw, float pitch, float roll) {
  return Mul(Mul(RotationZ(roll), RotationX(pitch)), RotationY(yaw));
}

struct V3 {
  float x, y, z;
};
inline V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline V3 Normalize(V3 a) {
  // A zero vector comes back unchanged instead of being divided by zero.
  float l = std::sqrt(Dot(a, a));
  return l > 0 ? V3{a.x / l, a.y / l, a.z / l} : a;
}

// The camera's axes fill the columns and the last row moves the eye to the origin. With the eye at
// (0, 0, -100) looking at the origin, the origin lands at depth 100. up need not be perpendicular
// to the view, but must not be parallel to it, or x and y collapse to zero.
inline plat::Matrix LookAtLH(V3 eye, V3 at, V3 up) {
  V3 z = Normalize(Sub(at, eye));
  V3 x = Normalize(Cross(up, z));
  V3 y = Cross(z, x);
  plat::Matrix r = plat::Matrix::Identity();
  r.m[0][0] = x.x, r.m[0][1] = y.x, r.m[0][2] = z.x;
  r.m[1][0] = x.y, r.m[1][1] = y.y, r.m[1][2] = z.y;
  r.m[2][0] = x.z, r.m[2][1] = y.z, r.m[2][2] = z.z;
  r.m[3][0] = -Dot(x, eye), r.m[3][1] = -Dot(y, eye), r.m[3][2] = -Dot(z, eye);
  return r;
}

// Copies view depth into w and maps zn to 0 and zf to 1 after the divide. For 1 and 1000 the depth
// terms are about 1.001 and -1.001, so z = 1 gives 0. zn and zf must differ.
inline plat::Matrix PerspectiveFovLH(float fovY, float aspect, float zn, float zf) {
  plat::Matrix r{};
  float ys = 1.0f / std::tan(fovY / 2), xs = ys / aspect;
  r.m[0][0] = xs;
  r.m[1][1] = ys;
  r.m[2][2] = zf / (zf - zn);
  r.m[2][3] = 1;
  r.m[3][2] = -zn * zf / (zf - zn);
  return r;
}

}  // namespace mm
