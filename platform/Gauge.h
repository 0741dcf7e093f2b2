// A horizontal bar gauge over 0..100: a sky-blue bar on white in a single-line
// border, with the whole percentage and "%" centred on it. Progress is clamped to
// the range and reads back as stored at once; a change is painted with the
// window's next frame, and Refresh repaints the gauge alone at once, unless it
// already shows its progress (a search refreshes it at every report, and the
// percentage changes about a hundred times a slice).
//
// The border and the bar are drawn in whole device pixels, at any device pixel
// ratio: with a fractional ratio a one-pixel line in logical coordinates falls
// between device pixels and is smeared or lost.
#pragma once

#include <QWidget>

class QPainter;

class TCGauge : public QWidget {
public:
    explicit TCGauge(QWidget* parent);

    int Progress() const { return progress_; }
    void SetProgress(int progress);
    void Refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawFrameAndBar(QPainter& painter) const;

    int progress_ = 0;
    int paintedProgress_ = -1; // the progress the latest paint showed; none yet
};
