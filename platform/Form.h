// A top-level window. Refresh repaints it and its children at once, not at the
// next idle moment.
//
// Otherwise the window paints at most once per screen frame. A search changes its
// counters at every find, many times a millisecond, and each change would cost a
// paint of the changed captions; a screen shows one state a frame, so the paints in
// between change nothing anyone sees. A change within a frame of the latest paint
// is painted when that frame ends, together with every other change made meanwhile.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class TForm : public QWidget {
public:
    TForm();
    void Refresh() { RepaintNow(this); }

    // Repaints a widget of a window at once, whenever it last painted.
    static void RepaintNow(QWidget* widget);

protected:
    bool event(QEvent* event) override;

private:
    void PaintPendingChanges();

    QElapsedTimer sinceLastPaint_;
    QTimer frameEnd_; // runs while changes wait for the end of the frame
};
