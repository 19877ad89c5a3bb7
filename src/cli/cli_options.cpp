// Command-line option parsing, on CLI11.
#include "cli/cli_options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

// The whole help text, printed for --help in place of CLI11's own (AddOptions turns that off). Its
// exit statuses for signals are 128 plus the signal's number: SIGINT is 2, so a Ctrl-C run ends
// with 130.
const char* const kCliUsage =
    "Usage: zembra-cli [options] FILE|FOLDER|- ...\n"
    "       zembra-cli --make-profile REFERENCE.mpg [--output MpegReference.ini]\n"
    "Checks MPEG-2 program stream files (.mpg, .mpeg, .vob) against a reference profile\n"
    "and prints each file's compliance report. A FOLDER is searched for .mpg, .mpeg and\n"
    ".vob files (any letter case) in it and below it; \"-\" reads one path per line from\n"
    "standard input (NUL-separated with -0), read as it comes. Each file is analysed in a\n"
    "worker process of its own.\n"
    "\n"
    "Options:\n"
    "  --profile PATH   reference profile (default: MpegReference.ini beside zembra-cli);\n"
    "                   one that cannot be read is a usage error\n"
    "                     zembra-cli --profile /srv/qc/hd.ini spot.mpg\n"
    "  --no-profile     no reference profile: no key is set\n"
    "                     zembra-cli --no-profile --format json spot.mpg\n"
    "  --format F       text (default), json (one document for the run), jsonl (one file's\n"
    "                   JSON object a line, as each file ends), junit (JUnit XML, a test\n"
    "                   suite per file) or html (a page with the verdict, the failures, the\n"
    "                   report and its graphs, to open in a browser or print)\n"
    "                     zembra-cli --format json spots/ | jq '.files[].verdict'\n"
    "                     zembra-cli --format jsonl - < list.txt | jq -r .verdict\n"
    "                     zembra-cli --format html --output spot.html spot.mpg\n"
    "  --output FILE    write the report(s) to FILE in the chosen format, atomically; text\n"
    "                   is also printed, as plain text with CRLF line ends in FILE\n"
    "                   (no output may name a file to analyse)\n"
    "                     zembra-cli --format junit --output qc.xml spots/\n"
    "  --output-dir DIR write a report a spot into DIR (made if missing), each named after\n"
    "                   its spot: spot.mpg.html, .txt, .json, .jsonl or .xml by --format,\n"
    "                   -2, -3 after a name already taken; html adds index.html, a list of\n"
    "                   every spot with its verdict and a link to its report\n"
    "                     zembra-cli --format html --output-dir /srv/qc/today/ spots/\n"
    "  --summary FILE   write one CSV row per file: verdict, duration, formats, bitrates,\n"
    "                   GOP length, failures and the first failure\n"
    "                     zembra-cli --summary today.csv /ingest/today\n"
    "  --jobs N         analyse N files at once (default: one per core)\n"
    "                     zembra-cli --jobs 4 --summary qc.csv spots/\n"
    "  --file-timeout S a file whose analysis takes more than S seconds gets the verdict\n"
    "                   error and the batch goes on (default: no limit)\n"
    "                     zembra-cli --file-timeout 600 spots/\n"
    "  --errors-only    print a failing file's failure lines under their headings, and a\n"
    "                   passing file as one line\n"
    "                     zembra-cli --errors-only spot.mpg\n"
    "  --explain        end each judged line with the profile key and value that judged it\n"
    "                     zembra-cli --explain spot.mpg   (*Aspect Ratio = 4:3   [AspectRatio = 3: "
    "16:9])\n"
    "  --gops FILE      write the GOP table of the video streams as CSV, each row starting\n"
    "                   with its File and Stream\n"
    "                     zembra-cli --gops gops.csv spot.mpg\n"
    "  --bitrate FILE   write their bitrate per second (kilobits) as CSV, a row a second\n"
    "                     zembra-cli --bitrate rates.csv spot.mpg\n"
    "  --vbv FILE       write the video buffer's occupancy before and after each picture's\n"
    "                   removal (bits and % of the buffer) as CSV\n"
    "                     zembra-cli --vbv buffer.csv spot.mpg\n"
    "  --pictures FILE  decode the pictures and write each one's figures as CSV: seconds, mean\n"
    "                   luma, black share, difference from the one before, flashes in the last\n"
    "                   second, shares outside the legal ranges (adds the picture lines)\n"
    "                     zembra-cli --pictures pictures.csv spot.mpg\n"
    "  --loudness FILE  write each decoded audio stream's loudness every 100 ms as CSV: seconds,\n"
    "                   momentary and short-term loudness in LUFS (needs DecodeAudio=1)\n"
    "                     zembra-cli --loudness loudness.csv spot.mpg\n"
    "  --make-profile REFERENCE.mpg\n"
    "                   write a profile whose keys are the values measured in a known-good\n"
    "                   reference spot, one comment per key, to standard output or --output\n"
    "                     zembra-cli --make-profile good.mpg --output MpegReference.ini\n"
    "  -0  --null       the paths on standard input end in NUL, not a line end, as find\n"
    "                   -print0 writes them: any byte of a name passes\n"
    "                     zembra-cli --null - < <(find /ingest -name '*.mpg' -print0)\n"
    "  --no-color       plain text even on a terminal (so does a non-empty NO_COLOR)\n"
    "                     zembra-cli --no-color spot.mpg | less\n"
    "  --help           show this text\n"
    "  --version        show the version\n"
    "\n"
    "Exit status: 0 every file passed, 1 a file failed, 2 usage or set-up error (nothing\n"
    "analysed), 3 a file could not be analysed, 128 + the signal when stopped: 130 SIGINT\n"
    "(Ctrl-C), 143 SIGTERM, 129 SIGHUP, 141 standard output closed.\n";

