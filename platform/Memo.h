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
// New lines scroll into view whenever the view is at the end, however it got there
// (the scroll bar, the wheel, Ctrl+End, a resize), and a resize keeps a view at the
// end there; a reader who scrolled up keeps their place. Ctrl+End shows the whole
// last line. The program's own lines are no undo steps:
// undo (Ctrl+Z, or the context menu) brings back what ClearLog removed, most recent
// clear first, ahead of the lines added since. DeleteLastLine on a cleared log
// removes the last line that undo would bring back, as if the log had never been
// cleared. The document keeps no undo history of its own, since it would hold
// every added line.
//
// Whoever listens to the log without reading its text hears each line once, as
// LineFinal, when it can no longer change (FinalLines): a line added by AddLine at
// once; a provisional line (a pass's opening line, which its verdict replaces) once
// another line follows it, and never when DeleteLastLine takes it back. A clear, an
// undo or the user's typing changes what the box shows, not what was heard.
#pragma once

#include "platform/AnsiString.h"
#include "platform/FinalLines.h"

#include <QPlainTextEdit>
#include <QStringList>

#include <optional>
#include <vector>

class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent);

    void AddLine(const AnsiString& line);
    // Adds a line that the next DeleteLastLine may take back.
    void AddProvisionalLine(const AnsiString& line);
    void DeleteLastLine();
    QStringList Lines() const;

    // Removes all text, which UndoClear can bring back.
    void ClearLog();
    void UndoClear();
    // The log's end shown whole, or its start, as Ctrl+End and Ctrl+Home show them.
    void ShowEnd();
    void ShowStart();

signals:
    void DoubleClicked();
    void LineFinal(const QString& line);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Append(const QString& line);
    void ViewMoved(int value);
    void RangeChanged();
    void DeleteLastClearedLine();

    FinalLines finalLines_{[this](const AnsiString& line) { emit LineFinal(line.toQString()); }};
    bool following_ = true; // the view was at the end when it last moved

    std::vector<QString> clearedTexts_;
};
