// The checkpoint's text, written and parsed (see PassCheckpoint.h).
#include "search/PassCheckpoint.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Writes a checkpoint as header lines and one line a slice, and reads it back in the same order.
// Parse splits the text into lines and words, then hands each slice line to SliceOf, which checks
// its fields with WholeIn and FromHex. A field that fails gives an empty optional that is passed
// up, so the caller gets a whole checkpoint or none. The words are views into the caller's text;
// what the checkpoint keeps is copied out of them.
constexpr std::size_t kExtendedBytes = 10;
constexpr char kHeader[] = "orvalis checkpoint";

std::string Hex(Extended value)
{
    unsigned char bytes[sizeof(Extended)] = {};
    // Copies just the ten value bytes, as the rest of the type's size is padding with no defined
    // content.
    std::memcpy(bytes, &value, kExtendedBytes);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    // Runs from the last byte to the first, so the sign and exponent come first: 1 is written
    // 3fff8000000000000000.
    for (std::size_t i = kExtendedBytes; i-- > 0;) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// A finite, non-negative extended real from its twenty digits.
std::optional<Extended> FromHex(std::string_view text)
{
    if (text.size() != 2 * kExtendedBytes) return std::nullopt;
    unsigned char bytes[sizeof(Extended)] = {};
    for (std::size_t i = 0; i < kExtendedBytes; ++i) {
        unsigned value = 0;
        // Undoes the reversal in Hex: byte 0 is read from offset 18, byte 9 from offset 0.
        const char* first = text.data() + 2 * (kExtendedBytes - 1 - i);
        const auto [end, error] = std::from_chars(first, first + 2, value, 16);
        if (error != std::errc() || end != first + 2) return std::nullopt;
        bytes[i] = static_cast<unsigned char>(value);
    }
    Extended value = 0;
    std::memcpy(&value, bytes, kExtendedBytes);
    // Ten arbitrary bytes may also spell an infinity, a NaN or a negative number, so the value is
    // checked after the copy.
    if (!std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

template <typename Number>
std::optional<Number> WholeIn(std::string_view text, Number lowest, Number highest)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it can't use, so the end must be compared too: "12x"
    // would otherwise pass as 12. A number too large for the type comes back as an error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// Two spaces in a row give an empty word between them, which upsets the word counts the callers
// check.
std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    while (!line.empty()) {
        const std::size_t space = line.find(' ');
        words.push_back(line.substr(0, space));
        if (space == std::string_view::npos) break;
        line.remove_prefix(space + 1);
    }
    return words;
}

// The outer optional says whether the line is valid, the inner one whether the slice has a state.
std::optional<std::optional<SliceCheckpoint>> SliceOf(const std::vector<std::string_view>& words)
{
    if (words.size() == 3 && words[2] == "none") return std::optional<SliceCheckpoint>{};
    if (words.size() != 7) return std::nullopt;
    const std::string_view through = words[2];
    // Checked before the conversion, so Whole gets nothing but digits. Refusing a leading zero
    // also refuses 0 itself.
    if (through.empty() || through.size() > 4000 || through.front() == '0'
        || !std::ranges::all_of(through, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    SliceCheckpoint slice;
    slice.recordedThrough = Whole(std::string(through));
    const auto count = WholeIn<std::uint64_t>(words[3], 1, UINT64_MAX);
    const auto sum = FromHex(words[4]);
    const auto floor = FromHex(words[5]);
    const auto finds = WholeIn<std::int64_t>(words[6], 1, INT64_MAX);
    if (!count || !sum || !floor || !finds) return std::nullopt;
    slice.count = *count;
    slice.sum = *sum;
    slice.lastCofactorFloor = *floor;
    slice.finds = *finds;
    // Wrapped explicitly, so that both optionals hold a value.
    return std::optional<SliceCheckpoint>{slice};
}

} // namespace

bool PassCheckpoint::Useful() const
{
    return std::ranges::any_of(slices, [](const auto& slice) { return slice.has_value(); });
}

std::string PassCheckpoint::Text() const
{
    std::string text = std::string(kHeader) + "\nversion " + version + "\nn " + std::to_string(n) + "\nworkers "
                     + std::to_string(Workers()) + '\n';
    for (std::size_t i = 0; i < slices.size(); ++i) {
        text += "slice " + std::to_string(i);
        if (const auto& slice = slices[i])
            text += ' ' + slice->recordedThrough.get_str() + ' ' + std::to_string(slice->count) + ' ' + Hex(slice->sum)
                  + ' ' + Hex(slice->lastCofactorFloor) + ' ' + std::to_string(slice->finds);
        else
            text += " none";
        text += '\n';
    }
    return text;
}

std::optional<PassCheckpoint> PassCheckpoint::Parse(std::string_view text)
{
    // The size is checked before anything is allocated. The final newline ensures that the find
    // below succeeds for every line.
    if (text.size() > kLargestText || !text.ends_with('\n')) return std::nullopt;
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() < 4 || lines[0] != kHeader) return std::nullopt;
    PassCheckpoint checkpoint;
    const std::vector<std::string_view> version = Words(lines[1]), n = Words(lines[2]), workers = Words(lines[3]);
    if (version.size() != 2 || version[0] != "version" || version[1].empty() || version[1].size() > 32) return std::nullopt;
    if (n.size() != 2 || n[0] != "n" || workers.size() != 2 || workers[0] != "workers") return std::nullopt;
    const auto exponent = WholeIn<int>(n[1], 1, 8192);
    const auto count = WholeIn<int>(workers[1], 1, kMostWorkers);
    // Four header lines and one a worker: "workers 2" needs exactly six lines. This keeps the
    // indexing of lines below in range.
    if (!exponent || !count || lines.size() != 4 + static_cast<std::size_t>(*count)) return std::nullopt;
    checkpoint.version = std::string(version[1]);
    checkpoint.n = *exponent;
    for (int i = 0; i < *count; ++i) {
        const std::vector<std::string_view> words = Words(lines[4 + static_cast<std::size_t>(i)]);
        // The index is compared as text, so slices must come in order and "01" is refused. Three
        // words at least let SliceOf read words[2].
        if (words.size() < 3 || words[0] != "slice" || words[1] != std::to_string(i)) return std::nullopt;
        const auto slice = SliceOf(words);
        if (!slice) return std::nullopt;
        // Stores the inner optional, so a "none" line still takes its place and Workers() equals
        // the count read.
        checkpoint.slices.push_back(*slice);
    }
    return checkpoint;
}