namespace {

// The --format names, matched by exact spelling through std::map::find, so "JSON" or "js" is
// refused with kFormatName's message rather than taken as a prefix or in another case.
const std::map<std::string, OutputFormat> kFormats = {{"text", OutputFormat::Text},
                                                      {"json", OutputFormat::Json},
                                                      {"junit", OutputFormat::Junit},
                                                      {"jsonl", OutputFormat::JsonLines},
                                                      {"html", OutputFormat::Html}};

// A count of at least 1 and a time above 0, said in words when they are not.
const CLI::Validator kAtLeastOne(
    [](std::string& text) {
        int value = 0;
        // The value is accepted only if lexical_cast reads it as an int and it is at least 1, so
        // "0", "-3" and "4x" all fail. CLI11 takes an empty returned string as a pass and any
        // other string as the error to show.
        bool ok = CLI::detail::lexical_cast(text, value) && value >= 1;
        return ok ? std::string() : "\"" + text + "\" is not a whole number of at least 1";
    },
    "N");
const CLI::Validator kAboveZero(
    [](std::string& text) {
        double value = 0;
        // Only values strictly above 0 pass. So 0, which BatchSettings reads as "no limit", cannot
        // be given on the command line; leaving the option out is the only way to get no limit.
        bool ok = CLI::detail::lexical_cast(text, value) && value > 0;
        return ok ? std::string() : "\"" + text + "\" is not a number of seconds above 0";
    },
    "SECONDS");
// The format's name, as the number of its value that CLI11 then reads into the enum.
const CLI::Validator kFormatName(
    [](std::string& text) {
        // Unknown names return the message at once, and the text is left as typed so the message
        // quotes it.
        auto format = kFormats.find(text);
        if (format == kFormats.end()) {
            return "\"" + text + "\" is not text, json, jsonl, junit or html";
        }
        // Rewrites the text itself: "jsonl" becomes the decimal of OutputFormat::JsonLines's
        // underlying value, which CLI11 then converts into the enum field as a number.
        text = std::to_string(static_cast<int>(format->second));
        return std::string();
    },
    "FORMAT");

// A file name: "--output --summary s.csv" forgot --output's name, and "--profile $UNSET"
// left it empty; either would otherwise write (or judge by) the wrong file. "-" is
// standard output; a file whose name starts with a dash is written "./-name".
const CLI::Validator kFileName(
    [](std::string& text) {
        // An empty value, as from an unset shell variable, is refused before it can name the
        // working directory or no file.
        if (text.empty()) return std::string("needs a value, not an empty one");
        // A lone "-" has size 1 and passes, meaning standard output. "-x" and "--summary" fail,
        // since the value CLI11 took is really the next option.
        if (text.size() > 1 && text.front() == '-') {
            return "needs a value: \"" + text + "\" is the next option (a file named so is " +
                   "written ./" + text + ")";
        }
        return std::string();
    },
    "FILE");

// Options only zembra-cli passes to its own workers; --help leaves them out.
constexpr const char* kHiddenGroup = "";

// Registers every option on `app`, each bound to a field of `o`. ParseCliOptions and
// CliOptionNames both call it, so the option set is defined in one place. Each validator runs on
// its value while CLI11 parses.
void AddOptions(CLI::App& app, CliOptions& o) {
    app.set_help_flag();  // --help prints kCliUsage, not CLI11's own text
    // Added back as a plain flag, so parsing only sets o.help and raises no help exception of
    // CLI11's own.
    app.add_flag("-h,--help", o.help);
    app.add_flag("--version", o.version);
    app.add_option("--profile", o.profilePath)->check(kFileName);
    // --no-profile together with --profile is a ParseError from CLI11, passed through UsageMessage
    // like any other.
    app.add_flag("--no-profile", o.noProfile)->excludes("--profile");
    // A transform, not a check, so that the number kFormatName writes into the text is what gets
    // converted.
    app.add_option("--format", o.format)->transform(kFormatName);
    // Every path-taking option goes through kFileName, so none of them can be empty or swallow the
    // option that follows.
    app.add_option("--output", o.outputPath)->check(kFileName);
    app.add_option("--output-dir", o.outputDir)->check(kFileName);
    app.add_option("--summary", o.summaryPath)->check(kFileName);
    app.add_option("--jobs", o.jobs)->check(kAtLeastOne);
    app.add_option("--file-timeout", o.fileTimeoutSeconds)->check(kAboveZero);
    app.add_flag("--errors-only", o.errorsOnly);
    app.add_flag("--explain", o.explain);
    app.add_option("--gops", o.gopsPath)->check(kFileName);
    app.add_option("--bitrate", o.bitratePath)->check(kFileName);
    app.add_option("--vbv", o.vbvPath)->check(kFileName);
    app.add_option("--pictures", o.picturesPath)->check(kFileName);
    app.add_option("--loudness", o.loudnessPath)->check(kFileName);
    app.add_option("--make-profile", o.makeProfilePath)->check(kFileName);
    app.add_flag("--no-color", o.noColor);
    app.add_flag("-0,--null", o.nullSeparated);
    // Options for the worker processes only. The empty group keeps them out of CLI11's help and,
    // by the test in CliOptionNames, out of the listed names.
    app.add_flag("--worker", o.worker)->group(kHiddenGroup);
    app.add_flag("--worker-status", o.workerStatus)->group(kHiddenGroup);
    app.add_flag("--worker-series", o.workerSeries)->group(kHiddenGroup);
    app.add_flag("--worker-series-text", o.workerSeriesText)->group(kHiddenGroup);
    app.add_flag("--worker-vbv", o.workerVbv)->group(kHiddenGroup);
    app.add_flag("--worker-pictures", o.workerPictures)->group(kHiddenGroup);
    app.add_flag("--worker-loudness", o.workerLoudness)->group(kHiddenGroup);
    app.add_flag("--worker-no-read-ahead", o.workerNoReadAhead)->group(kHiddenGroup);
    // The one hidden option that takes a value rather than being a flag.
    app.add_option("--worker-parent", o.workerParent)->group(kHiddenGroup);
    // The positional: every argument that is not an option, and everything after "--". That is how
    // a worker receives its single path even when the path begins with a dash.
    app.add_option("files", o.files);
}

// CLI11's messages name an option by all its names ("-h,--help"); ours by the one used.
std::string UsageMessage(const CLI::ParseError& e) {
    std::string message = e.what();
    // CLI11's message for leftover arguments. Everything after its first ": " is the list of
    // unexpected arguments, kept as written.
    if (message.starts_with("The following argument")) {  // were (was) not expected: X
        return "unknown option " + message.substr(message.find(": ") + 2);
    }
    // A mismatch whose text mentions something missing is taken as an option given without its
    // value. The part before the first colon is used as the option's name.
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) &&
        message.find(" missing") != std::string::npos) {
        return "option " + message.substr(0, message.find(':')) + " needs a value";
    }
    // Every other parse error keeps CLI11's own wording.
    return message;
}

