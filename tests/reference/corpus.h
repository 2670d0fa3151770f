// Inputs for the differential tests: hand-picked tricky cases and inputs
// made from a fixed seed, so every run checks the same corpus.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace reference {

// A small deterministic source of choices (raw generator output only, so
// the corpus does not depend on the standard library's distributions).
class Chooser {
 public:
  explicit Chooser(uint32_t seed) : engine_(seed) {}
  size_t Below(size_t n) { return n == 0 ? 0 : engine_() % n; }
  bool Chance(size_t percent) { return Below(100) < percent; }
  template <class T>
  const T& Pick(const std::vector<T>& options) {
    return options[Below(options.size())];
  }

 private:
  std::mt19937 engine_;
};

// JSON documents for decoding into the test records.
std::vector<std::string> JsonDocuments(size_t random_count);
// Texts for quoting: bad bytes, controls, and code points of every range.
std::vector<std::string> QuoteTexts(size_t random_count);
// Every code point from 0 to U+10FFFF (surrogates as their three bytes),
// in texts of a given number of code points.
std::vector<std::string> CodePointSweep(size_t per_text);
// URI references, well-formed and not.
std::vector<std::string> UrlReferences(size_t random_count);
// Paths for cleaning and joining.
std::vector<std::string> Paths(size_t random_count);
// Arbitrary texts for escaping and for the writer.
std::string RandomText(Chooser& choose, size_t max_length);

}  // namespace reference
