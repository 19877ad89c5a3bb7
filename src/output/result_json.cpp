// Run results and their JSON form.
#include "output/result_json.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "output/json_report.h"
#include "run/enum_names.h"

using json = nlohmann::ordered_json;

namespace {

// The value a name of the document stands for; a name no value has is no run result.
template <typename Enum>
Enum KnownValue(std::optional<Enum> value, const std::string& name) {
    // Throwing the library's own other_error (id 501) lets a caller that catches json::exception
    // treat an unknown name like any other malformed member.
    if (!value) throw json::other_error::create(501, "unknown name \"" + name + "\"", nullptr);
    return *value;
}

// NameOf writes and Named reads through this one table, so renaming an entry changes what is
// written and what is accepted alike.
constexpr EnumNames<CheckKind, 6> kCheckKindNames = {
    {{CheckKind::Equal, "equal"},
     {CheckKind::Range, "range"},
     {CheckKind::RealRange, "realRange"},
     {CheckKind::Tolerance, "tolerance"},
     {CheckKind::Mask, "mask"},
     {CheckKind::Forced, "forced"}}};

// CheckFromJson reads outcomes back through these names. A name missing from here makes KnownValue
// throw on reading.
constexpr EnumNames<CheckOutcome, 4> kOutcomeNames = {
    {{CheckOutcome::Information, "information"},
     {CheckOutcome::Pass, "pass"},
     {CheckOutcome::Warning, "warning"},
     {CheckOutcome::Failure, "failure"}}};

// A missing value becomes null. The key object is written only when a profile key stands behind
// the value; a fixed limit, whose key is empty, writes key as null. The unit is the check's own,
// repeated in each value.
json ValueJson(const std::optional<JudgedValue>& value, const std::string& unit) {
    if (!value) return nullptr;
    json key = nullptr;
    if (!value->key.empty()) key = {{"section", value->section}, {"name", value->key}};
    return {{"key", key}, {"value", value->value}, {"unit", unit}, {"set", value->set}};
}

// Reverses ValueJson. A null key leaves section and key empty, as a fixed limit has them. The unit
// member is not read back, because CheckFromJson takes the unit from measured.
std::optional<JudgedValue> ValueFromJson(const json& j) {
    if (j.is_null()) return std::nullopt;
    JudgedValue value;
    if (!j.at("key").is_null()) {
        value.section = j.at("key").at("section").get<std::string>();
        value.key = j.at("key").at("name").get<std::string>();
    }
    value.value = j.at("value").get<double>();
    value.set = j.at("set").get<bool>();
    return value;
}

// A mask check measures a bit's number (the header's mode code, ISO/IEC 11172-3, 2.4.2.3);
// the JSON writes the bit itself, as the key's mask holds it: joint stereo, 1, is 2, which
// Mode=3 holds.
double MeasuredJson(const JudgedCheck& check) {
    // The measured number is truncated to an int exponent, and ldexp(1.0, n) gives 2 to the power
    // n: a measured 3 is written as 8.
    return check.kind == CheckKind::Mask ? std::ldexp(1.0, static_cast<int>(check.measured))
                                         : check.measured;
}

double MeasuredFromJson(CheckKind kind, double value) {
    // ilogb recovers the exponent, so 8 gives back 3. Non-positive values are passed through,
    // because ilogb of zero returns a special value rather than an exponent.
    return kind == CheckKind::Mask && value > 0 ? std::ilogb(value) : value;
}

// The unit appears once under measured and again inside each of reference, min and max, through
// ValueJson.
json CheckJson(const JudgedCheck& check) {
    return {{"type", NameOf(kCheckKindNames, check.kind)},
            {"outcome", NameOf(kOutcomeNames, check.outcome)},
            {"measured", {{"value", MeasuredJson(check)}, {"unit", check.unit}}},
            {"reference", ValueJson(check.reference, check.unit)},
            {"min", ValueJson(check.min, check.unit)},
            {"max", ValueJson(check.max, check.unit)}};
}

// Every member is required. at() throws out_of_range when one is absent, while an explicit null
// reference, min or max becomes nullopt.
JudgedCheck CheckFromJson(const json& j) {
    JudgedCheck check;
    std::string kind = j.at("type").get<std::string>();
    check.kind = KnownValue(Named(kCheckKindNames, kind), kind);
    std::string outcome = j.at("outcome").get<std::string>();
    check.outcome = KnownValue(Named(kOutcomeNames, outcome), outcome);
    // The kind is parsed first, because turning a mask bit back into its number depends on it.
    check.measured = MeasuredFromJson(check.kind, j.at("measured").at("value").get<double>());
    check.unit = j.at("measured").at("unit").get<std::string>();
    check.reference = ValueFromJson(j.at("reference"));
    check.min = ValueFromJson(j.at("min"));
    check.max = ValueFromJson(j.at("max"));
    return check;
}

// check is written only when present and streamStart only when true, so a plain line carries just
// kind and text.
json LineJson(const ResultLine& line) {
    json j = {{"kind", LineKindName(line.kind)}, {"text", line.text}};
    if (line.check) j["check"] = CheckJson(*line.check);
    if (line.streamStart) j["streamStart"] = true;
    return j;
}

ResultLine LineFromJson(const json& j) {
    ResultLine line;
    std::string kind = j.at("kind").get<std::string>();
    line.kind = KnownValue(LineKindNamed(kind), kind);
    line.text = j.at("text").get<std::string>();
    if (j.contains("check")) line.check = CheckFromJson(j.at("check"));
    // value() with a default reads an absent streamStart as false, matching LineJson, which omits
    // it when false.
    line.streamStart = j.value("streamStart", false);
    return line;
}

// JSON has no infinity: a silent reading travels as null.
double DecibelsFromJson(const json& value) {
    // Any null, whatever wrote it, comes back as negative infinity. The writers need no
    // conversion, because the library's dump writes every non-finite double as null.
    return value.is_null() ? -std::numeric_limits<double>::infinity() : value.get<double>();
}

// The per-stream counts go into an array in the order of p.streams, and a file size that is not
// known is written as null.
json ProgramStreamJson(const ProgramStreamFigures& p) {
    json streams = json::array();
    for (const StreamPackets& s : p.streams) {
        streams.push_back({{"id", s.id}, {"packets", s.packets}, {"payloadBytes", s.payloadBytes}});
    }
    return {{"fileSizeBytes", p.fileSizeBytes ? json(*p.fileSizeBytes) : json(nullptr)},
            {"dvd", p.dvd},
            {"endCode", p.endCode},
            {"packs", p.packs},
            {"systemHeaders", p.systemHeaders},
            {"pesPackets", p.pesPackets},
            {"packSizeMax", p.packSizeMax},
            {"packetsPerPackMax", p.packetsPerPackMax},
            {"pesPacketLengthMax", p.pesPacketLengthMax},
            {"programMuxRateBps", p.programMuxRateBps},
            {"rateBoundBps", p.rateBoundBps},
            {"fixedBitrate", p.fixedBitrate},
            {"firstScrMs", p.firstScrMs},
            {"ptsUnderflows", p.ptsUnderflows},
            {"dtsUnderflows", p.dtsUnderflows},
            {"ptsDtsOutOfSync", p.ptsDtsOutOfSync},
            {"clockDiscontinuities", p.clockDiscontinuities},
            {"shortPesPackets", p.shortPesPackets},
            {"packsAfterEndCode", p.packsAfterEndCode},
            {"videoStreams", p.videoStreams},
            {"audioStreams", p.audioStreams},
            {"streams", streams}};
}

// Reads back every figure that ProgramStreamJson writes. Each at() throws if a member is missing,
// and get_to converts to the field's own type.
ProgramStreamFigures ProgramStreamFromJson(const json& j) {
    ProgramStreamFigures p;
    if (!j.at("fileSizeBytes").is_null()) p.fileSizeBytes = j.at("fileSizeBytes").get<uint64_t>();
    j.at("dvd").get_to(p.dvd);
    j.at("endCode").get_to(p.endCode);
    j.at("packs").get_to(p.packs);
    j.at("systemHeaders").get_to(p.systemHeaders);
    j.at("pesPackets").get_to(p.pesPackets);
    j.at("packSizeMax").get_to(p.packSizeMax);
    j.at("packetsPerPackMax").get_to(p.packetsPerPackMax);
    j.at("pesPacketLengthMax").get_to(p.pesPacketLengthMax);
    j.at("programMuxRateBps").get_to(p.programMuxRateBps);
    j.at("rateBoundBps").get_to(p.rateBoundBps);
    j.at("fixedBitrate").get_to(p.fixedBitrate);
    j.at("firstScrMs").get_to(p.firstScrMs);
    j.at("ptsUnderflows").get_to(p.ptsUnderflows);
    j.at("dtsUnderflows").get_to(p.dtsUnderflows);
    j.at("ptsDtsOutOfSync").get_to(p.ptsDtsOutOfSync);
    j.at("clockDiscontinuities").get_to(p.clockDiscontinuities);
    j.at("shortPesPackets").get_to(p.shortPesPackets);
    j.at("packsAfterEndCode").get_to(p.packsAfterEndCode);
    j.at("videoStreams").get_to(p.videoStreams);
    j.at("audioStreams").get_to(p.audioStreams);
    for (const json& s : j.at("streams")) {
        // The braces follow the declaration order of StreamPackets' members (id, packets,
        // payloadBytes), not the order of the JSON keys.
        p.streams.push_back({s.at("id").get<int>(), s.at("packets").get<uint32_t>(),
                             s.at("payloadBytes").get<uint64_t>()});
    }
    return p;
}

json GopJson(const GopRow& gop) {
    return {{"timeCode", gop.timeCode},
            {"length", gop.length},
            {"structure", gop.structure},
            {"closed", gop.closed},
            {"sequenceHeader", gop.sequenceHeader},
            {"brokenLink", gop.brokenLink}};
}

GopRow GopFromJson(const json& j) {
    // The row is built in aggregate order, so these initialisers must follow GopRow's member
    // order.
    return {j.at("timeCode").get<std::string>(),  j.at("length").get<uint32_t>(),
            j.at("structure").get<std::string>(), j.at("closed").get<bool>(),
            j.at("sequenceHeader").get<bool>(),   j.at("brokenLink").get<bool>()};
}

// Each picture as [picture, seconds, beforeBits, afterBits]: a long programme has many.
json VbvPointJson(const VbvPoint& point) {
    // An array rather than an object keeps member names out of each of the many elements.
    // ReadVbvJson reads positions 0 to 3 back in this same order.
    return {point.picture, point.seconds, point.beforeBits, point.afterBits};
}

// VideoJson calls this only when the series' buffer size is positive, so a stream without a VBV
// buffer has no vbv member.
json VbvJson(const VideoSeries& series) {
    json occupancy = json::array();
    for (const VbvPoint& point : series.vbv) occupancy.push_back(VbvPointJson(point));
    return {{"bufferBits", series.vbvBufferBits}, {"occupancy", occupancy}};
}

// Appends to series.vbv rather than replacing it, so it expects a series that is still empty.
void ReadVbvJson(const json& vbv, VideoSeries& series) {
    series.vbvBufferBits = vbv.at("bufferBits").get<double>();
    for (const json& point : vbv.at("occupancy")) {
        series.vbv.push_back({point.at(0).get<uint32_t>(), point.at(1).get<double>(),
                              point.at(2).get<double>(), point.at(3).get<double>()});
    }
}

// The figures without the series, which VideoJson and VideoText add after them.
json VideoFiguresJson(const VideoStreamFigures& v) {
    // WriteVideo dumps this object, through VideoSummaryJson, and inserts the series before its
    // last character. Nothing may therefore follow the members listed here.
    return {{"id", v.id},
              {"status", v.status},
              {"horizontalSize", v.horizontalSize},
              {"verticalSize", v.verticalSize},
              {"aspectRatioCode", v.aspectRatioCode},
              {"frameRateCode", v.frameRateCode},
              {"nominalFrameRate", v.nominalFrameRate},
              {"bitRateBps", v.bitRateBps},
              {"vbvBufferSize", v.vbvBufferSize},
              {"vbvBufferBits", v.vbvBufferBits},
              {"profileAndLevel", v.profileAndLevel},
              {"chromaFormat", v.chromaFormat},
              {"pictureStructure", v.pictureStructure},
              {"progressiveFrame", v.progressiveFrame},
              {"topFieldFirst", v.topFieldFirst},
              {"vbvDelay", v.vbvDelay},
              {"sequenceHeaders", v.sequenceHeaders},
              {"gopCount", v.gopCount},
              {"gopLengthMax", v.gopLengthMax},
              {"gopLengthMin", v.gopLengthMin},
              {"closedGops", v.closedGops},
              {"firstGopClosed", v.firstGopClosed},
              {"frames", v.frames},
              {"undisplayedFrames", v.undisplayedFrames},
              {"formatChanges", v.formatChanges},
              {"brokenLinks", v.brokenLinks},
              {"iFrames", v.iFrames},
              {"pFrames", v.pFrames},
              {"bFrames", v.bFrames},
              {"frameSizeMax", v.frameSizeMax},
              {"frameSizeMin", v.frameSizeMin},
              {"durationSeconds", v.durationSeconds},
              {"firstPtsMs", v.firstPtsMs},
              {"averageKbps", v.averageKbps},
              {"peakKbps", v.peakKbps}};
}

json StretchJson(const Stretch& s) {
    return {{"pictures", s.pictures}, {"seconds", s.seconds}, {"atSeconds", s.atSeconds}};
}

Stretch StretchFromJson(const json& j) {
    // The braces follow Stretch's member order: pictures, seconds, atSeconds.
    return {j.at("pictures").get<uint32_t>(), j.at("seconds").get<double>(),
            j.at("atSeconds").get<double>()};
}

json SegmentsJson(const Segments& s) {
    return {{"count", s.count}, {"longest", StretchJson(s.longest)}};
}

Segments SegmentsFromJson(const json& j) {
    return {j.at("count").get<uint32_t>(), StretchFromJson(j.at("longest"))};
}

json FlashesJson(const FlashFigures& f) {
    // The JSON names differ from the fields: maxFlashes is written as maxPerSecond and
    // maxAtSeconds as atSeconds. A negative firstFailingSeconds is written as null.
    return {{"maxPerSecond", f.maxFlashes},
            {"atSeconds", f.maxAtSeconds},
            {"firstFailingSeconds",
             f.firstFailingSeconds >= 0 ? json(f.firstFailingSeconds) : json(nullptr)},
            {"extendedSeconds", f.extendedSeconds},
            {"extendedFromSeconds", f.extendedFromSeconds}};
}

FlashFigures FlashesFromJson(const json& j) {
    FlashFigures f;
    j.at("maxPerSecond").get_to(f.maxFlashes);
    j.at("atSeconds").get_to(f.maxAtSeconds);
    // On null, the field stays as FlashFigures constructs it.
    if (!j.at("firstFailingSeconds").is_null())
        j.at("firstFailingSeconds").get_to(f.firstFailingSeconds);
    j.at("extendedSeconds").get_to(f.extendedSeconds);
    j.at("extendedFromSeconds").get_to(f.extendedFromSeconds);
    return f;
}

json ShareJson(const PixelShare& s) {
    return {
        {"percent", s.percent}, {"worstPicture", s.worstPicture}, {"worstPercent", s.worstPercent}};
}

PixelShare ShareFromJson(const json& j) {
    return {j.at("percent").get<double>(), j.at("worstPicture").get<uint32_t>(),
            j.at("worstPercent").get<double>()};
}

// Reading compares against the BT.709 name only, so every other string read back becomes Bt601.
constexpr const char* kBt709Name = "BT.709";
constexpr const char* kBt601Name = "BT.601";

json PicturesJson(const PictureFigures& p) {
    // The picture count travels as decoded, which PicturesFromJson reads back into p.pictures.
    return {{"decoded", p.pictures},
            {"decodeErrors", p.decodeErrors},
            {"seconds", p.seconds},
            {"matrix", p.matrix == ColourMatrix::Bt709 ? kBt709Name : kBt601Name},
            {"blackHead", StretchJson(p.blackHead)},
            {"blackTail", StretchJson(p.blackTail)},
            {"blackSegments", SegmentsJson(p.blackSegments)},
            {"freezeSegments", SegmentsJson(p.freezeSegments)},
            {"luminanceFlashes", FlashesJson(p.luminanceFlashes)},
            {"redFlashes", FlashesJson(p.redFlashes)},
            {"lumaOutOfRange", ShareJson(p.lumaOutOfRange)},
            {"gamutErrors", ShareJson(p.gamutErrors)}};
}

PictureFigures PicturesFromJson(const json& j) {
    PictureFigures p;
    j.at("decoded").get_to(p.pictures);
    j.at("decodeErrors").get_to(p.decodeErrors);
    j.at("seconds").get_to(p.seconds);
    p.matrix =
        j.at("matrix").get<std::string>() == kBt709Name ? ColourMatrix::Bt709 : ColourMatrix::Bt601;
    p.blackHead = StretchFromJson(j.at("blackHead"));
    p.blackTail = StretchFromJson(j.at("blackTail"));
    p.blackSegments = SegmentsFromJson(j.at("blackSegments"));
    p.freezeSegments = SegmentsFromJson(j.at("freezeSegments"));
    p.luminanceFlashes = FlashesFromJson(j.at("luminanceFlashes"));
    p.redFlashes = FlashesFromJson(j.at("redFlashes"));
    p.lumaOutOfRange = ShareFromJson(j.at("lumaOutOfRange"));
    p.gamutErrors = ShareFromJson(j.at("gamutErrors"));
    return p;
}

// A row as an array, in the order of the picture CSV's columns.
json PictureRowJson(const PictureRow& r) {
    // Positions 0 to 8 are fixed. PictureRowFromJson reads them back by index, with flashes and
    // redFlashes as int.
    return json::array({r.picture, r.seconds, r.meanLuma, r.blackPercent, r.difference, r.flashes,
                        r.redFlashes, r.lumaOutOfRangePercent, r.gamutErrorPercent});
}

PictureRow PictureRowFromJson(const json& j) {
    // at(i) throws when a row has fewer than nine elements.
    return {j.at(0).get<uint32_t>(), j.at(1).get<double>(), j.at(2).get<double>(),
            j.at(3).get<double>(),   j.at(4).get<double>(), j.at(5).get<int>(),
            j.at(6).get<int>(),      j.at(7).get<double>(), j.at(8).get<double>()};
}

// The figures with the decoded pictures' summary, when the pictures were decoded.
json VideoSummaryJson(const VideoStreamFigures& v) {
    // Used alone where the series stay out: in ToJson without series, and as the base object to
    // which WriteVideo adds the series.
    json j = VideoFiguresJson(v);
    if (v.pictures) j["pictures"] = PicturesJson(*v.pictures);
    return j;
}

json BitrateJson(const VideoSeries& series) {
    return {{"kilobitsPerSecond", series.kilobitsPerSecond}, {"averageKbps", series.averageKbps}};
}

// Builds the whole tree with the series in memory, while WriteVideo produces the same text piece
// by piece. Both must add gops, bitrate, vbv and pictureRows in this order and under the same
// conditions, because ordered_json keeps insertion order.
json VideoJson(const VideoStreamFigures& v) {
    json j = VideoSummaryJson(v);
    json gops = json::array();
    for (const GopRow& gop : v.series.gops) gops.push_back(GopJson(gop));
    j["gops"] = std::move(gops);
    j["bitrate"] = BitrateJson(v.series);
    // A zero or negative buffer size leaves out the whole vbv member, occupancy included.
    if (v.series.vbvBufferBits > 0) j["vbv"] = VbvJson(v.series);
    if (!v.series.pictures.empty()) {
        json rows = json::array();
        for (const PictureRow& row : v.series.pictures) rows.push_back(PictureRowJson(row));
        j["pictureRows"] = rows;
    }
    return j;
}

VideoStreamFigures VideoFromJson(const json& j) {
    VideoStreamFigures v;
    j.at("id").get_to(v.id);
    j.at("status").get_to(v.status);
    j.at("horizontalSize").get_to(v.horizontalSize);
    j.at("verticalSize").get_to(v.verticalSize);
    j.at("aspectRatioCode").get_to(v.aspectRatioCode);
    j.at("frameRateCode").get_to(v.frameRateCode);
    j.at("nominalFrameRate").get_to(v.nominalFrameRate);
    j.at("bitRateBps").get_to(v.bitRateBps);
    j.at("vbvBufferSize").get_to(v.vbvBufferSize);
    j.at("vbvBufferBits").get_to(v.vbvBufferBits);
    j.at("profileAndLevel").get_to(v.profileAndLevel);
    j.at("chromaFormat").get_to(v.chromaFormat);
    j.at("pictureStructure").get_to(v.pictureStructure);
    j.at("progressiveFrame").get_to(v.progressiveFrame);
    j.at("topFieldFirst").get_to(v.topFieldFirst);
    j.at("vbvDelay").get_to(v.vbvDelay);
    j.at("sequenceHeaders").get_to(v.sequenceHeaders);
    j.at("gopCount").get_to(v.gopCount);
    j.at("gopLengthMax").get_to(v.gopLengthMax);
    j.at("gopLengthMin").get_to(v.gopLengthMin);
    j.at("closedGops").get_to(v.closedGops);
    j.at("firstGopClosed").get_to(v.firstGopClosed);
    j.at("frames").get_to(v.frames);
    j.at("undisplayedFrames").get_to(v.undisplayedFrames);
    j.at("formatChanges").get_to(v.formatChanges);
    j.at("brokenLinks").get_to(v.brokenLinks);
    j.at("iFrames").get_to(v.iFrames);
    j.at("pFrames").get_to(v.pFrames);
    j.at("bFrames").get_to(v.bFrames);
    j.at("frameSizeMax").get_to(v.frameSizeMax);
    j.at("frameSizeMin").get_to(v.frameSizeMin);
    j.at("durationSeconds").get_to(v.durationSeconds);
    j.at("firstPtsMs").get_to(v.firstPtsMs);
    j.at("averageKbps").get_to(v.averageKbps);
    j.at("peakKbps").get_to(v.peakKbps);
    // streamId is not written to the JSON; it is restored here from the stream's id.
    v.series.streamId = v.id;
    if (j.contains("pictures")) v.pictures = PicturesFromJson(j.at("pictures"));
    // A summary from VideoSummaryJson has no gops, so the stream is returned with an empty series.
    // When gops is present, bitrate must be present too, or at() throws.
    if (!j.contains("gops")) return v;  // the series travelled elsewhere
    for (const json& gop : j.at("gops")) v.series.gops.push_back(GopFromJson(gop));
    const json& bitrate = j.at("bitrate");
    bitrate.at("kilobitsPerSecond").get_to(v.series.kilobitsPerSecond);
    bitrate.at("averageKbps").get_to(v.series.averageKbps);
    // The series' own buffer size is read only from the vbv member, apart from the figures'
    // vbvBufferBits read above.
    if (j.contains("vbv")) ReadVbvJson(j.at("vbv"), v.series);
    if (j.contains("pictureRows")) {
        for (const json& row : j.at("pictureRows")) {
            v.series.pictures.push_back(PictureRowFromJson(row));
        }
    }
    return v;
}

json LevelsJson(const AudioLevels& l) {
    // Negative infinity in any decibel field is written by dump as null, and LevelsFromJson turns
    // it back.
    return {{"dcLeftDbfs", l.dcLeftDbfs},       {"dcRightDbfs", l.dcRightDbfs},
            {"peakLeftDbfs", l.peakLeftDbfs},   {"peakRightDbfs", l.peakRightDbfs},
            {"rmsLeftDb", l.rmsLeftDb},         {"rmsRightDb", l.rmsRightDb},
            {"clippedLeft", l.clippedLeft},     {"clippedRight", l.clippedRight},
            {"decodedSeconds", l.decodedSeconds}};
}

AudioLevels LevelsFromJson(const json& j) {
    // The aggregate order is DC, peak and RMS, each for left then right, then the clip counts and
    // the decoded seconds. It must match AudioLevels' member order.
    return {DecibelsFromJson(j.at("dcLeftDbfs")),   DecibelsFromJson(j.at("dcRightDbfs")),
            DecibelsFromJson(j.at("peakLeftDbfs")), DecibelsFromJson(j.at("peakRightDbfs")),
            DecibelsFromJson(j.at("rmsLeftDb")),    DecibelsFromJson(j.at("rmsRightDb")),
            j.at("clippedLeft").get<int32_t>(),     j.at("clippedRight").get<int32_t>(),
            j.at("decodedSeconds").get<double>()};
}

json CurvePointJson(const LoudnessPoint& p) {
    // The point is written as [seconds, momentary, shortTerm]. Null in either loudness position
    // comes back as negative infinity through DecibelsFromJson.
    return {p.seconds, p.momentaryLufs, p.shortTermLufs};
}

// -infinity (silence) is written as null.
json LoudnessJson(const LoudnessFigures& l, bool curve) {
    // truePeakDbtp is written as a sequence, and LoudnessFromJson reads it element by element into
    // a vector.
    json j = {{"integratedLufs", l.integratedLufs},
              {"rangeLu", l.rangeLu},
              {"maxMomentaryLufs", l.maxMomentaryLufs},
              {"maxShortTermLufs", l.maxShortTermLufs},
              {"truePeakDbtp", l.truePeakDbtp}};
    // The curve is written only when it is asked for and present. WriteAudio asks for none and
    // streams the curve itself.
    if (curve && l.curve) {
        json points = json::array();
        for (const LoudnessPoint& p : l.curve->points) points.push_back(CurvePointJson(p));
        j["curve"] = points;
    }
    return j;
}

// The loudness object does not hold the id, so the caller passes the audio stream's id and the
// rebuilt curve carries it.
LoudnessFigures LoudnessFromJson(int id, const json& j) {
    LoudnessFigures l;
    l.integratedLufs = DecibelsFromJson(j.at("integratedLufs"));
    l.rangeLu = j.at("rangeLu").get<double>();
    l.maxMomentaryLufs = DecibelsFromJson(j.at("maxMomentaryLufs"));
    l.maxShortTermLufs = DecibelsFromJson(j.at("maxShortTermLufs"));
    for (const json& peak : j.at("truePeakDbtp")) l.truePeakDbtp.push_back(DecibelsFromJson(peak));
    if (j.contains("curve")) {
        LoudnessCurve curve{id, {}};
        for (const json& p : j.at("curve")) {
            curve.points.push_back(
                {p.at(0).get<double>(), DecibelsFromJson(p.at(1)), DecibelsFromJson(p.at(2))});
        }
        l.curve = std::move(curve);
    }
    return l;
}

// A correlation of silence, which has none, is null.
json SilenceAndPhaseJson(const SilenceAndPhase& s) {
    // Without phase, only the threshold and the silence lengths at the head and tail appear.
    json j = {{"thresholdDbfs", s.thresholdDbfs},
              {"silenceHeadSeconds", s.silenceHeadSeconds},
              {"silenceTailSeconds", s.silenceTailSeconds}};
    if (!s.phase) return j;
    const ChannelPhase& p = *s.phase;
    // A missing correlation is written as null. lowestWindow is added only when present and
    // dualMono always comes after it, giving the order correlation, lowestWindow, dualMono.
    json phase = {{"correlation", p.correlation ? json(*p.correlation) : json(nullptr)}};
    if (p.lowestWindow) {
        phase["lowestWindow"] = {{"correlation", p.lowestWindow->correlation},
                                 {"startSeconds", p.lowestWindow->startSeconds}};
    }
    phase["dualMono"] = p.dualMono;
    j["phase"] = phase;
    return j;
}

SilenceAndPhase SilenceAndPhaseFromJson(const json& j) {
    SilenceAndPhase s;
    j.at("thresholdDbfs").get_to(s.thresholdDbfs);
    j.at("silenceHeadSeconds").get_to(s.silenceHeadSeconds);
    j.at("silenceTailSeconds").get_to(s.silenceTailSeconds);
    // No phase member leaves s.phase empty. Otherwise emplace creates it before its members are
    // filled, and correlation stays empty on null.
    if (!j.contains("phase")) return s;
    const json& phase = j.at("phase");
    ChannelPhase& p = s.phase.emplace();
    if (!phase.at("correlation").is_null()) p.correlation = phase.at("correlation").get<double>();
    if (phase.contains("lowestWindow")) {
        const json& window = phase.at("lowestWindow");
        p.lowestWindow = CorrelationWindow{window.at("correlation").get<double>(),
                                           window.at("startSeconds").get<double>()};
    }
    phase.at("dualMono").get_to(p.dualMono);
    return s;
}

json AudioJson(const AudioStreamFigures& a, bool curve) {
    json j = {{"id", a.id},
              {"status", a.status},
              {"format", a.format},
              {"layer", a.layer},
              {"bitrateKbps", a.bitrateKbps},
              {"bitrateMinKbps", a.bitrateMinKbps},
              {"bitrateMaxKbps", a.bitrateMaxKbps},
              {"samplingFrequencyHz", a.samplingFrequencyHz},
              {"mode", a.mode},
              {"modeExtension", a.modeExtension},
              {"protection", a.protection},
              {"emphasis", a.emphasis},
              {"syncWords", a.syncWords},
              {"syncLosses", a.syncLosses},
              {"firstPtsMs", a.firstPtsMs},
              {"decoded", a.decoded}};
    // levels, silenceAndPhase and loudness appear only when they hold figures, and AudioFromJson
    // tests each with contains.
    if (a.levels) j["levels"] = LevelsJson(*a.levels);
    if (a.silenceAndPhase) j["silenceAndPhase"] = SilenceAndPhaseJson(*a.silenceAndPhase);
    if (a.loudness) j["loudness"] = LoudnessJson(*a.loudness, curve);  // last: see WriteAudio
    return j;
}

AudioStreamFigures AudioFromJson(const json& j) {
    AudioStreamFigures a;
    j.at("id").get_to(a.id);
    j.at("status").get_to(a.status);
    j.at("format").get_to(a.format);
    j.at("layer").get_to(a.layer);
    j.at("bitrateKbps").get_to(a.bitrateKbps);
    j.at("bitrateMinKbps").get_to(a.bitrateMinKbps);
    j.at("bitrateMaxKbps").get_to(a.bitrateMaxKbps);
    j.at("samplingFrequencyHz").get_to(a.samplingFrequencyHz);
    j.at("mode").get_to(a.mode);
    j.at("modeExtension").get_to(a.modeExtension);
    j.at("protection").get_to(a.protection);
    j.at("emphasis").get_to(a.emphasis);
    j.at("syncWords").get_to(a.syncWords);
    j.at("syncLosses").get_to(a.syncLosses);
    j.at("firstPtsMs").get_to(a.firstPtsMs);
    j.at("decoded").get_to(a.decoded);
    if (j.contains("levels")) a.levels = LevelsFromJson(j.at("levels"));
    if (j.contains("silenceAndPhase")) {
        a.silenceAndPhase = SilenceAndPhaseFromJson(j.at("silenceAndPhase"));
    }
    // Loudness is read with the stream's id, so id must already be read, as it is at the top.
    if (j.contains("loudness")) a.loudness = LoudnessFromJson(a.id, j.at("loudness"));
    return a;
}

// Standard base64 (RFC 4648, section 4), with its padding.
std::string Base64(const std::string& bytes) {
    // The 64 digits of the RFC 4648 standard alphabet, indexed by each six-bit group.
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Each step packs up to three bytes into the low 24 bits of group, the first byte highest; a
    // missing byte stays zero.
    for (size_t at = 0; at < bytes.size(); at += 3) {
        uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 16;
        if (at + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[at + 1]) << 8;
        if (at + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[at + 2]);
        for (size_t digit = 0; digit < 4; ++digit) {
            // Digit d is written while at+d <= size and is otherwise padding. With two bytes left
            // (at 0, size 2), digits 0 to 2 are written and then one '='. With one byte left, two
            // digits are written and then "==".
            text += at + digit <= bytes.size() ? kDigits[(group >> (18 - 6 * digit)) & 0x3F] : '=';
        }
    }
    return text;
}

// dump with the default strict handler throws type_error on invalid UTF-8, and that exception
// serves as the test. The dumped text is discarded.
bool IsUtf8(const std::string& text) {
    try {
        json(text).dump();
        return true;
    } catch (const json::type_error&) {
        return false;
    }
}

}  // namespace

