// The two-panel status bar (see StatusBar.h).
#include "platform/StatusBar.h"

#include <QHBoxLayout>

TStatusBar::TStatusBar(QWidget* parent, int firstPanelWidth) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (TStaticText*& panel : panels_) {
        panel = new TStaticText(this, AnsiString(), Qt::AlignLeft);
        layout->addWidget(panel);
    }
    panels_[0]->setMaximumWidth(firstPanelWidth);
    panels_[0]->setMinimumWidth(0);
    panels_[0]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->setStretch(0, 1000); // the first panel takes its width first, up to its maximum
    layout->setStretch(1, 1);
}

// The last panel is never narrower than its text: the first one gives way.
void TStatusBar::SetPanelText(int panel, const AnsiString& text)
{
    TStaticText* shown = panels_.at(static_cast<std::size_t>(panel));
    shown->SetCaption(text);
    if (shown == panels_.back())
        shown->setMinimumWidth(shown->fontMetrics().horizontalAdvance(text.toQString()) + kTextMargin);
}

const AnsiString& TStatusBar::PanelText(int panel) const
{
    // The reference is to the caption's own text, so a later SetPanelText changes what it reads.
    return panels_.at(static_cast<std::size_t>(panel))->Caption();
}
