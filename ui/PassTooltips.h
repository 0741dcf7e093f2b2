// The window's tooltips: what each control shows, and, while a pass runs, signs of
// life on the gauge and the time panel.
//
// The displays move only at the workers' reports (their finds and worker 0's
// progress points), which can be minutes apart, and for a large exponent not at
// all. So the tooltips of the gauge and of the time
// panel add the pass's elapsed time, on the clock, and the trial divisor worker 0
// has reached (its Live_Pos, read whole: it moves between reports
// too, at each stretch of a scan), and what the workers have told of the pass's
// end: that it waits for its factorisation, that its factorisation cannot be had,
// why, and that it scans, the finds reported out of the finds to come with the
// time left at their rate, or that it is beyond the search's reach and only
// «Стоп!» ends it (TMainForm::OutlookWords). Their text is made
// afresh when the tooltip opens and, while it is shown, every half second. They
// only read the search state; the displays keep what the reports wrote.
#pragma once

#include "platform/AnsiString.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

class TMainForm;
class QWidget;

class TPassTooltips : public QObject {
public:
    explicit TPassTooltips(TMainForm& form);

    // What the tooltip of a live control says now.
    AnsiString LiveText(const QWidget* control) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DescribeControls();
    AnsiString PassLines() const;
    void ShowFor(QWidget* control, QPoint globalPosition);
    void Refresh();

    TMainForm& form_;
    QTimer refresh_;
    QPointer<QWidget> shownFor_;
    QPoint shownAt_;
};