// series chooses between full video objects (with gops, bitrate, VBV and picture rows) and
// summaries. For audio, it only decides whether the loudness curve is included.
json ToJson(const RunResult& result, bool series) {
    json lines = json::array();
    for (const ResultLine& line : result.lines) lines.push_back(LineJson(line));
    // Member order matters: WriteFileJsonText replays this object's members in order and replaces
    // only videoStreams and audioStreams.
    json file = {{"path", result.path},
                 {"size", result.sizeBytes ? json(*result.sizeBytes) : json(nullptr)},
                 {"verdict", VerdictName(result.verdict)},
                 {"reason", result.reason.empty() ? json(nullptr) : json(result.reason)},
                 {"processingSeconds", result.seconds},
                 {"lines", lines}};
    // A name in another encoding is written with U+FFFD for the bytes that are not UTF-8;
    // its bytes as they are go beside it, so that a program can open the file.
    if (!IsUtf8(result.path)) file["pathBase64"] = Base64(result.path);
    // programStream, videoStreams and audioStreams are always present, as null or as possibly
    // empty arrays. RunResultFromJson requires all three.
    file["programStream"] =
        result.programStream ? ProgramStreamJson(*result.programStream) : json(nullptr);
    file["videoStreams"] = json::array();
    for (const VideoStreamFigures& video : result.videoStreams) {
        file["videoStreams"].push_back(series ? VideoJson(video) : VideoSummaryJson(video));
    }
    file["audioStreams"] = json::array();
    for (const AudioStreamFigures& audio : result.audioStreams) {
        file["audioStreams"].push_back(AudioJson(audio, series));
    }
    return file;
}

