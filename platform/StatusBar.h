// A status bar of two sunken text panels: the first of a fixed width, the last
// reaching the bar's right end. A panel's text follows the caption's rule
// (TStaticText): recorded at once, painted at the next frame.
#pragma once

#include "platform/AnsiString.h"
#include "platform/StaticText.h"

#include <QWidget>

#include <array>

class TStatusBar : public QWidget {
public:
    TStatusBar(QWidget* parent, int firstPanelWidth);

    void SetPanelText(int panel, const AnsiString& text);
    const AnsiString& PanelText(int panel) const;

private:
    std::array<TStaticText*, 2> panels_;
};
