// Agreement of the suggested fingering with human fingerings: reads every CSV note list of a
// corpus folder (files <piece>-<k>.csv, one per human fingering of the piece), suggests a
// fingering for each piece with no finger given, and prints the general, highest and soft match
// rates (M_gen, M_high, M_soft) per hand and for both hands, over all pieces and per category
// (the file-name part before "__"), each averaged over pieces.
//
//   fingering_match [CORPUS_DIR]     (default: ../shared/fingering/beringer beside the sources)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fingering/FingeringCsv.h"

namespace {

// Running sums of per-piece match rates for one hand; dividing each sum by pieces gives the
// averages printed at the end.
struct Rates {
    double gen = 0, high = 0, soft = 0;
    int pieces = 0;
    void Add(double g, double h, double s) {
        gen += g;
        high += h;
        soft += s;
        ++pieces;
    }
};

// One piece with every human fingering read for it, each a note list in the same note order.
struct Piece {
    std::string name;
    std::vector<std::vector<CsvNote>> fingerings;
};

// Match rates of one piece for the notes selected by the hand filter (-1 both).
bool Score(const std::vector<CsvNote>& suggested, const Piece& piece, int hand, double& gen,
           double& high, double& soft) {
    // hits[k] counts the selected notes whose suggested finger equals human fingering k; softHits
    // counts notes agreeing with at least one fingering.
    int notes = 0, softHits = 0;
    std::vector<int> hits(piece.fingerings.size(), 0);
    for (size_t i = 0; i < suggested.size(); ++i) {
        if (hand >= 0 && suggested[i].hand != hand)
            continue;
        ++notes;
        bool any = false;
        for (size_t k = 0; k < piece.fingerings.size(); ++k)
            if (piece.fingerings[k][i].finger == suggested[i].finger) {
                ++hits[k];
                any = true;
            }
        softHits += any ? 1 : 0;
    }
    // A piece with no notes for this hand returns false, so it is left out of that hand's averages
    // instead of counting as zero.
    if (notes == 0)
        return false;
    // Example: two fingerings, 4 notes, hits {3, 2}: gen = (0.75 + 0.5) / 2 = 0.625, high = 0.75.
    gen = high = 0;
    for (int h : hits) {
        gen += static_cast<double>(h) / notes;
        high = std::max(high, static_cast<double>(h) / notes);
    }
    gen /= static_cast<double>(hits.size());
    soft = static_cast<double>(softHits) / notes;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path dir =
        argc > 1 ? fs::path(argv[1])
                 : fs::path(MELVORA_SOURCE_DIR) / ".." / "shared" / "fingering" / "beringer";
    std::error_code ec;
    std::map<std::string, Piece> pieces;
    // A failed directory open sets ec and ends the loop at once; that case is reported below
    // together with an empty corpus.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const fs::path p = entry.path();
        if (p.extension() != ".csv")
            continue;
        const std::string stem = p.stem().string();
        // The piece name is the stem before its last dash, so "scales__c-major-2" joins the piece
        // "scales__c-major".
        const size_t dash = stem.rfind('-');
        if (dash == std::string::npos)
            continue;
        std::vector<CsvNote> notes;
        std::string error;
        if (ReadFingeringCsv(p.string(), notes, error) != 0) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        // The map keeps pieces sorted by name, so the output order does not depend on the
        // directory listing.
        Piece& piece = pieces[stem.substr(0, dash)];
        piece.name = stem.substr(0, dash);
        piece.fingerings.push_back(std::move(notes));
    }
    if (ec || pieces.empty()) {
        std::fprintf(stderr, "no note lists in %s\n", dir.string().c_str());
        return 1;
    }

    // Index h is the hand value used by Score for 0 and 1; index 2 means both hands and is passed
    // as the filter -1.
    const char* handNames[3] = {"right", "left", "both"};
    std::map<std::string, Rates[3]> byCategory;
    Rates total[3];
    long noteCount = 0;
    const bool verbose = std::getenv("FINGERING_VERBOSE") != nullptr;
    for (const auto& [name, piece] : pieces) {
        bool sameRows = true;
        for (const auto& f : piece.fingerings)
            sameRows = sameRows && f.size() == piece.fingerings[0].size();
        if (!sameRows) {
            std::fprintf(stderr, "%s: fingerings differ in their notes\n", name.c_str());
            return 1;
        }
        // The suggestion starts from a copy of the first fingering's notes, so suggested note i
        // lines up with note i of every human fingering.
        std::vector<CsvNote> suggested = piece.fingerings[0];
        SuggestCsvFingering(suggested, true);
        noteCount += static_cast<long>(suggested.size());
        const size_t sep = name.find("__");
        // A name without "__" falls into the category "other".
        const std::string category = sep == std::string::npos ? "other" : name.substr(0, sep);
        for (int h = 0; h < 3; ++h) {
            double g = 0, hi = 0, s = 0;
            if (!Score(suggested, piece, h == 2 ? -1 : h, g, hi, s))
                continue;
            total[h].Add(g, hi, s);
            byCategory[category][h].Add(g, hi, s);
            // With FINGERING_VERBOSE set, each single hand whose best match is under 99.9% prints
            // its suggested fingers with the first human fingering's fingers aligned beneath.
            if (verbose && h < 2 && hi < 0.999) {
                std::printf("%-40s %-5s high %5.1f  ", name.c_str(), handNames[h], 100 * hi);
                for (const CsvNote& n : suggested)
                    if (n.hand == h)
                        std::printf("%d", n.finger);
                std::printf("\n%-40s %-5s               ", "", "");
                for (const CsvNote& n : piece.fingerings[0])
                    if (n.hand == h)
                        std::printf("%d", n.finger);
                std::printf("\n");
            }
        }
    }

    std::printf("%zu pieces, %ld notes\n\n", pieces.size(), noteCount);
    std::printf("%-16s %-6s %7s %7s %7s\n", "", "hand", "M_gen", "M_high", "M_soft");
    auto print = [&](const std::string& label, const Rates* rates) {
        for (int h = 0; h < 3; ++h) {
            const Rates& r = rates[h];
            // A hand that no piece scored for is left out instead of dividing by zero.
            if (r.pieces == 0)
                continue;
            // The label appears only on the right-hand row, the following rows of the same group
            // indented under it.
            std::printf("%-16s %-6s %6.1f%% %6.1f%% %6.1f%%\n", h == 0 ? label.c_str() : "",
                        handNames[h], 100 * r.gen / r.pieces, 100 * r.high / r.pieces,
                        100 * r.soft / r.pieces);
        }
    };
    print("all", total);
    for (const auto& [category, rates] : byCategory)
        print(category, rates);
    return 0;
}
