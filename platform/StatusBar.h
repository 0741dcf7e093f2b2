// A status bar of two sunken text panels: the first of a fixed width, the last
// reaching the bar's right end.
#pragma once

#include "platform/AnsiString.h"

#include <QLabel>
#include <QWidget>

#include <array>

class TStatusBar : public QWidget {
public:
    TStatusBar(QWidget* parent, int firstPanelWidth);

    void SetPanelText(int panel, const AnsiString& text);
    AnsiString PanelText(int panel) const;

private:
    std::array<QLabel*, 2> panels_;
};
