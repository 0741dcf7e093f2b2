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
    panels_[0]->setFixedWidth(firstPanelWidth);
    layout->setStretch(1, 1);
}

void TStatusBar::SetPanelText(int panel, const AnsiString& text)
{
    panels_.at(static_cast<std::size_t>(panel))->SetCaption(text);
}

const AnsiString& TStatusBar::PanelText(int panel) const
{
    return panels_.at(static_cast<std::size_t>(panel))->Caption();
}
