// A top-level window. Refresh repaints it and its children at once, not at the
// next idle moment.
//
// Otherwise the window paints at most once per screen frame. A search changes its
// counters at every find, many times a millisecond, and each change would cost a
// paint of the changed captions; a screen shows one state a frame, so the paints in
// between change nothing anyone sees. A change within a frame of the latest paint
// is painted when that frame ends, together with every other change made meanwhile.
// A control that records its state at once and paints it later (a caption, the
// gauge) asks for its paint with PaintAtNextFrame: its area is marked for painting
// only when the frame is painted, so a repaint asked for at once of another control
// (RepaintNow) paints that control alone, not every caption changed meanwhile.
//
// A window laid out for one screen may open on a smaller one. The window opens at
// its design position when the whole of it, frame included, lies in the available
// area of the screen there; otherwise it moves the shortest way onto that screen,
// its top-left corner first when it is larger than the area. The frame's size is
// known only once the window system has framed the window, which on X11 happens
// after the first show, when the window manager has mapped it: the position is
// decided then, once, from the frame the window actually has. Where no window
// manager is announced (an X server without one, as a kiosk or a bare virtual
// display has), no frame will come: the window is placed at the first show as it is,
// unframed, and placed again should a frame come after all.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

class TForm : public QWidget {
public:
    TForm();
    void Refresh() { RepaintNow(this); }

    // Repaints a widget of a window at once, whenever it last painted, with the
    // changes its controls hold for the next frame.
    static void RepaintNow(QWidget* widget);
    // Paints this area of a widget with the next frame of its window (at once,
    // as any change, where the widget is not on a TForm).
    static void PaintAtNextFrame(QWidget* widget, const QRect& area);

    // Where the frame's top-left corner goes at the first show.
    void SetDesignPosition(QPoint position);
    // The top-left corner that puts the frame within the available area, or keeps
    // it where it is when it already lies there.
    static QPoint PlacedWithin(const QRect& frame, const QRect& available);

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class Placement { NotYet, FrameUnknown, Done };

    bool HoldUntilFrameEnd(QEvent* event);
    void PaintPendingChanges();
    void ArrangeFrameEnd();
    void MarkHeldAreas(const QWidget* within);
    static bool MayFollowTheFrame(const QEvent* event);
    void PlaceOnceFrameKnown();
    void PlaceFrame(const QWindow& window, const QMargins& margins);
    void FitScreen(const QScreen& screen, const QMargins& margins);

    QElapsedTimer sinceLastPaint_;
    QTimer frameEnd_; // runs while changes wait for the end of the frame
    struct HeldArea {
        QPointer<QWidget> widget;
        QRect area;
    };
    std::vector<HeldArea> heldAreas_; // to be marked for painting with the next frame
    QPoint designPosition_;
    Placement placement_ = Placement::NotYet;
    std::optional<QSize> designMinimum_; // the minimum laid out for, before any screen shrank it
};