// Where a path leads: absolute and normal, each link followed, a dangling one to the path
// it names (the file a write through it makes), as far as the folders exist.
std::filesystem::path WhereItLeads(const std::string& path) {
    namespace fs = std::filesystem;
    constexpr int kMostLinks = 40;  // as the kernel's own limit, so a loop ends
    // All errors are ignored. A path that cannot be read stays as far as it was resolved, and
    // weakly_canonical resolves only the leading part that exists.
    std::error_code ignored;
    fs::path at = fs::absolute(path, ignored);
    // Links are followed by hand, one at a time, because a dangling link must lead to the file it
    // names. For example, out.csv -> ../logs/new.csv with new.csv absent leads to logs/new.csv
    // beside the link's folder.
    for (int i = 0; i < kMostLinks && fs::is_symlink(fs::symlink_status(at, ignored)); ++i) {
        fs::path target = fs::read_symlink(at, ignored);
        // A relative target is resolved from the link's own folder, not from the working
        // directory.
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    // lexically_normal removes the "." and ".." left in the part that does not exist yet, so two
    // spellings of one future file compare equal.
    return fs::weakly_canonical(at, ignored).lexically_normal();
}

// The same file: one device and inode when both exist, else the same place once made
// absolute and normal, links followed.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    // When both paths exist, device and inode decide. Hard links, links and different spellings of
    // one file therefore all match.
    if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0) {
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }
    // When either path is missing, the comparison is by where each leads. An output not made yet
    // that a dangling link points at then matches that link.
    return WhereItLeads(a) == WhereItLeads(b);
}

