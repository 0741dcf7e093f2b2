#include "Memo.h"

#include <QScrollBar>
#include <QTextBlock>

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void TMemo::AddLine(const AnsiString& line)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (!document()->lastBlock().text().isEmpty()) cursor.insertBlock();
    cursor.insertText(line.toQString());
    verticalScrollBar()->setValue(verticalScrollBar()->maximum()); // the newest entry in view
}

void TMemo::DeleteLastLine()
{
    QTextBlock last = document()->lastBlock();
    if (last.text().isEmpty()) last = last.previous();
    if (!last.isValid()) return;
    QTextCursor cursor(document());
    cursor.setPosition(last.position());
    const QTextBlock next = last.next();
    if (next.isValid())
        cursor.setPosition(next.position(), QTextCursor::KeepAnchor);
    else
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

QStringList TMemo::Lines() const
{
    QStringList lines = toPlainText().split(QLatin1Char('\n'));
    if (lines.last().isEmpty()) lines.removeLast();
    return lines;
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    emit DoubleClicked();
}
