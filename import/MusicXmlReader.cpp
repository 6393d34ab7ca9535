/*
 * Reads MusicXML into an ImportScore, either as a plain partwise document or from a compressed
 * archive whose container names the score file. The XML is parsed with pugixml, and every
 * allocation the parser makes is charged to a per-thread memory budget that a scope object
 * installs for one read. ReadDocument chooses either a single keyboard part or all parts merged.
 * ReadPart walks each measure with a position cursor in divisions and converts note times to
 * ticks. The master part must be read first: it writes the measure starts that later parts read,
 * and a shared ReadContext carries the note count and the first tempo across all parts.
 */
#include "import/MusicXmlReader.h"

#include "import/ZipLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "song/SongModel.h"

namespace {

// The memory the XML parser may take while one document is read. The parser's allocation
// functions are the process's, so every block carries its size, and the reading thread's
// budget (when it has one) is charged for it; a block beyond the budget is refused, and the
// parser reports that it ran out of memory.
struct XmlMemoryBudget {
    // Bytes the parser may hold at once; an allocation that would take uUsed past this is refused.
    uint64_t uLimit = 0;
    // Sum of the sizes of the live blocks; each check before adding keeps it at or below uLimit.
    uint64_t uUsed = 0;
    // Set once any allocation is refused, so that a parse failure can be reported as a memory
    // limit rather than as damaged XML.
    bool bExceeded = false;
};
// Per thread, so that concurrent reads each charge only their own budget; threads with no scope
// allocate without limit.
thread_local XmlMemoryBudget* t_pXmlBudget = nullptr;

// Room for the block's size in front of the pointer handed to the parser, sized so that the
// returned pointer keeps malloc's own alignment.
constexpr size_t XML_BLOCK_HEADER = alignof(std::max_align_t);

void* XmlAllocate(size_t size) {
    if (XmlMemoryBudget* b = t_pXmlBudget) {
        // Written as a subtraction so the sum cannot overflow; uUsed never exceeds uLimit, so the
        // subtraction cannot wrap. For example, with a limit of 100, 90 used and 20 asked, 20 > 10
        // and the block is refused.
        if (size > b->uLimit - b->uUsed) {
            b->bExceeded = true;
            return nullptr;
        }
        b->uUsed += size;
    }
    auto* p = static_cast<unsigned char*>(std::malloc(size + XML_BLOCK_HEADER));
    if (!p) {
        // Returns the charge taken above, so a failed malloc leaves the budget as it was.
        if (t_pXmlBudget) {
            t_pXmlBudget->uUsed -= size;
        }
        return nullptr;
    }
    // Records the size so that XmlDeallocate can credit it back, because the parser's free
    // callback is not given a size.
    std::memcpy(p, &size, sizeof size);
    return p + XML_BLOCK_HEADER;
}

void XmlDeallocate(void* pBlock) {
    if (!pBlock) {
        return;
    }
    // Steps back over the header to reach the pointer malloc returned and the size stored there.
    auto* p = static_cast<unsigned char*>(pBlock) - XML_BLOCK_HEADER;
    size_t size;
    std::memcpy(&size, p, sizeof size);
    if (XmlMemoryBudget* b = t_pXmlBudget) {
        // Clamped at zero because a block may be freed under a different scope from the one that
        // paid for it, for example one allocated while no budget was installed.
        b->uUsed -= std::min<uint64_t>(size, b->uUsed);
    }
    std::free(p);
}

// Installed before main, before the parser can have allocated anything.
[[maybe_unused]] const bool g_bXmlMemoryHooked = [] {
    pugi::set_memory_management_functions(XmlAllocate, XmlDeallocate);
    return true;
}();

// Charges the calling thread's XML allocations to a budget for its lifetime.
class CXmlBudgetScope {
public:
    // Saves the scope already installed, so that scopes can nest and each destructor puts back the
    // previous one.
    explicit CXmlBudgetScope(uint64_t uLimit) : m_pOuter(t_pXmlBudget) {
        m_budget.uLimit = uLimit;
        t_pXmlBudget = &m_budget;
    }
    ~CXmlBudgetScope() { t_pXmlBudget = m_pOuter; }
    CXmlBudgetScope(const CXmlBudgetScope&) = delete;
    CXmlBudgetScope& operator=(const CXmlBudgetScope&) = delete;
    bool Exceeded() const { return m_budget.bExceeded; }

private:
    XmlMemoryBudget m_budget;
    XmlMemoryBudget* m_pOuter;
};

// Largest container.xml read from an archive.
constexpr uint64_t MAX_CONTAINER_SIZE = 1u << 20;
// Parser memory allowed while container.xml is read, set apart from the caller's budget for the
// score itself.
constexpr uint64_t MAX_CONTAINER_MEMORY = 16u << 20;

// A finite number from an element's text, or the fallback.
double Number(const pugi::xml_node& node, double fallback = 0) {
    const char* psz = node.child_value();
    char* pEnd = nullptr;
    const double v = std::strtod(psz, &pEnd);
    // Text that does not start with a number, or parses to infinity or NaN, yields the fallback;
    // trailing text after the number is ignored.
    return pEnd != psz && std::isfinite(v) ? v : fallback;
}

// A sum like "3+2" (composite time signatures), or the fallback.
int32_t Beats(const pugi::xml_node& node, int32_t fallback) {
    const char* psz = node.child_value();
    int64_t sum = 0;
    bool bAny = false;
    // Each term is clamped to 0 to 1000 and the total capped at 1000. Reading stops at the first
    // text that is not a number, so "3/2" gives 3, and "0" or text that is not a number gives the
    // fallback.
    while (*psz) {
        char* pEnd = nullptr;
        const long v = std::strtol(psz, &pEnd, 10);
        if (pEnd == psz) {
            break;
        }
        bAny = true;
        sum += std::clamp<long>(v, 0, 1000);
        psz = pEnd;
        while (*psz == '+' || *psz == ' ') {
            ++psz;
        }
    }
    return bAny && sum > 0 ? static_cast<int32_t>(std::min<int64_t>(sum, 1000)) : fallback;
}

// Semitones above C of the letters C D E F G A B.
constexpr int32_t kLetterSemis[7] = {0, 2, 4, 5, 7, 9, 11};

// Index of a single step letter in C D E F G A B: "C" gives 0 and "B" gives 6, while "Cb" or a
// lowercase letter gives -1.
int LetterIndex(const char* psz) {
    static constexpr std::string_view kLetters = "CDEFGAB";
    if (psz[0] == 0 || psz[1] != 0) {
        return -1; // empty (a missing <step>), or more than one letter
    }
    const size_t u = kLetters.find(psz[0]);
    return u != std::string_view::npos ? static_cast<int>(u) : -1;
}

// Only F maps to bass. G maps to treble, and any other sign (C, percussion, TAB, or none) is also
// shown as treble but flagged as approximated.
StaffClef ClefOf(const pugi::xml_node& clef, ImportNotices& notices) {
    const std::string_view sign = clef.child_value("sign");
    if (sign == "F") {
        return StaffClef::Bass;
    }
    if (sign != "G") {
        notices.Add(ImportNotice::ClefsApproximated);
    }
    return StaffClef::Treble;
}

// The state of one part while its measures are read.
struct PartState {
    // MusicXML divisions per quarter note, the unit of every duration and position in this part.
    double divisions = 1;
    int32_t transpose = 0; // semitones from written to sounding pitch
    ScoreMeasure sig;      // time, key and clefs in force
    ScoreMeasure pending;  // changes written after a measure's start, in force from the next
    // True while pending holds a change still to be applied; ReadPart copies pending into sig at
    // the start of the next measure.
    bool bPending = false;
};

// State shared by every part of one document: the running note count is checked against the import
// limit, and the first tempo is kept.
struct ReadContext {
    ImportScore& score;
    int32_t nNotes = 0;
    bool bTempoFound = false;
    double dTempo = 0;
    bool bTooMany = false;
};

// Attributes found at position 0 of a measure change it directly. Later ones write into pending,
// which is first copied from sig so that the fields they leave out keep their current values.
void ReadAttributes(const pugi::xml_node& attr, bool bAtStart, bool bKeyboard, PartState& part,
                    ImportNotices& notices) {
    if (auto div = attr.child("divisions")) {
        const double d = Number(div);
        // Divisions outside 0.001 to 1e9 are ignored, which keeps the later divisions-to-ticks
        // division finite.
        if (d >= 1e-3 && d < 1e9) {
            part.divisions = d;
        }
    }
    ScoreMeasure& sig = bAtStart ? part.sig : part.pending;
    if (!bAtStart && !part.bPending) {
        part.pending = part.sig;
        part.bPending = true;
    }
    if (auto key = attr.child("key"); key && key.child("fifths")) {
        sig.keyFifths =
            std::clamp(static_cast<int32_t>(std::lround(Number(key.child("fifths")))), -7, 7);
    }
    if (auto time = attr.child("time"); time && time.child("beats")) {
        sig.beatCount = Beats(time.child("beats"), sig.beatCount);
        const int32_t unit = Beats(time.child("beat-type"), sig.beatUnit);
        // The beat type is rounded down to a power of two, capped at 32: 6 becomes 4, 12 becomes
        // 8, and 64 becomes 32, each with a timing notice.
        int32_t pow2 = 1;
        while (pow2 * 2 <= unit && pow2 < 32) {
            pow2 *= 2;
        }
        if (pow2 != unit) {
            notices.Add(ImportNotice::TimingApproximated);
        }
        sig.beatUnit = pow2;
    }
    for (auto clef : attr.children("clef")) {
        const int32_t staff = clef.attribute("number").as_int(1);
        // A part that is not the keyboard part has one staff, so any of its clefs, whatever its
        // number, sets the upper clef.
        if (staff == 1 || !bKeyboard) {
            sig.upper = ClefOf(clef, notices);
        } else if (staff == 2) {
            sig.lower = ClefOf(clef, notices);
        }
    }
    if (auto transpose = attr.child("transpose")) {
        // Written-to-sounding offset: chromatic steps plus 12 per octave change, kept within four
        // octaves either way. For example, chromatic -2 with no octave change gives -2.
        part.transpose = std::clamp(
            static_cast<int32_t>(std::lround(Number(transpose.child("chromatic")) +
                                             12 * Number(transpose.child("octave-change")))),
            -48, 48);
    }
}

// The first finite, positive tempo is kept. A later one that differs only raises a notice, so a
// score plays at a single tempo.
void ReadTempo(const pugi::xml_node& sound, ReadContext& ctx) {
    if (auto tempo = sound.attribute("tempo")) {
        const double d = tempo.as_double();
        if (!(d > 0 && std::isfinite(d))) {
            return;
        }
        if (!ctx.bTempoFound) {
            ctx.bTempoFound = true;
            ctx.dTempo = d;
        } else if (std::fabs(d - ctx.dTempo) > 1e-9) {
            ctx.score.notices.Add(ImportNotice::TempoChangesIgnored);
        }
    }
}

// The tempo of a metronome mark in quarter notes per minute, or 0.
double MetronomeTempo(const pugi::xml_node& metronome) {
    // Converts the beat unit to quarter notes: a dotted quarter at 60 gives 1.5 × 60 = 90 quarters
    // per minute. An unlisted unit gives 0, so the mark is ignored.
    const std::string_view unit = metronome.child_value("beat-unit");
    double quarters = 0;
    if (unit == "whole") {
        quarters = 4;
    } else if (unit == "half") {
        quarters = 2;
    } else if (unit == "quarter") {
        quarters = 1;
    } else if (unit == "eighth") {
        quarters = 0.5;
    } else if (unit == "16th") {
        quarters = 0.25;
    }
    if (metronome.child("beat-unit-dot")) {
        quarters *= 1.5;
    }
    const double perMinute = Number(metronome.child("per-minute"));
    return perMinute > 0 ? perMinute * quarters : 0;
}

// True when the measure has a repeat barline, a volta ending, or a da capo, dal segno or to coda
// jump, either as a direct sound or inside a direction.
bool HasRepeat(const pugi::xml_node& measure) {
    for (auto barline : measure.children("barline")) {
        if (barline.child("repeat") || barline.child("ending")) {
            return true;
        }
    }
    auto jumps = [](const pugi::xml_node& s) {
        return s.attribute("dacapo") || s.attribute("dalsegno") || s.attribute("tocoda");
    };
    for (auto sound : measure.children("sound")) {
        if (jumps(sound)) {
            return true;
        }
    }
    for (auto direction : measure.children("direction")) {
        if (jumps(direction.child("sound"))) {
            return true;
        }
    }
    return false;
}

// The time signature of a measure of the given length: the coarsest beat of 4, 8, 16 or 32
// that counts it exactly in no more than 127 beats, else the finest beat that holds it in
// 127 beats or fewer (rounded up to a whole beat).
void FitSignature(int64_t content, ScoreMeasure& measure) {
    constexpr int32_t kMaxBeats = 127; // what a song file holds
    for (int32_t unit : {4, 8, 16, 32}) {
        const int32_t step = TICKS_PER_WHOLE / unit;
        // The first loop takes the coarsest unit that divides the content exactly. Three quarters
        // of content gives 3/4, while five eighths is not a whole number of quarters and so gives
        // 5/8.
        if (content % step == 0 && content / step <= kMaxBeats) {
            measure.beatUnit = unit;
            measure.beatCount = static_cast<int32_t>(content / step);
            return;
        }
    }
    for (int32_t unit : {32, 16, 8, 4}) {
        const int32_t step = TICKS_PER_WHOLE / unit;
        // When no unit counts the content exactly, it is rounded up to whole beats. Finer units
        // are tried first so the overshoot stays small, and a unit of 4 is always accepted, capped
        // at 127 beats.
        const int64_t beats = (content + step - 1) / step;
        if (beats <= kMaxBeats || unit == 4) {
            measure.beatUnit = unit;
            measure.beatCount = static_cast<int32_t>(std::min<int64_t>(beats, kMaxBeats));
            return;
        }
    }
}

// Ticks from divisions, counting a time that does not fall on a whole tick.
int64_t ToTicks(double pos, double divisions, bool& bInexact) {
    // Far beyond any score, and short of what 64 bits hold.
    const double t = std::clamp(pos * TICKS_PER_QUARTER / divisions, -1e15, 1e15);
    const double r = std::round(t);
    // A position of exactly divisions gives TICKS_PER_QUARTER. Anything more than a millionth of a
    // tick away from a whole tick is rounded and marked inexact.
    if (std::fabs(t - r) > 1e-6) {
        bInexact = true;
    }
    return static_cast<int64_t>(r);
}

// The first fingering 1-5 of a note, or 0.
uint8_t FingerOf(const pugi::xml_node& notations) {
    for (auto technical : notations.children("technical")) {
        for (auto fingering : technical.children("fingering")) {
            const char* psz = fingering.child_value();
            while (*psz == ' ') {
                ++psz;
            }
            // Only the first character after any leading spaces counts: "3" gives 3, "12" gives 1,
            // and "6" is passed over for the next fingering.
            if (*psz >= '1' && *psz <= '5') {
                return static_cast<uint8_t>(*psz - '0');
            }
        }
    }
    return 0;
}

// Both the sounding tie and the notated tied mark are merged by OR, so a note between two tied
// notes ends up with both tieStop and tieStart set.
void ReadNoteTies(const pugi::xml_node& note, ScoreNote& out) {
    auto take = [&](const pugi::xml_node& tie) {
        const std::string_view type = tie.attribute("type").value();
        out.tieStart = out.tieStart || type == "start";
        out.tieStop = out.tieStop || type == "stop";
    };
    for (auto tie : note.children("tie")) {
        take(tie);
    }
    for (auto notations : note.children("notations")) {
        for (auto tied : notations.children("tied")) {
            take(tied);
        }
    }
}

// Reads one part. starts holds the measure starts in ticks: the master part (the keyboard part,
// or the first part) writes them and the score's measures; the others read them.
ImportError ReadPart(const pugi::xml_node& partNode, bool bMaster, bool bKeyboard,
                     std::vector<int64_t>& starts, ReadContext& ctx) {
    ImportScore& score = ctx.score;
    PartState part;
    int64_t start = 0;
    size_t uMeasure = 0;
    for (auto measureNode : partNode.children("measure")) {
        // Parts other than the master use the master's measure starts by index, and their extra
        // measures are dropped.
        if (!bMaster && uMeasure >= starts.size()) {
            break; // beyond the measures of the master part
        }
        if (bMaster && static_cast<int32_t>(uMeasure) >= MAX_IMPORT_MEASURES) {
            return {IMPORT_TOO_LARGE, std::to_string(MAX_IMPORT_MEASURES)};
        }
        // A mid-measure change from the previous measure takes effect here, before this measure's
        // own attributes are read.
        if (part.bPending) {
            part.sig = part.pending;
            part.bPending = false;
        }
        if (!bMaster) {
            start = starts[uMeasure];
        }
        if (HasRepeat(measureNode)) {
            score.notices.Set(ImportNotice::RepeatsWrittenOnce);
        }
        // pos is the cursor in divisions, which backup and forward move. maxPos is the furthest
        // time reached, giving the measure's content length. chordPos is the onset of the last
        // note that was not a chord note.
        double pos = 0, maxPos = 0, chordPos = 0;
        for (auto child : measureNode.children()) {
            const std::string_view name = child.name();
            if (name == "attributes") {
                // pos == 0 also counts attributes that come after a backup to the measure's start
                // as being at the start.
                ReadAttributes(child, pos == 0, bKeyboard, part, score.notices);
            } else if (name == "backup") {
                // Backup cannot move the cursor before the measure's start.
                pos = std::max(0.0, pos - std::clamp(Number(child.child("duration")), 0.0, 1e12));
            } else if (name == "forward") {
                pos += std::clamp(Number(child.child("duration")), 0.0, 1e12);
                maxPos = std::max(maxPos, pos);
            } else if (name == "sound" && bMaster) {
                ReadTempo(child, ctx);
            } else if (name == "direction" && bMaster) {
                for (auto sound : child.children("sound")) {
                    ReadTempo(sound, ctx);
                }
                // A metronome mark is used only while no sound tempo has been found. Once it sets
                // the tempo, a later sound tempo that differs is reported as ignored.
                if (!ctx.bTempoFound) {
                    for (auto type : child.children("direction-type")) {
                        if (const double d = MetronomeTempo(type.child("metronome")); d > 0) {
                            ctx.bTempoFound = true;
                            ctx.dTempo = d;
                        }
                    }
                }
            } else if (name == "note") {
                const bool bPitched = static_cast<bool>(child.child("pitch"));
                // Grace notes take no time and are dropped without moving the cursor.
                if (child.child("grace")) {
                    score.notices.Add(ImportNotice::GraceNotesDropped, bPitched);
                    continue;
                }
                const double dur = std::clamp(Number(child.child("duration")), 0.0, 1e12);
                double onPos = pos;
                // A chord note starts with the previous note and does not advance the cursor, so
                // stacked chord notes all share one onset.
                if (child.child("chord")) {
                    onPos = chordPos;
                } else {
                    chordPos = pos;
                    pos += dur;
                }
                maxPos = std::max(maxPos, onPos + dur);
                if (child.child("cue")) {
                    // A cue note takes its time but is not played.
                    if (bPitched && bMaster) {
                        score.notices.AddAt(ImportNotice::CueNotesSilent,
                                            static_cast<int32_t>(uMeasure + 1));
                    }
                    continue;
                }
                if (child.child("unpitched")) {
                    score.notices.Add(ImportNotice::PercussionDropped);
                }
                // Unpitched and rest notes have already moved the cursor and are not kept, and
                // neither are notes of zero length.
                if (!bPitched || dur <= 0) {
                    continue;
                }
                // The count runs across every part through ctx, so the limit applies to the whole
                // score.
                if (++ctx.nNotes > MAX_IMPORT_NOTES) {
                    return {IMPORT_TOO_LARGE, std::to_string(MAX_IMPORT_NOTES)};
                }
                const pugi::xml_node pitch = child.child("pitch");
                const int letter = LetterIndex(pitch.child_value("step"));
                if (letter < 0) {
                    return {IMPORT_DAMAGED, "MusicXML: step"};
                }
                const auto alter = static_cast<int32_t>(
                    std::lround(std::clamp(Number(pitch.child("alter")), -3.0, 3.0)));
                const auto octave = static_cast<int32_t>(
                    std::lround(std::clamp(Number(pitch.child("octave"), 4), -1.0, 10.0)));
                ScoreNote note;
                // A fractional alter (a quarter tone, for example) is rounded to a semitone and
                // marked inexact.
                bool bInexact = std::fabs(Number(pitch.child("alter")) - alter) > 1e-9;
                note.onset = start + ToTicks(onPos, part.divisions, bInexact);
                note.length = static_cast<int32_t>(
                    std::min<int64_t>(ToTicks(dur, part.divisions, bInexact), INT32_MAX));
                if (note.length <= 0) {
                    note.length = 1;
                    bInexact = true;
                }
                score.notices.Add(ImportNotice::TimingApproximated, bInexact);
                // MIDI numbering: C4 gives 12 × 5 + 0 = 60, and A4 gives 12 × 5 + 9 = 69; the
                // transposition then gives the sounding pitch.
                note.pitch = 12 * (octave + 1) + kLetterSemis[letter] + alter + part.transpose;
                // The written spelling is kept only when written and sounding pitch match; for a
                // transposing part it would not fit the sounding pitch.
                if (part.transpose == 0) {
                    note.letter = static_cast<int8_t>(letter);
                    note.alter = static_cast<int8_t>(alter);
                }
                const int32_t staff = child.child("staff").text().as_int(1);
                // On the keyboard part, staff 1 (also when no staff is given, or the number is 0
                // or less) is the right hand, and any higher staff is the left.
                note.hand = !bKeyboard ? HAND_UNKNOWN : (staff <= 1 ? HAND_RIGHT : HAND_LEFT);
                note.voice = child.child("voice").text().as_int(1);
                ReadNoteTies(child, note);
                for (auto notations : child.children("notations")) {
                    if (!note.finger) {
                        note.finger = FingerOf(notations);
                    }
                    for (auto articulations : notations.children("articulations")) {
                        note.staccato = note.staccato || articulations.child("staccato") ||
                                        articulations.child("staccatissimo");
                    }
                }
                score.notes.push_back(note);
            }
        }
        if (bMaster) {
            // The master part's signature in force at this measure is recorded together with the
            // measure's start tick.
            ScoreMeasure measure = part.sig;
            measure.start = start;
            if (!bKeyboard) {
                measure.upper = StaffClef::Treble;
                measure.lower = StaffClef::Bass;
            }
            // A pickup (the first measure, or one marked as not counted) shorter than its time
            // signature takes the signature of its own length, so that it plays as written; a
            // measure holding more than its signature (a cadenza, a hidden meter) takes one that
            // holds its content, so that its notes do not run into the next measure.
            bool bInexact = false;
            // Content is the furthest time any note or forward reached, whatever the time
            // signature says.
            const int64_t content = ToTicks(maxPos, part.divisions, bInexact);
            const int64_t nominal = TICKS_PER_WHOLE / measure.beatUnit * measure.beatCount;
            const bool bPickup =
                uMeasure == 0 ||
                std::string_view(measureNode.attribute("implicit").value()) == "yes";
            if ((bPickup && content > 0 && content < nominal) || content > nominal) {
                FitSignature(content, measure);
            }
            score.measures.push_back(measure);
            starts.push_back(start);
            // The next measure starts after this one's signature length, not its content. A short
            // measure that is not a pickup therefore keeps its full written length.
            start += TICKS_PER_WHOLE / measure.beatUnit * measure.beatCount;
            if (start > MAX_IMPORT_SCORE_TICKS) {
                return {IMPORT_TOO_LARGE, "MusicXML: length"};
            }
        }
        ++uMeasure;
    }
    return {};
}

// True if any measure holds a note with a pitch that is neither grace nor cue; unpitched notes and
// rests do not count.
bool PartHasPitchedNotes(const pugi::xml_node& part) {
    for (auto measure : part.children("measure")) {
        for (auto note : measure.children("note")) {
            if (note.child("pitch") && !note.child("grace") && !note.child("cue")) {
                return true;
            }
        }
    }
    return false;
}

// Only the first measure's attributes are read, taking the largest staves value found there.
int32_t StavesOf(const pugi::xml_node& part) {
    auto first = part.child("measure");
    int32_t staves = 1;
    for (auto attr : first.children("attributes")) {
        staves = std::max(staves, attr.child("staves").text().as_int(1));
    }
    return staves;
}

// Only partwise scores are read. With a two-staff part that has notes, that part alone is read as
// the master; otherwise every part is merged, with the first as master.
ImportError ReadDocument(const pugi::xml_document& doc, ImportScore& score) {
    const pugi::xml_node root = doc.document_element();
    const std::string_view rootName = root.name();
    if (rootName == "score-timewise") {
        return {IMPORT_UNSUPPORTED, "MusicXML score-timewise"};
    }
    if (rootName != "score-partwise") {
        return {IMPORT_UNKNOWN_FORMAT, {}};
    }
    std::vector<pugi::xml_node> parts;
    for (auto part : root.children("part")) {
        if (parts.size() >= static_cast<size_t>(MAX_IMPORT_PARTS)) {
            return {IMPORT_TOO_LARGE, std::to_string(MAX_IMPORT_PARTS) + " parts"};
        }
        parts.push_back(part);
    }
    if (parts.empty()) {
        return {IMPORT_NO_NOTES, {}};
    }
    // The keyboard part: the first part with two staves and notes.
    auto keyboard = std::find_if(parts.begin(), parts.end(), [](const pugi::xml_node& p) {
        return StavesOf(p) >= 2 && PartHasPitchedNotes(p);
    });
    ReadContext ctx{score};
    std::vector<int64_t> starts;
    if (keyboard != parts.end()) {
        if (ImportError e = ReadPart(*keyboard, true, true, starts, ctx); e.nCode != IMPORT_OK) {
            return e;
        }
        for (const pugi::xml_node& p : parts) {
            if (p != *keyboard && PartHasPitchedNotes(p)) {
                score.notices.Add(ImportNotice::PartsIgnored);
            }
        }
    } else {
        // Only the first part read becomes the master, so it alone writes the measure starts and
        // measures.
        bool bMaster = true;
        for (const pugi::xml_node& p : parts) {
            if (ImportError e = ReadPart(p, bMaster, false, starts, ctx); e.nCode != IMPORT_OK) {
                return e;
            }
            bMaster = false;
            score.notices.Add(ImportNotice::PartsMerged, PartHasPitchedNotes(p));
        }
    }
    if (ctx.bTempoFound) {
        // Rounded to whole quarters per minute and kept within 1 to 60000.
        score.nTempo = std::clamp<int32_t>(static_cast<int32_t>(std::lround(ctx.dTempo)), 1, 60000);
    }
    // The instrument of the part read first.
    const std::string_view id =
        (keyboard != parts.end() ? *keyboard : parts.front()).attribute("id").value();
    // The MIDI program is 1-based in MusicXML and 0-based in the score: a missing value reads as 1
    // and becomes 0. If several score-parts carry the id, the last one read wins.
    for (auto scorePart : root.child("part-list").children("score-part")) {
        if (id == scorePart.attribute("id").value()) {
            const int program =
                scorePart.child("midi-instrument").child("midi-program").text().as_int(1);
            score.nProgram = std::clamp(program - 1, 0, 127);
        }
    }
    if (score.notes.empty()) {
        return {IMPORT_NO_NOTES, {}};
    }
    return {};
}

// Unpacks one entry, no more than uLimit bytes; false when it is larger or damaged.
ImportError ReadZipEntry(const ZipLibrary& lib, zip_t* pZip, zip_uint64_t uIndex, uint64_t uLimit,
                         std::vector<uint8_t>& out) {
    // Returns the library's message as a damaged error when the entry's details cannot be read.
    zip_stat_t st;
    lib.zip_stat_init(&st);
    if (lib.zip_stat_index(pZip, uIndex, 0, &st) != 0) {
        return {IMPORT_DAMAGED, lib.zip_strerror(pZip)};
    }
    // The declared size is checked first when the archive gives one. The loop below still enforces
    // the limit, since the declared size may be absent or may differ from the bytes actually
    // unpacked.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > uLimit) {
        return {IMPORT_TOO_LARGE, std::to_string(uLimit >> 20) + " MB"};
    }
    std::unique_ptr<zip_file_t, decltype(lib.zip_fclose)> file(lib.zip_fopen_index(pZip, uIndex, 0),
                                                               lib.zip_fclose);
    if (!file) {
        return {IMPORT_DAMAGED, lib.zip_strerror(pZip)};
    }
    out.clear();
    uint8_t buffer[65536];
    for (;;) {
        const zip_int64_t n = lib.zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            return {IMPORT_DAMAGED, lib.zip_file_strerror(file.get())};
        }
        if (n == 0) {
            break;
        }
        // Checked before each append, so out never grows past uLimit.
        if (out.size() + static_cast<uint64_t>(n) > uLimit) {
            return {IMPORT_TOO_LARGE, std::to_string(uLimit >> 20) + " MB"};
        }
        out.insert(out.end(), buffer, buffer + n);
    }
    return {};
}

} // namespace

