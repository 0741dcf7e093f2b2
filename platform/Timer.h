// A timer that ticks on the interface thread while it is enabled.
#pragma once

#include <QTimer>

class TTimer : public QTimer {
public:
    explicit TTimer(QObject* parent) : QTimer(parent) {}

    bool Enabled() const { return isActive(); }
    void SetEnabled(bool enabled) { enabled ? start() : stop(); }
};
