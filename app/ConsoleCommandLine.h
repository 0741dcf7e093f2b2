// The console program's command line: the run it asks for, or why it is refused.
//
// The whole line is read before anything starts, so a refused line starts nothing.
// A refusal is one line naming the option and the range its value must fall in.
// The ranges are the window's own: the starting exponent is one of its list (1 to
// 130), the worker count one of its processor list; the last exponent may not lie
// before the first.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

class ConsoleCommandLine {
public:
    enum class Request { Run, Help, Version, Refused };

    static constexpr int kLowestExponent = 1;
    static constexpr int kHighestStartExponent = 130;
    // The largest n whose perfect number 2^(n-1)*(2^n - 1) stays finite in the
    // 80-bit extended real the verdict is computed in.
    static constexpr int kHighestLastExponent = 8192;
    static constexpr int kDefaultStartExponent = 3;

    // arguments: the command line without the program name.
    ConsoleCommandLine(const std::vector<std::string>& arguments, int processorCount);

    Request request() const { return request_; }
    int from() const { return from_; }
    int workers() const { return workers_; }
    std::optional<int> to() const { return to_; } // none: until interrupted
    const std::string& refusal() const { return refusal_; }

    std::string usage() const;

private:
    // Option name -> the text given for it (the last one given); empty when no
    // value followed the option.
    using ValueTexts = std::map<std::string, std::string>;

    bool collect(const std::vector<std::string>& arguments, ValueTexts& texts);
    void check(const ValueTexts& texts);
    std::optional<int> checkedValue(const ValueTexts& texts, const std::string& name, int low, int high);
    void refuse(const std::string& why);

    int processorCount_;
    Request request_ = Request::Run;
    int from_ = kDefaultStartExponent;
    int workers_ = 1;
    std::optional<int> to_;
    std::string refusal_;
};