ImportError ReadMusicXml(std::span<const uint8_t> bytes, ImportScore& score,
                         uint64_t uMemoryBudget) {
    // Each element needs at least one '<', and closing tags and comments add more, so the count
    // below is an upper bound on the number of elements.
    if (bytes.size() > MAX_IMPORT_XML_SIZE) {
        return {IMPORT_TOO_LARGE, std::to_string(MAX_IMPORT_XML_SIZE >> 20) + " MB"};
    }
    // The tree takes memory per element: count the tags before building it.
    if (static_cast<uint64_t>(std::count(bytes.begin(), bytes.end(), '<')) >
        MAX_IMPORT_XML_ELEMENTS) {
        return {IMPORT_TOO_LARGE, std::to_string(MAX_IMPORT_XML_ELEMENTS) + " elements"};
    }
    // Declared before the document so that it is destroyed after it. The frees made while the
    // document is torn down are then credited to this budget before the outer one is put back.
    const CXmlBudgetScope budget(uMemoryBudget); // outlives the document
    pugi::xml_document doc;
    const pugi::xml_parse_result result = doc.load_buffer(bytes.data(), bytes.size());
    // Tested before the parse result, because a refused allocation also appears to the parser as a
    // failed parse.
    if (budget.Exceeded()) {
        return {IMPORT_TOO_LARGE, std::to_string(uMemoryBudget >> 20) + " MB of memory"};
    }
    if (!result) {
        return {IMPORT_DAMAGED, std::string("XML: ") + result.description() + " (" +
                                    std::to_string(result.offset) + ")"};
    }
    return ReadDocument(doc, score);
}

