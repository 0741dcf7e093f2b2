// A top-level window. Refresh repaints it and its children at once, not at the
// next idle moment.
//
// A window laid out for one screen may open on a smaller one. At its first show
// the window stays at its design position when the whole of it, frame included,
// lies in the available area of the screen there; otherwise it moves the shortest
// way onto that screen, its top-left corner first when it is larger than the area.
// Where the window system adds the frame only after the first show (X11), the
// window is placed once more when the frame's margins become known.
#pragma once

#include <QWidget>

class TForm : public QWidget {
public:
    TForm() = default;
    void Refresh() { repaint(); }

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

    QMargins FrameMargins() const;
    void PlaceOnScreen();

    QPoint designPosition_;
    Placement placement_ = Placement::NotYet;
};
