// Places controls by anchors, as laid out for one design size of the client area.
//
// A control anchored to an edge keeps its distance to that edge when the client
// area is resized; anchored to both opposite edges it stretches; anchored to
// neither it keeps its design place and size on that axis.
#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>

#include <vector>

enum Anchor : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

class TAnchorLayout {
public:
    explicit TAnchorLayout(QSize designSize) : design_(designSize) {}

    void Place(QWidget* control, QRect designRect, unsigned anchors);
    void Apply(QSize clientSize) const;

private:
    struct Item {
        QWidget* control;
        QRect designRect;
        unsigned anchors;
    };

    QRect Resolve(const Item& item, QSize clientSize) const;

    QSize design_;
    std::vector<Item> items_;
};
