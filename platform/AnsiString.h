// The program's string type: 8-bit text in code page 1251.
//
// All texts of the program are held and joined as Windows-1251 bytes. They become
// Unicode only where they meet the toolkit (toQString) or the terminal (toUtf8).
// Literals in the sources are UTF-8; the _a suffix turns one into 1251 bytes, so
// "Cобств."_a keeps its Latin C (byte 0x43) and its Cyrillic rest.
#pragma once

#include <QString>
#include <string>

class AnsiString {
public:
    AnsiString() = default;

    static AnsiString fromBytes(std::string bytes);
    static AnsiString fromUtf8(std::string_view utf8);
    static AnsiString fromQString(const QString& text);

    const std::string& bytes() const { return bytes_; }
    bool isEmpty() const { return bytes_.empty(); }
    std::size_t length() const { return bytes_.size(); }

    // Replaces the text by these bytes, in the storage it has when they fit.
    void assign(std::string_view bytes) { bytes_.assign(bytes); }

    QString toQString() const;
    std::string toUtf8() const;

    AnsiString& operator+=(const AnsiString& other);
    friend AnsiString operator+(AnsiString left, const AnsiString& right) { return left += right; }
    friend bool operator==(const AnsiString&, const AnsiString&) = default;

private:
    std::string bytes_;
};

AnsiString operator""_a(const char* utf8, std::size_t length);
