// A multi-line text box holding the search log, one entry a line. The program writes
// it; the user reads, selects and copies it, clears it and undoes a clear, but cannot
// type into it, so a result cannot be changed by a stray key. Its context menu holds
// the standard entries of a read-only text, Undo of a clear, and after them the
// actions added to the box (QWidget::addAction).
//
// Its lines are the document's blocks, except that an empty block after the final
// line break is not a line: DeleteLastLine then removes the line before it, and
// AddLine fills it rather than leaving an empty line between.
//
// A line added scrolls into view only while the view is at the bottom, so a reader
// who scrolled up keeps their place. The program's own lines are no undo steps:
// undo (Ctrl+Z, or the context menu) brings back what ClearLog removed, most recent
// clear first, ahead of the lines added since. DeleteLastLine on a cleared log
// removes the last line that undo would bring back, as if the log had never been
// cleared. The document keeps no undo history of its own, since it would hold
// every added line.
#pragma once

#include "platform/AnsiString.h"

#include <QPlainTextEdit>
#include <QStringList>

#include <vector>

class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent);

    void AddLine(const AnsiString& line);
    void DeleteLastLine();
    QStringList Lines() const;

    // Removes all text, which UndoClear can bring back.
    void ClearLog();
    void UndoClear();

signals:
    void DoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool ViewAtBottom() const;
    void DeleteLastClearedLine();

    std::vector<QString> clearedTexts_;
};
