// A fixed-size caption with a sunken border, as a static text and each panel of
// the status bar show it.
//
// Setting the caption records it at once and asks for a paint; the caption is
// drawn at the window's next frame (TForm::PaintAtNextFrame), at most once a
// screen frame, from the latest text. Caption reads back the latest text at once. A search sets its captions at
// every find, many times a millisecond; the text is kept in its 8-bit form and
// turned into Unicode only when it is painted, so a caption set a thousand times
// between two frames costs a thousand byte copies and one conversion. The text is
// painted as a plain-text label paints it: within the frame, indented by half an
// "x" from the side it is aligned to, in the window's font.
#pragma once

#include "platform/AnsiString.h"

#include <QFrame>

#include <string_view>

class TStaticText : public QFrame {
public:
    TStaticText(QWidget* parent, const AnsiString& caption, Qt::Alignment alignment);

    const AnsiString& Caption() const { return caption_; }
    void SetCaption(const AnsiString& caption) { SetCaption(std::string_view(caption.bytes())); }
    // The caption from its 8-bit bytes, without a text made for it.
    void SetCaption(std::string_view bytes);
    // The caption as the screen shows it.
    QString text() const { return caption_.toQString(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect TextRect() const;

    AnsiString caption_;
    Qt::Alignment alignment_;
    bool paintAsked_ = false; // a paint was asked for since the latest one
};
