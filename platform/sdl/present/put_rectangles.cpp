// Joining the drawn bands into fewer puts.
#include "platform/sdl/present/put_rectangles.h"

#include <algorithm>
#include <cstdint>

namespace merry {

namespace {

int64_t Area(const SDL_Rect& r) {
  return static_cast<int64_t>(r.w) * r.h;
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

// The pixels that joining two rectangles that do not overlap puts besides theirs.
int64_t AddedByJoining(const SDL_Rect& a, const SDL_Rect& b) {
  return Area(Union(a, b)) - Area(a) - Area(b);
}

// Joins the rectangles cover[from..] of one stretch into those above them that end where the
// stretch begins (cover[openFrom..from)), each into the one it adds the fewest pixels to.
void JoinDownwards(std::vector<SDL_Rect>& cover, size_t openFrom, size_t from) {
  size_t kept = from;
  for (size_t k = from; k < cover.size(); ++k) {
    const SDL_Rect band = cover[k];
    size_t best = from;
    int64_t fewest = kPixelsOfAPut + 1;
    for (size_t above = openFrom; above < from; ++above) {
      if (cover[above].y + cover[above].h != band.y) continue;
      const int64_t added = AddedByJoining(cover[above], band);
      if (added < fewest) {
        fewest = added;
        best = above;
      }
    }
    if (best < from) {
      cover[best] = Union(cover[best], band);
    } else {
      cover[kept++] = band;
    }
  }
  cover.resize(kept);
}

}  // namespace

void RectanglesToPut(const std::vector<SDL_Rect>& drawn, std::vector<SDL_Rect>& cover) {
  cover.clear();
  size_t openFrom = 0;  // the rectangles that may still grow downwards begin here
  for (size_t k = 0; k < drawn.size();) {
    const int top = drawn[k].y;
    const size_t from = cover.size();
    for (; k < drawn.size() && drawn[k].y == top; ++k) {
      if (cover.size() > from && AddedByJoining(cover.back(), drawn[k]) <= kPixelsOfAPut) {
        cover.back() = Union(cover.back(), drawn[k]);
      } else {
        cover.push_back(drawn[k]);
      }
    }
    JoinDownwards(cover, openFrom, from);
    // Only what ends where this stretch ends may grow into the next: it goes last.
    const int bottom = drawn[k - 1].y + drawn[k - 1].h;
    size_t ended = openFrom;
    for (size_t j = openFrom; j < cover.size(); ++j) {
      if (cover[j].y + cover[j].h != bottom) std::swap(cover[ended++], cover[j]);
    }
    openFrom = ended;
  }
}

}  // namespace merry
