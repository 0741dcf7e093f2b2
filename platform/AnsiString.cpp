// Conversion between Windows-1251 bytes and Unicode. Bytes below 0x80 are ASCII;
// 0xC0..0xFF are the Cyrillic letters U+0410..U+044F in order; the block
// 0x80..0xBF is a table. The one byte 1251 leaves unassigned (0x98) and any
// character 1251 cannot hold become '?'.
#include "platform/AnsiString.h"

#include <QList>

#include <array>

namespace {

constexpr std::array<char16_t, 64> kHighBlock = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    u'?',   0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

char16_t toUnicode(unsigned char byte)
{
    if (byte < 0x80) return byte;
    if (byte >= 0xC0) return static_cast<char16_t>(0x0410 + (byte - 0xC0));
    // Only 0x80..0xBF gets this far, so the index stays within 0..63: byte 0xB9 reads entry 57,
    // U+2116.
    return kHighBlock[byte - 0x80];
}

char toCp1251(char32_t code)
{
    if (code < 0x80) return static_cast<char>(code);
    if (code >= 0x0410 && code <= 0x044F) return static_cast<char>(0xC0 + (code - 0x0410));
    // Searches the table backwards, from character to position: U+20AC stands at index 8 and
    // becomes byte 0x88.
    for (std::size_t i = 0; i < kHighBlock.size(); ++i)
        if (kHighBlock[i] == code && code != u'?') return static_cast<char>(0x80 + i);
    return '?';
}

} // namespace

// Takes the bytes as they are, without conversion or check; the caller vouches that they are 1251
// text.
AnsiString AnsiString::fromBytes(std::string bytes)
{
    AnsiString text;
    text.bytes_ = std::move(bytes);
    return text;
}

AnsiString AnsiString::fromQString(const QString& text)
{
    std::string bytes;
    bytes.reserve(text.size());
    // Walking UTF-32 code points makes a character stored as a surrogate pair one '?' instead of
    // two. The reserved size counts UTF-16 units, so it is never too small.
    for (char32_t code : text.toUcs4()) bytes.push_back(toCp1251(code));
    return fromBytes(std::move(bytes));
}

// Malformed UTF-8 decodes to U+FFFD, which 1251 lacks, so it ends as '?' rather than as an error.
AnsiString AnsiString::fromUtf8(std::string_view utf8)
{
    return fromQString(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

QString AnsiString::toQString() const
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes_.size()));
    // Each byte gives exactly one UTF-16 unit, so the reserved length is exact and positions agree
    // in both forms.
    for (unsigned char byte : bytes_) text.append(QChar(toUnicode(byte)));
    return text;
}

std::string AnsiString::toUtf8() const
{
    return toQString().toStdString();
}

AnsiString& AnsiString::operator+=(const AnsiString& other)
{
    bytes_ += other.bytes_;
    return *this;
}

// The length comes with the literal, so an embedded zero byte does not cut the text short.
AnsiString operator""_a(const char* utf8, std::size_t length)
{
    return AnsiString::fromUtf8(std::string_view(utf8, length));
}
