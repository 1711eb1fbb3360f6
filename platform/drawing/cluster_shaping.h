#pragma once

#include <string>
#include <string_view>
#include <vector>

using PangoLayout = struct _PangoLayout;

namespace platform::drawing {

class FontRegistry;

// Keeps every grapheme cluster of a text drawn by the fallback chain in one face, and counts the clusters
// that still fall apart.
//
// Pango picks a face per character: the first face of the chain with a glyph for it. A base and its marks can
// then land in two faces (Noto Sans Grantha has the Tamil letters ப and வ but not their vowel signs, which
// come from Noto Sans Tamil, so HarfBuzz draws each sign on a dotted circle), and a language's own face is
// never picked when a face before it covers the same letters (Urdu drawn in Naskh, not Nastaliq).

// The families that keep a text's clusters whole where Pango would not, and the one a language asked for.
struct ClusterFaces {
  struct Range {
    std::size_t start = 0;  // bytes
    std::size_t end = 0;
    std::string family;
  };
  std::vector<Range> ranges;
  std::string languageFamily;  // the family a language asked for (Urdu: Noto Nastaliq Urdu); empty if none
  // The language family's sample letter, to measure its lines by.
  std::string languageSample;
};

// The families `keepClustersWhole` gives a text, found without laying it out.
ClusterFaces clusterFaces(std::string_view text, const FontRegistry& registry, const std::string& face,
                          const std::string& languageTag);

// Gives the clusters of `layout`'s text (laid out in the fallback map with `face`) the family that draws
// each one whole, where Pango's choice per character would not: the face the language asks for in its
// script (Urdu text, or any Arabic-script text on an Urdu device, in Nastaliq), else the chain's face named
// for the cluster's script ("Noto Sans Tamil"), else the chain's first face with every glyph of the cluster.
// Clusters the bundle's face draws, spaces, emoji and CJK (picked by the device's language, as fontconfig's
// rules do) are left to Pango. `languageTag` is the device's, as pango_setup.h writes it.
ClusterFaces keepClustersWhole(PangoLayout* layout, const FontRegistry& registry, const std::string& face,
                               const std::string& languageTag);

// Shapes again, in the common script, colour emoji runs that a syllable-based shaper took apart: an emoji
// after Khmer inherits the Khmer script, and HarfBuzz's Khmer shaper keeps ZWJ sequences, flags and skin
// tones from forming. Returns how much wider the layout's lines became, in Pango units (negative: narrower).
int reshapeSplitEmoji(PangoLayout* layout);

// The grapheme clusters of `layout` drawn with a dotted circle its text does not hold, split across faces,
// or drawn by the colour emoji face as more than one glyph.
int brokenClusters(PangoLayout* layout);

}  // namespace platform::drawing
