// The console program's command line: the run it asks for, or why it is refused.
//
// The whole line is read before anything starts, so a refused line starts nothing.
// A refusal is one line naming the option and the range its value must fall in;
// whatever it echoes of the line has its control characters escaped, so it stays one
// line and sends nothing to a terminal. An option given twice is refused rather than
// one of its values guessed at. The worker count is one of the window's processor
// list; the starting exponent may go past the window's list (1 to 130) as far as the
// last one may, so a script can go on where an earlier run stopped; the last
// exponent may not lie before the first.
#pragma once


#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class ConsoleCommandLine {
public:
    enum class Request { Run, Help, Version, Refused };
    // What standard output carries: the window's log, or one row per completed pass.
    enum class Format { Text, Tsv, Json, JsonLines };

    static constexpr int kLowestExponent = 1;
    // The largest n whose perfect number 2^(n-1)*(2^n - 1) stays finite in the
    // 80-bit extended real the verdict is computed in.
    static constexpr int kHighestExponent = 8192;
    static constexpr int kDefaultStartExponent = 3;
    // The longest factoring budget taken, in seconds: thirty days.
    static constexpr int kLongestFactoringBudget = 30 * 24 * 3600;

    // arguments: the command line without the program name.
    ConsoleCommandLine(const std::vector<std::string>& arguments, int processorCount);

    Request request() const { return request_; }
    int from() const { return from_; }
    int workers() const { return workers_; }
    std::optional<int> to() const { return to_; } // none: until interrupted
    Format format() const { return format_; }
    // The processor seconds an exponent past the built-in tables may be factored
    // for; none: the program's own.
    std::optional<int> factoringBudget() const { return factoringBudget_; }
    // Whether a pass beyond reach is passed over, 2^n - 1 being proven composite.
    bool skipBeyondReach() const { return skipBeyondReach_; }
    // The checkpoint file the run goes on from and keeps; none without one.
    const std::optional<std::string>& checkpoint() const { return checkpoint_; }
    const std::string& refusal() const { return refusal_; }

    std::string usage() const;

    // A number as the options' values are read: decimal digits, leading zeros
    // included, after an optional minus sign (which every range then refuses); none
    // for a plus sign, a space, a base prefix or anything else, or past int.
    static std::optional<int> wholeNumber(const std::string& text);

    // The text with every control character written as a C escape (\n, \x1b, \u009b),
    // and the backslash doubled, so it reads back unambiguously.
    static std::string escaped(const std::string& text);

private:
    // Option name -> the text given for it; empty when no value followed the option.
    using ValueTexts = std::map<std::string, std::string>;

    bool collect(const std::vector<std::string>& arguments, ValueTexts& texts);
    bool collectFlag(const std::string& argument);
    void check(const ValueTexts& texts);
    std::optional<int> checkedValue(const ValueTexts& texts, const std::string& name, int low, int high);
    void checkFormat(const ValueTexts& texts);
    void refuse(const std::string& why);

    int processorCount_;
    Request request_ = Request::Run;
    int from_ = kDefaultStartExponent;
    int workers_;
    std::optional<int> to_;
    Format format_ = Format::Text;
    std::optional<int> factoringBudget_;
    bool skipBeyondReach_ = false;
    std::optional<std::string> checkpoint_;
    std::string refusal_;
};