namespace {

// An array's text, one element's text at a time.
template <typename Item, typename WriteItem>
void WriteArray(const std::vector<Item>& items, WriteItem writeItem, const TextWriter& write) {
    // Commas go only between elements, so an empty vector writes [].
    write("[");
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) write(",");
        writeItem(items[i]);
    }
    write("]");
}

// A series as a JSON array, one element at a time, never the whole as one tree.
template <typename Item, typename ToJsonOf>
void WriteSeries(const std::vector<Item>& items, ToJsonOf toJson, const TextWriter& write) {
    // toJson is called once per element and each result is dumped compactly. The text matches what
    // a dump of the whole array would give.
    WriteArray(
        items, [&](const Item& item) { write(JsonDump(toJson(item), -1)); }, write);
}

// An object's text with members written before its closing brace (`closing` of them: the
// object's own, and those of the objects it ends inside).
void WriteWithMembers(const std::string& objectText, const std::function<void()>& writeMembers,
                      const TextWriter& write, size_t closing = 1) {
    // With closing 2 and text ending in "}}", the first write sends everything but those two
    // braces. The members follow, and then "}}" closes the inner object and the outer one. The
    // text must end in exactly that many closing braces.
    std::string_view text = objectText;
    write(text.substr(0, text.size() - closing));
    writeMembers();
    write(text.substr(text.size() - closing));
}

