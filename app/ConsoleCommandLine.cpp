// Options are "--name value" or "--name=value", each at most once, but for
// --skip-beyond-reach, which takes no value. --help (-h) and --version (-V) answer
// at once, whatever follows them.
#include "app/ConsoleCommandLine.h"

#include "factoring/FactoringProcess.h"
#include "platform/SystemInfo.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace {

// Turns the argument list into a run's settings or a refusal while the object is constructed:
// collect sorts the arguments into a map of option texts, then check converts them, tests their
// ranges and fills the members. request_ carries the outcome from step to step; it starts as Run,
// and the first step that changes it ends the reading. Refusals echo the user's text through
// escaped. The usage text takes its upper limits from the same constants and processor count as
// the checks.
const std::string kFrom = "--from";
const std::string kWorkers = "--workers";
const std::string kTo = "--to";
const std::string kFormat = "--format";
const std::string kFactoringBudget = "--factoring-budget";
const std::string kSkipBeyondReach = "--skip-beyond-reach";
const std::string kCheckpoint = "--checkpoint";

// Names are matched exactly, case included. A further format also has to be named by hand in the
// refusal of checkFormat and in the usage text.
const std::array<std::pair<std::string, ConsoleCommandLine::Format>, 4> kFormats{{
    {"text", ConsoleCommandLine::Format::Text},
    {"tsv", ConsoleCommandLine::Format::Tsv},
    {"json", ConsoleCommandLine::Format::Json},
    {"jsonl", ConsoleCommandLine::Format::JsonLines},
}};

// A name not listed here is refused by collect as unknown, so a new option with a value must be
// added here as well as read in check.
bool takesValue(const std::string& name)
{
    return name == kFrom || name == kWorkers || name == kTo || name == kFormat || name == kFactoringBudget
        || name == kCheckpoint;
}

// An empty text becomes the bare word nothing, so "--to" as the last argument is refused with "got
// nothing" and not with a pair of empty quotes.
std::string quoted(const std::string& text)
{
    return text.empty() ? "nothing" : "'" + ConsoleCommandLine::escaped(text) + "'";
}

std::string hexEscape(const char* form, unsigned code)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, form, code);
    return buffer;
}

} // namespace

ConsoleCommandLine::ConsoleCommandLine(const std::vector<std::string>& arguments, int processorCount)
    : processorCount_(processorCount), workers_(processorCount)
{
    // Needed only during construction: check copies what it accepts into the members. When collect
    // answers or refuses the line, the values are never looked at.
    ValueTexts texts;
    if (collect(arguments, texts)) check(texts);
}

// Sorts the arguments into option texts; false when the line is already answered
// (help, version) or refused.
bool ConsoleCommandLine::collect(const std::vector<std::string>& arguments, ValueTexts& texts)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Only an argument in option position is tested: in "--checkpoint --help" the second word
        // is taken as the file name. An unknown option standing before --help is refused first.
        if (argument == "--help" || argument == "-h") request_ = Request::Help;
        if (argument == "--version" || argument == "-V") request_ = Request::Version;
        if (request_ != Request::Run) return false;

        const std::size_t equals = argument.find('=');
        // Without an equals sign, find gives npos and the name is the whole argument. Only the
        // first sign splits, so "--checkpoint=a=b" names the file a=b.
        const std::string name = argument.substr(0, equals);
        if (name == kSkipBeyondReach) {
            if (!collectFlag(argument)) return false;
            continue;
        }
        if (!takesValue(name)) {
            refuse("unknown option " + quoted(argument) + " (see --help)");
            return false;
        }
        // Tested before the text is stored, since assigning to the map would quietly let the last
        // value win. An option given with an empty value counts as given too.
        if (texts.count(name) != 0) {
            refuse(name + " is given more than once, which is ambiguous; give it once");
            return false;
        }
        // The next argument is taken whatever it looks like, and ++i keeps the loop from reading
        // it again: "--from --to" gives --from the text "--to", which its range check refuses.
        // With no argument left the text is empty, just as for "--to=".
        if (equals != std::string::npos)
            texts[name] = argument.substr(equals + 1);
        else
            texts[name] = i + 1 < arguments.size() ? arguments[++i] : std::string();
    }
    return true;
}

