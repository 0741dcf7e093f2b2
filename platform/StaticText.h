// A fixed-size caption with a sunken border.
#pragma once

#include "platform/AnsiString.h"

#include <QLabel>

class TStaticText : public QLabel {
public:
    TStaticText(QWidget* parent, const AnsiString& caption, Qt::Alignment alignment);

    void SetCaption(const AnsiString& caption) { setText(caption.toQString()); }
};
