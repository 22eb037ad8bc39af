#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace pellucor {

// Set (to true) on a widget of the main window that no progress window may
// cover, besides its buttons and text boxes: one it tells the user something in.
inline constexpr char KeepInSight[] = "keepInSight";

// What a new progress window must find room among, every rectangle in screen
// coordinates, windows with their frames.
struct PlacementScene
{
    QRect screen; // the part of the screen windows may take
    QRect mainWindow;
    // What the user works the main window with and reads: its title bar,
    // address box, buttons and status line.
    QList<QRect> mainControls;
    QList<QRect> progressWindows; // those already open
    QList<QRect> progressControls; // what each of them says last and is answered with: its status and buttons
};

// Where a progress window of `size` (its frame included) goes: the top-left
// corner of its frame. Of the places inside the screen, the first kind that
// has one, and of that kind the best:
//
// | kind | covers                                   | best                                      |
// |------|------------------------------------------|-------------------------------------------|
// | 1    | nothing: beside the main window          | the nearest; to its right, then its left, |
// |      |                                          | below, above; one under another           |
// | 2    | part of the main window, none of its     | the one covering the least of it          |
// |      | controls; no other progress window       |                                           |
// | 3    | part of other progress windows, none of  | the one covering the least of them, then  |
// |      | their status and buttons; no control     | of the main window                        |
// | 4    | part of the main window's controls, none | the one covering the least of them        |
// |      | of the others' status and buttons        |                                           |
// | 5    | what it must, on a screen too small for  | the one covering the least of the main    |
// |      | the rest                                 | window's controls and the others' status  |
// |      |                                          | and buttons                               |
//
// The places tried are those whose edges line up with, or lie a small gap
// beside, an edge of the screen or of something on it; the same scene always
// gives the same place.
QPoint progressWindowPlace(const PlacementScene& scene, QSize size);

} // namespace pellucor