// The MPEG transport packet size. HasMediaContent reads one byte more than this, so that it can
// see the second packet's sync byte.
constexpr size_t kTransportPacketBytes = 188;

// A character or block device, such as /dev/null, so that FindOutputProblem lets several outputs
// share it. stat follows links, so a link to a device counts as a device too.
bool IsDevice(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode));
}

// Only the extension is lower-cased, so "SPOT.MPG" matches. A name like ".mpg" on its own has an
// empty extension and does not match. The list here is wider than the folder search's three
// extensions.
bool HasMediaExtension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* media : {".mpg", ".mpeg", ".vob", ".m2v", ".m2p", ".ts"}) {
        if (extension == media) return true;
    }
    return false;
}

// A pack or sequence header (00 00 01 BA, 00 00 01 B3) at the start, or two transport
// stream packets' sync bytes (ISO/IEC 13818-1, 2.4.3.2): a CSV that begins with "G" is none.
bool HasMediaContent(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened counts as not media, so the decision falls to the extension
    // alone.
    if (!file) return false;
    // 189 bytes: one 188-byte packet plus the first byte of the next. Zero-initialised, so a short
    // read leaves zeros past `got`.
    unsigned char start[kTransportPacketBytes + 1] = {};
    size_t got = std::fread(start, 1, sizeof start, file);
    std::fclose(file);
    // A start code needs at least 4 bytes read, so a 3-byte file is never taken as media by this
    // test.
    bool startCode = got >= 4 && start[0] == 0 && start[1] == 0 && start[2] == 1 &&
                     (start[3] == 0xBA || start[3] == 0xB3);
    // The transport test needs got > 188, so a file of exactly 188 bytes fails it even when its
    // first byte is a sync byte.
    bool transport =
        got > kTransportPacketBytes && start[0] == 0x47 && start[kTransportPacketBytes] == 0x47;
    return startCode || transport;
}

