// A drop-down list the user can pick from but not type into. Selecting an item
// from code emits no user-pick signal: handlers bind to activated(). Its open list
// shows a screenful of items and scrolls, however many the list holds, with a
// scroll bar when more follow.
#pragma once

#include "platform/AnsiString.h"

#include <QComboBox>

class TComboBox : public QComboBox {
public:
    explicit TComboBox(QWidget* parent);

    void AddItem(const AnsiString& item) { addItem(item.toQString()); }
    void SetItemIndex(int index) { setCurrentIndex(index); }
    AnsiString Text() const { return AnsiString::fromQString(currentText()); }
};
