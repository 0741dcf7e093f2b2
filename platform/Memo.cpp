// The log box: its lines, its view that follows the end, its clear and undo.
#include "platform/Memo.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setUndoRedoEnabled(false);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TMemo::ViewMoved);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &TMemo::RangeChanged);
}

// Whatever moved the view (the user, a resize that shortened the range, the
// program), it follows from now on exactly when it is at the end.
void TMemo::ViewMoved(int value)
{
    following_ = value == verticalScrollBar()->maximum();
}

// New lines or a narrower view lengthen the range: a view that was at the end
// stays there. A taller view or fewer lines shorten it, and may bring the end to
// a view that was above it.
void TMemo::RangeChanged()
{
    QScrollBar* bar = verticalScrollBar();
    following_ = following_ || bar->value() == bar->maximum();
    if (following_) bar->setValue(bar->maximum());
}

void TMemo::AddLine(const AnsiString& line)
{
    Append(line.toQString());
    finalLines_.Add(line);
}

void TMemo::AddProvisionalLine(const AnsiString& line)
{
    finalLines_.AddProvisional(line);
    Append(line.toQString());
}

void TMemo::Append(const QString& line)
{
    const bool following = following_;
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (!document()->lastBlock().text().isEmpty()) cursor.insertBlock();
    cursor.insertText(line);
    if (following) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TMemo::DeleteLastLine()
{
    finalLines_.TakeBack();
    if (document()->isEmpty()) {
        DeleteLastClearedLine();
        return;
    }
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

// The last line went with a clear: it is taken from what undo brings back, so that
// undo does not restore a line the program has replaced since (a pass's opening line,
// replaced by its verdict).
void TMemo::DeleteLastClearedLine()
{
    const auto withText = std::find_if(clearedTexts_.rbegin(), clearedTexts_.rend(),
                                       [](const QString& text) { return !text.isEmpty(); });
    if (withText == clearedTexts_.rend()) return;
    QString& text = *withText;
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    text.truncate(std::max<qsizetype>(text.lastIndexOf(QLatin1Char('\n')), 0));
}

QStringList TMemo::Lines() const
{
    QStringList lines = toPlainText().split(QLatin1Char('\n'));
    if (lines.last().isEmpty()) lines.removeLast();
    return lines;
}

void TMemo::ClearLog()
{
    clearedTexts_.push_back(toPlainText());
    clear();
}

void TMemo::UndoClear()
{
    if (clearedTexts_.empty()) return;
    QString restored = std::move(clearedTexts_.back());
    clearedTexts_.pop_back();
    const QString addedSince = toPlainText();
    if (!restored.isEmpty() && !addedSince.isEmpty() && !restored.endsWith(QLatin1Char('\n')))
        restored += QLatin1Char('\n');
    setPlainText(restored + addedSince);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    emit DoubleClicked();
}

void TMemo::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Undo)) {
        UndoClear();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
    // The cursor at the end is in view, but its line may be cut by the view's
    // edge: the end of the text is shown whole, and followed.
    if (event->matches(QKeySequence::MoveToEndOfDocument) || event->matches(QKeySequence::SelectEndOfDocument))
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TMemo::ShowEnd()
{
    moveCursor(QTextCursor::End);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TMemo::ShowStart()
{
    moveCursor(QTextCursor::Start);
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

// The standard menu of a read-only text, which has no Undo, headed by one of the
// editable text's wording that runs UndoClear, and followed by the box's own actions.
void TMemo::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu(event->pos());
    QAction* first = menu->actions().value(0);
    auto* undo = new QAction(QCoreApplication::translate("QWidgetTextControl", "&Undo"), menu);
    undo->setObjectName(QStringLiteral("edit-undo"));
    undo->setShortcut(QKeySequence::Undo);
    undo->setEnabled(!clearedTexts_.empty());
    connect(undo, &QAction::triggered, this, &TMemo::UndoClear);
    menu->insertAction(first, undo);
    menu->insertSeparator(first);
    if (!actions().isEmpty()) {
        menu->addSeparator();
        menu->addActions(actions());
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