void WriteVideo(const VideoStreamFigures& v, const TextWriter& write) {
    // The summary ends in '}', so the series members are spliced in before it, in VideoJson's
    // order and under its conditions.
    WriteWithMembers(
        JsonDump(VideoSummaryJson(v), -1),
        [&] {
            write(",\"gops\":");
            WriteSeries(v.series.gops, GopJson, write);
            write(",\"bitrate\":" + JsonDump(BitrateJson(v.series), -1));
            if (v.series.vbvBufferBits > 0) {
                // The vbv object is opened and closed by hand so that its occupancy can be
                // streamed between.
                write(",\"vbv\":{\"bufferBits\":" + JsonDump(v.series.vbvBufferBits, -1) +
                      ",\"occupancy\":");
                WriteSeries(v.series.vbv, VbvPointJson, write);
                write("}");
            }
            if (!v.series.pictures.empty()) {
                write(",\"pictureRows\":");
                WriteSeries(v.series.pictures, PictureRowJson, write);
            }
        },
        write);
}

// The curve is the last member of the loudness object, itself the audio object's last.
void WriteAudio(const AudioStreamFigures& a, const TextWriter& write) {
    // Dumped without the curve. Because loudness is last in the audio object and the curve would
    // be last in loudness, the text ends in the "}}" that WriteWithMembers holds back.
    std::string text = JsonDump(AudioJson(a, false), -1);
    // With no loudness or no curve there is nothing to splice, so the whole object is written at
    // once.
    if (!a.loudness || !a.loudness->curve) return write(text);
    WriteWithMembers(
        text,
        [&] {
            write(",\"curve\":");
            WriteSeries(a.loudness->curve->points, CurvePointJson, write);
        },
        write, 2);
}

}  // namespace

