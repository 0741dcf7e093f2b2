// A status bar of two sunken text panels: the first as wide as it was given where
// the bar has room, the last reaching the bar's right end and never narrower than
// its text, the first giving way where the bar is narrow. A panel's text follows the caption's rule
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
    // The sunken frame and the text's inset on both sides.
    static constexpr int kTextMargin = 8;

    std::array<TStaticText*, 2> panels_;
};
