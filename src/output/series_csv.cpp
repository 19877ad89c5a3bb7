// GOP, bitrate, buffer occupancy, picture and loudness CSV lines.
#include "output/series_csv.h"

#include <cmath>
#include <cstdio>

#include "output/csv.h"

namespace {

// The GOP table's flag columns read Yes or No, not 1 or 0.
std::string YesNo(bool yes) { return yes ? "Yes" : "No"; }

// The File and Stream columns every row starts with.
std::vector<std::string> Prefix(const std::string& path, int streamId) {
    return {path, StreamIdText(streamId)};
}

// Video tables take the stream id from the series. The loudness table calls the two-argument form
// with the curve's own id instead.
std::vector<std::string> Prefix(const FileSeries& stream) {
    return Prefix(stream.path, stream.series.streamId);
}

// Any non-finite value, NaN included, is written as "-inf" and never reaches CsvDecimal. Finite
// values are written with two decimal places.
std::string LufsText(double lufs) { return std::isfinite(lufs) ? CsvDecimal(lufs, 2) : "-inf"; }

// front is taken by value and back's cells are appended to it, so the result is front's cells
// followed by back's.
std::vector<std::string> Joined(std::vector<std::string> front,
                                const std::vector<std::string>& back) {
    front.insert(front.end(), back.begin(), back.end());
    return front;
}

// The table's first row: its column names, after the File and Stream columns.
std::vector<std::string> HeaderRow(const std::vector<std::string>& columns) {
    // Returns a vector holding one line, so each table builder can push its data rows straight
    // after it.
    return {CsvRow(Joined({"File", "Stream"}, columns))};
}

}  // namespace

// Only the low eight bits are written, in upper-case hex without leading zeros. 224 and 0x1E0 both
// give "E0", 5 gives "5", and -1 gives "FF". Eight chars hold the two digits and the terminator.
std::string StreamIdText(int streamId) {
    char text[8];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(streamId) & 0xFFu);
    return text;
}

// GOP numbers restart at 1 for each stream, so File, Stream and GOP # together identify a row.
// GOPs keep the order the series holds them in.
std::vector<std::string> GopCsvLines(const std::vector<FileSeries>& streams) {
    std::vector<std::string> lines = HeaderRow(
        {"GOP #", "TimeCode", "GOP Length", "Structure", "Closed?", "Seq. Header?", "Broken Link"});
    for (const FileSeries& stream : streams) {
        size_t number = 0;
        for (const GopRow& gop : stream.series.gops) {
            lines.push_back(CsvRow(Joined(
                Prefix(stream),
                {std::to_string(++number), gop.timeCode, std::to_string(gop.length), gop.structure,
                 YesNo(gop.closed), YesNo(gop.sequenceHeader), YesNo(gop.brokenLink)})));
        }
    }
    return lines;
}

// Sample i is written as second i + 1, so a stream's first row is second 1. Kilobits use
// CsvDecimal's default places.
std::vector<std::string> BitrateCsvLines(const std::vector<FileSeries>& streams) {
    std::vector<std::string> lines = HeaderRow({"Second", "Kilobits"});
    for (const FileSeries& stream : streams) {
        const std::vector<double>& samples = stream.series.kilobitsPerSecond;
        for (size_t i = 0; i < samples.size(); ++i) {
            lines.push_back(
                CsvRow(Joined(Prefix(stream), {std::to_string(i + 1), CsvDecimal(samples[i])})));
        }
    }
    return lines;
}

// Seconds get three places and bit counts none. Percentages divide each bit count by the stream's
// own buffer size.
std::vector<std::string> VbvCsvLines(const std::vector<FileSeries>& streams) {
    std::vector<std::string> lines = HeaderRow(
        {"Picture", "Seconds", "Before (bits)", "After (bits)", "Before (%)", "After (%)"});
    for (const FileSeries& stream : streams) {
        // With a 1835008-bit buffer, 917504 bits before removal is written as 50 in Before (%).
        double buffer = stream.series.vbvBufferBits;
        for (const VbvPoint& point : stream.series.vbv) {
            lines.push_back(CsvRow(Joined(
                Prefix(stream), {std::to_string(point.picture), CsvDecimal(point.seconds, 3),
                                 CsvDecimal(point.beforeBits, 0), CsvDecimal(point.afterBits, 0),
                                 CsvDecimal(100.0 * point.beforeBits / buffer),
                                 CsvDecimal(100.0 * point.afterBits / buffer)})));
        }
    }
    return lines;
}

// Difference gets five places, seconds three, and the shares and mean luma the default. Flash
// counts are written as integers.
std::vector<std::string> PictureCsvLines(const std::vector<FileSeries>& streams) {
    std::vector<std::string> lines =
        HeaderRow({"Picture", "Seconds", "Mean Luma", "Black (%)", "Difference", "Flashes",
                   "Red Flashes", "Luma Out of Range (%)", "Gamut Errors (%)"});
    for (const FileSeries& stream : streams) {
        for (const PictureRow& row : stream.series.pictures) {
            lines.push_back(CsvRow(Joined(
                Prefix(stream),
                {std::to_string(row.picture), CsvDecimal(row.seconds, 3), CsvDecimal(row.meanLuma),
                 CsvDecimal(row.blackPercent), CsvDecimal(row.difference, 5),
                 std::to_string(row.flashes), std::to_string(row.redFlashes),
                 CsvDecimal(row.lumaOutOfRangePercent), CsvDecimal(row.gamutErrorPercent)})));
        }
    }
    return lines;
}

// Each curve point unpacks to seconds, momentary and short-term loudness. Seconds get one place,
// and the loudness values go through LufsText.
std::vector<std::string> LoudnessCsvLines(const std::vector<FileLoudness>& streams) {
    std::vector<std::string> lines =
        HeaderRow({"Seconds", "Momentary (LUFS)", "Short-Term (LUFS)"});
    for (const FileLoudness& stream : streams) {
        for (const auto& [seconds, momentary, shortTerm] : stream.curve.points) {
            lines.push_back(
                CsvRow(Joined(Prefix(stream.path, stream.curve.streamId),
                              {CsvDecimal(seconds, 1), LufsText(momentary), LufsText(shortTerm)})));
        }
    }
    return lines;
}
