// A horizontal bar gauge over 0..100: a sky-blue bar on white in a single-line
// border, with the whole percentage and "%" centred on it. Progress is clamped to
// the range and reads back as stored; Refresh repaints at once.
#pragma once

#include <QWidget>

class TCGauge : public QWidget {
public:
    explicit TCGauge(QWidget* parent);

    int Progress() const { return progress_; }
    void SetProgress(int progress);
    void Refresh() { repaint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int progress_ = 0;
};