ImportError ReadMusicXmlArchive(std::span<const uint8_t> bytes, ImportScore& score) {
    std::string strLibraryError;
    // The zip functions come from a table the library loader returns; when the library is
    // unavailable, its message is passed on as a read failure.
    const ZipLibrary* pZipLibrary = LoadZipLibrary(strLibraryError);
    if (!pZipLibrary) {
        return {IMPORT_READ_FAILED, strLibraryError};
    }
    const ZipLibrary& lib = *pZipLibrary;
    zip_error_t error;
    lib.zip_error_init(&error);
    // The last flag before the error pointer is 0, so libzip does not free the caller's bytes, and
    // those bytes must outlive zip.
    zip_source_t* pSource = lib.zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!pSource) {
        lib.zip_error_fini(&error);
        return {IMPORT_DAMAGED, "zip"};
    }
    std::unique_ptr<zip_t, decltype(lib.zip_discard)> zip(
        lib.zip_open_from_source(pSource, ZIP_RDONLY | ZIP_CHECKCONS, &error), lib.zip_discard);
    if (!zip) {
        std::string strWhy = std::string("zip: ") + lib.zip_error_strerror(&error);
        // When opening from the source fails, libzip does not take over the source, so it is freed
        // here.
        lib.zip_source_free(pSource);
        lib.zip_error_fini(&error);
        return {IMPORT_DAMAGED, strWhy};
    }
    lib.zip_error_fini(&error);
    const zip_int64_t nEntries = lib.zip_get_num_entries(zip.get(), 0);
    if (nEntries < 0 || static_cast<uint64_t>(nEntries) > MAX_IMPORT_ZIP_ENTRIES) {
        return {IMPORT_TOO_LARGE, std::to_string(MAX_IMPORT_ZIP_ENTRIES) + " entries"};
    }
    // The score named by the container, or else the first score file outside META-INF.
    std::string strRoot;
    const zip_int64_t nContainer = lib.zip_name_locate(zip.get(), "META-INF/container.xml", 0);
    if (nContainer >= 0) {
        std::vector<uint8_t> container;
        if (ImportError e = ReadZipEntry(lib, zip.get(), static_cast<zip_uint64_t>(nContainer),
                                         MAX_CONTAINER_SIZE, container);
            e.nCode != IMPORT_OK) {
            return e;
        }
        // The container is parsed under its own small budget. If the parse fails, strRoot stays
        // empty and the scan below picks the score.
        const CXmlBudgetScope budget(MAX_CONTAINER_MEMORY);
        pugi::xml_document doc;
        if (doc.load_buffer(container.data(), container.size())) {
            strRoot = doc.document_element()
                          .child("rootfiles")
                          .child("rootfile")
                          .attribute("full-path")
                          .value();
        }
    }
    // -1 when the container is missing, names no file, or names a file the archive does not hold.
    // In each case the loop takes the first .xml or .musicxml entry outside META-INF.
    zip_int64_t nScore = strRoot.empty() ? -1 : lib.zip_name_locate(zip.get(), strRoot.c_str(), 0);
    for (zip_int64_t i = 0; nScore < 0 && i < nEntries; ++i) {
        const char* pszName = lib.zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), 0);
        const std::string_view name = pszName ? pszName : "";
        const bool bXml = name.ends_with(".xml") || name.ends_with(".musicxml");
        if (bXml && !name.starts_with("META-INF/")) {
            nScore = i;
        }
    }
    if (nScore < 0) {
        return {IMPORT_DAMAGED, "mxl: no score"};
    }
    std::vector<uint8_t> xml;
    if (ImportError e = ReadZipEntry(lib, zip.get(), static_cast<zip_uint64_t>(nScore),
                                     MAX_IMPORT_XML_SIZE, xml);
        e.nCode != IMPORT_OK) {
        return e;
    }
    return ReadMusicXml(xml, score);
}
