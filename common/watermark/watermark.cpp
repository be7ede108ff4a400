// Watermark placement. Angles and the trigonometry stay in 32-bit floats so
// that drawing and preview land on the same pixels.
#include "watermark/watermark.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kPi = 3.1415926536f;

// Copies of a span of `box` that cover `page`: whole copies plus one that is
// cut off at the edge. 0 for a box without extent; at most 0xFFFF.
uint32_t local_CopiesToCover(float page, float box) {
  if (!(box > 0.0f) || !std::isfinite(box) || !(page > 0.0f)) return 0;
  float whole = page / box;
  if (!(whole < 65535.0f)) return 0xFFFF;
  uint32_t copies = (uint32_t)whole;
  if ((float)copies * box < page) ++copies;
  return copies > 0xFFFF ? 0xFFFF : copies;
}

}  // namespace

INT wml_create_wmc(const WmlSize* pageSize, const WmlSize* boxSize, SHORT angle, INT mode, WORD alignment,
                   WmlContext* context) {
  if (!pageSize || !boxSize || !context) return -1;
  std::memset(context, 0, sizeof *context);
  const float a = (float)angle * kPi / 180.0f;
  const float cosA = (float)std::cos(a);
  const float sinA = (float)std::sin(a);
  const float w = boxSize->cx, h = boxSize->cy;

  float boundW, boundH, originX, originY;
  if (mode == WML_MODE_CENTRE) {
    boundW = w;
    boundH = h;
    const float hx = w / 2.0f, hy = h / 2.0f;
    originX = hx - (hx * cosA + hy * sinA);
    originY = hy - (-hx * sinA + hy * cosA);
  } else if (a >= 0.0f) {
    boundW = w * cosA + h * sinA;
    boundH = w * sinA + h * cosA;
    originX = 0.0f;
    originY = w * sinA;
  } else {
    // Turned the other way the box hangs from its left edge instead.
    const float b = -a;
    const float cosB = (float)std::cos(b), sinB = (float)std::sin(b);
    boundW = w * cosB + h * sinB;
    boundH = w * sinB + h * cosB;
    originX = h * sinB;
    originY = 0.0f;
  }

  context->m11 = cosA;
  context->m12 = sinA;
  context->m21 = -sinA;
  context->m22 = cosA;

  if (alignment == WML_ALIGN_TILE) {
    uint32_t across = local_CopiesToCover(pageSize->cx, boundW);
    uint32_t down = local_CopiesToCover(pageSize->cy, boundH);
    context->originX = originX;
    context->originY = originY;
    context->tileW = boundW;
    context->tileH = boundH;
    context->across = (WORD)across;
    context->down = (WORD)down;
    uint64_t tiles = (uint64_t)across * down;
    return (INT)(tiles > WML_MAX_TILES ? WML_MAX_TILES : tiles);
  }

  switch (alignment & 0xF00) {
    case WML_ALIGN_HCENTRE:
      originX += pageSize->cx / 2.0f - boundW / 2.0f;
      break;
    case WML_ALIGN_RIGHT:
      originX += pageSize->cx - boundW;
      break;
    default:  // left
      break;
  }
  switch (alignment & 0xF) {
    case WML_ALIGN_VCENTRE:
      originY += pageSize->cy / 2.0f - boundH / 2.0f;
      break;
    case WML_ALIGN_BOTTOM:
      originY += pageSize->cy - boundH;
      break;
    default:  // top
      break;
  }
  context->originX = originX;
  context->originY = originY;
  return 1;
}

INT wml_transPos(const WmlContext* context, const WmlPoint* point, INT tileIndex, WmlPoint* out) {
  if (!context || !point || !out || tileIndex < 0) return -1;
  const uint64_t tiles = (uint64_t)context->across * context->down;
  const bool tiled = context->across && context->down;
  // An aligned placement has its one copy; a tiled one as many as it
  // counted (never more than it reported).
  if (tiled ? (uint64_t)tileIndex >= tiles || tileIndex >= WML_MAX_TILES : tileIndex != 0) return -1;
  float x = point->x * context->m11 + point->y * context->m12 + context->originX;
  float y = point->x * context->m21 + point->y * context->m22 + context->originY;
  if (tiled) {
    x += (float)(tileIndex % context->across) * context->tileW;
    y += (float)(tileIndex / context->across) * context->tileH;
  }
  out->x = x;
  out->y = y;
  return 0;
}