// Why the file an output path names cannot be replaced: an existing media file or folder.
std::optional<std::string> WhyNotReplaceable(const std::string& path) {
    struct stat info {};
    // A path that does not exist is never refused here: there is nothing to replace. stat follows
    // links, so a link to a media file is refused.
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return "is a folder";
        // Devices, FIFOs and sockets pass and are written as they are.
        if (!S_ISREG(info.st_mode)) return std::nullopt;
        // Either test alone refuses. An empty "x.vob" is refused by its name, and MPEG bytes under
        // "x.csv" by their content.
        if (HasMediaExtension(path) || HasMediaContent(path)) return "is a media file";
    }
    return std::nullopt;
}

// Why an output path cannot be written: an existing media file or folder, or a folder
// that cannot take the file; nothing when it can. A device or FIFO is written as it is.
std::optional<std::string> WhyNotWritable(const std::string& path) {
    if (std::optional<std::string> why = WhyNotReplaceable(path)) return why;
    // The file is made beside its target: a symlink's folder is its target's.
    std::error_code ignored;
    // weakly_canonical follows the links in the existing part. For a link out.csv ->
    // /srv/x/out.csv, the folder checked is /srv/x.
    std::filesystem::path target = std::filesystem::weakly_canonical(path, ignored);
    // On error weakly_canonical returns an empty path, and the path as given is checked instead.
    if (target.empty()) target = path;
    std::string folder = target.parent_path().string();
    // A bare name such as "out.csv" has an empty parent, which means the working directory.
    if (folder.empty()) folder = ".";
    // Write and search permission on the folder are what making a new file there needs. The
    // existing file's own mode is not checked here.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return "cannot be written: folder \"" + folder + "\": " + std::strerror(errno);
    }
    return std::nullopt;
}

}  // namespace

std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args,
                                          std::string& error) {
    CliOptions options;
    CLI::App app("zembra-cli", "zembra-cli");
    AddOptions(app, options);
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // as CLI11 takes them
    try {
        // Unknown options, failed validators and exclusions all raise ParseError, and each becomes
        // one usage message.
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        error = UsageMessage(e);
        return std::nullopt;
    }
    // Only --help and --version may come without a file. Anything else needs a file or
    // --make-profile.
    bool nothingToDo = options.files.empty() && options.makeProfilePath.empty();
    if (nothingToDo && !options.help && !options.version) {
        error = "no file given";
        return std::nullopt;
    }
    // --make-profile reads exactly one reference spot, so any further file is a usage error.
    if (!options.makeProfilePath.empty() && !options.files.empty()) {
        error = "--make-profile takes one reference spot and no other file";
        return std::nullopt;
    }
    if (!options.outputDir.empty()) {
        if (!options.outputPath.empty()) {
            error = "--output-dir writes a file a spot; it does not go with --output";
            return std::nullopt;
        }
        if (!options.makeProfilePath.empty()) {
            error = "--make-profile writes one profile; it does not go with --output-dir";
            return std::nullopt;
        }
        // The name that means standard output is refused here, because --output-dir needs a folder
        // to put files in.
        if (options.outputDir == kStandardOutput) {
            error = "--output-dir needs a folder, not standard output";
            return std::nullopt;
        }
    }
    // A worker analyses exactly one file; the batch starts each worker with "--" and a single
    // path.
    if (options.worker && options.files.size() != 1) {
        error = "--worker takes one file";
        return std::nullopt;
    }
    // Nothing here touches the filesystem. Output paths are checked against files and folders by
    // FindOutputProblem.
    return options;
}

// Lists the public long names, each as "--name", using a throwaway App. Only the first long name
// is kept: "-h,--help" gives "--help" and "-0,--null" gives "--null". The positional "files" has
// no long name and is skipped.
std::vector<std::string> CliOptionNames() {
    CliOptions options;
    CLI::App app;
    AddOptions(app, options);
    std::vector<std::string> names;
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_group() == kHiddenGroup || option->get_lnames().empty()) continue;
        names.push_back("--" + option->get_lnames().front());
    }
    return names;
}

