// A multi-line, editable text box holding the search log, one entry a line.
//
// Its lines are the document's blocks, except that an empty block after the final
// line break is not a line: DeleteLastLine then removes the line before it, and
// AddLine fills it rather than leaving an empty line between. A line added scrolls
// into view, as a log should.
#pragma once

#include "AnsiString.h"

#include <QPlainTextEdit>
#include <QStringList>

class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent);

    void AddLine(const AnsiString& line);
    void DeleteLastLine();
    QStringList Lines() const;

signals:
    void DoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
