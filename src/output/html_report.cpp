// The HTML report: markup written by hand, so that the page is well-formed XML as well as
// HTML (every element closed, every text escaped) and reads the same in any browser.
#include "output/html_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include "output/key_text.h"
#include "output/xml_text.h"
#include "picture/flash_tracker.h"
#include "picture/picture_measures.h"
#include "reference/reference_profile.h"
#include "report/report_log.h"

namespace {

// On white, every text colour here has a contrast of at least 4.5:1 (WCAG 2, AA): the
// line colours of the report 5.9:1 to 7.9:1, the banners' white text 6.6:1 to 11.9:1.
constexpr const char* kStyle = R"(
:root { color-scheme: light; }
body { margin: 0 auto; max-width: 60em; padding: 1em 1.5em 3em; background: #ffffff;
  color: #222222; font: 15px/1.45 "DejaVu Sans", "Liberation Sans", Arial, sans-serif; }
h1 { font-size: 1.6em; margin: 0.3em 0; overflow-wrap: anywhere; }
h2 { font-size: 1.25em; margin: 1.2em 0 0.4em; }
h3 { font-size: 1.1em; margin: 1em 0 0.4em; }
a { color: #0b4f9c; }
dl.facts { display: grid; grid-template-columns: max-content 1fr; gap: 0.15em 1em; margin: 0.5em 0 1em; }
dl.facts dt { font-weight: bold; }
dl.facts dd { margin: 0; overflow-wrap: anywhere; }
.sha { font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; font-size: 0.9em; }
.banner { color: #ffffff; border-radius: 6px; padding: 0.6em 1em; margin: 0.8em 0 1.2em;
  -webkit-print-color-adjust: exact; print-color-adjust: exact; }
.banner.pass { background: #1b5e20; }
.banner.fail { background: #b71c1c; }
.banner.error, .banner.interrupted, .banner.not-analysed { background: #4a148c; }
.banner .word { font-size: 2.4em; font-weight: bold; letter-spacing: 0.05em; margin: 0; line-height: 1.2; }
.banner p { margin: 0.2em 0; overflow-wrap: anywhere; }
.banner a { color: #ffffff; }
table { border-collapse: collapse; width: 100%; margin: 0.4em 0 1em; }
th, td { border: 1px solid #bbbbbb; padding: 0.25em 0.5em; text-align: left; vertical-align: top;
  overflow-wrap: anywhere; }
th { background: #eeeeee; white-space: nowrap; overflow-wrap: normal;
  -webkit-print-color-adjust: exact; print-color-adjust: exact; }
td.verdict { white-space: nowrap; }
th.number, td.number { text-align: right; white-space: nowrap; width: 1%; }
.failures td.text a { color: #b71c1c; font-weight: bold; }
.failures td.text a.warning { color: #8a5a00; }
.verdict { font-weight: bold; }
.verdict.pass { color: #1b5e20; }
.verdict.fail { color: #b71c1c; }
.verdict.error, .verdict.interrupted, .verdict.not-analysed { color: #4a148c; }
pre.lines { font: 13px/1.35 "DejaVu Sans Mono", "Liberation Mono", monospace;
  white-space: pre-wrap; overflow-wrap: anywhere; margin: 0; padding: 0.5em;
  border: 1px solid #dddddd; }
.line.heading { font-weight: bold; }
.line.pass { color: #1b5e20; }
.line.fail { color: #b71c1c; }
.line.warning { color: #8a5a00; }
.line:target { background: #fff59d; outline: 2px solid #f9a825; }
figure.graph { margin: 1em 0; break-inside: avoid; page-break-inside: avoid; }
figure.graph svg { width: 100%; height: auto; display: block; }
footer { margin-top: 2em; font-size: 0.85em; color: #555555; }
@page { size: A4; margin: 14mm 12mm; }
@media print {
  body { max-width: none; padding: 0; font-size: 10pt; }
  .banner .word { font-size: 22pt; }
  pre.lines { font-size: 8pt; border: none; padding: 0; }
  section.report { break-before: page; page-break-before: always; }
  article.spot + article.spot, nav.index + article.spot { break-before: page; page-break-before: always; }
  a { color: inherit; text-decoration: none; }
  tr { break-inside: avoid; page-break-inside: avoid; }
}
)";

// Used on every text taken from the result, the stamp or a plot's names. Ids, colours, dashes and
// CSS classes are inserted without it, so they must not hold quotes, '<' or '&'.
std::string Escape(const std::string& text) { return XmlEscape(text); }

// Locale-free, so that a comma locale never reaches a coordinate; never "-0".
std::string Fixed(double value, int decimals) {
    // 64 characters hold the fixed form of any value used on these pages. A value too large for
    // them makes to_chars report an error, and the value is written as "0".
    char text[64];
    auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (error != std::errc()) return "0";
    std::string written(text, end);
    // Rounding can leave a minus sign with nothing but zeros after it. For example, -0.004 at 2
    // decimals gives "-0.00", which has no character outside "-0.", so the sign is dropped and
    // "0.00" is written. -0.01 keeps its sign because of its '1'.
    if (written.starts_with('-') && written.find_first_not_of("-0.") == std::string::npos) {
        written.erase(0, 1);
    }
    return written;
}

// Spaces become hyphens so that a verdict name of several words is a single CSS class, as the
// .not-analysed rules in kStyle expect.
std::string VerdictClass(FileVerdict verdict) {
    std::string name = VerdictName(verdict);
    std::replace(name.begin(), name.end(), ' ', '-');
    return name;
}

// ASCII upper case, with no locale involved; every character outside a to z is kept as it is.
std::string VerdictWord(FileVerdict verdict) {
    std::string word = VerdictName(verdict);
    for (char& c : word) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return word;
}

// Two upper-case hex digits of the id's low byte only. For example, 224 and 0x1E0 both give "E0".
// The text goes into element ids as well as titles.
std::string StreamName(int id) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(id) & 0xFFu);
    return text;
}

// Only '/' separates folders. A path that ends in '/' has an empty last part, so the whole path is
// returned rather than an empty name.
std::string FileName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.empty() ? path : name;
}

// --- What a failure line says of its key ----------------------------------------------

// "[Video] AspectRatio", "[Audio] LoudnessTarget, LoudnessTolerance"; empty when no key
// judges the line.
std::string KeysOf(const JudgedCheck& check) {
    // Reference, min and max are taken in that order, skipping an unset side or an empty key. A
    // key is kept once even when two sides name it; the comparison is by key alone.
    std::vector<const JudgedValue*> keys;
    for (const std::optional<JudgedValue>* value : {&check.reference, &check.min, &check.max}) {
        if (!*value || (*value)->key.empty()) continue;
        bool seen = std::any_of(keys.begin(), keys.end(),
                                [&](const JudgedValue* k) { return k->key == (*value)->key; });
        if (!seen) keys.push_back(&**value);
    }
    // A section is written only when it differs from the previous key's section. Since it starts
    // empty, a key with no section gets no bracket.
    std::string text;
    std::string section;
    for (const JudgedValue* key : keys) {
        if (!text.empty()) text += ", ";
        if (key->section != section) text += "[" + key->section + "] ";
        section = key->section;
        text += key->key;
    }
    return text;
}

// What --explain appends, without its brackets: "AspectRatio = 3: 16:9".
std::string Explained(const JudgedCheck& check) {
    // ExplainCheck's text, with one pair of surrounding brackets removed and then a leading "no
    // key: " removed. For example, "[no key: x]" becomes "x".
    std::string text = ExplainCheck(check);
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
        text = text.substr(1, text.size() - 2);
    }
    constexpr std::string_view kNoKey = "no key: ";
    if (text.starts_with(kNoKey)) text.erase(0, kNoKey.size());
    return text;
}

// Shown in the Expected column of a failure line that carries no check at all.
constexpr const char* kFailsWhatever = "fails whatever the profile says";

// --- Graphs ---------------------------------------------------------------------------

struct Point {
    double x;
    double y;  // not finite: no point here (silence), the line breaks
};

// A series drawn as a line through its points.
struct Curve {
    // Written into the legend and escaped there.
    std::string name;
    std::string colour;
    // SVG stroke width in user units, written with one decimal.
    double width = 1.5;
    std::vector<Point> points;
};

// A horizontal line across the plot: an average, a limit of the profile.
struct Level {
    std::string name;
    // Used as a second class on the level's line, after "level".
    std::string cssClass;  // "average", "limit", "target"
    std::string key;       // the profile key that set it, for a limit
    std::string colour;
    // An SVG stroke-dasharray; empty draws a solid line, both on the plot and in the legend.
    std::string dash;
    // In the plot's y units; it also widens the y range, so a limit is always on screen.
    double value;
};

// A range of y values shaded across the whole plot width. It comes first in the legend, drawn as a
// filled swatch.
struct Band {
    std::string name;
    double low;
    double high;
};

struct Plot {
    // Also the stem of the SVG's id, its title's id and its clip path's id, so it must be unique
    // on the page.
    std::string id;
    std::string title;
    std::string yTitle;
    std::vector<Curve> curves;
    std::vector<Level> levels;
    std::optional<Band> band;
    // False gives a fixed margin of 3 units below and above the data instead of an axis that
    // starts at 0.
    bool yFromZero = true;
    double yFloor = -HUGE_VAL;   // lower values are drawn at it
    double yMinTop = -HUGE_VAL;  // the axis reaches at least this
};

// The curve's stretches between gaps, at most `most` points in all: beyond that, each of
// `most / 2` runs of points in turn keeps its lowest and its highest point, in their order,
// and a run without any point is a gap.
std::vector<std::vector<Point>> Stretches(const std::vector<Point>& points, size_t most) {
    // With no more points than `most`, each non-finite point closes the current stretch and the
    // next finite point opens a new one. Non-finite points themselves are never kept.
    std::vector<std::vector<Point>> stretches;
    bool open = false;
    auto add = [&](const Point& point) {
        if (!open) stretches.emplace_back();
        stretches.back().push_back(point);
        open = true;
    };
    if (points.size() <= most) {
        for (const Point& point : points) {
            if (std::isfinite(point.y)) {
                add(point);
            } else {
                open = false;
            }
        }
        return stretches;
    }
    // For example, 10 points with `most` 4 give 2 runs, [0,5) and [5,10), from b * size / buckets.
    // Each run keeps at most its lowest and highest points, so at most `most` points are returned.
    // When `most` is below 2 there is still one run. A non-finite point inside a run that has
    // finite ones causes no break.
    size_t buckets = std::max<size_t>(1, most / 2);
    for (size_t b = 0; b < buckets; ++b) {
        size_t first = b * points.size() / buckets;
        size_t end = (b + 1) * points.size() / buckets;
        std::optional<size_t> low;
        std::optional<size_t> high;
        for (size_t i = first; i < end; ++i) {
            if (!std::isfinite(points[i].y)) continue;
            if (!low || points[i].y < points[*low].y) low = i;
            if (!high || points[i].y > points[*high].y) high = i;
        }
        if (!low) {
            open = false;
            continue;
        }
        // The lower index goes first so the kept points stay in time order. When one point is both
        // lowest and highest, it is added once.
        add(points[std::min(*low, *high)]);
        if (*low != *high) add(points[std::max(*low, *high)]);
    }
    return stretches;
}

// 1, 2 or 5 times a power of ten: about `steps` steps over `range`.
double NiceStep(double range, int steps) {
    // Zero, negative and NaN ranges all fail `range > 0` and get a step of 1. For example, range
    // 120 over 6 steps gives raw 20 and power 10, so 2 × 10 = 20 is returned. Range 37 gives raw
    // 6.17 and power 1; 1, 2 and 5 are all too small, so 10 is returned.
    if (!(range > 0)) return 1;
    double raw = range / steps;
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0}) {
        if (m * power >= raw) return m * power;
    }
    return 10 * power;
}

// Time steps that fall on seconds, minutes and hours; tenths of a second for a short spot.
double TimeStep(double range) {
    // Up to 10 s, NiceStep picks about 5 steps. For example, 1.5 s gives raw 0.3, so the step is
    // 0.5. Longer axes take the first listed step that gives at most 10 intervals: 95 s gives 10,
    // and 2000 s gives 300. Past 72000 s, NiceStep is asked for about 10 steps.
    if (range <= 10) return NiceStep(range, 5);
    for (double step : {1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0,
                        3600.0, 7200.0}) {
        if (range / step <= 10) return step;
    }
    return NiceStep(range, 10);
}

int DecimalsOf(double step) {
    // Enough decimals to tell ticks apart. For example, 0.5 gives 1 and 0.05 gives 2. The 1e-9
    // stops an exact 0.1, whose -log10 may come out a hair above 1, from rounding up to 2.
    if (step >= 1) return 0;
    return static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
}

// "75", "1:15", "1:01:15": minutes once the programme is longer than ten minutes.
std::string TimeLabel(double seconds, bool clock, int decimals) {
    // Without the clock form, seconds are written with the step's decimals. With it, the value is
    // rounded to a whole second. For example, 75 gives "1:15" and 3675 gives "1:01:15"; the hour
    // field appears only once a tick reaches 3600.
    if (!clock) return Fixed(seconds, decimals);
    long total = std::lround(seconds);
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    }
    return text;
}

// SVG size in user units; the height grows by kLegendRow for each legend row beyond the first.
constexpr double kWidth = 720;
constexpr double kHeight = 340;
// Room on the left for the y tick labels and the rotated axis title, and at the bottom for the x
// tick labels and title.
constexpr double kLeft = 72;
constexpr double kRight = 24;
constexpr double kBottom = 54;
// Vertical distance between legend rows.
constexpr double kLegendRow = 17;
constexpr double kCharWidth = 6.6;  // of the legend's 12 px text, about
// Written as-is into the svg element's attributes, so the quotes inside it are already escaped for
// C++ only.
constexpr const char* kFont = "font-family=\"DejaVu Sans, Liberation Sans, Arial, sans-serif\"";

struct LegendItem {
    std::string name;
    std::string colour;
    std::string dash;
    // True draws a filled swatch (the band); false draws a short line with the item's dash.
    bool area = false;
};

std::string SvgPlot(const Plot& plot) {
    // The extent of everything drawn.
    double xEnd = 1;
    // yLow and yHigh start inverted, so they stay that way until a finite value is taken. xEnd
    // starts at 1, so an empty or single-instant plot still gets a 1 s axis.
    double yLow = HUGE_VAL;
    double yHigh = -HUGE_VAL;
    auto take = [&](double y) {
        if (!std::isfinite(y)) return;
        // Values below yFloor count as yFloor, so a silence floor or a curve dropping far down
        // never stretches the axis.
        y = std::max(y, plot.yFloor);
        yLow = std::min(yLow, y);
        yHigh = std::max(yHigh, y);
    };
    for (const Curve& curve : plot.curves) {
        for (const Point& point : curve.points) {
            xEnd = std::max(xEnd, point.x);
            take(point.y);
        }
    }
    for (const Level& level : plot.levels) take(level.value);
    if (plot.band) {
        take(plot.band->low);
        take(plot.band->high);
    }
    // No finite value at all. An axis from zero becomes 0 to 1; otherwise it becomes yFloor to 0,
    // for example the loudness floor up to 0 LUFS.
    if (yHigh < yLow) {  // nothing to draw
        yLow = plot.yFromZero ? 0 : plot.yFloor;
        yHigh = plot.yFromZero ? 1 : 0;
    }
    if (plot.yFromZero) yLow = 0;
    yHigh = std::max(yHigh, plot.yMinTop);
    // The margin is 5% of the span when the axis starts at zero, and a fixed 3 units on each side
    // otherwise. For example, loudness between -30 and -10 gives a step of 5 from the span 26, so
    // y0 = -35 and y1 = -5. Luma with yMinTop 255 gives a margin of 12.75, a step of 50 and y1 =
    // 300.
    double margin = plot.yFromZero ? (yHigh - yLow) * 0.05 : 3;
    double yStep = NiceStep(yHigh + margin - (yLow - (plot.yFromZero ? 0 : margin)), 6);
    double y0 = plot.yFromZero ? 0 : std::floor((yLow - margin) / yStep) * yStep;
    double y1 = std::ceil((yHigh + margin) / yStep) * yStep;
    // Needed when every value is 0 on a zero-based axis: the margin is 0, NiceStep returns 1, and
    // y1 would otherwise equal y0.
    if (y1 <= y0) y1 = y0 + yStep;
    // x1 is xEnd rounded up to a whole step. For example, 95 s with a step of 10 gives an axis to
    // 100. Axes past 600 s are labelled m:ss or h:mm:ss instead of seconds.
    double xStep = TimeStep(xEnd);
    double x1 = std::ceil(xEnd / xStep) * xStep;
    bool clock = x1 > 600;

    // The legend, in rows across the top.
    std::vector<LegendItem> legend;
    // The legend lists the band first, then the curves, then the levels, in the order the plot
    // holds them.
    if (plot.band) legend.push_back({plot.band->name, "#2e7d32", "", true});
    for (const Curve& curve : plot.curves) legend.push_back({curve.name, curve.colour, ""});
    for (const Level& level : plot.levels) legend.push_back({level.name, level.colour, level.dash});
    std::vector<std::pair<double, double>> places;  // x, row
    double x = kLeft;
    double row = 0;
    for (const LegendItem& item : legend) {
        // 30 units for the swatch and its gap, an estimate of the text's width, and 18 units
        // before the next item.
        double width = 30 + kCharWidth * static_cast<double>(item.name.size()) + 18;
        // An item that would pass the right edge starts a new row, unless it is already first on
        // its row. An over-long name therefore overflows rather than looping.
        if (x > kLeft && x + width > kWidth - kRight) {
            x = kLeft;
            ++row;
        }
        places.emplace_back(x, row);
        x += width;
    }
    double legendTop = 40;
    // The plot starts below the last legend row while the height grows by the same rows.
    // plotHeight is therefore always 340 + 17r - 54 - (40 + 17(r + 1) + 8) = 221 units, whatever
    // the number of rows r.
    double top = legendTop + (row + 1) * kLegendRow + 8;
    double height = kHeight + row * kLegendRow;
    double bottom = height - kBottom;
    double plotWidth = kWidth - kLeft - kRight;
    double plotHeight = bottom - top;
    // X maps 0 to x1 across the plot width. Y lifts a value to yFloor, then clamps it to y0 to y1,
    // so anything out of range is drawn on the nearest edge.
    auto X = [&](double value) { return kLeft + value / x1 * plotWidth; };
    auto Y = [&](double value) {
        value = std::clamp(std::max(value, plot.yFloor), y0, y1);
        return bottom - (value - y0) / (y1 - y0) * plotHeight;
    };

    // role="img" with aria-labelledby points assistive tools at the title element written next;
    // both ids derive from plot.id.
    std::string svg = "<svg class=\"graph-svg\" id=\"" + plot.id + "\" viewBox=\"0 0 " +
                      Fixed(kWidth, 0) + " " + Fixed(height, 0) + "\" width=\"" + Fixed(kWidth, 0) +
                      "\" height=\"" + Fixed(height, 0) + "\" role=\"img\" aria-labelledby=\"" +
                      plot.id + "-title\" " + kFont + " font-size=\"12\">\n";
    svg += "<title id=\"" + plot.id + "-title\">" + Escape(plot.title) + "</title>\n";
    svg += "<rect x=\"0\" y=\"0\" width=\"" + Fixed(kWidth, 0) + "\" height=\"" + Fixed(height, 0) +
           "\" fill=\"#ffffff\"/>\n";
    svg += "<text class=\"graph-title\" x=\"" + Fixed(kWidth / 2, 1) +
           "\" y=\"22\" text-anchor=\"middle\" font-size=\"15\" font-weight=\"bold\" "
           "fill=\"#222222\">" +
           Escape(plot.title) + "</text>\n";
    svg += "<g class=\"legend\">\n";
    for (size_t i = 0; i < legend.size(); ++i) {
        const LegendItem& item = legend[i];
        double lx = places[i].first;
        // ly is the text baseline. The line sample sits 4 units above it, and the swatch spans
        // from 9 above to 1 below.
        double ly = legendTop + places[i].second * kLegendRow;
        if (item.area) {
            svg += "<rect x=\"" + Fixed(lx, 1) + "\" y=\"" + Fixed(ly - 9, 1) +
                   "\" width=\"24\" height=\"10\" fill=\"" + item.colour +
                   "\" fill-opacity=\"0.18\" stroke=\"" + item.colour + "\"/>\n";
        } else {
            svg += "<line x1=\"" + Fixed(lx, 1) + "\" y1=\"" + Fixed(ly - 4, 1) + "\" x2=\"" +
                   Fixed(lx + 24, 1) + "\" y2=\"" + Fixed(ly - 4, 1) + "\" stroke=\"" +
                   item.colour + "\" stroke-width=\"2\"" +
                   (item.dash.empty() ? "" : " stroke-dasharray=\"" + item.dash + "\"") + "/>\n";
        }
        svg += "<text x=\"" + Fixed(lx + 30, 1) + "\" y=\"" + Fixed(ly, 1) +
               "\" fill=\"#222222\">" + Escape(item.name) + "</text>\n";
    }
    svg += "</g>\n";

    // Grid and tick labels.
    svg += "<g class=\"axis y-axis\">\n";
    int yDecimals = DecimalsOf(yStep);
    // The tick count is rounded rather than stepping until y1, so floating error in y0 + i * yStep
    // can neither drop nor add the top tick.
    auto yTicks = std::lround((y1 - y0) / yStep);
    for (long i = 0; i <= yTicks; ++i) {
        double tick = y0 + static_cast<double>(i) * yStep;
        double ty = Y(tick);
        svg += "<line x1=\"" + Fixed(kLeft, 1) + "\" y1=\"" + Fixed(ty, 1) + "\" x2=\"" +
               Fixed(kWidth - kRight, 1) + "\" y2=\"" + Fixed(ty, 1) +
               "\" stroke=\"#dddddd\" stroke-width=\"1\"/>\n";
        svg += "<text class=\"tick\" x=\"" + Fixed(kLeft - 6, 1) + "\" y=\"" + Fixed(ty + 4, 1) +
               "\" text-anchor=\"end\" fill=\"#222222\">" + Fixed(tick, yDecimals) + "</text>\n";
    }
    // Rotated a quarter turn about the point (16, middle of the plot), so it reads upwards along
    // the left edge.
    svg += "<text class=\"axis-title\" transform=\"translate(16 " + Fixed((top + bottom) / 2, 1) +
           ") rotate(-90)\" text-anchor=\"middle\" fill=\"#222222\">" + Escape(plot.yTitle) +
           "</text>\n";
    svg += "</g>\n<g class=\"axis x-axis\">\n";
    auto xTicks = std::lround(x1 / xStep);
    for (long i = 0; i <= xTicks; ++i) {
        double tick = static_cast<double>(i) * xStep;
        double tx = X(tick);
        svg += "<line x1=\"" + Fixed(tx, 1) + "\" y1=\"" + Fixed(bottom, 1) + "\" x2=\"" +
               Fixed(tx, 1) + "\" y2=\"" + Fixed(bottom + 5, 1) +
               "\" stroke=\"#222222\" stroke-width=\"1\"/>\n";
        svg += "<text class=\"tick\" x=\"" + Fixed(tx, 1) + "\" y=\"" + Fixed(bottom + 18, 1) +
               "\" text-anchor=\"middle\" fill=\"#222222\">" +
               TimeLabel(tick, clock, DecimalsOf(xStep)) + "</text>\n";
    }
    // The title follows the axis length, not each label. Labels switch to h:mm:ss only at ticks of
    // 3600 s or more.
    std::string xTitle = !clock ? "Time (s)" : x1 >= 3600 ? "Time (h:mm:ss)" : "Time (m:ss)";
    svg += "<text class=\"axis-title\" x=\"" + Fixed(kLeft + plotWidth / 2, 1) + "\" y=\"" +
           Fixed(height - 12, 1) + "\" text-anchor=\"middle\" fill=\"#222222\">" + xTitle +
           "</text>\n";
    svg += "</g>\n";

    // What is drawn, kept inside the plot.
    svg += "<clipPath id=\"" + plot.id + "-plot\"><rect x=\"" + Fixed(kLeft, 1) + "\" y=\"" +
           Fixed(top, 1) + "\" width=\"" + Fixed(plotWidth, 1) + "\" height=\"" +
           Fixed(plotHeight, 1) + "\"/></clipPath>\n";
    // Band, curves and levels are drawn inside this clip path, cut to the plot's frame.
    svg += "<g clip-path=\"url(#" + plot.id + "-plot)\">\n";
    if (plot.band) {
        // Y decreases as values rise, so the top is Y(high) and the height Y(low) - Y(high) is
        // never negative. data-low and data-high keep the band's values in the markup with two
        // decimals.
        svg += "<rect class=\"band\" x=\"" + Fixed(kLeft, 1) + "\" y=\"" +
               Fixed(Y(plot.band->high), 1) + "\" width=\"" + Fixed(plotWidth, 1) + "\" height=\"" +
               Fixed(Y(plot.band->low) - Y(plot.band->high), 1) +
               "\" fill=\"#2e7d32\" fill-opacity=\"0.18\" data-low=\"" + Fixed(plot.band->low, 2) +
               "\" data-high=\"" + Fixed(plot.band->high, 2) + "\"/>\n";
    }
    // Each stretch is its own polyline, so silence and other gaps show as breaks.
    // kHtmlMostPointsPerSeries bounds how many points each curve writes.
    for (const Curve& curve : plot.curves) {
        for (const std::vector<Point>& stretch :
             Stretches(curve.points, kHtmlMostPointsPerSeries)) {
            std::string points;
            for (const Point& point : stretch) {
                if (!points.empty()) points += ' ';
                points += Fixed(X(point.x), 1) + "," + Fixed(Y(point.y), 1);
            }
            // A lone point still shows, as a dot.
            if (stretch.size() == 1) {
                points += " " + Fixed(X(stretch[0].x) + 0.5, 1) + "," + Fixed(Y(stretch[0].y), 1);
            }
            svg += "<polyline class=\"series\" points=\"" + points + "\" fill=\"none\" stroke=\"" +
                   curve.colour + "\" stroke-width=\"" + Fixed(curve.width, 1) +
                   "\" stroke-linejoin=\"round\"/>\n";
        }
    }
    for (const Level& level : plot.levels) {
        double ly = Y(level.value);
        // data-key is present only for a level that a profile key set; data-value keeps the
        // level's exact value with two decimals.
        svg += "<line class=\"level " + level.cssClass + "\"" +
               (level.key.empty() ? "" : " data-key=\"" + Escape(level.key) + "\"") +
               " data-value=\"" + Fixed(level.value, 2) + "\" x1=\"" + Fixed(kLeft, 1) +
               "\" y1=\"" + Fixed(ly, 1) + "\" x2=\"" + Fixed(kWidth - kRight, 1) + "\" y2=\"" +
               Fixed(ly, 1) + "\" stroke=\"" + level.colour + "\" stroke-width=\"2\"" +
               (level.dash.empty() ? "" : " stroke-dasharray=\"" + level.dash + "\"") + "/>\n";
    }
    svg += "</g>\n";
    // The frame is drawn after the clipped group and outside it, so it lies over the ends of the
    // curves.
    svg += "<rect x=\"" + Fixed(kLeft, 1) + "\" y=\"" + Fixed(top, 1) + "\" width=\"" +
           Fixed(plotWidth, 1) + "\" height=\"" + Fixed(plotHeight, 1) +
           "\" fill=\"none\" stroke=\"#222222\" stroke-width=\"1\"/>\n";
    svg += "</svg>";
    return svg;
}

// The check of the first line a key judges as the given side of a range, when the key is
// set: the profile's limits are one for every stream of the file.
const JudgedCheck* CheckOfKey(const RunResult& result, const char* key,
                              std::optional<JudgedValue> JudgedCheck::*side) {
    // The first line whose check has the chosen side (reference, min or max, picked by the member
    // pointer) with this key and its set flag. The pointer returned refers into result.lines and
    // lives as long as result does.
    for (const ResultLine& line : result.lines) {
        if (!line.check) continue;
        const std::optional<JudgedValue>& value = (*line.check).*side;
        if (value && value->key == key && value->set) return &*line.check;
    }
    return nullptr;
}

constexpr const char* kLimitColour = "#c62828";

// Each decoded picture's mean luma, with black and white marked; and the flashes in the
// second that ends with each picture, against the guidance's limit when it judges them.
void AddPicturePlots(const std::vector<PictureRow>& rows, bool flashLimit,
                     const std::string& idPrefix, const std::string& stream,
                     std::vector<Plot>& plots) {
    // Two plots per stream, luma then flashes, each with one point per picture row. The black and
    // white levels come from kLumaBlack and kLumaSteps, and their names give the codes.
    Plot luma;
    luma.id = idPrefix + "graph-luma-" + stream;
    luma.title = "Video stream " + stream + ": mean luma of each picture";
    luma.yTitle = "Mean luma (code)";
    Curve mean{"Mean luma", "#1f4e99", 1.2, {}};
    Plot flashes;
    flashes.id = idPrefix + "graph-flashes-" + stream;
    flashes.title = "Video stream " + stream + ": flashes in the second up to each picture";
    flashes.yTitle = "Flashes in one second";
    Curve luminance{"Luminance flashes", "#1f4e99", 1.5, {}};
    Curve red{"Red flashes", "#c0392b", 1.2, {}};
    for (const PictureRow& row : rows) {
        mean.points.push_back({row.seconds, row.meanLuma});
        luminance.points.push_back({row.seconds, static_cast<double>(row.flashes)});
        red.points.push_back({row.seconds, static_cast<double>(row.redFlashes)});
    }
    luma.curves.push_back(std::move(mean));
    luma.levels.push_back({"Black (code 16)", "average", "", "#555555", "6 3", kLumaBlack});
    luma.levels.push_back(
        {"White (code 235)", "average", "", "#555555", "2 3", kLumaBlack + kLumaSteps});
    // The luma axis reaches at least 255 even when every picture is dark.
    luma.yMinTop = 255;
    plots.push_back(std::move(luma));
    flashes.curves = {std::move(luminance), std::move(red)};
    // The limit line and its key are drawn only when the profile's FlashCheck judged the flash
    // lines.
    if (flashLimit) {
        flashes.levels.push_back({"Limit: more than 3 a second fail [FlashCheck = 1]", "limit",
                                  "FlashCheck", kLimitColour, "8 4", kFlashesPerSecondMax});
    }
    // The axis reaches one above the limit so that the limit line is not drawn on the top edge.
    flashes.yMinTop = kFlashesPerSecondMax + 1;
    plots.push_back(std::move(flashes));
}

// FlashCheck=1 judged the flash lines.
bool FlashesJudged(const RunResult& result) {
    // Returns true only when the min side of FlashCheck is set to exactly 1.
    const JudgedCheck* check = CheckOfKey(result, "FlashCheck", &JudgedCheck::min);
    return check && check->min->value == 1;
}

// Per stream, plots come in this order: bitrate, VBV, luma, flashes. Graphs adds all audio plots
// after every video stream's plots.
std::vector<Plot> VideoPlots(const RunResult& result, const std::string& idPrefix) {
    std::vector<Plot> plots;
    bool flashLimit = FlashesJudged(result);
    std::vector<Level> limits;
    // The limits are read once and added to every stream's bitrate plot, since the profile's
    // limits hold for all streams. The peak limit is drawn "8 4" and the average "2 3".
    for (const char* key : {"VideoAvgBitrate", "VideoPeakBitrate"}) {
        if (const JudgedCheck* check = CheckOfKey(result, key, &JudgedCheck::max)) {
            bool peak = std::string_view(key) == "VideoPeakBitrate";
            limits.push_back({"Limit: " + Explained(*check), "limit", key, kLimitColour,
                              peak ? "8 4" : "2 3", check->max->value});
        }
    }
    for (const VideoStreamFigures& video : result.videoStreams) {
        const VideoSeries& series = video.series;
        std::string stream = StreamName(video.id);
        if (!series.kilobitsPerSecond.empty()) {
            Plot plot;
            plot.id = idPrefix + "graph-bitrate-" + stream;
            plot.title = "Video stream " + stream + ": bitrate per second";
            plot.yTitle = "Bitrate (Kbps)";
            Curve curve{"Bitrate of each second", "#1f4e99", 1.5, {}};
            // Each second's kilobits held across that second.
            for (size_t i = 0; i < series.kilobitsPerSecond.size(); ++i) {
                double kbps = series.kilobitsPerSecond[i];
                curve.points.push_back({static_cast<double>(i), kbps});
                curve.points.push_back({static_cast<double>(i + 1), kbps});
            }
            plot.curves.push_back(std::move(curve));
            // The label shows the average floored to whole Kbps; the line itself sits at the exact
            // value.
            plot.levels.push_back({"Average = " + Fixed(std::floor(video.averageKbps), 0) + " Kbps",
                                   "average", "", "#555555", "6 3", video.averageKbps});
            plot.levels.insert(plot.levels.end(), limits.begin(), limits.end());
            plots.push_back(std::move(plot));
        }
        // Plotted as a percentage of the buffer. Each picture adds its before and after points at
        // the same time, so every removal shows as a vertical drop.
        if (series.vbvBufferBits > 0 && !series.vbv.empty()) {
            Plot plot;
            plot.id = idPrefix + "graph-vbv-" + stream;
            plot.title = "Video stream " + stream + ": VBV buffer occupancy";
            plot.yTitle = "Occupancy (% of " + Fixed(series.vbvBufferBits, 0) + " bits)";
            Curve curve{"Before and after each picture's removal", "#1f4e99", 1, {}};
            for (const VbvPoint& point : series.vbv) {
                curve.points.push_back(
                    {point.seconds, point.beforeBits / series.vbvBufferBits * 100});
                curve.points.push_back(
                    {point.seconds, point.afterBits / series.vbvBufferBits * 100});
            }
            plot.curves.push_back(std::move(curve));
            // The buffer's size is the 100% line, and the axis always reaches it.
            plot.levels.push_back({"Buffer size = " + Fixed(series.vbvBufferBits, 0) + " bits",
                                   "limit", "", kLimitColour, "8 4", 100});
            plot.yMinTop = 100;
            plots.push_back(std::move(plot));
        }
        if (!series.pictures.empty()) {
            AddPicturePlots(series.pictures, flashLimit, idPrefix, stream, plots);
        }
    }
    return plots;
}

// Silence and what is quieter are below the absolute gate of ITU-R BS.1770-4.
constexpr double kFloorLufs = kAbsoluteGateLufs;

std::vector<Plot> AudioPlots(const RunResult& result, const std::string& idPrefix) {
    std::vector<Plot> plots;
    // CheckOfKey returns only a check whose min is set, so min can be read directly. The band
    // needs max set as well. Its target level lies midway: for example, -24 and -22 give -23. The
    // band and target are shared by every stream's plot.
    const JudgedCheck* integrated = CheckOfKey(result, "LoudnessTarget", &JudgedCheck::min);
    std::optional<Band> band;
    std::optional<Level> target;
    if (integrated && integrated->max && integrated->max->set) {
        double low = integrated->min->value;
        double high = integrated->max->value;
        band = Band{"Target band: " + Explained(*integrated), low, high};
        target = Level{"Target", "target", "LoudnessTarget", "#2e7d32", "6 3", (low + high) / 2};
    }
    for (const AudioStreamFigures& audio : result.audioStreams) {
        // A stream without loudness figures, without a curve, or with an empty curve gets no plot.
        if (!audio.loudness || !audio.loudness->curve || audio.loudness->curve->points.empty()) {
            continue;
        }
        std::string stream = StreamName(audio.id);
        Plot plot;
        plot.id = idPrefix + "graph-loudness-" + stream;
        plot.title = "Audio stream " + stream + ": loudness";
        plot.yTitle = "Loudness (LUFS)";
        // The axis is not zero-based: it fits the loudness with a margin of 3 LU, and values under
        // the gate are drawn at the gate.
        plot.yFromZero = false;
        plot.yFloor = kFloorLufs;
        Curve momentary{"Momentary (400 ms)", "#6b9bd8", 1, {}};
        Curve shortTerm{"Short-term (3 s)", "#0b2a6b", 1.8, {}};
        // -infinity (silence) is no point: the line breaks there.
        for (const LoudnessPoint& point : audio.loudness->curve->points) {
            momentary.points.push_back({point.seconds, point.momentaryLufs});
            shortTerm.points.push_back({point.seconds, point.shortTermLufs});
        }
        plot.curves = {std::move(momentary), std::move(shortTerm)};
        plot.band = band;
        if (target) plot.levels.push_back(*target);
        plots.push_back(std::move(plot));
    }
    return plots;
}

// --- The page -------------------------------------------------------------------------

std::string DocumentStart(const std::string& title) {
    // The style is written inline, so each page stands alone. The title and the version text are
    // escaped.
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
           "<meta name=\"generator\" content=\"" +
           Escape(VersionText()) + "\"/>\n<title>" + Escape(title) + "</title>\n<style>" + kStyle +
           "</style>\n</head>\n<body>\n";
}

std::string DocumentEnd() {
    return "<footer>Written by " + Escape(VersionText()) + ".</footer>\n</body>\n</html>\n";
}

// The text must already be escaped. Attributes go in as given, with their own leading space.
std::string Heading(int level, const std::string& attributes, const std::string& escapedText) {
    std::string tag = "h" + std::to_string(level);
    return "<" + tag + attributes + ">" + escapedText + "</" + tag + ">\n";
}

// The name goes in unescaped, so only literal names are passed; an empty class writes no class
// attribute.
std::string Fact(const char* name, const std::string& escapedValue, const char* cls = "") {
    return "<dt>" + std::string(name) + "</dt><dd" +
           (*cls ? " class=\"" + std::string(cls) + "\"" : std::string()) + ">" + escapedValue +
           "</dd>\n";
}

// The profile that judged the run: its path and SHA-256, or that there was none (no
// profile asked for, or one that could not be read).
std::string ProfileFacts(const RunStamp& stamp) {
    // An empty profile path means the run had no profile, so no SHA-256 is shown.
    if (stamp.profilePath.empty()) return Fact("Profile", "none: no key is set", "profile");
    return Fact("Profile", Escape(stamp.profilePath), "profile") +
           Fact("Profile SHA-256", Escape(stamp.profileSha256), "sha");
}

std::string Facts(const RunResult& result, const RunStamp& stamp) {
    std::string html = "<dl class=\"facts\">\n";
    html += Fact("File", Escape(result.path), "file");
    // The size row appears only when the result holds a size.
    if (result.sizeBytes) html += Fact("Size", std::to_string(*result.sizeBytes) + " bytes");
    html += ProfileFacts(stamp);
    html += Fact("Analysed", Escape(stamp.analysedAt), "date");
    html += "</dl>\n";
    return html;
}

std::string Banner(const RunResult& result, const std::string& idPrefix, size_t failureCount) {
    std::string cls = VerdictClass(result.verdict);
    std::string html = "<section class=\"banner " + cls + "\" id=\"" + idPrefix +
                       "verdict\" role=\"status\">\n<p class=\"word\">" +
                       VerdictWord(result.verdict) + "</p>\n";
    // A negative index means no line states the verdict. Otherwise the link targets the 1-based
    // "line-" id that ReportLines writes.
    int verdictLine = VerdictLineIndex(result);
    if (verdictLine >= 0) {
        html += "<p class=\"verdict-line\"><a href=\"#" + idPrefix + "line-" +
                std::to_string(verdictLine + 1) + "\">" +
                Escape(result.lines[static_cast<size_t>(verdictLine)].text) + "</a></p>\n";
    }
    if (!result.reason.empty()) html += "<p class=\"reason\">" + Escape(result.reason) + "</p>\n";
    // The count of failing lines is shown only for a Fail verdict.
    if (result.verdict == FileVerdict::Fail) {
        html += "<p class=\"count\">" + std::to_string(failureCount) +
                (failureCount == 1 ? " line fails" : " lines fail") + " the file.</p>\n";
    }
    html += "</section>\n";
    return html;
}

std::string Failures(const RunResult& result, const std::string& idPrefix, int level) {
    std::vector<const ResultLine*> failures = FailureLines(result);
    std::string html = "<section class=\"failures\" id=\"" + idPrefix + "failures\">\n";
    html += Heading(level, "", "Failures (" + std::to_string(failures.size()) + ")");
    if (failures.empty()) return html + "<p>No line fails the file.</p>\n</section>\n";
    html +=
        "<table class=\"failures\">\n<thead><tr><th class=\"number\">Line</th><th>Failure</th>"
        "<th>Key</th><th>Expected (profile)</th></tr></thead>\n<tbody>\n";
    for (const ResultLine* line : failures) {
        // The number comes from the pointer's distance into result.lines, so FailureLines must
        // return pointers into this same vector. Adding 1 matches the ids of ReportLines.
        std::string number = std::to_string(line - result.lines.data() + 1);
        std::string keys = line->check ? KeysOf(*line->check) : "";
        std::string expected = line->check ? Explained(*line->check) : kFailsWhatever;
        // Warning lines get the warning class, which gives them their own link colour in kStyle.
        html += "<tr><td class=\"number\">" + number + "</td><td class=\"text\"><a href=\"#" +
                idPrefix + "line-" + number + "\"" +
                (line->kind == LineKind::Warning ? " class=\"warning\"" : "") + ">" +
                Escape(line->text) + "</a></td><td class=\"key\">" +
                (keys.empty() ? "no key" : Escape(keys)) + "</td><td class=\"expected\">" +
                Escape(expected) + "</td></tr>\n";
    }
    return html + "</tbody>\n</table>\n</section>\n";
}

std::string ReportLines(const RunResult& result, const std::string& idPrefix, int level) {
    std::string html = "<section class=\"report\" id=\"" + idPrefix + "report\">\n";
    html += Heading(level, "", "Report");
    html += "<pre class=\"lines\">";
    // Each line is a span whose id is the target of the Banner and Failures links; the :target
    // rule in kStyle highlights the one reached.
    for (size_t i = 0; i < result.lines.size(); ++i) {
        const ResultLine& line = result.lines[i];
        html += "<span class=\"line " + std::string(LineKindName(line.kind)) + "\" id=\"" +
                idPrefix + "line-" + std::to_string(i + 1) + "\">" + Escape(line.text) +
                "</span>\n";
    }
    return html + "</pre>\n</section>\n";
}

std::string Graphs(const RunResult& result, const std::string& idPrefix, int level) {
    std::vector<Plot> plots = VideoPlots(result, idPrefix);
    for (Plot& plot : AudioPlots(result, idPrefix)) plots.push_back(std::move(plot));
    // With no plot at all, there is no Graphs section either.
    if (plots.empty()) return "";
    std::string html = "<section class=\"graphs\" id=\"" + idPrefix + "graphs\">\n";
    html += Heading(level, "", "Graphs");
    for (const Plot& plot : plots) {
        html += "<figure class=\"graph\">\n" + SvgPlot(plot) + "\n</figure>\n";
    }
    return html + "</section>\n";
}

std::string IndexTable(const std::vector<HtmlIndexEntry>& entries) {
    std::string html =
        "<table class=\"index\">\n<thead><tr><th class=\"number\">#</th><th>File</th>"
        "<th>Verdict</th><th class=\"number\">Failures</th><th>First failure</th></tr></thead>\n"
        "<tbody>\n";
    // Rows are numbered from 1 in the order given. The verdict name is inserted unescaped, like
    // the class made from it.
    for (size_t i = 0; i < entries.size(); ++i) {
        const HtmlIndexEntry& entry = entries[i];
        std::string cls = VerdictClass(entry.verdict);
        html += "<tr class=\"" + cls + "\"><td class=\"number\">" + std::to_string(i + 1) +
                "</td><td class=\"file\"><a href=\"" + Escape(entry.href) + "\">" +
                Escape(entry.path) + "</a></td><td class=\"verdict " + cls + "\">" +
                VerdictName(entry.verdict) + "</td><td class=\"number failures\">" +
                std::to_string(entry.failures) + "</td><td class=\"first-failure\">" +
                Escape(entry.firstFailure) + "</td></tr>\n";
    }
    return html + "</tbody>\n</table>\n";
}

// "3 spots: 1 pass, 1 fail, 1 error".
std::string Tally(const std::vector<HtmlIndexEntry>& entries) {
    // Pass and fail counts are always shown, and the others only when there are any. For example,
    // two passing spots give "2 spots: 2 pass, 0 fail".
    std::string text = std::to_string(entries.size()) + (entries.size() == 1 ? " spot" : " spots");
    std::string counts;
    for (FileVerdict verdict : {FileVerdict::Pass, FileVerdict::Fail, FileVerdict::Error,
                                FileVerdict::Interrupted, FileVerdict::NotAnalysed}) {
        auto count = std::count_if(entries.begin(), entries.end(),
                                   [&](const HtmlIndexEntry& e) { return e.verdict == verdict; });
        if (count == 0 && verdict != FileVerdict::Pass && verdict != FileVerdict::Fail) continue;
        counts +=
            (counts.empty() ? ": " : ", ") + std::to_string(count) + " " + VerdictName(verdict);
    }
    return text + counts;
}

std::string RunFacts(const RunStamp& stamp) {
    // The run's facts, without a file or size, since these belong to each spot.
    return "<dl class=\"facts\">\n" + ProfileFacts(stamp) +
           Fact("Analysed", Escape(stamp.analysedAt), "date") + "</dl>\n";
}

}  // namespace

std::string HtmlSpotSection(const RunResult& result, const RunStamp& stamp,
                            const std::string& idPrefix) {
    // A page of its own has the spot as its title; a page of several has its own title.
    int level = idPrefix.empty() ? 1 : 2;
    // A non-empty prefix loses its last character for the article's id. For example, "s3-" gives
    // "s3", while its lines keep "s3-line-1".
    std::string id = idPrefix.empty() ? "spot" : idPrefix.substr(0, idPrefix.size() - 1);
    std::string html = "<article class=\"spot\" id=\"" + id + "\">\n";
    html += "<header>\n" + Heading(level, " class=\"file-name\"", Escape(FileName(result.path)));
    html += Facts(result, stamp);
    html += Banner(result, idPrefix, FailureLines(result).size());
    html += "</header>\n";
    html += Failures(result, idPrefix, level + 1);
    html += ReportLines(result, idPrefix, level + 1);
    html += Graphs(result, idPrefix, level + 1);
    return html + "</article>\n";
}

std::string HtmlReportText(const RunResult& result, const RunStamp& stamp) {
    // The page title joins the verdict word and the file's name.
    std::string title = "Zembra: " + VerdictWord(result.verdict) + " " + FileName(result.path);
    return DocumentStart(title) + HtmlSpotSection(result, stamp, "") + DocumentEnd();
}

HtmlIndexEntry HtmlIndexEntryOf(const RunResult& result, const std::string& href) {
    HtmlIndexEntry entry;
    entry.path = result.path;
    entry.verdict = result.verdict;
    entry.href = href;
    std::vector<const ResultLine*> failures = FailureLines(result);
    entry.failures = failures.size();
    // The run's reason comes before the first failing line. With neither, the text stays empty.
    if (!result.reason.empty()) {
        entry.firstFailure = result.reason;
    } else if (!failures.empty()) {
        entry.firstFailure = failures.front()->text;
    }
    return entry;
}

std::string HtmlIndexText(const std::vector<HtmlIndexEntry>& entries, const RunStamp& stamp) {
    // An index page that links elsewhere through each entry's href; the tally serves as both title
    // and heading.
    std::string html = DocumentStart("Zembra: " + Tally(entries));
    html += "<nav class=\"index\">\n<h1>" + Escape(Tally(entries)) + "</h1>\n";
    html += RunFacts(stamp) + IndexTable(entries) + "</nav>\n";
    return html + DocumentEnd();
}

// The sections are appended after the index in the order given. When printed, kStyle starts each
// spot after the index on a new page.
std::string HtmlRunText(const std::vector<HtmlIndexEntry>& entries,
                        const std::vector<std::string>& sections, const RunStamp& stamp) {
    std::string html = DocumentStart("Zembra: " + Tally(entries));
    html += "<nav class=\"index\">\n<h1>" + Escape(Tally(entries)) + "</h1>\n";
    html += RunFacts(stamp) + IndexTable(entries) + "</nav>\n";
    for (const std::string& section : sections) html += section;
    return html + DocumentEnd();
}

std::string HtmlHrefOfName(const std::string& name) {
    std::string href;
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        // Every byte outside the URI unreserved characters is percent-encoded, '/' included, so
        // the whole name stays one path segment. For example, "a b.html" becomes "a%20b.html".
        // Each byte of a multi-byte character is encoded on its own.
        bool unreserved = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                          (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' ||
                          c == '~';
        if (unreserved) {
            href += c;
        } else {
            // Four characters hold "%XX" and the terminating null.
            char text[4];
            std::snprintf(text, sizeof text, "%%%02X", byte);
            href += text;
        }
    }
    return href;
}
