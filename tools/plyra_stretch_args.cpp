/*
 * Turns a list of arguments into a StretchCommand in two stages: a loop parts options from
 * operands, then the values are checked, alone and against each other, and copied in. The first
 * thing found wrong ends the parse with a command that carries only a kind and a message, so the
 * order of the checks decides which message the user gets. Whole numbers stay long until their
 * ranges are checked, and are narrowed to int only at the end.
 */
#include "tools/plyra_stretch_args.h"

#include "wave/Stretch.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// strtod stops at the first character it cannot use, so the text counts only if the stop is at its
// end: "1.5x" gives nothing. "inf" and "nan" do parse, and isfinite turns them away.
std::optional<double> Number(const std::string& text)
{
    // An embedded NUL would end c_str() early and hide whatever follows it.
    if (text.empty() || text.find('\0') != std::string::npos) return std::nullopt;
    char* end = nullptr;
    // strtod sets errno but does not clear it, so an old ERANGE would refuse a good number.
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (*end != '\0' || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<long> Whole(const std::string& text)
{
    if (text.empty() || text.find('\0') != std::string::npos) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    // Base 10 is fixed: "010" is ten, while "0x10" and "1.5" stop early and are refused.
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE) return std::nullopt;
    return v;
}

StretchCommand Refused(StretchCommand::Kind kind, std::string message)
{
    StretchCommand c;
    c.kind = kind;
    c.message = std::move(message);
    return c;
}

}  // namespace

StretchCommand ParseStretchCommand(const std::vector<std::string>& args)
{
    using Kind = StretchCommand::Kind;
    StretchCommand command;
    std::optional<long> channels, rate;
    // The form asked for, and how (for a refusal of two that differ).
    std::optional<StretchForm> form;
    std::string formAsked;
    // Asking twice for the same form is accepted. A different one returns false and leaves
    // formAsked with the first spelling, so "--classic --form splice" is refused naming both as
    // typed.
    const auto askForm = [&](StretchForm asked, const std::string& how) {
        if (form && *form != asked) return false;
        if (!form) formAsked = how;
        form = asked;
        return true;
    };
    std::vector<std::string> operands;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Help ends the parse at once, whatever follows, but a mistake earlier in the line is
        // reported instead.
        if (arg == "--help" || arg == "-h") return Refused(Kind::help, {});
        if (arg == "--classic") {
            if (!askForm(StretchForm::Classic, arg))
                return Refused(Kind::bad_line, formAsked + " and --classic ask for two forms: give one");
        } else if (arg == "--form") {
            if (i + 1 >= args.size()) return Refused(Kind::bad_line, "--form needs a name: classic or splice");
            const std::string& name = args[++i];
            if (name != "classic" && name != "splice")
                return Refused(Kind::bad_line, "--form takes classic or splice, not '" + name + "'");
            if (!askForm(name == "classic" ? StretchForm::Classic : StretchForm::Splice, "--form " + name))
                return Refused(Kind::bad_line, formAsked + " and --form " + name + " ask for two forms: give one");
        } else if (arg == "--channels" || arg == "--rate") {
            if (i + 1 >= args.size()) return Refused(Kind::bad_line, arg + " needs a number");
            // A repeated option overwrites the earlier value, so the last one counts.
            std::optional<long>& value = arg == "--channels" ? channels : rate;
            value = Whole(args[++i]);
            // The index has moved on: args[i] is now the refused text, while arg still names the
            // option.
            if (!value) return Refused(Kind::bad_line, arg + " takes a whole number, not '" + args[i] + "'");
        } else if (arg.size() > 1 && arg[0] == '-' && !Number(arg)) {
            // A lone "-" and negative numbers do not come here but become operands, so a START of
            // -1 gets the message about its range further down.
            return Refused(Kind::bad_line, "unknown option '" + arg + "'");
        } else {
            operands.push_back(arg);
        }
    }
    if (operands.size() != 5) return Refused(Kind::bad_line, "needs IN OUT FACTOR START LENGTH");

    command.form = form.value_or(StretchForm::Splice);
    // The classic form reads the file as one stream of samples, and has no rate.
    if (command.form == StretchForm::Classic && (channels || rate))
        return Refused(Kind::bad_line,
                       std::string(channels ? "--channels" : "--rate") +
                           " has no meaning in the classic form, which reads IN as one stream of samples");
    if (channels && (*channels < 1 || *channels > kStretchMaxChannels))
        return Refused(Kind::bad_value, "--channels must be 1 to " + std::to_string(kStretchMaxChannels) + ", not " +
                                            std::to_string(*channels));
    if (rate && (*rate < 1 || *rate > kStretchMaxRate))
        return Refused(Kind::bad_value, "--rate must be 1 to " + std::to_string(kStretchMaxRate) +
                                            " frames a second, not " + std::to_string(*rate));
    // Number has already refused nan, which would slip through the comparisons below because each
    // of them is false for it.
    const std::optional<double> factor = Number(operands[2]);
    // Compared in single precision, as the run takes it, once it is known to fit in one.
    if (!factor || std::fabs(*factor) > 1e30 || float(*factor) < kStretchMinFactor ||
        float(*factor) > kStretchMaxFactor)
        return Refused(Kind::bad_value, "FACTOR must be a number from 0.0079 to 4, not '" + operands[2] + "'");
    const std::optional<double> start = Number(operands[3]);
    if (!start || *start < 0.0)
        return Refused(Kind::bad_value, "START must be a number of seconds from 0 on, not '" + operands[3] + "'");
    const std::optional<long> length = Whole(operands[4]);
    // 2147483647 is the largest 32-bit int, which keeps the narrowing of lengthSec exact.
    if (!length || *length < 1 || *length > 2147483647L)
        return Refused(Kind::bad_value,
                       "LENGTH must be a whole number of seconds, at least 1, not '" + operands[4] + "'");
    // In single precision, as the run takes it: a start just before a long length may round up
    // to it.
    if (double(float(*start)) >= double(*length))
        return Refused(Kind::bad_value,
                       "START " + operands[3] + " is not before the end of the sound (LENGTH " + operands[4] + " s)");

    command.in = operands[0];
    command.out = operands[1];
    command.channels = int(channels.value_or(1));
    command.rateHz = int(rate.value_or(44100));
    command.factor = float(*factor);
    // The rounding allowed for above: 16777215.9 becomes 16777216 here, so with a LENGTH of
    // 16777216 it has already been refused.
    command.start = float(*start);
    command.lengthSec = int(*length);
    return command;
}