namespace {

// The name under which both the folder and its index.html are reported in refusals.
constexpr const char* kOutputDirOption = "--output-dir";

// Each output asked for, with its option.
std::vector<std::pair<const char*, std::string>> OutputsOf(const CliOptions& options) {
    std::vector<std::pair<const char*, std::string>> outputs;
    // Pointers into `options`, so nothing is copied before the empty test. This order is the order
    // FindOutputProblem compares in, so a clash is always named by the later option of the pair.
    for (const auto& [option, path] :
         {std::pair{"--output", &options.outputPath}, std::pair{"--gops", &options.gopsPath},
          std::pair{"--bitrate", &options.bitratePath}, std::pair{"--vbv", &options.vbvPath},
          std::pair{"--pictures", &options.picturesPath},
          std::pair{"--loudness", &options.loudnessPath},
          std::pair{"--summary", &options.summaryPath}}) {
        // An empty path means the option was not given.
        if (!path->empty()) outputs.emplace_back(option, *path);
    }
    // The folder's index, which the run writes; the spots' reports take names as they come.
    if (!options.outputDir.empty() && options.format == OutputFormat::Html) {
        // The index path is the folder joined with kHtmlIndexName, checked like any other output
        // even before the folder exists.
        outputs.emplace_back(kOutputDirOption,
                             (std::filesystem::path(options.outputDir) / kHtmlIndexName).string());
    }
    return outputs;
}

// A report folder that exists must be a folder the run can write into; one that does not
// is made in a folder that exists.
std::optional<std::string> WhyNoReportFolder(const std::string& folder) {
    struct stat info {};
    // An existing path must be a folder with write and search permission, which is what making
    // report files in it needs.
    if (::stat(folder.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) return "is a file, not a folder";
        if (::access(folder.c_str(), W_OK | X_OK) != 0) {
            return std::string("cannot be written: ") + std::strerror(errno);
        }
        return std::nullopt;
    }
    // A stat failure other than a missing entry, such as permission denied, is reported as it is.
    if (errno != ENOENT) return std::string("cannot be used: ") + std::strerror(errno);
    std::filesystem::path made = folder;
    while (made.has_relative_path() && !made.has_filename()) made = made.parent_path();
    // The loop above strips trailing slashes, so "/srv/qc/today/" gives the parent "/srv/qc". The
    // has_relative_path test stops it at "/".
    std::string parent = made.parent_path().string();
    // A one-part relative name such as "reports/" has an empty parent, which means the working
    // directory.
    if (parent.empty()) parent = ".";
    int error = 0;
    // Only the immediate parent must exist, since MakeReportFolder makes one level. For "a/b/c"
    // with a/b missing, this gives ENOENT on "a/b".
    if (::stat(parent.c_str(), &info) != 0) {
        error = errno;
    } else if (!S_ISDIR(info.st_mode)) {
        // A parent that is a file gives ENOTDIR, as mkdir would.
        error = ENOTDIR;
    } else if (::access(parent.c_str(), W_OK | X_OK) != 0) {
        error = errno;
    }
    if (error == 0) return std::nullopt;
    return "cannot be made: folder \"" + parent + "\": " + std::strerror(error);
}

}  // namespace

// For a file found while the batch reads its inputs: a message when it is one of this run's own
// outputs, else an empty string. Standard output is skipped because it names no file.
std::string OutputNaming(const CliOptions& options, const std::string& file) {
    for (const auto& [option, path] : OutputsOf(options)) {
        if (path != kStandardOutput && SameFile(path, file)) {
            return "\"" + file + "\" is the " + option + " output of this run; it was not analysed";
        }
    }
    return "";
}