// A flag takes no value and is given once.
bool ConsoleCommandLine::collectFlag(const std::string& argument)
{
    // The name has already matched, so any difference is an equals sign and what follows it; even
    // "--skip-beyond-reach=" is refused.
    if (argument != kSkipBeyondReach) {
        refuse(kSkipBeyondReach + " takes no value, got " + quoted(argument));
        return false;
    }
    if (skipBeyondReach_) {
        refuse(kSkipBeyondReach + " is given more than once, which is ambiguous; give it once");
        return false;
    }
    skipBeyondReach_ = true;
    return true;
}

void ConsoleCommandLine::check(const ValueTexts& texts)
{
    // An absent option and a refused one both come back as none, leaving the default in place;
    // request_ tells them apart. It is tested after each value so that a later refusal can't
    // overwrite the first one's text.
    from_ = checkedValue(texts, kFrom, kLowestExponent, kHighestExponent).value_or(from_);
    if (request_ == Request::Refused) return;
    workers_ = checkedValue(texts, kWorkers, 1, processorCount_).value_or(workers_);
    if (request_ == Request::Refused) return;
    // Has to come after from_ is settled, which is its lower bound: "--from 100 --to 50" is
    // refused with the range 100 to 8192. Without --from the bound is the default 3, so "--to 2"
    // is refused as well.
    to_ = checkedValue(texts, kTo, from_, kHighestExponent);
    if (request_ == Request::Refused) return;
    // Zero is a valid budget and differs from none, which stands for an option not given.
    factoringBudget_ = checkedValue(texts, kFactoringBudget, 0, kLongestFactoringBudget);
    if (request_ == Request::Refused) return;
    if (const auto given = texts.find(kCheckpoint); given != texts.end()) {
        // Only an empty path is refused here; the file itself is not touched while the line is
        // read.
        if (given->second.empty()) return refuse(kCheckpoint + " takes the path of a file, got nothing");
        checkpoint_ = given->second;
    }
    checkFormat(texts);
}

// The option's value when it was given and lies in [low, high]; refuses the line
// when it was given otherwise.
std::optional<int> ConsoleCommandLine::checkedValue(const ValueTexts& texts, const std::string& name,
                                                    int low, int high)
{
    const auto given = texts.find(name);
    if (given == texts.end()) return std::nullopt;
    // Malformed text, an empty one and a number past int all give none here, and so share the
    // refusal of a number out of range.
    const std::optional<int> value = wholeNumber(given->second);
    if (value && *value >= low && *value <= high) return value;
    refuse(name + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high)
           + ", got " + quoted(given->second));
    return std::nullopt;
}

void ConsoleCommandLine::checkFormat(const ValueTexts& texts)
{
    const auto given = texts.find(kFormat);
    if (given == texts.end()) return;
    for (const auto& [name, format] : kFormats)
        if (given->second == name) {
            format_ = format;
            return;
        }
    refuse(kFormat + " takes text, tsv, json or jsonl, got " + quoted(given->second));
}

void ConsoleCommandLine::refuse(const std::string& why)
{
    request_ = Request::Refused;
    refusal_ = why;
}

// C0 controls and DEL are single bytes; the C1 controls U+0080 to U+009F are the
// two-byte UTF-8 sequences C2 80 to C2 9F, which a UTF-8 terminal obeys as well.
std::string ConsoleCommandLine::escaped(const std::string& text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, a byte from 0x80 up would be negative and pass the test for below
        // 0x20, so UTF-8 letters would come out as escapes.
        const auto byte = static_cast<unsigned char>(text[i]);
        // At the end of the text this is 0, outside 0x80 to 0x9f, so a final lone C2 is copied as
        // it is.
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
        if (byte == '\\') result += "\\\\";
        else if (byte == '\n') result += "\\n";
        else if (byte == '\r') result += "\\r";
        else if (byte == '\t') result += "\\t";
        else if (byte < 0x20 || byte == 0x7f) result += hexEscape("\\x%02x", byte);
        else if (byte == 0xc2 && next >= 0x80 && next <= 0x9f) result += hexEscape("\\u%04x", text[++i] & 0xffu);
        else result += text[i];
    }
    return result;
}

// Decimal digits and nothing else around them; a minus sign is read, and then
// fails every range.
std::optional<int> ConsoleCommandLine::wholeNumber(const std::string& text)
{
    int value = 0;
    const char* last = text.data() + text.size();
    // For "12x" the reading stops at the x, short of last; 99999999999 sets an error because it
    // does not fit an int. Both give none, while "007" gives 7.
    const auto [end, error] = std::from_chars(text.data(), last, value);
    if (text.empty() || error != std::errc() || end != last) return std::nullopt;
    return value;
}

