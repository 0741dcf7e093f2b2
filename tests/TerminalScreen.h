// A terminal's screen as the console's progress line uses it, rebuilt from the
// bytes a process wrote: printable UTF-8 characters one column each, wrapped at the
// width with the wrap left pending at the last column (as xterm does), carriage
// return, line feed, erase to the end of the line (ESC [ K), cursor up (ESC [ n A)
// and erase to the end of the screen (ESC [ J). Lines() gives the screen's logical
// lines: rows joined where the terminal wrapped them, trailing blanks dropped, so a
// line printed behind a progress line left standing shows glued to it.
#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>

#include <algorithm>

class TerminalScreen {
public:
    explicit TerminalScreen(int width) : width_(width) { rows_.append(Row{}); }

    void Feed(const QByteArray& bytes)
    {
        const QString text = QString::fromUtf8(bytes);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == QLatin1Char('\033') && i + 1 < text.size() && text[i + 1] == QLatin1Char('[')) {
                qsizetype end = i + 2;
                while (end < text.size() && text[end].isDigit()) ++end;
                if (end < text.size()) Control(text.mid(i + 2, end - i - 2).toInt(), text[end]);
                i = end;
            } else if (c == QLatin1Char('\r')) {
                column_ = 0;
                wrapPending_ = false;
            } else if (c == QLatin1Char('\n')) {
                NextRow(false);
            } else {
                Put(c);
            }
        }
    }

    QStringList Lines() const
    {
        QStringList lines;
        for (const Row& row : rows_) {
            if (row.continued && !lines.isEmpty())
                lines.last() += row.cells;
            else
                lines.append(row.cells);
        }
        for (QString& line : lines) line.remove(QRegularExpression(QStringLiteral(" +$")));
        while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }

private:
    struct Row {
        QString cells;
        bool continued = false; // the row before wrapped into it
    };

    void Control(int count, QChar command)
    {
        if (command == QLatin1Char('K')) {
            rows_[row_].cells.truncate(column_);
        } else if (command == QLatin1Char('J')) {
            rows_[row_].cells.truncate(column_);
            rows_.resize(row_ + 1);
        } else if (command == QLatin1Char('A')) {
            row_ = std::max(0, row_ - std::max(1, count));
        }
        wrapPending_ = false;
    }

    void NextRow(bool wrapped)
    {
        ++row_;
        if (row_ == rows_.size()) rows_.append(Row{});
        if (wrapped) rows_[row_].continued = true;
        wrapPending_ = false;
        if (wrapped) column_ = 0;
    }

    void Put(QChar c)
    {
        if (wrapPending_) NextRow(true);
        QString& cells = rows_[row_].cells;
        if (cells.size() < column_) cells += QString(column_ - cells.size(), QLatin1Char(' '));
        if (cells.size() == column_)
            cells += c;
        else
            cells[column_] = c;
        if (column_ == width_ - 1)
            wrapPending_ = true;
        else
            ++column_;
    }

    int width_;
    QVector<Row> rows_;
    int row_ = 0;
    int column_ = 0;
    bool wrapPending_ = false;
};