std::optional<std::string> FindOutputProblem(const CliOptions& options,
                                             const std::vector<std::string>& files,
                                             const std::string& profilePath) {
    std::vector<std::pair<const char*, std::string>> outputs = OutputsOf(options);
    auto refused = [](const char* option, const std::string& path, const std::string& why) {
        return std::string(option) + " \"" + path + "\" " + why + "; nothing was written";
    };
    // The folder is checked before the outputs, so a folder that cannot be used is reported first.
    if (!options.outputDir.empty()) {
        if (std::optional<std::string> why = WhyNoReportFolder(options.outputDir)) {
            return refused(kOutputDirOption, options.outputDir, *why);
        }
        for (const auto& [option, path] : outputs) {
            // An output that is the folder itself, such as "--summary DIR" for the same DIR, is
            // refused.
            if (path != kStandardOutput && SameFile(path, options.outputDir)) {
                return refused(option, path, "is the folder of --output-dir");
            }
        }
    }
    // Each output is compared with the ones before it. With three outputs that would clash, the
    // second is reported against the first.
    for (size_t i = 0; i < outputs.size(); ++i) {
        const auto& [option, path] = outputs[i];
        for (size_t j = 0; j < i; ++j) {
            // A device output skips the clash test, so "--gops /dev/null --vbv /dev/null" is
            // allowed.
            if (IsDevice(path)) break;  // /dev/null takes any number of outputs
            // Two standard-output names match by string, which SameFile cannot do. "--output -
            // --summary -" gives "goes to standard output as --output does".
            if (path == outputs[j].second ||
                (path != kStandardOutput && SameFile(path, outputs[j].second))) {
                std::string why =
                    path == kStandardOutput
                        ? std::string("goes to standard output as ") + outputs[j].first + " does"
                        : std::string("is also the file of ") + outputs[j].first;
                return refused(option, path, why);
            }
        }
        // Standard output names no file, so the file, profile and folder checks do not apply to
        // it.
        if (path == kStandardOutput) continue;
        for (const std::string& file : files) {
            // By SameFile, so a hard link or a link to an input counts as that input.
            if (SameFile(path, file))
                return refused(option, path, "names the file to analyse \"" + file + "\"");
        }
        if (!profilePath.empty() && SameFile(path, profilePath)) {
            return refused(option, path, "names the profile \"" + profilePath + "\"");
        }
        // The report folder may not be made yet: it was checked above.
        bool inReportFolder = std::string_view(option) == kOutputDirOption;
        // The index gets only the replace test. Even so, a media file or a folder already named
        // index.html blocks it.
        if (std::optional<std::string> why =
                inReportFolder ? WhyNotReplaceable(path) : WhyNotWritable(path))
            return refused(option, path, *why);
    }
    return std::nullopt;
}

std::optional<std::string> MakeReportFolder(const std::string& folder) {
    struct stat info {};
    // An existing folder is used as it is. A path that exists but is not a folder falls through,
    // and mkdir fails on it with EEXIST.
    if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return std::nullopt;
    // mkdir makes one level, which WhyNoReportFolder has found possible. Its 0777 is reduced by
    // the process umask.
    if (::mkdir(folder.c_str(), 0777) == 0) return std::nullopt;
    return "--output-dir \"" + folder + "\" cannot be made: " + std::strerror(errno) +
           "; nothing was written";
}

// Device and inode through stat, so a link gives its target's identity. Nothing is returned when
// the path cannot be stat'ed.
std::optional<FileId> IdOfFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileId{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

// The check for one spot's report path as its name is chosen: an empty string allows it, and any
// other string is the reason for refusing. Outputs are compared with SameFile, and the inputs
// through the FileId set the caller passes.
std::string ReportFileRefusal(const CliOptions& options, const std::string& path,
                              const std::set<FileId>& files, const std::string& profilePath) {
    for (const auto& [option, output] : OutputsOf(options)) {
        if (output != kStandardOutput && SameFile(path, output)) {
            return std::string("is the file of ") + option;
        }
    }
    // A report not written yet replaces nothing; what the run reads exists.
    std::optional<FileId> id = IdOfFile(path);
    // A report path that does not exist yet replaces nothing, so it cannot be an input, the
    // profile or media.
    if (!id) return "";
    if (files.count(*id) != 0) return "names a file to analyse";
    if (!profilePath.empty() && SameFile(path, profilePath)) return "names the profile";
    // An existing folder or media file under the report's name refuses it, and anything else is
    // allowed.
    return WhyNotReplaceable(path).value_or("");
}

// Text, and any value the switch does not list, falls through to ".txt". So spot.mpg's text report
// is spot.mpg.txt.
const char* ReportExtension(OutputFormat format) {
    switch (format) {
        case OutputFormat::Json:
            return ".json";
        case OutputFormat::JsonLines:
            return ".jsonl";
        case OutputFormat::Junit:
            return ".xml";
        case OutputFormat::Html:
            return ".html";
        case OutputFormat::Text:
            break;
    }
    return ".txt";
}