std::string ConsoleCommandLine::usage() const
{
    using std::to_string;
    // Serves as both the upper limit and the default of --workers, as in the constructor and
    // check.
    const std::string processors = to_string(processorCount_);
    return "Usage: orvalis-console [--from N] [--to M] [--workers K] [--format text|tsv|json|jsonl]\n"
           "                      [--factoring-budget S] [--skip-beyond-reach] [--checkpoint FILE]\n"
           "Searches for even perfect numbers 2^(n-1)*(2^n - 1) by trial division of 2^n - 1,\n"
           "from n = N upwards, and prints the search log.\n"
           "\n"
           "  --from N       the exponent to start from, " + to_string(kLowestExponent) + " to "
           + to_string(kHighestExponent) + " (default " + to_string(kDefaultStartExponent) + ")\n"
           "  --to M         stop after the verdict of exponent M, N to " + to_string(kHighestExponent) + "\n"
           "                 (default: run until interrupted)\n"
           "  --workers K    worker threads, 1 to " + processors + " (the processors this process may\n"
           "                 run on, at most " + to_string(kMaxWorkers) + "; default " + processors + ")\n"
           "  --format F     text: the window's log (default);\n"
           "                 tsv: a header line, then one row per completed pass:\n"
           "                      n, verdict (perfect or not), divisors recorded, their sum,\n"
           "                      the pass's time in seconds;\n"
           "                 json: one JSON document, an array of one object per completed\n"
           "                      pass with the same fields, an object a line;\n"
           "                 jsonl: the same objects as JSON Lines, one a line\n"
           "                 An interrupted pass gives no row. The sum is the total as the\n"
           "                 search adds it in the 80-bit extended real, to 19 significant\n"
           "                 digits: not an exact integer once it passes 2^64.\n"
           "  --factoring-budget S\n"
           "                 the processor seconds 2^n - 1 may be factored for when the\n"
           "                 built-in tables do not hold it, 0 to " + to_string(kLongestFactoringBudget) + " (default "
           + to_string(FactoringProcess::kBudgetSeconds) + "); 0 factors\n"
           "                 nothing past them\n"
           "  --skip-beyond-reach\n"
           "                 a pass that cannot end (its divisors cannot be listed nor\n"
           "                 scanned) is passed over with a verdict of its own, as\n"
           "                 2^n - 1 is then proven composite, and the search goes on\n"
           "  --checkpoint FILE\n"
           "                 keep where a stopped pass stood in FILE (once a minute and at\n"
           "                 the stop), and go on from it when it is of the first pass,\n"
           "                 with these workers; the pass's verdict takes it away\n"
           "  -h, --help     show this text and exit\n"
           "  -V, --version  show the version and exit\n"
           "Each option may be given once.\n"
           "\n"
           "The proven factorisations of 2^n - 1 are kept between runs, one file per n, in\n"
           "$XDG_CACHE_HOME/orvalis (~/.cache/orvalis when XDG_CACHE_HOME is unset, empty\n"
           "or relative); removing them costs only the time to factor again.\n"
           "\n"
           "Ctrl-C (SIGINT), SIGTERM, SIGHUP, SIGUSR1 or SIGUSR2 stops the search as the\n"
           "window's Stop button does; one ignored when the program starts stays ignored.\n"
           "Exit status:\n"
           "  0    the run ended as asked: the verdict of M was shown, or, without --to,\n"
           "       the search was stopped by a signal\n"
           "  130  with --to, stopped by SIGINT before the verdict of M (143: by SIGTERM,\n"
           "       129: by SIGHUP, 138 and 140: by SIGUSR1 and SIGUSR2); the log is\n"
           "       complete up to the stop\n"
           "  1    the log could not be written to standard output (or its reader took\n"
           "       nothing for half a second after a stop), or the search failed\n"
           "  141  the reader of standard output went away (a pipe closed, as by head);\n"
           "       the search was stopped, nothing is reported\n"
           "  2    a bad command line; nothing was started\n"
           "  3    with --to, a pass up to M can never end (beyond the search's reach):\n"
           "       every verdict before it is printed, standard error says which and why\n";
}
