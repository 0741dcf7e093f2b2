// Options are "--name value" or "--name=value"; a repeated option keeps its last
// value. --help and --version answer at once, whatever follows them.
#include "ConsoleCommandLine.h"

#include <charconv>

namespace {

const std::string kFrom = "--from";
const std::string kWorkers = "--workers";
const std::string kTo = "--to";

bool takesValue(const std::string& name)
{
    return name == kFrom || name == kWorkers || name == kTo;
}

// Decimal digits and nothing else around them; a minus sign is read, and then
// fails every range.
std::optional<int> wholeNumber(const std::string& text)
{
    int value = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    if (text.empty() || error != std::errc() || end != last) return std::nullopt;
    return value;
}

} // namespace

ConsoleCommandLine::ConsoleCommandLine(const std::vector<std::string>& arguments, int processorCount)
    : processorCount_(processorCount)
{
    ValueTexts texts;
    if (collect(arguments, texts)) check(texts);
}

// Sorts the arguments into option texts; false when the line is already answered
// (help, version) or refused.
bool ConsoleCommandLine::collect(const std::vector<std::string>& arguments, ValueTexts& texts)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help") request_ = Request::Help;
        if (argument == "--version") request_ = Request::Version;
        if (request_ != Request::Run) return false;

        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        if (!takesValue(name)) {
            refuse("unknown option '" + argument + "' (see --help)");
            return false;
        }
        if (equals != std::string::npos)
            texts[name] = argument.substr(equals + 1);
        else
            texts[name] = i + 1 < arguments.size() ? arguments[++i] : std::string();
    }
    return true;
}

void ConsoleCommandLine::check(const ValueTexts& texts)
{
    from_ = checkedValue(texts, kFrom, kLowestExponent, kHighestStartExponent).value_or(from_);
    if (request_ == Request::Refused) return;
    workers_ = checkedValue(texts, kWorkers, 1, processorCount_).value_or(workers_);
    if (request_ == Request::Refused) return;
    to_ = checkedValue(texts, kTo, from_, kHighestLastExponent);
}

// The option's value when it was given and lies in [low, high]; refuses the line
// when it was given otherwise.
std::optional<int> ConsoleCommandLine::checkedValue(const ValueTexts& texts, const std::string& name,
                                                    int low, int high)
{
    const auto given = texts.find(name);
    if (given == texts.end()) return std::nullopt;
    const std::optional<int> value = wholeNumber(given->second);
    if (value && *value >= low && *value <= high) return value;
    const std::string got = given->second.empty() ? "nothing" : "'" + given->second + "'";
    refuse(name + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high)
           + ", got " + got);
    return std::nullopt;
}

void ConsoleCommandLine::refuse(const std::string& why)
{
    request_ = Request::Refused;
    refusal_ = why;
}

std::string ConsoleCommandLine::usage() const
{
    using std::to_string;
    return "Usage: orvalis-console [--from N] [--workers K] [--to M]\n"
           "Searches for even perfect numbers 2^(n-1)*(2^n - 1) by trial division of 2^n - 1,\n"
           "from n = N upwards, and prints the search log.\n"
           "\n"
           "  --from N     the exponent to start from, " + to_string(kLowestExponent) + " to "
           + to_string(kHighestStartExponent) + " (default " + to_string(kDefaultStartExponent) + ")\n"
           "  --workers K  worker threads, 1 to " + to_string(processorCount_)
           + " (the processor count; default 1)\n"
           "  --to M       stop after the verdict of exponent M, N to " + to_string(kHighestLastExponent) + "\n"
           "               (default: run until interrupted)\n"
           "  --help       show this text and exit\n"
           "  --version    show the version and exit\n"
           "\n"
           "Ctrl-C (SIGINT) or SIGTERM stops the search as the window's Stop button does.\n"
           "Exit status: 0 when the search ends or is stopped, 2 for a bad command line.\n";
}
