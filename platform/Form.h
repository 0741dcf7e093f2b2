// A top-level window. Refresh repaints it and its children at once, not at the
// next idle moment.
#pragma once

#include <QWidget>

class TForm : public QWidget {
public:
    TForm() = default;
    void Refresh() { repaint(); }
};
