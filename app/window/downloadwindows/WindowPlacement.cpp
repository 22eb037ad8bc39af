/*
 * Finds where a new progress window goes by ranking a grid of candidate top-left corners and
 * keeping the lowest rank. Each axis's candidates come from the screen's edges and from every edge
 * of the main window, its controls, the other progress windows and their status and buttons,
 * either flush or a gap away, clamped onto the screen. Ranks are arrays compared element by
 * element, so the first field picks the kind and later fields break ties.
 */
#include "downloadwindows/WindowPlacement.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace pellucor {

namespace {

constexpr int Gap = 8;

qint64 area(const QRect& rect)
{
    // The product is taken in 64 bits, and an empty intersection counts as zero area.
    return rect.isEmpty() ? 0 : qint64(rect.width()) * rect.height();
}

qint64 covered(const QRect& place, const QList<QRect>& rects)
{
    qint64 sum = 0;
    for (const QRect& rect : rects)
        sum += area(place & rect);
    return sum;
}

bool clearOf(const QRect& place, const QList<QRect>& rects)
{
    return std::none_of(rects.begin(), rects.end(), [&](const QRect& rect) { return place.intersects(rect); });
}

// How far apart two rectangles that do not overlap are, across and down.
int apart(const QRect& a, const QRect& b)
{
    // QRect's right() is left + width - 1, hence the extra 1: a ends at 99 and b starts at 100
    // gives 0; b starting at 108 gives 8.
    const int across = std::max({0, b.left() - a.right() - 1, a.left() - b.right() - 1});
    const int down = std::max({0, b.top() - a.bottom() - 1, a.top() - b.bottom() - 1});
    return across + down;
}

// The starts along one axis worth trying for a window `length` long: flush
// with each edge, or a gap beyond it, kept on the screen.
QList<int> starts(int screenFrom, int screenLength, int length, const QList<std::pair<int, int>>& spans)
{
    // The start that puts the window's far edge on the screen's far edge; a window longer than the
    // screen falls back to the screen's start.
    const int last = std::max(screenFrom, screenFrom + screenLength - length);
    QList<int> tried{screenFrom, last};
    for (const auto& [from, to] : spans) { // to: one past the end
        // Flush with the span's start, ending at its end, ending a gap before it, or starting a
        // gap after it: span [100,300), length 50 gives 100, 250, 42 and 308.
        for (const int start : {from, to - length, from - Gap - length, to + Gap})
            tried.append(std::clamp(start, screenFrom, last));
    }
    std::sort(tried.begin(), tried.end());
    // Sorting and dropping duplicates ranks each place once and fixes the order in which equal
    // ranks are met.
    tried.erase(std::unique(tried.begin(), tried.end()), tried.end());
    return tried;
}

// A place's rank: lower is better, compared in order.
using Rank = std::array<qint64, 6>;

Rank rank(const PlacementScene& scene, const QRect& place)
{
    const QRect& main = scene.mainWindow;
    const qint64 onMain = area(place & main);
    const bool controlsClear = clearOf(place, scene.mainControls);
    const bool windowsClear = clearOf(place, scene.progressWindows);
    // Kind 1 touches neither the main window nor any progress window; its fields sort by distance,
    // then side, then offset along that side.
    if (onMain == 0 && windowsClear) {
        // Beside it: to the right, the left, below, above; along that side
        // from the main window's top or left edge.
        const int side = place.left() > main.right() ? 0
            : place.right() < main.left()            ? 1
            : place.top() > main.bottom()            ? 2
                                                     : 3;
        const int along = side < 2 ? std::abs(place.top() - main.top()) : std::abs(place.left() - main.left());
        return {1, apart(place, main), side, along, place.top(), place.left()};
    }
    const int nearness = std::abs(place.top() - main.top()) + std::abs(place.left() - main.left());
    if (controlsClear && windowsClear)
        return {2, onMain, nearness, 0, place.top(), place.left()};
    const bool othersClear = clearOf(place, scene.progressControls);
    if (controlsClear && othersClear)
        return {3, covered(place, scene.progressWindows), onMain, nearness, place.top(), place.left()};
    if (othersClear)
        return {4, covered(place, scene.mainControls), covered(place, scene.progressWindows), onMain, nearness, 0};
    return {5,
            covered(place, scene.mainControls) + covered(place, scene.progressControls),
            covered(place, scene.progressWindows),
            onMain,
            place.top(),
            place.left()};
}

} // namespace

QPoint progressWindowPlace(const PlacementScene& scene, QSize size)
{
    const QList<QRect> edges
        = QList<QRect>{scene.mainWindow} + scene.mainControls + scene.progressWindows + scene.progressControls;
    QList<std::pair<int, int>> across;
    QList<std::pair<int, int>> down;
    for (const QRect& rect : edges) {
        across.append({rect.left(), rect.right() + 1});
        down.append({rect.top(), rect.bottom() + 1});
    }
    std::optional<std::pair<Rank, QPoint>> best;
    for (const int y : starts(scene.screen.top(), scene.screen.height(), size.height(), down)) {
        for (const int x : starts(scene.screen.left(), scene.screen.width(), size.width(), across)) {
            const QRect place(QPoint(x, y), size);
            const Rank r = rank(scene, place);
            // With a strict comparison, the candidate tried first wins a tie, which is rows from
            // the top, then columns from the left.
            if (!best || r < best->first)
                best = {r, place.topLeft()};
        }
    }
    // best is always set here, because each starts list holds at least the screen's own start.
    return best->second;
}

} // namespace pellucor