void WriteFileJsonText(const RunResult& result, const TextWriter& write) {
    // The outer braces are written by hand so that each member other than the streams can come
    // from the ToJson tree, dumped one at a time.
    write("{");
    // Held: a range-for over items() of a temporary dangles.
    const json figures = ToJson(result, false);
    bool first = true;
    // items() walks ordered_json in insertion order, so the text keeps ToJson's member order. The
    // stream arrays ToJson built without series are skipped and rewritten with their series.
    for (const auto& [key, value] : figures.items()) {
        if (!first) write(",");
        first = false;
        // Dumping the key as JSON quotes and escapes it.
        write(JsonDump(key, -1) + ':');
        if (key == "videoStreams") {
            WriteArray(
                result.videoStreams, [&](const VideoStreamFigures& v) { WriteVideo(v, write); },
                write);
        } else if (key == "audioStreams") {
            WriteArray(
                result.audioStreams, [&](const AudioStreamFigures& a) { WriteAudio(a, write); },
                write);
        } else {
            write(JsonDump(value, -1));
        }
    }
    write("}");
}

std::string FileJsonText(const RunResult& result) {
    std::string text;
    // Collects every piece into one string, giving the same text that the writer variant streams.
    WriteFileJsonText(result, [&text](std::string_view piece) { text += piece; });
    return text;
}

// Reads a file object as ToJson or WriteFileJsonText writes it. Every member read with at() is
// required, and an unknown verdict name throws through KnownValue. pathBase64 is not read, so path
// is taken as written.
RunResult RunResultFromJson(const json& j) {
    RunResult result;
    result.path = j.at("path").get<std::string>();
    if (!j.at("size").is_null()) result.sizeBytes = j.at("size").get<uint64_t>();
    std::string verdict = j.at("verdict").get<std::string>();
    result.verdict = KnownValue(VerdictNamed(verdict), verdict);
    if (!j.at("reason").is_null()) result.reason = j.at("reason").get<std::string>();
    result.seconds = j.at("processingSeconds").get<double>();
    for (const json& line : j.at("lines")) result.lines.push_back(LineFromJson(line));
    if (!j.at("programStream").is_null()) {
        result.programStream = ProgramStreamFromJson(j.at("programStream"));
    }
    for (const json& video : j.at("videoStreams")) {
        result.videoStreams.push_back(VideoFromJson(video));
    }
    for (const json& audio : j.at("audioStreams")) {
        result.audioStreams.push_back(AudioFromJson(audio));
    }
    return result;
}
